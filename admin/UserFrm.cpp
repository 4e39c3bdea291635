/*
 * Edits the UserList rows other than the administrator in the grid and recordset that
 * TDictionaryDlg provides, with add, delete, save and close actions. FormCreate opens the list,
 * gives each new row a GUID key through the new-record hook, and puts PasswordDelegate on the
 * Password column. That delegate shows a fixed mask and stores only a hash of newly typed text.
 * Saving goes through saveList with checkRow and a rule entry naming UserList and User_Name.
 */
#include "admin/UserFrm.h"

#include "frame/PasswordBox.h"
#include "frame/PosApplication.h"
#include "platform/GridView.h"
#include "platform/GuidText.h"
#include "platform/PasswordHash.h"
#include "platform/UiHooks.h"
#include "platform/WindowAction.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The password cell: password characters for a set password, an editor that starts empty
// and hands over only what the user typed, stored through the grid as every cell is.
class PasswordDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Every non-empty stored value shows the same mask, so neither the hash nor its length is
    // displayed.
    QString displayText(const QVariant &value, const QLocale &) const override
    {
        return TUserFrm::PasswordShown(value);
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *editor = new QLineEdit(parent);
        editor->setFrame(false);
        MakePasswordBox(editor);
        return editor;
    }

    // Left empty so the editor never receives the stored hash and always opens blank.
    void setEditorData(QWidget *, const QModelIndex &) const override {}

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        const auto *line = static_cast<QLineEdit *>(editor);
        // isModified is set only by typing. Leaving the cell untouched keeps the old hash, while
        // typing then clearing stores the empty string and the cell shows blank.
        if (line->isModified())
            UiHooks::guarded([&] { model->setData(index, TUserFrm::StoredPassword(line->text())); });
    }
};

} // namespace

TUserFrm::TUserFrm(QWidget *owner) : TDictionaryDlg(owner, QStringLiteral("用户管理"))
{
    atNew = MakeWindowAction(this, QStringLiteral("增加(N)"), QStringLiteral("Ctrl+N"), [this] { btnAddClick(); });
    atDelete = MakeWindowAction(this, QStringLiteral("删除(D)"), QStringLiteral("Ctrl+D"), [this] { btnDeleteClick(); });
    atSave = MakeWindowAction(this, QStringLiteral("保存(S)"), QStringLiteral("Ctrl+S"), [this] { btnSaveClick(); });
    atClose = MakeWindowAction(this, QStringLiteral("返回(Q)"), QStringLiteral("Ctrl+Q"), [this] { close(); });

    auto *buttons = new QVBoxLayout;
    for (QAction *action : {atNew, atDelete, atSave, atClose})
        buttons->addWidget(ActionButton(action));
    buttons->addStretch();

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(cgdUser, 1);
    layout->addLayout(buttons);
    resize(460, 320);

    runGuarded([this] { FormCreate(); });
}

void TUserFrm::FormCreate()
{
    openList(QStringLiteral("select User_ID, User_Name, Password, Remark from UserList"
                            " where User_Name<>'管理员' order by Record_Number"),
             {QStringLiteral("User_Name"), QStringLiteral("Remark"), QStringLiteral("Password")},
             {QStringLiteral("用户编号"), QStringLiteral("用户姓名"), QStringLiteral("密码")});
    // Each appended row gets its User_ID from qryUserAfterInsert before the user types anything.
    qryUser->setOnNewRecord(&TUserFrm::qryUserAfterInsert);
    // The width fitted to the stored hashes would say nothing about the passwords.
    const int password = cgdUser->columnOf(QStringLiteral("Password"));
    cgdUser->tableView()->setItemDelegateForColumn(password, new PasswordDelegate(cgdUser));
    // Twelve bullet widths give room for the eight bullets PasswordShown draws.
    cgdUser->tableView()->setColumnWidth(password, cgdUser->fontMetrics().horizontalAdvance(QChar(0x25CF)) * 12);
}

QString TUserFrm::PasswordShown(const QVariant &stored)
{
    // A null or empty value shows blank; anything else shows exactly eight U+25CF bullets.
    return stored.toString().isEmpty() ? QString() : QString(8, QChar(0x25CF));
}

QString TUserFrm::StoredPassword(const QString &typed)
{
    // The empty string is kept as is rather than hashed, so the cell keeps meaning "no password".
    return typed.isEmpty() ? QStringLiteral("") : PasswordHash::make(typed);
}

void TUserFrm::qryUserAfterInsert(Recordset &rs)
{
    rs.setValue(QStringLiteral("User_ID"), NewGuidText());
}

void TUserFrm::btnAddClick()
{
    appendRowAndFocus(QStringLiteral("User_Name"));
}

void TUserFrm::btnDeleteClick()
{
    // The row is removed from the recordset only after the user confirms.
    if (confirmDelete(QStringLiteral("真的要删该记录？")))
        qryUser->deleteRow();
}

void TUserFrm::checkRow(const Recordset &rs)
{
    // Rejects a row whose User_Name is empty, with the message given here.
    RequireText(rs, QStringLiteral("User_Name"), QStringLiteral("用户编号不允许为空！"), false);
}

void TUserFrm::btnSaveClick()
{
    saveList({QStringLiteral("UserList"), &TUserFrm::checkRow,
              {{QStringLiteral("UserList"), QStringLiteral("用户编号"), QStringLiteral("User_Name"), QStringLiteral("1=1")}},
              CursorRule::BackUnlessCheckFails});
}
