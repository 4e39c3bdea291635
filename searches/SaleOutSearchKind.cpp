/*
 * Builds the kind shared by the posted and hung sale delivery searches, and the Ctrl+T action that
 * previews a delivery's bill in the grouped layout.
 */
#include "searches/SaleOutSearchKind.h"

#include "frame/Report.h"
#include "platform/WindowAction.h"

TDocumentSearchFrm::SearchKind SaleOutSearchKind(const QString &caption, bool hung)
{
    TDocumentSearchFrm::SearchKind kind;
    kind.caption = caption;
    kind.masterViewName = QStringLiteral("uv_SaleOutMst");
    kind.detailViewName = QStringLiteral("uv_SaleOutDtl");
    kind.singleViewName = QStringLiteral("uv_SaleOutFull");
    kind.translateObject = QStringLiteral("SaleOut");
    kind.hung = hung;
    // Only the posted listing adds CustNote_No, which udf_GetCustNoteNo computes per row from
    // OperateMst_ID. The hung listing leaves selectHead as the kind sets it.
    if (!hung)
        kind.selectHead = QStringLiteral(" select *,udf_GetCustNoteNo(OperateMst_ID) as CustNote_No from ");
    kind.rightsAction = QStringLiteral("atSaleOut");
    kind.reportKind = QStringLiteral("xsf");
    return kind;
}

QAction *AddSaleOutGroupPrint(TDocumentSearchFrm *search)
{
    return MakeWindowAction(search, QStringLiteral("横排(T)"), QStringLiteral("Ctrl+T"), [search] {
        // The focused id is read when the shortcut fires, so the action follows the current row.
        // With no focused document nothing is printed.
        const QString documentId = search->FocusedDocumentID();
        if (!documentId.isEmpty())
            ReportObj->PrintSaleOutGroup(documentId, QStringLiteral("default.xse"), true);
    });
}
