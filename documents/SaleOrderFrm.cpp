#include "documents/SaleOrderFrm.h"

#include "documents/WholesaleLevel.h"
#include "frame/Public.h"
#include "platform/GridView.h"
#include "platform/SqlLiteral.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>

#include <utility>

TSaleOrderFrm *SaleOrderFrm = nullptr;

TSaleOrderFrm::TSaleOrderFrm(QWidget *parent)
    : TOrderFrm(QStringLiteral("批发订单"), QStringLiteral("XD"), QStringLiteral("销售订单"), QStringLiteral("xsd"),
                QStringLiteral("客户不允许为空！"), parent)
{
    FormCreate();
}

TSaleOrderFrm::~TSaleOrderFrm()
{
    if (SaleOrderFrm == this)
        SaleOrderFrm = nullptr;
}

void TSaleOrderFrm::buildHeader(QGridLayout *header)
{
    buildOrderHeader(header, QStringLiteral("客户："), 3);
    ddeDeliveryDate = addDateEditor(header, 1, 2, QStringLiteral("交期："), QStringLiteral("Delivery_Date"),
                                    DateBox::Empty::Allowed);
    ddeDeliveryPlace = addTextEditor(header, 1, 4, QStringLiteral("交地："), QStringLiteral("Delivery_Place"));
    dcmbWholesale_Type = addListEditor(header, 2, 0, QStringLiteral("批发类别："), QStringLiteral("Wholesale_Type"));
    dcmbWholesale_Type->addItems(WholesaleLevel::Names());
    // Without wholesale classes the level stays fixed in every state: its holder stays disabled.
    auto *levelHolder = new QWidget(this);
    auto *levelBox = new QHBoxLayout(levelHolder);
    levelBox->setContentsMargins(0, 0, 0, 0);
    delete header->replaceWidget(dcmbWholesale_Type, levelHolder);
    levelBox->addWidget(dcmbWholesale_Type);
    levelHolder->setEnabled(PublicObj->IsWholesaleClass);
    // Only a level the user picks re-prices the lines, not one shown for a loaded order.
    connect(dcmbWholesale_Type, &QComboBox::currentIndexChanged, this, [this] {
        m_levelChanging = true;
        QMetaObject::invokeMethod(this, [this] { m_levelChanging = false; }, Qt::QueuedConnection);
    });
    connect(dcmbWholesale_Type, &QComboBox::activated, this, [this] {
        if (std::exchange(m_levelChanging, false))
            dcmbWholesale_TypePropertiesEditValueChanged();
    });
}

QString TSaleOrderFrm::partnerSql() const
{
    return QStringLiteral(" select * from uv_Customer  where Customer_ID<>") + Sql::quoted(PublicObj->RetailCustomerID)
        + QStringLiteral(" order by Customer_No");
}

QString TSaleOrderFrm::materialFilter() const
{
    return PublicObj->IsFilterMaterial ? QStringLiteral("Material_Type='产成品'") : QString();
}

void TSaleOrderFrm::HeaderDefaults(Recordset &master)
{
    TOrderFrm::HeaderDefaults(master);
    master.setValue(QStringLiteral("Wholesale_Type"), WholesaleLevel::Names().first());
}

int TSaleOrderFrm::levelPosition() const
{
    return WholesaleLevel::Position(headerValue(QStringLiteral("Wholesale_Type")).toString());
}

// A found material is priced by the header's level; an unknown code clears the price.
void TSaleOrderFrm::MaterialLookUpValue(Recordset &detail, int materialRow)
{
    if (materialRow < 0)
        TOrderFrm::MaterialLookUpValue(detail, materialRow);
    else
        WholesaleLevel::LookUpPrice(detail, *qryMaterial, materialRow, levelPosition());
}

// Level re-pricing of every line.
void TSaleOrderFrm::dcmbWholesale_TypePropertiesEditValueChanged()
{
    if (!qryDetail || qryDetail->isEmpty())
        return;
    WholesaleLevel::RepriceLines(*qryDetail, cgdSingle, levelPosition());
}
