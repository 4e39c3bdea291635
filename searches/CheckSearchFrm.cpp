#include "searches/CheckSearchFrm.h"

#include "frame/Public.h"
#include "frame/Report.h"
#include "platform/GridView.h"
#include "platform/SqlLiteral.h"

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
    kind.hung = false;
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
    if (CheckSearchFrm == this)
        CheckSearchFrm = nullptr;
}

// Every sheet of the warehouse, whatever its state.
QString TCheckSearchFrm::PageText(Page page, const QString &condition) const
{
    return m_kind.selectHead + (page == SinglePage ? m_kind.singleViewName : m_kind.masterViewName)
        + QStringLiteral(" where Department_ID=") + Sql::quoted(PublicObj->DepartmentID) + QStringLiteral(" and (")
        + condition + QStringLiteral(")") + (page == SinglePage ? m_kind.singleOrder : m_kind.masterOrder);
}

void TCheckSearchFrm::PrintBill(const QString &documentId, const QString &styleFile, bool output)
{
    ReportObj->PrintCheckBill(documentId, styleFile, output);
}
