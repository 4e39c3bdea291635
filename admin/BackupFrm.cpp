#include "admin/BackupFrm.h"

#include "frame/CommonDm.h"
#include "frame/Dialogs.h"
#include "platform/AppException.h"
#include "platform/BusyWork.h"
#include "platform/DatabasePair.h"
#include "platform/WindowAction.h"

#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace {

const QString PairFilter = QStringLiteral("数据库文件(*.MDF)");

// The save and open dialogs add the default extension "MDF" to a name typed without it.
QString withDataExtension(const QString &fileName)
{
    return fileName.endsWith(QLatin1String(".MDF"), Qt::CaseInsensitive) ? fileName : fileName + QStringLiteral(".MDF");
}

} // namespace

TBackupFrm::TBackupFrm(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("备份与恢复"));
    // No close box: while the work runs the dialog must not go away.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    atBackup = MakeWindowAction(this, QStringLiteral("备份数据(B)"), QStringLiteral("Ctrl+B"), [this] { atBackupExecute(); });
    atRestore = MakeWindowAction(this, QStringLiteral("恢复(R)..."), QStringLiteral("Ctrl+R"), [this] { atRestoreExecute(); });
    atClose = MakeWindowAction(this, QStringLiteral("返回(Q)"), QStringLiteral("Ctrl+Q"), [this] { close(); });

    const std::pair<QAction *, QString> buttons[] = {
        {atBackup, QStringLiteral("备份数据(B)")}, {atRestore, QStringLiteral("恢复数据(R)")}, {atClose, QStringLiteral("返回(Q)")}};
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (const auto &[action, caption] : buttons) {
        QPushButton *button = ActionButton(action, true);
        button->setText(caption);
        m_buttons << button;
        row->addWidget(button);
    }
    lblProgress = new QLabel(this);
    pbProgress = new QProgressBar(this);
    pbProgress->setRange(0, 0);
    pbProgress->setTextVisible(false);
    pbProgress->hide();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("备份与恢复的时间较长，请耐心等待。"), this));
    layout->addWidget(lblProgress);
    layout->addWidget(pbProgress);
    layout->addLayout(row);
    resize(380, 150);
    FormCreate();
}

void TBackupFrm::FormCreate()
{
    CommonDm->ADOCnt.close();
}

void TBackupFrm::CheckLiveFiles()
{
    if (!QFile::exists(DatabasePair::shopFiles().dataFile()))
        throw AppException(QStringLiteral("找不到数据库文件velmarERP_Data.MDF"));
    if (!QFile::exists(DatabasePair::shopFiles().logFile()))
        throw AppException(QStringLiteral("找不到数据库日志文件velmarERP_Log.LDF"));
}

// Any spelling of the live files' paths and any link to them counts, and a pair whose other
// half is a live file too.
bool TBackupFrm::IsLiveDataFile(const QString &fileName)
{
    const DatabasePair live = DatabasePair::shopFiles();
    return fileName.toUpper() == live.dataFile().toUpper() || DatabasePair::ofDataFile(fileName).sharesFileWith(live);
}

void TBackupFrm::atBackupExecute()
{
    CheckLiveFiles();
    // The program asks its own question about an existing file, so the dialog asks none.
    QString fileName = Dialogs::saveFileName(QStringLiteral("备份数据"), PairFilter, {}, this,
                                             DialogService::Overwrite::CallerAsks);
    if (fileName.isEmpty())
        return;
    fileName = withDataExtension(fileName);
    if (IsLiveDataFile(fileName))
        throw AppException(QStringLiteral("目标文件不允许更改，请使用其它文件名！"));
    if (QFile::exists(fileName)
        && !Dialogs::ask(QStringLiteral("备份文件已存在，是否覆盖原来的文件？"), QStringLiteral("确认"), this))
        return;
    const DatabasePair pair = DatabasePair::ofDataFile(fileName);
    runLongWork([this, &pair] { DatabaseTools::backup(CommonDm->ADOCnt.params(), pair, [this](const QString &text) { showProgress(text); }); });
    Dialogs::info(QStringLiteral("备份数据成功！"), this);
}

void TBackupFrm::atRestoreExecute()
{
    CheckLiveFiles();
    QString fileName = Dialogs::openFileName(QStringLiteral("恢复数据"), PairFilter, {}, this);
    if (fileName.isEmpty())
        return;
    fileName = withDataExtension(fileName);
    if (IsLiveDataFile(fileName))
        throw AppException(QStringLiteral("此文件不是数据库备份文件！"));
    const DatabasePair pair = DatabasePair::ofDataFile(fileName);
    const ProgressReport progress = [this](const QString &text) { showProgress(text); };
    // A pair the restore would refuse is refused before the user is asked to replace the data.
    // Checked once, read through with its progress shown; the restore takes it as checked.
    std::optional<CheckedPair> checked;
    runLongWork([&] { checked = DatabaseTools::checkRestorable(pair, progress); });
    if (!Dialogs::ask(QStringLiteral("恢复数据将用备份文件中的数据替换当前数据库中的全部数据，是否继续？"),
                      QStringLiteral("确认"), this))
        return;
    runLongWork([&] { DatabaseTools::restore(CommonDm->ADOCnt.params(), *checked, progress); });
    Dialogs::info(QStringLiteral("恢复数据成功！"), this);
}

// The three actions stay disabled while the work runs, and come back whatever happened.
void TBackupFrm::runLongWork(const std::function<void()> &work)
{
    const auto setBusy = [this](bool busy) {
        m_busy = busy;
        for (QAction *action : {atBackup, atRestore, atClose})
            action->setEnabled(!busy);
        for (QPushButton *button : m_buttons)
            button->setEnabled(!busy);
        pbProgress->setVisible(busy);
        if (!busy)
            lblProgress->clear();
    };
    RunWhileBusy(setBusy, work);
}

void TBackupFrm::showProgress(const QString &text)
{
    lblProgress->setText(text);
}

void TBackupFrm::reject()
{
    if (!m_busy)
        QDialog::reject();
}

void TBackupFrm::closeEvent(QCloseEvent *event)
{
    if (m_busy)
        event->ignore();
    else
        QDialog::closeEvent(event);
}
