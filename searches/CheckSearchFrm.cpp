/*
 * Sets up the check-sheet search as a document search over the check views, printed with the check
 * bill. The kind lists hung and posted sheets alike, and it is not a hung kind, so Delete runs the
 * delete procedure. After the shared window is built, the constructor hides the hang-again action.
 * It then replaces the detail and detailed grids' footer sums with the three quantity columns;
 * only the store and check quantities also get group sums on the detailed page.
 */
#include "searches/CheckSearchFrm.h"

#include "frame/Public.h"
#include "frame/Report.h"
#include "platform/GridView.h"

#include <QAction>

TCheckSearchFrm *CheckSearchFrm = nullptr;

namespace {

TDocumentSearchFrm::SearchKind checkSearchKind()
{
    TDocumentSearchFrm::SearchKind kind;
    kind.caption = QStringLiteral("盘点查询");
    kind.masterViewName = QStringLiteral("uv_CheckMst");
    kind.detailViewName = QStringLiteral("uv_CheckDtlEx");
    kind.singleViewName = QStringLiteral("uv_CheckFull");
    kind.translateObject = QStringLiteral("Check");
    kind.masterOrder = QStringLiteral(" order by Operate_No desc");
    kind.singleOrder = QStringLiteral(" order by Operate_No desc, Record_Number");
    // Because everyState is true, the list carries no Is_Hung term. Because hung is false, the
    // existence check still looks only for Is_Hung=false sheets.
    kind.hung = false;
    kind.everyState = true;
    kind.rightsAction = QStringLiteral("atStoreCheck");
    kind.reportKind = QStringLiteral("pdd");
    return kind;
}

const char *const QuantityFields[] = {"Store_Qty", "Check_Qty", "Qty"};

} // namespace

// A check sheet is never hung again: only Delete writes.
TCheckSearchFrm::TCheckSearchFrm(QWidget *parent) : TDocumentSearchFrm(checkSearchKind(), parent)
{
    FormCreate();
    atHang->setVisible(false);
    // Drops the Qty and Amount sums that the shared set-up adds, before the quantity sums below go
    // on.
    cgdSingle->clearFooterSummaries();
    cgdDetail->clearFooterSummaries();
    for (const char *field : QuantityFields) {
        PublicObj->AddFooterSum(cgdSingle, QLatin1String(field));
        PublicObj->AddFooterSum(cgdDetail, QLatin1String(field));
        if (QLatin1String(field) != QLatin1String("Qty"))
            PublicObj->AddGroupSum(cgdSingle, QLatin1String(field));
    }
}

TCheckSearchFrm::~TCheckSearchFrm()
{
    // Clears the global only while it still points at this window, so destroying another instance
    // leaves it alone.
    if (CheckSearchFrm == this)
        CheckSearchFrm = nullptr;
}

void TCheckSearchFrm::PrintBill(const QString &documentId, const QString &styleFile, bool output)
{
    ReportObj->PrintCheckBill(documentId, styleFile, output);
}
