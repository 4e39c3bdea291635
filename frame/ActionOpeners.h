#pragma once

#include <QString>

#include <functional>
#include <memory>

class QWidget;

// The openers of the windows behind the main window's actions, by action name (letter case
// ignored). Besides the actions, two openers of the main window are kept here:
// "btnChangePwd" (the password dialog) and "ShowStoreAlarm" (the stock-alarm window).
//
// The programs fill it at start (programs/ActionRegistry.cpp); the frame knows no window of
// the subsystems.
// The main window keeps its own steps before an opener (the warehouse check of atPurchaseIn,
// the local-server check and the closing of the children of atBackup).
namespace ActionOpeners {

using Opener = std::function<void()>;

// Registers the opener of an action, replacing and returning the one it had.
Opener add(const QString &actionName, Opener opener);
bool contains(const QString &actionName);

// Runs the action's opener; raises "该功能尚未提供！" when it has none.
void open(const QString &actionName);

// The owner of the modal windows: the main window.
QWidget *owner();

} // namespace ActionOpeners

// Modal window of an action: made with the main window as owner, set up by `prepare`,
// shown modally and freed when it returns (also when it fails).
template <class T>
void ShowModalFrm(const std::function<void(T &)> &prepare = {})
{
    std::unique_ptr<T> window(new T(ActionOpeners::owner()));
    if (prepare)
        prepare(*window);
    window->exec();
}
