/*
 * Fills the search kind that both transfer searches share. The three view names come from one
 * stem: uv_TransferIn gives uv_TransferInMst, uv_TransferInDtl and uv_TransferInFull.
 */
#include "searches/TransferSearchKind.h"

TDocumentSearchFrm::SearchKind TransferSearchKind(const QString &caption, const QString &viewStem,
                                                  const QString &reportKind)
{
    TDocumentSearchFrm::SearchKind kind;
    kind.caption = caption;
    kind.masterViewName = viewStem + QStringLiteral("Mst");
    kind.detailViewName = viewStem + QStringLiteral("Dtl");
    kind.singleViewName = viewStem + QStringLiteral("Full");
    kind.translateObject = QStringLiteral("Transfer");
    // The leading space lets the clause be appended straight after the query's condition.
    kind.masterOrder = QStringLiteral(" order by Operate_No desc");
    kind.singleOrder = QStringLiteral(" order by Operate_No desc, Record_Number");
    kind.hung = false;
    kind.everyState = true;
    kind.writes = false;
    kind.reportKind = reportKind;
    return kind;
}
