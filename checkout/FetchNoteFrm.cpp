/*
 * Shows the hung sales as a modal list and lets the cashier choose one. The constructor registers
 * the global pointer, runs the query, fills the grid and focuses it. Enter anywhere in the dialog
 * accepts it. The caller then reads chosenId, which takes the id from the recordset's current row,
 * so the grid's selection and the recordset's position have to move together. A failed query shows
 * an error and leaves the list empty, which isEmpty reports.
 */
#include "checkout/FetchNoteFrm.h"

#include "frame/CommonDm.h"
#include "frame/PosApplication.h"
#include "frame/Public.h"
#include "platform/GridView.h"
#include "platform/KeyPreview.h"
#include "platform/SqlLiteral.h"

#include <QTableView>
#include <QVBoxLayout>

// Points at the live dialog; the destructor clears it only while it still points at that instance.
TFetchNoteFrm *FetchNoteFrm = nullptr;

TFetchNoteFrm::TFetchNoteFrm(QWidget *owner) : QDialog(owner)
{
    FetchNoteFrm = this;
    setWindowTitle(QStringLiteral("挂单列表"));
    cgdSingle = new GridView(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(cgdSingle);
    setFixedSize(640, 400);
    openList();
    InstallKeyPreview(this, this);
    cgdSingle->tableView()->setFocus();
}

TFetchNoteFrm::~TFetchNoteFrm()
{
    if (FetchNoteFrm == this)
        FetchNoteFrm = nullptr;
}

// Every hung document of the retail customer in the login warehouse, whatever its type.
void TFetchNoteFrm::openList()
{
    // The old result goes first, so a failed query leaves qrySingle null and isEmpty true instead
    // of keeping stale rows.
    qrySingle.reset();
    try {
        qrySingle = CommonDm->ADOCnt.query(
            QStringLiteral(" Select * from OperateMst  Where Customer_ID=") + Sql::quoted(PublicObj->RetailCustomerID)
            + QStringLiteral(" and Department_ID=") + Sql::quoted(PublicObj->DepartmentID)
            + QStringLiteral(" and Is_Hung=true") + QStringLiteral(" order by Operate_No DESC"));
    } catch (const std::exception &error) {
        // This runs inside the constructor, so the error is shown here and not thrown; the caller
        // finds an empty list.
        PosApplication::showError(error);
        return;
    }
    cgdSingle->setRecordset(qrySingle);
    cgdSingle->setColumns({QStringLiteral("Operate_Date"), QStringLiteral("Operate_No"), QStringLiteral("Creator"),
                           QStringLiteral("Create_Time"), QStringLiteral("Operator")});
    cgdSingle->setCaption(QStringLiteral("Operate_Date"), QStringLiteral("销售日期"));
    cgdSingle->setCaption(QStringLiteral("Operate_No"), QStringLiteral("流水号"));
    cgdSingle->setCaption(QStringLiteral("Creator"), QStringLiteral("收银员"));
    cgdSingle->setCaption(QStringLiteral("Create_Time"), QStringLiteral("操作时间"));
    cgdSingle->setCaption(QStringLiteral("Operator"), QStringLiteral("营业员"));
    cgdSingle->setReadOnly(true);
    cgdSingle->bestFit();
}

QString TFetchNoteFrm::chosenId() const
{
    // The OperateMst_ID comes from wherever the recordset cursor stands, which is the row the grid
    // has current.
    return isEmpty() ? QString() : qrySingle->text(QStringLiteral("OperateMst_ID"));
}

bool TFetchNoteFrm::eventFilter(QObject *watched, QEvent *event)
{
    // Enter from any widget the key preview watches accepts the dialog; it is consumed so it does
    // not also reach a default button.
    if (IsEnterKey(event)) {
        accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
