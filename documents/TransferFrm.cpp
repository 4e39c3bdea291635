/*
 * Transfer window built on TDocumentFrm. The header names a destination warehouse, chosen from the
 * active warehouses other than the login one. Each line must carry a positive quantity. Saving
 * posts the document through the usp_Transfer stored procedure with the master id. Bills print
 * through the report object's transfer-out printing. An event filter keeps Enter inside the
 * destination box instead of passing it to the base window's handling.
 */
#include "documents/TransferFrm.h"

#include "frame/StoreProcedures.h"
#include "frame/CommonDm.h"
#include "frame/Public.h"
#include "frame/Report.h"
#include "platform/AppException.h"
#include "platform/GridView.h"
#include "platform/KeyPreview.h"
#include "platform/SqlLiteral.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>

TTransferFrm *TransferFrm = nullptr;

namespace {

TDocumentFrm::DocumentKind transferOut()
{
    TDocumentFrm::DocumentKind kind;
    kind.caption = QStringLiteral("库存调拨");
    kind.operateType = QStringLiteral("调拨出");
    // The login warehouse is the source, so goods leave it: direction -1.
    kind.storeDir = -1;
    kind.codeType = QStringLiteral("DB");
    kind.discount = 0;
    kind.reportKind = QStringLiteral("dbc");
    return kind;
}

} // namespace

TTransferFrm::TTransferFrm(QWidget *parent) : TDocumentFrm(transferOut(), parent)
{
    FormCreate();
    // A transfer is posted by its first save: it is never hung.
    atHang->setVisible(false);
}

void TTransferFrm::buildHeader(QGridLayout *header)
{
    dedtOrderNo = addTextEditor(header, 0, 0, QStringLiteral("调拨单号："), QStringLiteral("Operate_No"));
    ddeOrderDate = addDateEditor(header, 0, 2, QStringLiteral("调拨日期："), QStringLiteral("Operate_Date"));
    cmbOperator = addOperatorEditor(header, 1, 0, QStringLiteral("业务员："));
    ddeRemark = addTextEditor(header, 1, 2, QStringLiteral("备注："), QStringLiteral("Remark"));
    // The address of qryDepartment is passed so that the box sees the recordset LoadLookups fills
    // later. The chosen Department_ID goes into TransferDept_ID, and the name is shown in
    // dlcbDepartmentName.
    dlcbDepartment = addLookupEditor(header, 0, 4, QStringLiteral("目的仓库："), QStringLiteral("TransferDept_ID"),
                                     &qryDepartment, QStringLiteral("Department_ID"), QStringLiteral("Department_No"),
                                     QStringLiteral("Department_Name"),
                                     {QStringLiteral("仓库代码"), QStringLiteral("仓库名称")}, &dlcbDepartmentName);
    header->setColumnStretch(5, 1);
}

// Price, amount and order number are kept with the lines but not shown.
void TTransferFrm::setupGrid()
{
    TDocumentFrm::setupGrid();
    // The columns stay in the detail set and are saved with it; only the grid hides them.
    for (const char *field : {"Price", "Amount", "Order_No"})
        cgdSingle->setColumnVisible(QLatin1String(field), false);
}

// Every warehouse still in use but this one; read once per window.
void TTransferFrm::LoadLookups()
{
    try {
        // A null Is_Deleted counts as not deleted. The login warehouse is excluded, so a transfer
        // cannot target its own source.
        qryDepartment = CommonDm->ADOCnt.query(
            QStringLiteral("select * from Department where not coalesce(Is_Deleted, false) and Department_ID<>")
            + Sql::quoted(PublicObj->DepartmentID));
    } catch (const std::exception &) {
        // Any failure of the query is reported as the server being unreachable.
        throw AppException(QStringLiteral("连接服务器失败，请检查服务器是否已启动！"));
    }
    // The destination box is refreshed with the new list before the base loads its look-ups.
    refreshLookup(dlcbDepartment);
    TDocumentFrm::LoadLookups();
}

void TTransferFrm::CheckHeader(Recordset &master)
{
    if (master.isNull(QStringLiteral("Operate_Date")))
        throw AppException(QStringLiteral("调拨日期不允许为空！"));
    // A blank destination id is refused even when a date is present.
    if (master.text(QStringLiteral("TransferDept_ID")).isEmpty())
        throw AppException(QStringLiteral("目的仓库不允许为空！"));
}

// Only goods going out: a transfer has no returns.
void TTransferFrm::CheckLine(Recordset &detail)
{
    // The check applies only to lines that have both a material and a unit. For example, Qty -2
    // with both set is refused, while a line still missing its unit passes on to the base check.
    if (detail.number(QStringLiteral("Qty")) <= 0 && !detail.text(QStringLiteral("Material_ID")).isEmpty()
        && !detail.text(QStringLiteral("Unit_ID")).isEmpty())
        throw AppException(QStringLiteral("数量必须大于零！"));
    TDocumentFrm::CheckLine(detail);
}

void TTransferFrm::PostDocument(const QString &operateMstId)
{
    // The stored procedure receives only the master id of the saved document.
    StoreProcedures::RunWithStatus(QStringLiteral("usp_Transfer"), operateMstId);
}

void TTransferFrm::PrintBill(const QString &styleFile, bool output)
{
    const QVariant id = headerValue(QStringLiteral("OperateMst_ID"));
    // An unsaved document has no master id, so nothing is printed.
    if (!id.isNull())
        ReportObj->PrintTransferOut(id.toString(), styleFile, output);
}

// Enter chooses in the destination list and stays there.
bool TTransferFrm::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    // For Enter on the destination box or any widget inside it, false is returned without calling
    // the base filter, so the key goes on to the box itself.
    if (IsEnterKey(event) && dlcbDepartment && widget
        && (widget == dlcbDepartment || dlcbDepartment->isAncestorOf(widget)))
        return false;
    return TDocumentFrm::eventFilter(watched, event);
}
