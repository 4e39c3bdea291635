#include "platform/TypedInput.h"

#include "platform/UiHooks.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QEvent>
#include <QLineEdit>
#include <QMetaProperty>

#include <algorithm>

namespace TypedInput {

namespace {

// The value an editor was given back after its refusal.
constexpr char RefusedValue[] = "typedInputRefusedValue";

QVariant typedValue(const QWidget *editor)
{
    return editor->property(editor->metaObject()->userProperty().name());
}

// The editor holds a value refused earlier, unchanged since.
bool holdsRefusal(const QWidget *editor)
{
    const QVariant refused = editor->property(RefusedValue);
    return refused.isValid() && refused == typedValue(editor);
}

// Every view inside `window`, each stored by `store` until one fails.
template <class StoreOne>
bool storeViews(QWidget *window, StoreOne store)
{
    if (!window)
        return true;
    const auto views = window->findChildren<QAbstractItemView *>();
    return std::all_of(views.cbegin(), views.cend(), store);
}

// As Store, but a value refused and left as it was is not tried again: its editor gets the focus.
bool storeBeforeStep(QWidget *window)
{
    return storeViews(window, [](QAbstractItemView *view) {
        QWidget *editor = view->indexWidget(view->currentIndex());
        if (!editor || !holdsRefusal(editor))
            return StoreEditor(view, editor);
        editor->setFocus();
        return false;
    });
}

// Lets input through to a field only once the window's cells are stored.
class ChoiceGate : public QObject
{
public:
    ChoiceGate(QWidget *window, QWidget *field) : QObject(field), m_window(window) { field->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::Wheel:
            return !storeBeforeStep(m_window);
        default:
            return false;
        }
    }

private:
    QPointer<QWidget> m_window;
};

} // namespace

bool Store(QWidget *window)
{
    return storeViews(window, StoreView);
}

void StoreBeforeChoice(QWidget *window, QWidget *field)
{
    new ChoiceGate(window, field);
}

// An editor open on the current cell is the one a person types into.
bool StoreView(QAbstractItemView *view)
{
    return StoreEditor(view, view->indexWidget(view->currentIndex()));
}

// commitData and closeEditor are the view's own slots.
bool StoreEditor(QAbstractItemView *view, QWidget *editor)
{
    if (!editor)
        return true;
    const Typed typed(editor);
    const UiHooks::ErrorWatch watch;
    QMetaObject::invokeMethod(view, "commitData", Qt::DirectConnection, Q_ARG(QWidget *, editor));
    if (watch.errorShown()) {
        typed.giveBack();
        if (typed.editor())
            typed.editor()->setFocus();
        return false;
    }
    if (typed.editor())
        QMetaObject::invokeMethod(view, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget *, editor),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    return true;
}

Typed::Typed(QWidget *editor)
    : m_editor(editor),
      m_property(editor->metaObject()->userProperty().name()),
      m_value(editor->property(m_property))
{
}

bool Typed::isHeld() const
{
    return m_editor && m_editor->property(m_property) == m_value;
}

void Typed::giveBack() const
{
    if (!m_editor)
        return;
    m_editor->setProperty(RefusedValue, m_value);
    if (isHeld())
        return;
    m_editor->setProperty(m_property, m_value);
    if (auto *line = qobject_cast<QLineEdit *>(m_editor.data()))
        line->setModified(true);
}

} // namespace TypedInput
