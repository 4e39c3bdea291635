/*
 * Sets up the stock-in and stock-out document searches. One kind-builder names every view,
 * translation object, rights action and report kind after either StoreIn or StoreOut. Bills are
 * printed through the store-bill report.
 */
#include "searches/StoreDocumentSearchFrm.h"

#include "frame/Report.h"

namespace {

// With stockIn true this gives uv_StoreInMst, uv_StoreInDtl, uv_StoreInFull, rights action
// atStoreIn and report kind rkd. With false it gives the StoreOut names and ckd.
TDocumentSearchFrm::SearchKind storeSearchKind(const QString &caption, bool stockIn, bool hung)
{
    const QString name = stockIn ? QStringLiteral("StoreIn") : QStringLiteral("StoreOut");
    TDocumentSearchFrm::SearchKind kind;
    kind.caption = caption;
    kind.masterViewName = QStringLiteral("uv_") + name + QStringLiteral("Mst");
    kind.detailViewName = QStringLiteral("uv_") + name + QStringLiteral("Dtl");
    kind.singleViewName = QStringLiteral("uv_") + name + QStringLiteral("Full");
    kind.translateObject = name;
    kind.masterOrder = QStringLiteral(" order by Flow_No desc");
    kind.singleOrder = QStringLiteral(" order by Flow_No desc, Record_Number");
    kind.hung = hung;
    kind.rightsAction = QStringLiteral("at") + name;
    kind.reportKind = stockIn ? QStringLiteral("rkd") : QStringLiteral("ckd");
    return kind;
}

} // namespace

TStoreDocumentSearchFrm::TStoreDocumentSearchFrm(const QString &caption, bool stockIn, bool hung, QWidget *parent)
    : TDocumentSearchFrm(storeSearchKind(caption, stockIn, hung), parent)
{
    FormCreate();
}

void TStoreDocumentSearchFrm::PrintBill(const QString &documentId, const QString &styleFile, bool output)
{
    // The document id, layout file and output flag are passed to the store-bill report unchanged.
    ReportObj->PrintStoreBill(documentId, styleFile, output);
}
