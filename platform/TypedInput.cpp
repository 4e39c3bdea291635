#include "platform/TypedInput.h"

#include "platform/UiHooks.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QMetaProperty>

namespace TypedInput {

bool Store(QWidget *window)
{
    if (!window)
        return true;
    const auto views = window->findChildren<QAbstractItemView *>();
    for (QAbstractItemView *view : views) {
        if (!StoreView(view))
            return false;
    }
    return true;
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
    if (!m_editor || isHeld())
        return;
    m_editor->setProperty(m_property, m_value);
    if (auto *line = qobject_cast<QLineEdit *>(m_editor.data()))
        line->setModified(true);
}

} // namespace TypedInput
