/*
 * Clears the database in one of two ways chosen by radio button: usp_ClearApart keeps master data,
 * usp_ClearAll removes everything including users and rights. The user confirms a question that
 * names what will go, then the chosen function runs inside one transaction; after a full clear the
 * dialog closes and the main window ends the program.
 */
#include "admin/ClearDataFrm.h"

#include "frame/CommonDm.h"
#include "frame/Dialogs.h"
#include "frame/MainFrm.h"
#include "platform/WindowAction.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

TClearDataFrm::TClearDataFrm(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("清空数据"));
    atClear = MakeWindowAction(this, QStringLiteral("清空(E)"), QStringLiteral("Ctrl+E"), [this] { atClearExecute(); });
    atClose = MakeWindowAction(this, QStringLiteral("返回(Q)"), QStringLiteral("Ctrl+Q"), [this] { close(); });

    rbClearApart = new QRadioButton(QStringLiteral("保留基础数据"), this);
    rbClearAll = new QRadioButton(QStringLiteral("清空全部数据"), this);
    // The milder choice is the default.
    rbClearApart->setChecked(true);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ActionButton(atClear, true));
    buttons->addWidget(ActionButton(atClose, true));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(rbClearApart);
    layout->addWidget(rbClearAll);
    layout->addWidget(new QLabel(QStringLiteral("在清空数据之前请注意备份重要数据！"), this));
    layout->addLayout(buttons);
    resize(320, 150);
}

// Asked once before anything is deleted; the clearing runs in one transaction.
void TClearDataFrm::atClearExecute()
{
    const bool all = rbClearAll->isChecked();
    const QString question = all
        ? QStringLiteral("将删除数据库中的全部数据（包括基础数据、用户和权限），是否继续？")
        : QStringLiteral("将删除全部单据、库存、收付款和现金记录，只保留基础数据，是否继续？");
    if (!Dialogs::ask(question, QStringLiteral("确认"), this))
        return;
    Connection &db = CommonDm->ADOCnt;
    db.runInTransaction([&db, all] {
        // The stored functions are called through a select.
        db.execute(all ? QStringLiteral("select usp_ClearAll()") : QStringLiteral("select usp_ClearApart()"));
    });
    if (!all) {
        Dialogs::info(QStringLiteral("数据已清空！"), this);
        return;
    }
    Dialogs::info(QStringLiteral("数据已清空，需要重新进入程序才能正常使用！"), this);
    // After a full clear the dialog closes before the program is ended.
    close();
    if (MainFrm)
        MainFrm->EndProgram();
}
