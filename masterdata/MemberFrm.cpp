/*
 * Fits the shared record-grid window to the Member table. memberTraits supplies everything the
 * base window reads: caption, columns, the required card number and name, and a card-number
 * uniqueness check run at save. listSql turns a filter into the listing statement, and each
 * appended row receives a fresh Member_ID.
 */
#include "masterdata/MemberFrm.h"

#include "platform/GuidText.h"

TMemberFrm *MemberFrm = nullptr;

namespace {

TRecordGridFrm::Traits memberTraits()
{
    TRecordGridFrm::Traits t;
    t.caption = QStringLiteral("会员资料");
    t.table = QStringLiteral("Member");
    t.keyField = QStringLiteral("Member_ID");
    t.translateObject = QStringLiteral("Member");
    t.validCaption = QStringLiteral("全部会员(L)");
    t.validShortcut = QStringLiteral("Ctrl+L");
    t.columns = {QStringLiteral("Card_No"), QStringLiteral("Member_Name"), QStringLiteral("IDCard_No"),
                 QStringLiteral("Sex"), QStringLiteral("Age"), QStringLiteral("Job"), QStringLiteral("Phone"),
                 QStringLiteral("Mobile"), QStringLiteral("Address"), QStringLiteral("Remark")};
    t.firstField = QStringLiteral("Card_No");
    t.required = {{QStringLiteral("Card_No"), QStringLiteral("会员卡号不允许为空！")},
                  {QStringLiteral("Member_Name"), QStringLiteral("会员姓名不允许为空！")}};
    // Card_No must be unique across the whole Member table; the check runs inside the save
    // transaction, after the rows are written.
    t.unique = {{QStringLiteral("Member"), QStringLiteral("会员卡号"), QStringLiteral("Card_No")}};
    // With both flags off, deleting a stored member skips the stored-row check, and closing the
    // window never asks for confirmation.
    t.voidStoredRows = false;
    t.askOnClose = false;
    return t;
}

} // namespace

TMemberFrm::TMemberFrm(QWidget *parent) : TRecordGridFrm(memberTraits(), parent)
{
    FormCreate();
}

QString TMemberFrm::listSql(const QString &condition) const
{
    // The condition is pasted in as SQL text; the "1>1" used at start gives the columns with no
    // rows.
    return QStringLiteral("select * from Member Where ") + condition + QStringLiteral(" order by Card_No");
}

void TMemberFrm::qrySingleAfterInsert(Recordset &rs)
{
    // Member_ID is the key field that the stored-row lookup and the save use.
    rs.setValue(QStringLiteral("Member_ID"), NewGuidText());
}
