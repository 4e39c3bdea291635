#include "platform/GuardedApplication.h"

#include "platform/AppException.h"
#include "platform/UiHooks.h"

#include <QAction>
#include <QKeyEvent>
#include <QWidget>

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

} // namespace

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride && isWindowShortcut(receiver, static_cast<QKeyEvent *>(event))) {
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
