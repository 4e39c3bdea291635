/*
 * The checkout window. The cashier scans barcodes into the lines of an OperateMst document and
 * edits quantity, price, line discount, whole-sale discount, operator and member card through one
 * visible input box at a time. The sale is then hung, or tendered and posted. qryMaster holds one
 * header row and qryDetail its lines. StartSale and OpenDocument replace both together, and the
 * grid, boxes and bands read from them. Keys pass through eventFilter, which writes what was typed
 * into the shown box before the key's action runs. Saving goes through m_saveStep, which is
 * resolved before the next save, new sale, fetch or close.
 */
#include "checkout/SalePOSFrm.h"

#include "checkout/CustomerDisplay.h"
#include "checkout/FetchNoteFrm.h"
#include "checkout/GatheringFrm.h"
#include "checkout/LockFrm.h"
#include "frame/DocumentChecks.h"
#include "frame/StoreProcedures.h"
#include "frame/CommonDm.h"
#include "frame/DataManage.h"
#include "frame/Dialogs.h"
#include "frame/PosApplication.h"
#include "frame/Public.h"
#include "frame/Report.h"
#include "frame/SaveStep.h"
#include "platform/AppException.h"
#include "platform/GridView.h"
#include "platform/GuidText.h"
#include "platform/KeyPreview.h"
#include "platform/Money.h"
#include "platform/SqlLiteral.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QStyledItemDelegate>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

#include <functional>

TSalePOSFrm *SalePOSFrm = nullptr;

namespace {

// Used as the window title, the picture band and the caption of the close question.
const QString Caption = QStringLiteral("Velmar超市前台收银");
const QString ServerDown = QStringLiteral("连接服务器失败，请检查服务器是否已启动！");
const QString TicketStyle = QStringLiteral("default.xsf");
// The largest quantity and price the boxes take.
constexpr double MaxBoxValue = 999999;
const QString BandStyle = QStringLiteral("background-color: rgb(100,100,255); color: white;");

// The material as the checkout reads it (what a line and its price need), with the server's
// clock beside it: the price rule's "today" comes from the same clock as the sale's date.
const QString MaterialColumns = QStringLiteral(
    "select Material_ID, Material_No, Material_Name, Unit_ID, Retail_Price, Member_Price, Promotion_Price,"
    " Start_Date, Finish_Date, localtimestamp(0) as Server_Time from Material where ");
// Scanning skips deleted materials. MaterialByIdSql has no such filter, so repricing still finds a
// material that was deleted after its line was added.
const QString MaterialSql = MaterialColumns + QStringLiteral("Is_Deleted=false and Material_No=");
const QString MaterialByIdSql = MaterialColumns + QStringLiteral("Material_ID=");

// Field names are ASCII, so a Latin-1 conversion is enough.
QString field(const char *name)
{
    return QString::fromLatin1(name);
}

// Retail or member price, giving way to a lower promotion price while promotions are on and
// the server's today lies within the material's promotion dates.
double SalePrice(const Recordset &material, bool member)
{
    const double base = material.number(member ? field("Member_Price") : field("Retail_Price"));
    const QVariant start = material.value(field("Start_Date"));
    const QVariant finish = material.value(field("Finish_Date"));
    // With promotions off, or either promotion date missing, the base price applies.
    if (!PublicObj->IsPromotion || !start.isValid() || !finish.isValid())
        return base;
    // The server's date at midnight. A Finish_Date stored at midnight therefore still covers its
    // own day, while a Start_Date carrying a later time of day is not reached until the next day.
    const QDateTime today(material.value(field("Server_Time")).toDateTime().date(), QTime(0, 0));
    const double promotion = material.number(field("Promotion_Price"));
    // A promotion price at or above the base price is never used.
    if (today >= start.toDateTime() && today <= finish.toDateTime() && base > promotion)
        return promotion;
    return base;
}

// The status band shows amounts as the customer display does.
QString stateText(double value)
{
    // The status band uses the display's eight-wide text.
    return QString::fromLatin1(TCustomerDisplay::NumberText(value));
}

// Display texts of the line list's number columns.
class FormatDelegate : public QStyledItemDelegate
{
public:
    FormatDelegate(std::function<QString(double)> format, QObject *parent)
        : QStyledItemDelegate(parent), m_format(std::move(format)) {}

