#pragma once

#include <QDialog>

#include <functional>

class QAction;
class QLabel;
class QProgressBar;
class QPushButton;

// "备份与恢复": backs the database up to a database pair chosen by the user and restores it
// from one. The program's connection stays closed while the dialog is open; it opens again with
// the next access of any window.
class TBackupFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TBackupFrm(QWidget *owner = nullptr);

    void atBackupExecute();
    void atRestoreExecute();

    QAction *atBackup = nullptr;
    QAction *atRestore = nullptr;
    QAction *atClose = nullptr;
    QLabel *lblProgress = nullptr;
    QProgressBar *pbProgress = nullptr;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    static void CheckLiveFiles();
    static bool IsLiveDataFile(const QString &fileName);
    void runLongWork(const std::function<void()> &work);
    void showProgress(const QString &text);

    QList<QPushButton *> m_buttons;
    bool m_busy = false;
};
