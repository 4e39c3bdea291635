#include "documents/SaleOrderFrm.h"

#include "documents/SaleOutFrm.h"
#include "frame/Public.h"
#include "platform/GridView.h"
#include "platform/SqlLiteral.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>

#include <utility>

TSaleOrderFrm *SaleOrderFrm = nullptr;

namespace {

// The price column of the material list and the price class of each wholesale level, by position.
const char *const LevelColumns[] = {"Wholesale_Price", "Wholesale1_Price", "Wholesale2_Price", "Wholesale3_Price"};
constexpr unsigned LevelClasses[] = {3, 4, 5, 6};

} // namespace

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
    ddeDeliveryDate = addDateEditor(header, 1, 2, QStringLiteral("交期："), QStringLiteral("Delivery_Date"));
    ddeDeliveryPlace = addTextEditor(header, 1, 4, QStringLiteral("交地："), QStringLiteral("Delivery_Place"));
    dcmbWholesale_Type = addListEditor(header, 2, 0, QStringLiteral("批发类别："), QStringLiteral("Wholesale_Type"));
    dcmbWholesale_Type->addItems(TSaleOutFrm::WholesaleLevels());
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

QString TSaleOrderFrm::materialSql() const
{
    return PublicObj->IsFilterMaterial
               ? QStringLiteral("select * from uv_Material where Material_Type='产成品' order by Material_No")
               : TDocumentFrm::materialSql();
}

void TSaleOrderFrm::HeaderDefaults(Recordset &master)
{
    TOrderFrm::HeaderDefaults(master);
    master.setValue(QStringLiteral("Wholesale_Type"), TSaleOutFrm::WholesaleLevels().first());
}

int TSaleOrderFrm::levelPosition() const
{
    return TSaleOutFrm::WholesaleLevels().indexOf(headerValue(QStringLiteral("Wholesale_Type")).toString());
}

void TSaleOrderFrm::SendMessage(int message)
{
    if (message == WM_MATERIALCHANGED)
        WMMaterialChanged();
    else
        TOrderFrm::SendMessage(message);
}

// The shared look-up, priced by the header's level from the material list; with no level the
// line keeps the price it had.
void TSaleOrderFrm::WMMaterialChanged()
{
    if (!qryDetail || qryDetail->isEmpty())
        return;
    const double before = qryDetail->number(QStringLiteral("Price"));
    MaterialLookUp();
    const QString id = qryDetail->text(QStringLiteral("Material_ID"));
    if (id.isEmpty())
        return;
    double price = before;
    const int position = levelPosition();
    if (position >= 0) {
        const int key = qryMaterial->fieldIndex(QStringLiteral("Material_ID"));
        const int column = qryMaterial->fieldIndex(QLatin1String(LevelColumns[position]));
        for (int r = 0; r < qryMaterial->recordCount(); ++r) {
            if (qryMaterial->valueAt(r, key).toString() == id)
                price = qryMaterial->valueAt(r, column).toDouble();
        }
    }
    qryDetail->setValue(QStringLiteral("Price"), price);
    qryDetail->post();
}

// Level re-pricing: each line's price read now from the database for the new level. A failed
// read stops the walk; the lines before it keep their new prices.
void TSaleOrderFrm::dcmbWholesale_TypePropertiesEditValueChanged()
{
    if (!qryDetail || qryDetail->isEmpty())
        return;
    const int position = levelPosition();
    qryDetail->post();
    const Recordset::Bookmark current = qryDetail->bookmark();
    cgdSingle->setUpdatesEnabled(false);
    try {
        for (qryDetail->first(); !qryDetail->eof(); qryDetail->next()) {
            if (position < 0)
                continue;
            const double price = PublicObj->GetMaterialPrice(qryDetail->text(QStringLiteral("Material_ID")),
                                                             LevelClasses[position]);
            qryDetail->edit();
            qryDetail->setValue(QStringLiteral("Price"), price);
            qryDetail->post();
        }
    } catch (...) {
        qryDetail->gotoBookmark(current);
        cgdSingle->setUpdatesEnabled(true);
        throw;
    }
    qryDetail->gotoBookmark(current);
    cgdSingle->setUpdatesEnabled(true);
}
