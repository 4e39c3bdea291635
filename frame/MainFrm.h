#pragma once

#include <QMainWindow>
#include <QPixmap>

class QAction;
class QLabel;
class QMdiArea;

// The back office's frame: an MDI parent with the main menu, the status bar and a background
// picture. Every function is one action; which actions the logged-in user may run is decided
// here, from the rights in the database, at creation and after each new login.
class TMainFrm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TMainFrm(QWidget *parent = nullptr);
    ~TMainFrm() override;

    // The action of that name, letter case ignored; null when there is none.
    QAction *action(const QString &name) const;
    const QList<QAction *> &ActionList() const { return m_actions; }
    // Runs an action's steps (what its menu entry does when it is enabled).
    void ExecuteAction(const QString &name);

    void LoadFunctionCaptions();
    void ApplyUserRights();
    void EnsureRetailCustomer();
    void ShowStoreAlarm();
    void WMShowGuide();

    // Entries of the menus that are not actions.
    void btnReloginClick();
    void btnChangePwdClick();
    void bbtnGuideClick();
    void btnHelpClick();
    void btnAboutClick();

    // The background picture setting.
    static QString LoadBackground();
    static void SaveBackground(const QString &fileName);
    const QPixmap &imgBackGround() const;

    // Ends the program at once, without the exit question (after clearing all data).
    void EndProgram();

    // True once the program has been ended (a failure of the captions or rights, a clearing).
    bool terminated() const { return m_terminated; }

    QMdiArea *mdiArea = nullptr;
    QLabel *bsCustomer = nullptr;
    QLabel *bsUser = nullptr;
    QLabel *bsDepartment = nullptr;
    QAction *bbtnGuide = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildActions();
    void buildMenus();
    void buildStatusBar();
    void FormCreate();
    void FormShow();
    // Books to their end the take-backs that a back office left queued (closed or cut off
    // mid-run); run at every login of the back office. A failure leaves them queued for the
    // windows that read stock values, which say so.
    void RunStockQueue();
    bool FormCloseQuery();
    void showUserAndDepartment();
    void loadBackgroundPicture();
    void checkBackupServer() const;
    void terminateOnDbFailure();

    QList<QAction *> m_actions;
    bool m_shown = false;
    bool m_terminated = false;
};

extern TMainFrm *MainFrm;
