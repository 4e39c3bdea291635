/*
 * Runs the start sequence shared by both programs in its constructor, in a fixed order, and frees
 * the parts in its destructor. loggedIn and exitCode both read the main window made by login and
 * its terminated flag.
 */
#include "programs/ProgramStart.h"

#include "checkout/CustomerDisplay.h"
#include "frame/CommonDm.h"
#include "frame/FlashFrm.h"
#include "frame/GlobalObjects.h"
#include "frame/LoginFrm.h"
#include "frame/MainFrm.h"
#include "frame/PosApplication.h"
#include "platform/ProgramIcon.h"
#include "programs/ActionRegistry.h"

namespace {

constexpr int SplashMilliseconds = 1500;

void showSplash()
{
    TFlashFrm splash;
    splash.showSplash(SplashMilliseconds);
}

// The main window after a successful login; none when the login was left.
std::unique_ptr<TMainFrm> login()
{
    TLoginFrm loginFrm;
    // Leaving the login dialog gives no main window.
    if (loginFrm.exec() != QDialog::Accepted)
        return nullptr;
    std::unique_ptr<TMainFrm> mainFrm;
    runGuarded([&mainFrm] { mainFrm = std::make_unique<TMainFrm>(); });
    return mainFrm;
}

} // namespace

ProgramStart::ProgramStart(const QString &title)
{
    PosApplication::setProgramTitle(title);
    setProgramIcon();
    // The windows of the start sequence close before the main window exists.
    QApplication::setQuitOnLastWindowClosed(false);
    registerActionOpeners();
    m_globals = std::make_unique<GlobalObjects>();
    m_display = std::make_unique<CustomerDisplayScope>();
    showSplash();
    m_commonDm = std::make_unique<TCommonDm>();
    m_mainFrm = login();
}

ProgramStart::~ProgramStart()
{
    m_display.reset();
    m_globals.reset();
    m_mainFrm.reset();
    m_commonDm.reset();
}

TMainFrm *ProgramStart::loggedIn() const
{
    // None when there is no window or it was terminated during its start.
    return m_mainFrm && !m_mainFrm->terminated() ? m_mainFrm.get() : nullptr;
}

int ProgramStart::exitCode(int loopCode) const
{
    // 1 only when a main window exists and was terminated; otherwise the event loop's code is
    // passed through.
    return m_mainFrm && m_mainFrm->terminated() ? 1 : loopCode;
}
