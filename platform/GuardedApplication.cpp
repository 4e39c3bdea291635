#include "platform/GuardedApplication.h"

#include "platform/AppException.h"
#include "platform/UiHooks.h"

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        UiHooks::reportError(error);
    } catch (...) {
        UiHooks::reportError(AppException(QStringLiteral("发生了未知错误！")));
    }
    return false;
}
