/*
 * Lists, in a read-only grid, the stock rows of the login department whose quantity is outside
 * their lower or upper alarm level, with a pending-stock label below the grid. The constructor
 * builds the grid and its footer summaries. When a department is set, it then loads the column
 * captions and the alarm rows. qrySingle, the loaded recordset, is shared with showEvent, which
 * closes the window when nothing was loaded or no row matched.
 */
#include "masterdata/StoreAlarmFrm.h"

#include "frame/CommonDm.h"
#include "frame/DataManage.h"
#include "frame/PendingStock.h"
#include "frame/PosApplication.h"
#include "frame/Public.h"
#include "platform/AppException.h"
#include "platform/GridView.h"
#include "platform/SqlLiteral.h"

#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

// Global pointer to the window; it starts null and nothing in this file assigns it.
TStoreAlarmFrm *StoreAlarmFrm = nullptr;

// qryTranslate reads through CommonDm's connection. FormCreate runs here, so the rows are read
// before the first show, which showEvent relies on.
TStoreAlarmFrm::TStoreAlarmFrm(QWidget *parent) : TMdiChildFrm(parent), qryTranslate(&CommonDm->ADOCnt)
{
    setWindowTitle(QStringLiteral("库存报警"));
    FormCreate();
}

// Minimise and close buttons, but no maximise button.
Qt::WindowFlags TStoreAlarmFrm::subWindowFlags() const
{
    return Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
        | Qt::WindowCloseButtonHint;
}

void TStoreAlarmFrm::FormCreate()
{
    auto *layout = new QVBoxLayout(this);
    cgdSingle = new GridView(this);
    cgdSingle->setReadOnly(true);
    cgdSingle->tableView()->setSortingEnabled(false);
    layout->addWidget(cgdSingle);
    lblPending = new TPendingStockLabel(this);
    layout->addWidget(lblPending);
    cgdSingle->setColumns({QStringLiteral("Material_No"), QStringLiteral("Material_Name"), QStringLiteral("Color"),
                           QStringLiteral("Spec"), QStringLiteral("Unit_Name"), QStringLiteral("Qty"),
                           QStringLiteral("Least_Qty"), QStringLiteral("Most_Qty")});
    // Material_No counts the rows; the three quantity columns take the summary kind that
    // addFooterSummary uses when none is given.
    cgdSingle->addFooterSummary(QStringLiteral("Material_No"), GridView::SummaryKind::Count);
    for (const char *field : {"Qty", "Least_Qty", "Most_Qty"})
        cgdSingle->addFooterSummary(QString::fromLatin1(field));
    // Without a department no query runs and qrySingle stays null, so showEvent closes the window
    // at once.
    if (PublicObj->DepartmentID.isEmpty())
        return;
    runGuarded([this] { readAlarmRows(); });
}

void TStoreAlarmFrm::readAlarmRows()
{
    try {
        qryTranslate.close();
        qryTranslate.setSql(QStringLiteral("select * from ColumnTranslate Where Object_Name='Store' "));
        qryTranslate.open();
    } catch (const std::exception &) {
        throw AppException(QStringLiteral("连接服务器失败，请检查服务器是否已启动！"));
    }
    lblPending->RunQueue();
    // A level that is null or not above zero raises no alarm; a quantity equal to a level neither.
    qrySingle = DataManage->OpenQuery(
        QStringLiteral(" select * from uv_Store  Where Department_ID=") + Sql::quoted(PublicObj->DepartmentID)
        + QStringLiteral(" and ((Least_Qty>0 and Qty<Least_Qty) or (Most_Qty>0 and Qty>Most_Qty))")
        + QStringLiteral(" order by Material_No, Color, Spec"));
    // The captions are applied to the alarm recordset before the grid receives it.
    PublicObj->ApplyColumnCaptions(&qryTranslate.rs(), qrySingle.get());
    cgdSingle->setRecordset(qrySingle);
    // Visibility is set after setRecordset, once the grid holds the columns.
    cgdSingle->setColumnVisible(QStringLiteral("Color"), PublicObj->ShowColor);
    cgdSingle->setColumnVisible(QStringLiteral("Spec"), PublicObj->ShowSpec);
    cgdSingle->bestFit();
}

// Nothing to report: the window goes as soon as it has been shown.
void TStoreAlarmFrm::showEvent(QShowEvent *event)
{
    TMdiChildFrm::showEvent(event);
    // The close is queued, so it runs after the show has finished rather than inside showEvent.
    if (!qrySingle || qrySingle->isEmpty())
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}
