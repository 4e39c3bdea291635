#include "platform/GuardedApplication.h"

#include "platform/AppException.h"
#include "platform/ShopFont.h"
#include "platform/UiHooks.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>
#include <iterator>

namespace {

// A shortcut of an enabled action of a window that holds `widget`: the window's shortcuts run
// their actions from within its fields too (a line edit takes Ctrl+U as "delete the line").
bool isWindowShortcut(QObject *receiver, const QKeyEvent *key)
{
    const QKeySequence pressed(key->keyCombination());
    for (auto *widget = qobject_cast<QWidget *>(receiver); widget; widget = widget->parentWidget()) {
        const auto actions = widget->actions();
        for (const QAction *action : actions) {
            if (action->isEnabled() && action->shortcut() == pressed)
                return true;
        }
        if (widget->isWindow())
            break;
    }
    return false;
}

// A text being typed: a field or cell editor that takes text (a line, a number or date box, a
// text box, a combo box one may type into).
bool isTextBeingTyped(QObject *receiver)
{
    if (const auto *line = qobject_cast<QLineEdit *>(receiver))
        return !line->isReadOnly();
    if (const auto *spin = qobject_cast<QAbstractSpinBox *>(receiver))
        return !spin->isReadOnly();
    if (const auto *text = qobject_cast<QTextEdit *>(receiver))
        return !text->isReadOnly();
    if (const auto *plain = qobject_cast<QPlainTextEdit *>(receiver))
        return !plain->isReadOnly();
    if (const auto *combo = qobject_cast<QComboBox *>(receiver))
        return combo->isEditable();
    return false;
}

// Copy, cut, paste, select all, undo and redo, as every platform binds them in a text field.
// Ctrl+Y, redo on some platforms only, stays the 确认(Y) of the dialogs one types an amount into.
bool isEditingKey(const QKeyEvent *key)
{
    static const QKeySequence keys[] = {
        QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_X),
        QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::CTRL | Qt::Key_A),
        QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
    };
    const QKeySequence pressed(key->keyCombination());
    return std::find(std::begin(keys), std::end(keys), pressed) != std::end(keys);
}

// The window's shortcut runs its action, but for the editing keys of a text being typed.
bool windowShortcutWins(QObject *receiver, const QKeyEvent *key)
{
    return isWindowShortcut(receiver, key) && !(isEditingKey(key) && isTextBeingTyped(receiver));
}

// A key reaching a window with nothing focused in it (its fields disabled: just opened, or after a
// save) first gives the focus to the window in front, so that its shortcuts work: the window it
// reached, or the one active in the window's MDI area. An MDI window's frame, which takes the
// focus when nothing in the window does, hands it on to the window.
void focusWindowOfKey(QObject *receiver)
{
    auto *widget = qobject_cast<QWidget *>(receiver);
    if (auto *frame = qobject_cast<QMdiSubWindow *>(widget)) {
        if (frame->widget())
            frame->widget()->setFocus(Qt::ActiveWindowFocusReason);
        return;
    }
    if (!widget || !widget->isWindow() || widget->windowType() == Qt::Popup || QApplication::focusWidget())
        return;
    const auto areas = widget->findChildren<QMdiArea *>();
    for (const QMdiArea *area : areas) {
        if (QMdiSubWindow *front = area->activeSubWindow(); front && front->widget()) {
            front->widget()->setFocus(Qt::ActiveWindowFocusReason);
            return;
        }
    }
    widget->setFocus(Qt::ActiveWindowFocusReason);
}

} // namespace

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    QFont shown = font();
    shown.setFamily(shopFontFamily());
    setFont(shown);
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride)
        focusWindowOfKey(receiver);
    if (event->type() == QEvent::ShortcutOverride && windowShortcutWins(receiver, static_cast<QKeyEvent *>(event))) {
        event->ignore();
        return false;
    }
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        UiHooks::reportError(error);
    } catch (...) {
        UiHooks::reportError(AppException(QStringLiteral("发生了未知错误！")));
    }
    // A close that failed on its way keeps the window open with its work.
    if (event->type() == QEvent::Close)
        event->ignore();
    return false;
}
