/*
 * Sale order window built on TOrderFrm. It adds a delivery date, a delivery place and a
 * wholesale-level box to the order header, and it offers every customer except the retail one as
 * partner. Lines are priced by level through WholesaleLevel. Both pricing paths read the level
 * back from the header through levelPosition: a material look-up prices one line, and a pick in
 * the box re-prices every line. So a line is always priced with the level the header holds at that
 * moment.
 */
#include "documents/SaleOrderFrm.h"

#include "documents/WholesaleLevel.h"
#include "frame/Public.h"
#include "platform/GridView.h"
#include "platform/SqlLiteral.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>

TSaleOrderFrm *SaleOrderFrm = nullptr;

TSaleOrderFrm::TSaleOrderFrm(QWidget *parent)
    : TOrderFrm(QStringLiteral("批发订单"), QStringLiteral("XD"), QStringLiteral("销售订单"), QStringLiteral("xsd"),
                QStringLiteral("客户不允许为空！"), parent)
{
    // FormCreate is called here, not in the base constructor, because virtual calls made during
    // the base's construction would not reach this class's buildHeader, partnerSql and
    // materialFilter.
    FormCreate();
}

TSaleOrderFrm::~TSaleOrderFrm()
{
    // The global is cleared only while it still points at this window, so destroying some other
    // instance leaves it set.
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
    WholesaleLevel::SetUpBox(this, header, dcmbWholesale_Type, [this] { dcmbWholesale_TypePropertiesEditValueChanged(); });
}

QString TSaleOrderFrm::partnerSql() const
{
    // The retail customer is left out of the partner list, and the list is sorted by customer
    // number.
    return QStringLiteral(" select * from uv_Customer  where Customer_ID<>") + Sql::quoted(PublicObj->RetailCustomerID)
        + QStringLiteral(" order by Customer_No");
}

QString TSaleOrderFrm::materialFilter() const
{
    // When IsFilterMaterial is off, an empty filter text is returned.
    return PublicObj->IsFilterMaterial ? QStringLiteral("Material_Type='产成品'") : QString();
}

void TSaleOrderFrm::HeaderDefaults(Recordset &master)
{
    TOrderFrm::HeaderDefaults(master);
    // A new order starts at the first level name, which is position 0 and so the Wholesale_Price
    // column.
    master.setValue(QStringLiteral("Wholesale_Type"), WholesaleLevel::Names().first());
}

int TSaleOrderFrm::levelPosition() const
{
    return WholesaleLevel::Position(headerValue(QStringLiteral("Wholesale_Type")).toString());
}

// A found material is priced by the header's level; an unknown code clears the price.
void TSaleOrderFrm::MaterialLookUpValue(Recordset &detail, int materialRow)
{
    // A negative row means the typed code found no material, and that case is left to the base
    // class. A found row takes the column of the header's level; for example, the third level,
    // position 2, reads Wholesale2_Price.
    if (materialRow < 0)
        TOrderFrm::MaterialLookUpValue(detail, materialRow);
    else
        WholesaleLevel::LookUpPrice(detail, *qryMaterial, materialRow, levelPosition());
}

// Level re-pricing of every line.
void TSaleOrderFrm::dcmbWholesale_TypePropertiesEditValueChanged()
{
    // With no detail set, or no lines yet, there is nothing to re-price.
    if (!qryDetail || qryDetail->isEmpty())
        return;
    WholesaleLevel::RepriceLines(*qryDetail, cgdSingle, levelPosition());
}