    QString displayText(const QVariant &value, const QLocale &locale) const override
    {
        // A null value shows blank instead of a formatted zero.
        if (!value.isValid())
            return {};
        bool ok = false;
        const double number = value.toDouble(&ok);
        // Values that are not numbers fall back to the default text.
        return ok ? m_format(number) : QStyledItemDelegate::displayText(value, locale);
    }

private:
    std::function<QString(double)> m_format;
};

// A pointSize of 0 keeps the inherited font, not bold.
QLabel *bandLabel(const QString &text, QWidget *parent, int pointSize = 0)
{
    auto *label = new QLabel(text, parent);
    if (pointSize > 0) {
        QFont font = label->font();
        font.setPointSize(pointSize);
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

} // namespace

// The constructor builds the actions first, because eventFilter looks keys up in m_keys.
// FormCreate runs last, because it fills labels the bands create.
TSalePOSFrm::TSalePOSFrm(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), qryMaterial(&CommonDm->ADOCnt)
{
    SalePOSFrm = this;
    setWindowTitle(Caption);
    buildActions();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildPictureBand());
    layout->addWidget(buildHeadBand());
    auto *middle = new QHBoxLayout;
    cgdSingle = new GridView(this);
    middle->addWidget(cgdSingle, 1);
    middle->addWidget(buildKeyBand());
    layout->addLayout(middle, 1);
    layout->addWidget(buildInputBand());
    layout->addWidget(buildStateBand());
    InstallKeyPreview(this, this);
    FormCreate();
}

// The customer display is cleared when the checkout goes away.
TSalePOSFrm::~TSalePOSFrm()
{
    if (SalePOSFrm == this)
        SalePOSFrm = nullptr;
    if (CustomerDisplay)
        CustomerDisplay->Clear();
}

// ---------------------------------------------------------------- building

void TSalePOSFrm::buildActions()
{
    // One key binding: where to store the action, its caption, its key and the handler it runs.
    struct Def
    {
        QAction **action;
        const char *caption;
        int key;
        void (TSalePOSFrm::*handler)();
    };
    const Def defs[] = {
        {&atNewNote, "开单", Qt::Key_F1, &TSalePOSFrm::atNewNoteExecute},
        {&atShowBarcode, "显示条码", Qt::Key_F2, &TSalePOSFrm::atShowBarcodeExecute},
        {&atShowQty, "显示数量", Qt::Key_F3, &TSalePOSFrm::atShowQtyExecute},
        {&atShowPrice, "显示价格", Qt::Key_F4, &TSalePOSFrm::atShowPriceExecute},
        {&atShowRebate, "显示折扣", Qt::Key_F5, &TSalePOSFrm::atShowRebateExecute},
        {&atShowDiscount, "显示整单折扣", Qt::Key_F6, &TSalePOSFrm::atShowDiscountExecute},
        {&atShowOperator, "显示营业员", Qt::Key_F7, &TSalePOSFrm::atShowOperatorExecute},
        {&atShowMember, "会员刷卡", Qt::Key_F8, &TSalePOSFrm::atShowMemberExecute},
        {&atPrint, "打印", Qt::Key_F9, &TSalePOSFrm::atPrintExecute},
        {&atLockScreen, "锁屏", Qt::Key_F10, &TSalePOSFrm::atLockScreenExecute},
        {&atOpenBox, "", Qt::Key_F11, &TSalePOSFrm::atOpenBoxExecute},
        {&atSave, "结帐", Qt::Key_F12, &TSalePOSFrm::atSaveExecute},
        {&atDelete, "删除行", Qt::Key_Delete, &TSalePOSFrm::atDeleteExecute},
        {&atHang, "", Qt::Key_PageUp, &TSalePOSFrm::atHangExecute},
        {&atFetchNote, "取单", Qt::Key_PageDown, &TSalePOSFrm::atFetchNoteExecute},
        {&atClose, "返回", Qt::Key_Escape, nullptr},
    };
    // The actions are reached by their keys alone (see eventFilter); they sit on no button.
    for (const Def &def : defs) {
        auto *action = new QAction(QString::fromUtf8(def.caption), this);
        action->setShortcut(QKeySequence(def.key));
        if (def.handler)
            connect(action, &QAction::triggered, this, def.handler);
        *def.action = action;
        // eventFilter finds an action here by the bare key code.
        m_keys.insert(def.key, action);
    }
    // Escape closes through close(), so closeEvent's checks apply.
    connect(atClose, &QAction::triggered, this, &QWidget::close);
}

QWidget *TSalePOSFrm::buildPictureBand()
{
    auto *band = bandLabel(Caption, this, 20);
    band->setAlignment(Qt::AlignCenter);
    band->setMinimumHeight(56);
    band->setStyleSheet(QStringLiteral(
        "color: white; background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 rgb(30,30,140), stop:1 rgb(100,100,255));"));
    return band;
}

QFrame *TSalePOSFrm::buildHeadBand()
{
    pnlHead = new QFrame(this);
    auto *row = new QHBoxLayout(pnlHead);
    // "N/A" stays until FormCreate writes the user and warehouse.
    lblUserName = bandLabel(QStringLiteral("N/A"), pnlHead, 12);
    lblDate = bandLabel(QString(), pnlHead, 12);
    lblOperator = bandLabel(QString(), pnlHead, 12);
    lblDepartment = bandLabel(QStringLiteral("N/A"), pnlHead, 12);
    const std::pair<const char *, QLabel *> items[] = {
        {"收银员：", lblUserName}, {"日期：", lblDate}, {"营业员：", lblOperator}, {"当前仓库：", lblDepartment}};
    for (const auto &[text, label] : items) {
        row->addWidget(bandLabel(QString::fromUtf8(text), pnlHead, 12));
        row->addWidget(label);
        row->addSpacing(24);
    }
    row->addStretch();
    return pnlHead;
}

QFrame *TSalePOSFrm::buildKeyBand()
{
    pnlKey = new QFrame(this);
    auto *column = new QVBoxLayout(pnlKey);
    column->setContentsMargins(10, 10, 16, 10);
    QLabel *title = bandLabel(QStringLiteral("  功能键说明  "), pnlKey, 12);
    QFont underlined = title->font();
    underlined.setUnderline(true);
    title->setFont(underlined);
    column->addWidget(title);
    // The key legend is fixed text and is not built from defs.
    for (const char *text : {"F1: 开单", "F2: 条码输入", "F3: 数量", "F4: 价格", "F5: 折扣", "F6: 整单折扣",
                             "F7: 营业员", "F8: 会员刷卡", "F9: 重新打印", "F10: 锁屏", "F12: 结帐",
                             "↑↓: 选择商品", "Del: 删除行", "PageUp: 挂单", "PageDn: 取单", "ESC: 退出"})
        column->addWidget(bandLabel(QString::fromUtf8(text), pnlKey, 11));
    column->addStretch();
    return pnlKey;
}

// The validator gives hasAcceptableInput and the range that refusal reports. The C locale matches
// the parse in storeTypedValue.
QLineEdit *TSalePOSFrm::numberBox(int decimals, double minimum, double maximum)
{
    auto *box = new QLineEdit(this);
    auto *validator = new QDoubleValidator(minimum, maximum, decimals, box);
    validator->setNotation(QDoubleValidator::StandardNotation);
    validator->setLocale(QLocale::c());
    box->setValidator(validator);
    return box;
}

QWidget *TSalePOSFrm::buildInputBand()
{
    auto *band = new QFrame(this);
    auto *row = new QHBoxLayout(band);
    InputCaption = bandLabel(QStringLiteral("输入提示："), band, 16);
    InputCaption->setMinimumWidth(160);
    edtBarcode = new QLineEdit(this);
    // Quantity and price take five decimals from 0.0001 up to MaxBoxValue; line and whole-sale
    // discounts take one decimal from 0.1 to 100.
    dceQty = numberBox(5, 0.0001, MaxBoxValue);
    dcePrice = numberBox(5, 0.0001, MaxBoxValue);
    dceRebate = numberBox(1, 0.1, 100);
    dceDiscount = numberBox(1, 0.1, 100);
    dcmbOperator = new QComboBox(this);
    edtMember = new QLineEdit(this);
    edtMember->setMaxLength(20);
    // Card numbers are upper-cased as they are typed. The cursor is put back because setText moves
    // it to the end.
    connect(edtMember, &QLineEdit::textEdited, edtMember, [this](const QString &text) {
        const int position = edtMember->cursorPosition();
        edtMember->setText(text.toUpper());
        edtMember->setCursorPosition(position);
    });
    // The combo is not a line edit, so storeTypedValue skips it. Choosing an operator writes the
    // header directly and refreshes the bands.
    connect(dcmbOperator, &QComboBox::activated, this, [this](int index) {
        if (hasSale())
            qryMaster->setValue(field("Operator"), dcmbOperator->itemText(index));
        refreshBands();
    });
    // Each entry gives the box, its caption, the field it edits and whether that field is in the
    // header. Barcode and member have no field, so storeTypedValue ignores them.
    m_boxes = {{edtBarcode, QStringLiteral("条码："), {}, false},
               {dceQty, QStringLiteral("数量："), field("Qty"), false},
               {dcePrice, QStringLiteral("价格："), field("Price"), false},
               {dceRebate, QStringLiteral("折扣："), field("Rebate"), false},
               {dceDiscount, QStringLiteral("整单折扣："), field("Discount"), true},
               {dcmbOperator, QStringLiteral("营业员："), field("Operator"), true},
               {edtMember, QStringLiteral("会员刷卡："), {}, false}};
    row->addWidget(InputCaption);
    QFont big = edtBarcode->font();
    big.setPointSize(16);
    for (const InputBox &input : m_boxes) {
        input.box->setFont(big);
        input.box->setMinimumWidth(360);
        // Every box starts hidden; showBox shows one at a time.
        input.box->hide();
        row->addWidget(input.box);
    }
    row->addStretch();
    return band;
}

QFrame *TSalePOSFrm::buildStateBand()
{
    pnlState = new QFrame(this);
    auto *row = new QHBoxLayout(pnlState);
    lblOperateNo = bandLabel(QString(), pnlState, 13);
    lblDiscount = bandLabel(QString(), pnlState, 13);
    lblCardNo = bandLabel(QString(), pnlState, 13);
    lblAmount = bandLabel(QStringLiteral("0"), pnlState, 18);
    lblGathering = bandLabel(QStringLiteral("0"), pnlState, 18);
    lblReturn = bandLabel(QStringLiteral("0"), pnlState, 18);
    const std::pair<const char *, QLabel *> items[] = {
        {"流水号：", lblOperateNo}, {"整单折扣：", lblDiscount}, {"会员卡号：", lblCardNo},
        {"应收款：", lblAmount}, {"实收款：", lblGathering}, {"找零：", lblReturn}};
    for (const auto &[text, label] : items) {
        const bool amount = label == lblAmount || label == lblGathering || label == lblReturn;
        row->addWidget(bandLabel(QString::fromUtf8(text), pnlState, amount ? 14 : 13));
        row->addWidget(label);
        row->addSpacing(12);
    }
    row->addStretch();
    return pnlState;
}

// The columns, their looks and widths are laid out with the first sale; later sales only
// hand their lines to the list.
void TSalePOSFrm::setupGrid()
{
    // This runs for every sale, because each sale brings a new detail recordset.
    cgdSingle->setRecordset(qryDetail);
    if (m_gridBuilt)
        return;
    m_gridBuilt = true;
    // However the current line changes (a key, a click on the list, a check that stops on a
    // line), the value boxes show that line.
    connect(cgdSingle, &GridView::currentRowChanged, this, &TSalePOSFrm::refreshBoxes);
    cgdSingle->setColumns({field("Material_No"), field("Material_Name"), field("Unit_Name"), field("Qty"),
                           field("Price"), field("Rebate"), field("Amount")});
    const std::pair<const char *, const char *> captions[] = {
        {"Material_No", "商品条码"}, {"Material_Name", "商品名称"}, {"Unit_Name", "单位"}, {"Qty", "数量"},
        {"Price", "价格"}, {"Rebate", "折扣"}, {"Amount", "金额"}};
    for (const auto &[name, caption] : captions)
        cgdSingle->setCaption(QString::fromLatin1(name), QString::fromUtf8(caption));
    cgdSingle->setReadOnly(true);
    QTableView *table = cgdSingle->tableView();
    QFont font = table->font();
    font.setPointSize(12);
    table->setFont(font);
    table->verticalHeader()->setDefaultSectionSize(28);
    table->setSortingEnabled(false);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setFocusPolicy(Qt::NoFocus);
    auto fiveDecimals = [](double v) { return RoundedText(v, 5); };
    auto percent = [](double v) { return RoundedText(v, 1) + QStringLiteral(" %"); };
    table->setItemDelegateForColumn(cgdSingle->columnOf(field("Qty")), new FormatDelegate(fiveDecimals, table));
    table->setItemDelegateForColumn(cgdSingle->columnOf(field("Price")), new FormatDelegate(fiveDecimals, table));
    table->setItemDelegateForColumn(cgdSingle->columnOf(field("Rebate")), new FormatDelegate(percent, table));
    // Amounts show as money text; the other number columns round to their box's decimals.
    table->setItemDelegateForColumn(cgdSingle->columnOf(field("Amount")), new FormatDelegate(&Money::Text, table));
    // A footer shows its sum in its column's format.
    cgdSingle->addFooterSummary({field("Qty"), GridView::SummaryKind::Sum, 5});
    cgdSingle->addFooterSummary({field("Amount"), GridView::SummaryKind::Sum, 2});
    // A count of Material_No gives the number of lines.
    cgdSingle->addFooterSummary({field("Material_No"), GridView::SummaryKind::Count, 0});
    // The number columns are as wide as the largest values the input boxes let through, so
    // every value shows whole and the layout stays from sale to sale; the name takes the rest
    // of the window's width.
    const QFontMetrics metrics(font);
    // Text width plus two average characters of padding.
    auto fitting = [&](const QString &widest) { return metrics.horizontalAdvance(widest) + 2 * metrics.averageCharWidth(); };
    const QString widestValue = RoundedText(MaxBoxValue, 5);
    const std::pair<const char *, int> widths[] = {
        {"Material_No", 190}, {"Unit_Name", 70}, {"Qty", fitting(widestValue)}, {"Price", fitting(widestValue)},
        {"Rebate", fitting(percent(100))}, {"Amount", fitting(Money::Text(MaxBoxValue * MaxBoxValue))}};
    for (const auto &[name, width] : widths)
        table->setColumnWidth(cgdSingle->columnOf(QString::fromLatin1(name)), width);
    // The name column takes whatever width is left.
    table->horizontalHeader()->setSectionResizeMode(cgdSingle->columnOf(field("Material_Name")), QHeaderView::Stretch);
}

void TSalePOSFrm::FormCreate()
{
    lblUserName->setText(PublicObj->UserName);
    lblDepartment->setText(PublicObj->DepartmentName);
    for (QFrame *band : {pnlHead, pnlKey, pnlState}) {
        band->setAutoFillBackground(true);
        band->setStyleSheet(BandStyle);
    }
    // Options are loaded before OpenPort, which acts only when the options say a display is
    // present.
    runGuarded([] { PublicObj->LoadOptions(); });
    if (CustomerDisplay)
        CustomerDisplay->OpenPort();
    runGuarded([this] { LoadLookups(); });
    // There is no sale yet, so the boxes and Delete, F12 and PageUp are disabled.
    DisableEditing();
    setStateLabels(QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"));
}

void TSalePOSFrm::LoadLookups()
{
    // HeaderCreation copies these into every new header.
    FOperateType = QStringLiteral("销售发货");
    FStoreDir = -1;
    try {
        qryUnit = CommonDm->ADOCnt.query(QStringLiteral("select * from Unit"));
        const RecordsetPtr operators = CommonDm->ADOCnt.query(QStringLiteral("select * from Operator"));
        m_unitNames.clear();
        for (int row = 0; row < qryUnit->recordCount(); ++row) {
            qryUnit->moveTo(row);
            // The material query returns no unit name, so AddMaterialLine looks it up here by
            // Unit_ID.
            m_unitNames.insert(qryUnit->text(field("Unit_ID")), qryUnit->text(field("Unit_Name")));
        }
        dcmbOperator->clear();
        // With no operators the combo stays empty, without even the blank entry.
        if (operators->isEmpty())
            return;
        // The blank first entry means no operator. refreshBoxes falls back to it when the header's
        // operator is not in the list.
        dcmbOperator->addItem(QString());
        for (int row = 0; row < operators->recordCount(); ++row) {
            operators->moveTo(row);
            dcmbOperator->addItem(operators->text(field("Operator_Name")));
        }
    } catch (const std::exception &) {
        // Any failure while loading becomes the server-down message.
        throw AppException(ServerDown);
    }
}

// ---------------------------------------------------------------- a new sale

RecordsetPtr TSalePOSFrm::openSet(const QString &sql)
{
    try {
        return DataManage->OpenQuery(sql);
    } catch (const std::exception &) {
        throw AppException(ServerDown);
    }
}

// An empty sale or line list: its columns are read from the server once per window.
RecordsetPtr TSalePOSFrm::newSet(RecordsetPtr &shape, const QString &sql)
{
    // The 1>1 query returns only columns. It is cached per window, and emptyCopy gives each sale a
    // fresh empty recordset.
    if (!shape)
        shape = openSet(sql);
    return shape->emptyCopy();
}

bool TSalePOSFrm::pendingSale()
{
    if (!qryMaster || !qryDetail)
        return false;
    // A sale counts as unsaved when its header or its lines have pending changes.
    return PublicObj->HasPendingChanges(qryMaster.get()) || PublicObj->HasPendingChanges(qryDetail.get());
}

void TSalePOSFrm::atNewNoteExecute()
{
    // Resolve looks up a lost commit first (see StoreSale). When it returns true, F1 does nothing
    // more.
    if (m_saveStep.Resolve())
        return;
    if (pendingSale() && !Dialogs::ask(QStringLiteral("当前数据未保存，真的要重新开单吗？"), QStringLiteral("提示"), this))
        return;
    StartSale();
}

void TSalePOSFrm::StartSale()
{
    // A failure in newSet or CreateOperateNo throws before qryMaster and qryDetail are replaced,
    // so the current sale stays.
    RecordsetPtr master = newSet(m_masterShape, QStringLiteral("select * from OperateMst Where 1>1"));
    RecordsetPtr detail = newSet(m_detailShape, QStringLiteral("select * from uv_OperateDtl Where 1>1"));
    // The hook must be in place before append, which fills the header through HeaderCreation.
    master->setOnNewRecord([this](Recordset &rs) { HeaderCreation(rs); });
    master->append();
    // The header is posted at once, so its id exists before any line copies it in LineDefaults.
    master->post();
    detail->setOnNewRecord([this](Recordset &rs) { LineDefaults(rs); });
    // Each post of a line recomputes its Amount.
    detail->setBeforePost(&TSalePOSFrm::AmountRecalculation);
    qryMaster = master;
    qryDetail = detail;
    // setupGrid reads qryDetail, so it runs after the assignment.
    setupGrid();
    EnableEditing();
    atShowBarcodeExecute();
    if (CustomerDisplay)
        CustomerDisplay->Reset();
    setStateLabels(QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"));
    refreshBands();
}

void TSalePOSFrm::HeaderCreation(Recordset &master)
{
    // The Operate_Date is the server's date at midnight, and the Create_Time is the full server
    // time from the same query.
    const auto [operateNo, t] = CreateOperateNo();
    master.setValue(field("OperateMst_ID"), NewGuidText());
    master.setValue(field("Operate_No"), operateNo);
    master.setValue(field("Operate_Type"), FOperateType);
    master.setValue(field("Store_Dir"), FStoreDir);
    master.setValue(field("Operator"), QString());
    master.setValue(field("Operate_Date"), QDateTime(t.date(), QTime(0, 0)));
    // A Discount of 100 means no whole-sale discount; GetDueAmount divides it by 100.
    master.setValue(field("Discount"), 100);
    master.setValue(field("Is_Cash"), true);
    // Every sale starts hung. The hung list in TFetchNoteFrm selects on this flag.
    master.setValue(field("Is_Hung"), true);
    master.setValue(field("Department_ID"), PublicObj->DepartmentID);
    master.setValue(field("Creator"), PublicObj->UserName);
    master.setValue(field("Create_Time"), t);
    master.setValue(field("Customer_ID"), PublicObj->RetailCustomerID);
    master.setValue(field("Card_No"), QString());
}

// The sale's number and the server's clock in one round trip.
std::pair<QString, QDateTime> TSalePOSFrm::CreateOperateNo()
{
    RecordsetPtr drawn;
    try {
        drawn = CommonDm->ADOCnt.query(
            QStringLiteral("select StoreCode, localtimestamp(0) as Server_Time from usp_CreateStoreCode(%1,'XF')")
                .arg(Sql::quoted(PublicObj->DepartmentID)));
    } catch (const std::exception &) {
        throw AppException(ServerDown);
    }
    // A missing or empty number is reported as the server being down.
    if (drawn->isEmpty() || drawn->text(field("StoreCode")).isEmpty())
        throw AppException(ServerDown);
    return {drawn->text(field("StoreCode")), drawn->value(field("Server_Time")).toDateTime()};
}

void TSalePOSFrm::LineDefaults(Recordset &detail)
{
    detail.setValue(field("OperateDtl_ID"), NewGuidText());
    // The header must stand on its single row when a line is appended.
    detail.setValue(field("OperateMst_ID"), qryMaster->value(field("OperateMst_ID")));
    detail.setValue(field("Color"), QString());
    detail.setValue(field("Spec"), QString());
    // A new line is one unit at full price; AddMaterialLine sets the price.
    detail.setValue(field("Qty"), 1);
    detail.setValue(field("Price"), 0);
    detail.setValue(field("Rebate"), 100);
}

// Price × quantity × line discount, unrounded; a line with a missing value keeps its amount.
void TSalePOSFrm::AmountRecalculation(Recordset &detail)
{
    // A null price, quantity or rebate leaves Amount as it was.
    for (const char *name : {"Price", "Qty", "Rebate"}) {
        if (detail.isNull(QLatin1String(name)))
            return;
    }
    // Example: price 12.50, Qty 2, Rebate 90 gives 12.5 × 2 × 90 / 100 = 22.5.
    detail.setValue(field("Amount"),
                    detail.number(field("Price")) * detail.number(field("Qty")) * detail.number(field("Rebate")) / 100);
}

// ---------------------------------------------------------------- scanning and the member card

void TSalePOSFrm::edtBarcodeEnter()
{
    if (!qryDetail || !edtBarcode->isEnabled() || edtBarcode->text().isEmpty())
        return;
    const QString code = edtBarcode->text();
    // The box is cleared before the lookup, so the next scan starts empty even when this code is
    // unknown.
    edtBarcode->clear();
    try {
        // qryMaterial is reused for every scan.
        qryMaterial.close();
        qryMaterial.setSql(MaterialSql + Sql::quoted(code));
        qryMaterial.open();
    } catch (const std::exception &) {
        throw AppException(ServerDown);
    }
    if (qryMaterial.rs().isEmpty())
        throw AppException(QStringLiteral("条码\"") + code + QStringLiteral("\"不存在！"));
    AddMaterialLine(qryMaterial.rs());
}

void TSalePOSFrm::AddMaterialLine(const Recordset &material)
{
    if (!hasSale())
        throw AppException(QStringLiteral("还没有开单，无法增加明细！"));
    // append runs LineDefaults; then the material's id, number, name and unit are copied in.
    qryDetail->append();
    for (const char *name : {"Material_ID", "Material_No", "Material_Name", "Unit_ID"})
        qryDetail->setValue(QLatin1String(name), material.value(QLatin1String(name)));
    qryDetail->setValue(field("Unit_Name"), m_unitNames.value(material.text(field("Unit_ID"))));
    // The member price applies once the header holds a card number.
    const bool member = !qryMaster->text(field("Card_No")).isEmpty();
    qryDetail->setValue(field("Price"), SalePrice(material, member));
    // The post runs AmountRecalculation, so a new line's amount equals its price.
    qryDetail->post();
    if (CustomerDisplay)
        CustomerDisplay->ShowPrice(qryDetail->number(field("Price")));
    // New lines go to the end, so the list scrolls there.
    cgdSingle->tableView()->scrollToBottom();
}

void TSalePOSFrm::edtMemberEnter()
{
    if (!hasSale() || !edtMember->isEnabled())
        return;
    const QString card = edtMember->text();
    RecordsetPtr member;
    try {
        Query &query = CommonDm->qryPublic;
        query.close();
        query.setSql(QStringLiteral(" select * from Member  where Card_No=") + Sql::quoted(card));
        query.open();
        member = query.recordset();
    } catch (const std::exception &) {
        throw AppException(ServerDown);
    }
    if (member->isEmpty()) {
        // An unknown card leaves the box showing the card already on the sale.
        edtMember->setText(qryMaster->text(field("Card_No")));
        edtMember->selectAll();
        throw AppException(QStringLiteral("会员卡号") + card + QStringLiteral("不存在！"));
    }
    qryMaster->setValue(field("Card_No"), card);
    qryMaster->post();
    refreshBands();
    // The barcode box is shown again before repricing, so any pending line edit is posted first.
    atShowBarcodeExecute();
    RepriceForMember();
}

// Every line takes the member price, also a price typed by hand.
void TSalePOSFrm::RepriceForMember()
{
    if (!hasLines())
        return;
    // Repainting stops for the loop and is restored on every way out.
    cgdSingle->setUpdatesEnabled(false);
    try {
        // One query per line, by Material_ID.
        for (qryDetail->first(); !qryDetail->eof(); qryDetail->next()) {
            const RecordsetPtr material =
                CommonDm->ADOCnt.query(MaterialByIdSql + Sql::quoted(qryDetail->text(field("Material_ID"))));
            // A material no longer found gets price 0, which CheckLine later refuses.
            qryDetail->setValue(field("Price"), material->isEmpty() ? 0.0 : SalePrice(*material, true));
            qryDetail->post();
        }
    } catch (const DbException &) {
        cgdSingle->setUpdatesEnabled(true);
        throw AppException(ServerDown);
    } catch (...) {
        cgdSingle->setUpdatesEnabled(true);
        throw;
    }
    cgdSingle->setUpdatesEnabled(true);
    // The boxes show the new price of the current line.
    refreshBoxes();
}

// ---------------------------------------------------------------- checks and storing

void TSalePOSFrm::SaveChecks(bool hanging)
{
    // Pending edits are posted so the checks see them.
    qryMaster->post();
    qryDetail->post();
    // Hanging and checkout differ only in the discount message.
    DocumentChecks::Header(*qryMaster, field("Operate_Date"), QStringLiteral("发货日期不允许为空！"),
                           QStringLiteral("客户不允许为空！"),
                           hanging ? QStringLiteral("折扣值必须在0与100之间！") : QStringLiteral("整单折扣必须在0与100之间！"));
    cgdSingle->setUpdatesEnabled(false);
    try {
        // Per setupGrid, a check that stops on a line makes it current, and the boxes show it.
        DocumentChecks::EachLine(*qryDetail, &CheckLine);
    } catch (...) {
        cgdSingle->setUpdatesEnabled(true);
        throw;
    }
    cgdSingle->setUpdatesEnabled(true);
}

// A line of a sale: a material with its unit, quantity and price above zero, a line discount
// that is a percentage.
void TSalePOSFrm::CheckLine(Recordset &line)
{
    if (line.text(field("Material_ID")).isEmpty())
        throw AppException(QStringLiteral("商品名称不允许为空！"));
    if (line.text(field("Unit_ID")).isEmpty())
        throw AppException(QStringLiteral("单位不允许为空！"));
    if (line.number(field("Qty")) <= 0)
        throw AppException(QStringLiteral("数量必须大于零！"));
    if (line.number(field("Price")) <= 0)
        throw AppException(QStringLiteral("价格必须大于零！"));
    // The range is decided by DocumentChecks::IsPercent.
    if (!DocumentChecks::IsPercent(line.number(field("Rebate"))))
        throw AppException(QStringLiteral("折扣必须在0与100之间！"));
}

double TSalePOSFrm::GetDueAmount()
{
    // Line amounts are summed unrounded and then scaled by the whole-sale discount. Example: lines
    // of 22.5 and 10 with Discount 95 give 32.5 × 95 / 100 = 30.875.
    double sum = 0;
    for (qryDetail->first(); !qryDetail->eof(); qryDetail->next())
        sum += qryDetail->number(field("Amount"));
    // The cursor ends on the last line, not past the end, so a current line remains.
    qryDetail->last();
    return sum * qryMaster->number(field("Discount")) / 100;
}

// A sale never stored cannot have been posted elsewhere.
void TSalePOSFrm::CheckNotPosted()
{
    // Only a sale already stored once, and so not Inserted, is checked against posting.
    if (qryMaster->status() != UpdateStatus::Inserted)
        DocumentChecks::NotPosted(qryMaster->text(field("OperateMst_ID")));
}

// Header and lines written and, for a checkout, posted in one transaction through the save
// step the document windows use: a number taken meanwhile is replaced, a commit whose outcome
// was lost is looked up before the next F12, PageUp, F1, PageDown or close.
void TSalePOSFrm::StoreSale(bool post)
{
    // Repainting and editing stay off until a callback runs: failed restores both, and saleStored
    // re-enables repainting before StartSale turns editing back on.
    cgdSingle->setUpdatesEnabled(false);
    DisableEditing();
    // The id is captured by value for the post step.
    const QString id = qryMaster->text(field("OperateMst_ID"));
    SaveStep::Save save;
    save.rows = {{QStringLiteral("OperateMst"), qryMaster}, {QStringLiteral("OperateDtl"), qryDetail}};
    save.document = DocumentVersion::Header{QStringLiteral("OperateMst"), QStringLiteral("OperateMst_ID")};
    save.numbering = DocumentVersion::Numbering::Store;
    if (post)
        save.post = [id] { StoreProcedures::RunWithStatus(QStringLiteral("usp_BaseOperate"), id); };
    save.saved = [this, post](const QString &renumberedFrom) { saleStored(post, renumberedFrom); };
    save.failed = [this, post] {
        cgdSingle->setUpdatesEnabled(true);
        EnableEditing();
        // Only a failed checkout clears Gathering and the amounts band; a failed hang keeps them.
        if (post)
            failedStore();
    };
    m_saveStep.Run(std::move(save));
}

// A checkout prints its ticket; either way the next sale starts. Until then the band shows the
// number the sale was stored under, which a number taken meanwhile changed.
void TSalePOSFrm::saleStored(bool post, const QString &renumberedFrom)
{
    // The bands show the stored number, which may have been renumbered.
    cgdSingle->setUpdatesEnabled(true);
    refreshBands();
    const QString notice = SaveStep::Notice(post ? QStringLiteral("单据已保存！") : QStringLiteral("单据已挂起！"),
                                            renumberedFrom, qryMaster->text(field("Operate_No")));
    if (post) {
        PrintTicket(notice);
        return;
    }
    Dialogs::info(notice, this);
    StartSale();
}

void TSalePOSFrm::failedStore()
{
    // A failed checkout drops its tendered amount, so the next F12 starts from zero.
    qryMaster->setValue(field("Gathering"), 0);
    qryMaster->post();
    setStateLabels(QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"));
}

void TSalePOSFrm::atSaveExecute()
{
    // A sale without lines, a disabled save, or a save still being resolved stops here.
    if (!hasSale() || !hasLines() || !atSave->isEnabled() || m_saveStep.Resolve())
        return;
    // The checks run before the tender, so no money is asked for a sale that would be refused.
    SaveChecks(false);
    const double due = GetDueAmount();
    double tendered = 0;
    double change = 0;
    if (CustomerDisplay)
        CustomerDisplay->ShowTotal(due);
    // m_tenderStep, when set, takes the place of the tender dialog.
    const bool confirmed = m_tenderStep ? m_tenderStep(due, tendered, change) : TenderDialog(due, tendered, change);
    if (!confirmed)
        return;
    // The tendered amount and the checking-out user are written only after the tender is
    // confirmed.
    qryMaster->setValue(field("Gathering"), tendered);
    qryMaster->setValue(field("Creator"), PublicObj->UserName);
    qryMaster->post();
    // Example: a due of 30.875 shows through NumberText as the "%8.2f" text of that value.
    setStateLabels(stateText(due), stateText(tendered), stateText(change));
    CheckNotPosted();
    StoreSale(true);
}

bool TSalePOSFrm::TenderDialog(double due, double &tendered, double &change)
{
    // The tendered amount starts equal to the due amount, so accepting at once takes exact cash
    // with change 0.00.
    TGatheringFrm gathering(this);
    gathering.setAmount(due);
    gathering.setGatheringAmount(due);
    if (gathering.exec() != QDialog::Accepted)
        return false;
    tendered = gathering.gatheringAmount();
    change = gathering.returnAmount();
    return true;
}

// The sale is stored and posted before the ticket prints; a ticket that fails says so and
// the next sale starts all the same.
void TSalePOSFrm::PrintTicket(const QString &notice)
{
    QString failure;
    if (PublicObj->IsSupportTicket) {
        try {
            ReportObj->PrintTradeBill(qryMaster->text(field("OperateMst_ID")), TicketStyle, true, false);
        } catch (const AppException &error) {
            failure = error.message();
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        }
    }
    // Each outcome reports before the next sale starts.
    if (failure.isEmpty())
        Dialogs::info(notice, this);
    else
        Dialogs::warning(QStringLiteral("单据已保存，但小票打印失败：") + failure, this);
    StartSale();
}

void TSalePOSFrm::atHangExecute()
{
    if (!hasSale() || !hasLines() || !atHang->isEnabled() || m_saveStep.Resolve())
        return;
    SaveChecks(true);
    CheckNotPosted();
    StoreSale(false);
}

void TSalePOSFrm::atFetchNoteExecute()
{
    if (m_saveStep.Resolve())
        return;
    // The list runs its query in its constructor.
    TFetchNoteFrm list(this);
    if (list.isEmpty())
        throw AppException(QStringLiteral("没有挂起的单据！"));
    if (list.exec() != QDialog::Accepted)
        return;
    OpenDocument(list.chosenId());
}

void TSalePOSFrm::OpenDocument(const QString &operateMstId)
{
    // The header and its lines, ordered by Rec_No, are loaded by id.
    RecordsetPtr master = openSet(QStringLiteral("select * from OperateMst Where OperateMst_ID=") + Sql::quoted(operateMstId));
    RecordsetPtr detail = openSet(QStringLiteral("select * from uv_OperateDtl Where OperateMst_ID=")
                                  + Sql::quoted(operateMstId) + QStringLiteral(" order by Rec_No"));
    // These recordsets come from openSet, so the hooks newSet's copies get are set here as well.
    master->setOnNewRecord([this](Recordset &rs) { HeaderCreation(rs); });
    detail->setOnNewRecord([this](Recordset &rs) { LineDefaults(rs); });
    detail->setBeforePost(&TSalePOSFrm::AmountRecalculation);
    qryMaster = master;
    qryDetail = detail;
    setupGrid();
    EnableEditing();
    // The member box shows the fetched sale's card.
    edtMember->setText(qryMaster->text(field("Card_No")));
    setStateLabels(QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"));
    refreshBands();
    atShowBarcodeExecute();
}

// The ticket is built from the stored rows.
void TSalePOSFrm::atPrintExecute()
{
    if (hasSale())
        ReportObj->PrintTradeBill(qryMaster->text(field("OperateMst_ID")), TicketStyle, true, false);
}

void TSalePOSFrm::atDeleteExecute()
{
    if (!hasLines() || !atDelete->isEnabled())
        return;
    if (!Dialogs::ask(QStringLiteral("真的要删除当前记录吗？"), QStringLiteral("确认"), this))
        return;
    // The boxes follow the row that becomes current after the delete.
    qryDetail->deleteRow();
    refreshBoxes();
}

void TSalePOSFrm::atLockScreenExecute()
{
    // exec returns only after the password is accepted.
    TLockFrm lock(this);
    lock.exec();
}

void TSalePOSFrm::atOpenBoxExecute()
{
    PublicObj->OpenCashBox();
}

void TSalePOSFrm::DisableEditing()
{
    setEditing(false);
}

void TSalePOSFrm::EnableEditing()
{
    setEditing(true);
}

void TSalePOSFrm::setEditing(bool on)
{
    // Only Delete, F12 and PageUp, plus the input boxes, follow the editing state; the other keys
    // stay live.
    for (QAction *action : {atDelete, atSave, atHang})
        action->setEnabled(on);
    for (const InputBox &input : m_boxes)
        input.box->setEnabled(on);
}

// ---------------------------------------------------------------- the input band

void TSalePOSFrm::showBox(QWidget *box)
{
    // The box must be one of m_boxes; m_shownBox tells storeTypedValue which box to read.
    for (const InputBox &input : m_boxes)
        input.box->hide();
    const InputBox *input = inputBox(box);
    InputCaption->setText(input->caption);
    m_shownBox = box;
    // The value is filled in before the box appears.
    refreshBoxes();
    box->show();
    // A disabled box, before any sale, is shown but not focused.
    if (box->isEnabled())
        box->setFocus();
    // What the cashier types replaces the value shown.
    if (auto *line = qobject_cast<QLineEdit *>(box))
        line->selectAll();
}

const TSalePOSFrm::InputBox *TSalePOSFrm::inputBox(QWidget *box) const
{
    for (const InputBox &input : m_boxes) {
        if (input.box == box)
            return &input;
    }
    return nullptr;
}

// The value boxes show the values of the current line and of the sale; without a current
// line or sale they are empty.
void TSalePOSFrm::refreshBoxes()
{
    // A recordset counts as on a row when its recNo is not negative.
    const auto onRow = [](const RecordsetPtr &rows) { return rows && rows->recNo() >= 0; };
    for (const InputBox &input : m_boxes) {
        auto *line = qobject_cast<QLineEdit *>(input.box);
        if (!line || input.field.isEmpty())
            continue;
        const RecordsetPtr &source = input.header ? qryMaster : qryDetail;
        const int decimals = input.box == dceQty || input.box == dcePrice ? 5 : 1;
        line->setText(onRow(source) ? RoundedText(source->number(input.field), decimals) : QString());
    }
    if (onRow(qryMaster))
        dcmbOperator->setCurrentIndex(std::max(0, dcmbOperator->findText(qryMaster->text(field("Operator")))));
}

void TSalePOSFrm::refreshBands()
{
    const bool sale = hasSale();
    lblOperateNo->setText(sale ? qryMaster->text(field("Operate_No")) : QString());
    // Example: Discount 95 shows "95％".
    lblDiscount->setText(sale ? QLocale::c().toString(qryMaster->number(field("Discount"))) + QStringLiteral("％") : QString());
    lblCardNo->setText(sale ? qryMaster->text(field("Card_No")) : QString());
    lblDate->setText(sale ? qryMaster->value(field("Create_Time")).toDateTime().toString(QStringLiteral("yyyy-M-d H:mm:ss"))
                          : QString());
    lblOperator->setText(sale ? qryMaster->text(field("Operator")) : QString());
}

void TSalePOSFrm::setStateLabels(const QString &amount, const QString &gathering, const QString &change)
{
    lblAmount->setText(amount);
    lblGathering->setText(gathering);
    lblReturn->setText(change);
}

void TSalePOSFrm::atShowBarcodeExecute()
{
    showBox(edtBarcode);
    // Returning to the barcode box posts a line still being edited.
    if (hasLines() && qryDetail->state() != Recordset::State::Browse)
        qryDetail->post();
}

void TSalePOSFrm::atShowQtyExecute()
{
    // Quantity, price and line discount need a line.
    if (hasLines())
        showBox(dceQty);
}

void TSalePOSFrm::atShowPriceExecute()
{
    if (hasLines())
        showBox(dcePrice);
}

void TSalePOSFrm::atShowRebateExecute()
{
    if (hasLines())
        showBox(dceRebate);
}

void TSalePOSFrm::atShowDiscountExecute()
{
    // The whole-sale discount and the operator need only a sale.
    if (hasSale())
        showBox(dceDiscount);
}

void TSalePOSFrm::atShowOperatorExecute()
{
    if (hasSale())
        showBox(dcmbOperator);
}

void TSalePOSFrm::atShowMemberExecute()
{
    if (!hasSale())
        return;
    showBox(edtMember);
    // The box shows the stored card, so a card typed but not confirmed with Enter is dropped.
    edtMember->setText(qryMaster->text(field("Card_No")));
    edtMember->selectAll();
}

// What was typed into the shown value box counts however the box is left: Enter, a function
// key, a move to another line, a click on the list, closing. The value goes to its record as
// Enter hands it over; a value the box cannot take is refused and stays in the box, and the
// step that was to follow does not run.
void TSalePOSFrm::storeTypedValue()
{
    auto *line = qobject_cast<QLineEdit *>(m_shownBox);
    const InputBox *input = inputBox(m_shownBox);
    // Only an edited line edit with a field is stored; the combo, barcode and member boxes are
    // skipped.
    if (!line || !line->isModified() || input->field.isEmpty())
        return;
    Recordset *target = input->header ? qryMaster.get() : qryDetail.get();
    if (!target || target->isEmpty())
        return;
    // The throw leaves the text and the modified flag in place, and the key's action never runs,
    // because the exception leaves eventFilter before the trigger.
    if (!line->hasAcceptableInput())
        throw AppException(refusal(*input, *line));
    // Example: "85.5" in the line-discount box sets Rebate to 85.5, and the post recomputes
    // Amount.
    target->setValue(input->field, QLocale::c().toDouble(line->text()));
    line->setModified(false);
    // A header value is not posted here; SaveChecks posts it later, and the band shows it now.
    if (input->header)
        refreshBands();
    else
        target->post();
}

// The box's caption without its colon names the value.
QString TSalePOSFrm::refusal(const InputBox &input, const QLineEdit &line)
{
    // chopped(1) drops the trailing full-width colon of captions such as "数量：".
    const QString name = input.caption.chopped(1);
    if (line.text().trimmed().isEmpty())
        return name + QStringLiteral("不允许为空！");
    // Every line edit with a field comes from numberBox, so it has a QDoubleValidator. Example:
    // the quantity range reads 0.0001 and 999999.
    const auto *range = static_cast<const QDoubleValidator *>(line.validator());
    return name + QStringLiteral("必须在%1与%2之间！").arg(QLocale::c().toString(range->bottom()), QLocale::c().toString(range->top()));
}

void TSalePOSFrm::WMBackToBarcode()
{
    atShowBarcodeExecute();
}

// The boxes follow the current line (see setupGrid).
void TSalePOSFrm::moveLine(bool down)
{
    // The current line is posted before the cursor moves.
    qryDetail->post();
    if (down)
        qryDetail->next();
    else
        qryDetail->prior();
    // Moving past either end stays on the first or last line.
    if (qryDetail->eof())
        qryDetail->last();
    if (qryDetail->bof())
        qryDetail->first();
    // A value typed next replaces the one shown.
    for (QLineEdit *box : {edtBarcode, dceQty, dcePrice, dceRebate})
        box->selectAll();
}

// Keys reach the window before the focused box: the function keys run their actions, Enter
// takes what a box holds, Up and Down choose the line. Each of them, and a click on the line
// list, first stores what was typed into the shown box.
bool TSalePOSFrm::eventFilter(QObject *watched, QEvent *event)
{
    // A click on the list stores the typed value before the selection changes the current line.
    const bool click = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (click && watched == cgdSingle->tableView()->viewport())
        storeTypedValue();
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    // A key travels up from the focused widget; it is handled once, where it arrived.
    QWidget *focus = QApplication::focusWidget();
    // A key passes this filter at the focused widget and at each ancestor. It is handled where it
    // arrived: at the focused widget, or at the window when no child of the window has focus.
    const bool arrived = watched == focus || (watched == this && (!focus || !isAncestorOf(focus)));
    if (!arrived)
        return QDialog::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Ctrl and Alt combinations pass through untouched.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return QDialog::eventFilter(watched, event);
    QAction *action = m_keys.value(key->key());
    const bool lineKey = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down;
    const bool lineBox = watched == edtBarcode || watched == dceQty || watched == dcePrice || watched == dceRebate;
    const bool lineMove = lineKey && lineBox && hasLines();
    // The typed value is stored only for keys that will act, and a refusal stops them.
    if ((action && action->isEnabled()) || IsEnterKey(event) || lineMove)
        storeTypedValue();
    // A disabled action still takes its key, so the key does nothing.
    if (action) {
        if (action->isEnabled())
            action->trigger();
        return true;
    }
    if (IsEnterKey(event)) {
        if (watched == edtBarcode)
            edtBarcodeEnter();
        else if (watched == edtMember)
            edtMemberEnter();
        else if (inputBox(qobject_cast<QWidget *>(watched)))
            WMBackToBarcode();
        return true;
    }
    // Up and Down move the line only from the four line boxes, and only while lines exist.
    if (lineMove)
        moveLine(key->key() == Qt::Key_Down);
    return QDialog::eventFilter(watched, event);
}

void TSalePOSFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The first show maximizes the window and shows the barcode box; later shows skip this.
    if (m_shown)
        return;
    m_shown = true;
    // Queued, so maximizing happens after the show event has finished.
    QMetaObject::invokeMethod(this, [this] { setWindowState(windowState() | Qt::WindowMaximized); },
                              Qt::QueuedConnection);
    atShowBarcodeExecute();
}

// What was typed counts before the question; a sale whose commit was lost is looked up before
// the window may close.
void TSalePOSFrm::closeEvent(QCloseEvent *event)
{
    // If storing the typed value fails, the save step is unresolved, or the cashier declines to
    // drop unsaved changes, the window stays open.
    if (!runGuarded([this] { storeTypedValue(); }) || !m_saveStep.ResolveBeforeClose()
        || (pendingSale() && !Dialogs::ask(QStringLiteral("更改后的数据未保存，真的要关闭窗口吗？"), Caption, this))) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
