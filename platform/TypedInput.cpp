#include "platform/TypedInput.h"

#include "platform/UiHooks.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QMetaProperty>
#include <QPointer>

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

// commitData and closeEditor are the view's own slots; an editor open on the current cell is
// the one a person types into.
bool StoreView(QAbstractItemView *view)
{
    QPointer<QWidget> editor = view->indexWidget(view->currentIndex());
    if (!editor)
        return true;
    // A refusal may put the row back, which the view hands on to the open editor: the typed text
    // is given back to it afterwards.
    const QByteArray property = editor->metaObject()->userProperty().name();
    const QVariant typed = editor->property(property);
    const UiHooks::ErrorWatch watch;
    QMetaObject::invokeMethod(view, "commitData", Qt::DirectConnection, Q_ARG(QWidget *, editor.data()));
    if (watch.errorShown()) {
        if (editor) {
            editor->setProperty(property, typed);
            editor->setFocus();
        }
        return false;
    }
    if (editor)
        QMetaObject::invokeMethod(view, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget *, editor.data()),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    return true;
}

} // namespace TypedInput
