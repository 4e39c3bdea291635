/*
 * A window for browsing and editing materials. A category tree on the left chooses which rows of
 * uv_Material fill the grid. Cell edits go through CellDelegate editors, which move qrySingle to
 * the edited row, set the field and post it. Saving first checks every row, then writes and checks
 * for duplicates in one transaction. Printing fills reports from qrySingle or from
 * usp_PrintMaterial rows. When a picker host is set, the bottom panel appears and the add actions
 * save, then pass the current material to the host's lines.
 */
#include "masterdata/MaterialFrm.h"

#include "frame/CommonDm.h"
#include "frame/DataManage.h"
#include "frame/Dialogs.h"
#include "frame/PosApplication.h"
#include "frame/Public.h"
#include "frame/QueryFrm.h"
#include "masterdata/MaterialPickerHost.h"
#include "masterdata/TypeTreeFrm.h"
#include "platform/AppException.h"
#include "platform/DbTreeList.h"
#include "platform/GridView.h"
#include "platform/GuidText.h"
#include "platform/KeyPreview.h"
#include "platform/NameBox.h"
#include "platform/ProgramDir.h"
#include "platform/SqlLiteral.h"
#include "platform/TypedInput.h"
#include "platform/ValueChange.h"
#include "platform/WindowAction.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

// Set by the constructor and cleared by the destructor only while it still points at that
// instance, so a newer window stays registered.
TMaterialFrm *MaterialFrm = nullptr;

namespace {

const QString ConnectFailed = QStringLiteral("连接服务器失败，请检查服务器是否已启动！");
const QString NoMaterialToPrint = QStringLiteral("未选择需要打印条码的商品！");
const QString ListLayout = QStringLiteral("产品清单.fr3");
const QString LabelLayout = QStringLiteral("产品条码.fr3");

// Columns treated as prices: each gets a five-decimal editor, and each starts at 0 on a new row.
const QStringList PriceFields{
    QStringLiteral("Std_Price"), QStringLiteral("Retail_Price"), QStringLiteral("Member_Price"),
    QStringLiteral("Promotion_Price"), QStringLiteral("Wholesale_Price"), QStringLiteral("Wholesale1_Price"),
    QStringLiteral("Wholesale2_Price"), QStringLiteral("Wholesale3_Price")};

// Grid order of the material columns; the unit shows its name and stores Unit_ID.
const QStringList GridFields{
    QStringLiteral("Material_No"), QStringLiteral("Material_Name"), QStringLiteral("Type_Name"),
    QStringLiteral("Unit_Name"), QStringLiteral("Std_Price"), QStringLiteral("Retail_Price"),
    QStringLiteral("Member_Price"), QStringLiteral("Wholesale_Price"), QStringLiteral("Wholesale1_Price"),
    QStringLiteral("Wholesale2_Price"), QStringLiteral("Wholesale3_Price"), QStringLiteral("Start_Date"),
    QStringLiteral("Finish_Date"), QStringLiteral("Promotion_Price"), QStringLiteral("Singer"),
    QStringLiteral("Remark"), QStringLiteral("Is_Deleted")};

// A cell editor made of three small functions, for the columns that need their own editor.
class CellDelegate : public QStyledItemDelegate
{
public:
    using Create = std::function<QWidget *(QWidget *parent, const QModelIndex &index)>;
    using Load = std::function<void(QWidget *editor, const QModelIndex &index)>;
    using Store = std::function<void(QWidget *editor, const QModelIndex &index)>;

    // The three functions are called for every editor the grid opens. If create returns null, Qt
    // opens no editor and the cell stays read-only for that row.
    CellDelegate(Create create, Load load, Store store, QObject *parent)
        : QStyledItemDelegate(parent), m_create(std::move(create)), m_load(std::move(load)),
          m_store(std::move(store)) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        return m_create(parent, index);
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        m_load(editor, index);
        // Records what the editor shows right after loading, so setModelData can tell whether the
        // user changed anything.
        editor->setProperty(LoadedProperty, shown(editor));
    }
    // An editor left as it was opened is no change: the row stays as it was read.
    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        if (IsChange(editor->property(LoadedProperty), shown(editor)))
            m_store(editor, index);
    }

private:
    // Name of a dynamic property kept on the editor widget itself, so it lasts only as long as
    // that editor.
    static constexpr const char *LoadedProperty = "velmarLoaded";

    // What the editor shows (its user property: a line's text, a list's chosen text).
    static QVariant shown(const QWidget *editor)
    {
        // The composite Type_Name editor is a plain QWidget with no user property, so for it this
        // yields an empty QVariant both at load and at store.
        const QMetaProperty shownValue = editor->metaObject()->userProperty();
        return shownValue.isValid() ? shownValue.read(editor) : QVariant();
    }

    Create m_create;
    Load m_load;
    Store m_store;
};

// Frameless, so the editor fits inside the grid cell.
QLineEdit *lineEditor(QWidget *parent)
{
    auto *editor = new QLineEdit(parent);
    editor->setFrame(false);
    return editor;
}

// A date typed as year-month-day; anything else becomes null.
QVariant parseDate(const QString &text)
{
    // Formats are tried in order on the trimmed text. The first one that gives a valid date wins,
    // and the result is that day's local midnight.
    for (const QString &format : {QStringLiteral("yyyy-M-d"), QStringLiteral("yyyy/M/d"), QStringLiteral("yyyyMMdd")}) {
        const QDate date = QDate::fromString(text.trimmed(), format);
        if (date.isValid())
            return date.startOfDay();
    }
    return {};
}

} // namespace

// buildWindow has to run before FormCreate, because FormCreate fills dtlType and cgdMaterial.
TMaterialFrm::TMaterialFrm(QWidget *owner) : QDialog(owner)
{
    MaterialFrm = this;
    setWindowTitle(QStringLiteral("商品资料"));
    resize(1000, 600);
    buildWindow();
    runGuarded([this] { FormCreate(); });
    InstallKeyPreview(this, this);
}

TMaterialFrm::~TMaterialFrm()
{
    if (MaterialFrm == this)
        MaterialFrm = nullptr;
}

void TMaterialFrm::buildWindow()
{
    // Window shortcuts fire from any child widget of this dialog, including the grid's cell
    // editors.
    atFind = MakeWindowAction(this, QStringLiteral("查询(F)"), QStringLiteral("Ctrl+F"), &TMaterialFrm::atFindExecute, Qt::WindowShortcut);
    atUnvalid = MakeWindowAction(this, QStringLiteral("无效商品(U)"), QStringLiteral("Ctrl+U"), &TMaterialFrm::atUnvalidExecute, Qt::WindowShortcut);
    atNew = MakeWindowAction(this, QStringLiteral("新增(N)"), QStringLiteral("Ctrl+N"), &TMaterialFrm::atNewExecute, Qt::WindowShortcut);
    atDelete = MakeWindowAction(this, QStringLiteral("删除(D)"), QStringLiteral("Ctrl+D"), &TMaterialFrm::atDeleteExecute, Qt::WindowShortcut);
    atSave = MakeWindowAction(this, QStringLiteral("保存(S)"), QStringLiteral("Ctrl+S"), &TMaterialFrm::atSaveExecute, Qt::WindowShortcut);
    atExport = MakeWindowAction(this, QStringLiteral("导出(E)"), QStringLiteral("Ctrl+E"), &TMaterialFrm::atExportExecute, Qt::WindowShortcut);
    atPrint = MakeWindowAction(this, QStringLiteral("打印(P)"), QStringLiteral("Ctrl+P"), &TMaterialFrm::atPrintExecute, Qt::WindowShortcut);
    atPrintOne = MakeWindowAction(this, QStringLiteral("打印条码"), {}, &TMaterialFrm::atPrintOneExecute, Qt::WindowShortcut);
    atPrintAll = MakeWindowAction(this, QStringLiteral("打印多个条码"), {}, &TMaterialFrm::atPrintAllExecute, Qt::WindowShortcut);
    atDesign = MakeWindowAction(this, QStringLiteral("设计打印格式"), {}, &TMaterialFrm::atDesignExecute, Qt::WindowShortcut);
    atExpand = MakeWindowAction(this, QStringLiteral("展开"), {}, &TMaterialFrm::atExpandExecute, Qt::WindowShortcut);
    atCollapse = MakeWindowAction(this, QStringLiteral("收缩"), {}, &TMaterialFrm::atCollapseExecute, Qt::WindowShortcut);
    atRefresh = MakeWindowAction(this, QStringLiteral("刷新"), {}, &TMaterialFrm::atRefreshExecute, Qt::WindowShortcut);
    atAddData = MakeWindowAction(this, QStringLiteral("增加(W)"), QStringLiteral("Ctrl+W"), &TMaterialFrm::atAddDataExecute, Qt::WindowShortcut);
    atAddClose = MakeWindowAction(this, QStringLiteral("增加并返回(R)"), QStringLiteral("Ctrl+R"), &TMaterialFrm::atAddCloseExecute, Qt::WindowShortcut);
    atClose = MakeWindowAction(this, QStringLiteral("返回(Q)"), QStringLiteral("Ctrl+Q"), &TMaterialFrm::atCloseExecute, Qt::WindowShortcut);

    // setupDelegates needs the grid's table view. It installs the editors by column index, so it
    // relies on the grid always using GridFields' order.
    cgdMaterial = new GridView;
    setupDelegates();
    memRemark = new QPlainTextEdit;
    memRemark->setMaximumHeight(80);
    // The remark box shows the current row's Remark and writes edits back to that row.
    connect(memRemark, &QPlainTextEdit::textChanged, this, &TMaterialFrm::remarkEdited);
    connect(cgdMaterial, &GridView::currentRowChanged, this, &TMaterialFrm::showRemark);

    auto *right = new QWidget;
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(cgdMaterial, 1);
    rightLayout->addWidget(new QLabel(QStringLiteral("内容简介")));
    rightLayout->addWidget(memRemark);

    auto *splitter = new QSplitter;
    splitter->addWidget(buildTreePanel());
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 780});

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buildTopBar());
    layout->addWidget(splitter, 1);
    // The picker panel stays hidden until SetPickerHost is given a host.
    layout->addWidget(buildPickerPanel());
}

QWidget *TMaterialFrm::buildTopBar()
{
    auto *bar = new QWidget;
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    edtMaterialName = new QLineEdit;
    edtMaterialName->setToolTip(QStringLiteral("输入编码或名称的一部分，按回车查询。"));
    connect(edtMaterialName, &QLineEdit::returnPressed, this, &TMaterialFrm::edtMaterialNameEnter);
    layout->addWidget(new QLabel(QStringLiteral("搜索：")));
    layout->addWidget(edtMaterialName);
    for (QAction *action : {atUnvalid, atFind, atNew, atDelete, atSave, atExport})
        layout->addWidget(ActionButton(action));
    auto *print = new QToolButton;
    print->setDefaultAction(atPrint);
    // Clicking the main part prints the list; the arrow opens the label menu.
    print->setPopupMode(QToolButton::MenuButtonPopup);
    print->setFocusPolicy(Qt::NoFocus);
    auto *menu = new QMenu(print);
    menu->addActions({atPrintOne, atPrintAll, atDesign});
    print->setMenu(menu);
    layout->addWidget(print);
    layout->addStretch();
    return bar;
}

QWidget *TMaterialFrm::buildTreePanel()
{
    dtlType = new DbTreeList;
    // The tree is built from the ID and parent-ID fields of each type row and shows Type_Name.
    dtlType->setFields(QStringLiteral("TypeTree_ID"), QStringLiteral("Parent_ID"), QStringLiteral("Type_Name"));
    dtlType->setHeaderLabels({QStringLiteral("商品类别")});
    dtlType->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Moving to another category reloads the grid with that category's materials.
    connect(dtlType, &DbTreeList::currentRowChanged, this, &TMaterialFrm::dsTypeDataChange);

    auto *panel = new QWidget;
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(dtlType, 1);
    auto *buttons = new QHBoxLayout;
    for (QAction *action : {atExpand, atCollapse, atRefresh})
        buttons->addWidget(ActionButton(action));
    layout->addLayout(buttons);
    return panel;
}

QWidget *TMaterialFrm::buildPickerPanel()
{
    PNLControl = new QWidget;
    auto *layout = new QHBoxLayout(PNLControl);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    for (QAction *action : {atAddData, atAddClose, atClose})
        layout->addWidget(ActionButton(action));
    PNLControl->hide();
    return PNLControl;
}

// ---------------------------------------------------------------- opening

void TMaterialFrm::FormCreate()
{
    try {
        // Column captions and the unit list are read once per window. Any failure here is reported
        // as a failed server connection.
        qryTranslate = DataManage->OpenQuery(QStringLiteral("select * from ColumnTranslate Where Object_Name='Material' "));
        qryUnit = DataManage->OpenQuery(QStringLiteral("select * from uv_UnitFull order by Record_Number"));
    } catch (const std::exception &) {
        throw AppException(ConnectFailed);
    }
    LoadTypeTree();
    // 1>1 matches nothing. The window therefore opens with an empty list that has the right
    // columns, replacing what the tree's first category had just loaded.
    OpenQuery(QStringLiteral("1>1"));
}

void TMaterialFrm::LoadTypeTree()
{
    // Tree signals are blocked while its recordset is swapped, so the grid reloads once afterwards
    // instead of on every intermediate row change.
    bool loaded = true;
    {
        const QSignalBlocker detached(dtlType);
        try {
            qryType = DataManage->OpenQuery(QStringLiteral("select * from uv_TypeTree order by Rec_No"));
        } catch (const std::exception &) {
            loaded = false;
        }
        // This runs even if the query failed, with the previous qryType. The grid is then
        // refreshed before the failure is raised.
        dtlType->setRecordset(qryType);
    }
    dsTypeDataChange();
    if (!loaded)
        throw AppException(ConnectFailed);
}

void TMaterialFrm::dsTypeDataChange()
{
    // An empty or unloaded tree leaves the grid as it is. Otherwise the current node's TypeTree_ID
    // is quoted into the condition.
    if (qryType && !qryType->isEmpty())
        OpenQuery(QStringLiteral("TypeTree_ID=") + Sql::quoted(qryType->text(QStringLiteral("TypeTree_ID"))));
}

void TMaterialFrm::OpenQuery(const QString &condition)
{
    // An empty condition keeps the current list, so atFindExecute with no built condition changes
    // nothing.
    if (condition.isEmpty())
        return;
    cgdMaterial->setUpdatesEnabled(false);
    // The guard turns repainting back on even when the query throws.
    const auto resume = qScopeGuard([this] { cgdMaterial->setUpdatesEnabled(true); });
    setList(DataManage->OpenQuery(QStringLiteral("select * from uv_Material Where ") + condition
                                  + QStringLiteral(" order by Material_No")));
}

// Every new list gets the new-record hook, column captions and the fixed column set. The captions
// are applied before the grid takes the recordset and sets its columns.
void TMaterialFrm::setList(RecordsetPtr list)
{
    qrySingle = std::move(list);
    qrySingle->setOnNewRecord([this](Recordset &rs) { qrySingleAfterInsert(rs); });
    PublicObj->ApplyColumnCaptions(qryTranslate.get(), qrySingle.get());
    cgdMaterial->setRecordset(qrySingle);
    setupColumns();
    showRemark();
}

void TMaterialFrm::setupColumns()
{
    cgdMaterial->setColumns(GridFields);
    // The extra wholesale and promotion columns show only when the matching setting is on; the
    // rows keep those fields either way.
    for (const QString &field : {QStringLiteral("Wholesale1_Price"), QStringLiteral("Wholesale2_Price"),
                                 QStringLiteral("Wholesale3_Price")})
        cgdMaterial->setColumnVisible(field, PublicObj->IsWholesaleClass);
    for (const QString &field : {QStringLiteral("Start_Date"), QStringLiteral("Finish_Date"),
                                 QStringLiteral("Promotion_Price")})
        cgdMaterial->setColumnVisible(field, PublicObj->IsPromotion);
    cgdMaterial->clearFooterSummaries();
    // The footer shows the row count under the code column.
    cgdMaterial->addFooterSummary(QStringLiteral("Material_No"), GridView::SummaryKind::Count);

    cgdMaterial->bestFit();
}

// Editors of the columns that need their own; the grid's columns are always GridFields.
void TMaterialFrm::setupDelegates()
{
    QTableView *table = cgdMaterial->tableView();
    // Maps a field name to its column index; for example Type_Name is 2, its position in
    // GridFields.
    const auto column = [](const char *field) { return int(GridFields.indexOf(QLatin1String(field))); };

    table->setItemDelegateForColumn(column("Material_No"), new CellDelegate(
        [this](QWidget *parent, const QModelIndex &index) -> QWidget * {
            // Returning null refuses the editor, so the code cell cannot be edited for this row.
            if (!codeEditable(index.row()))
                return nullptr;
            QLineEdit *editor = lineEditor(parent);
            // Upper-cases each user edit in place and restores the cursor. textEdited does not
            // fire for setText, so this does not recurse.
            connect(editor, &QLineEdit::textEdited, editor, [editor](const QString &text) {
                const int cursor = editor->cursorPosition();
                editor->setText(text.toUpper());
                editor->setCursorPosition(cursor);
            });
            return editor;
        },
        [](QWidget *editor, const QModelIndex &index) {
            static_cast<QLineEdit *>(editor)->setText(index.data(Qt::EditRole).toString());
        },
        [this](QWidget *editor, const QModelIndex &index) {
            // Every store does the same thing: it makes the edited row current, sets the field and
            // posts. Each cell edit is therefore posted to the recordset at once and reaches the
            // database only on save.
            qrySingle->moveTo(index.row());
            qrySingle->setValue(QStringLiteral("Material_No"), static_cast<QLineEdit *>(editor)->text().toUpper());
            qrySingle->post();
        }, table));

    table->setItemDelegateForColumn(column("Type_Name"), new CellDelegate(
        [this](QWidget *parent, const QModelIndex &) -> QWidget * {
            // A read-only name box with a "…" button. The category changes only through
            // ChooseCategory, so this editor's store does nothing.
            auto *editor = new QWidget(parent);
            auto *layout = new QHBoxLayout(editor);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
            auto *name = new QLineEdit(editor);
            name->setReadOnly(true);
            name->setFrame(false);
            ShowFromStart(name);
            name->setObjectName(QStringLiteral("name"));
            auto *button = new QToolButton(editor);
            button->setText(QStringLiteral("…"));
            layout->addWidget(name, 1);
            layout->addWidget(button);
            connect(button, &QToolButton::clicked, this, [this] {
                // Queued, so the category picker opens after the click handler has returned.
                // ChooseCategory writes to qrySingle's current record.
                QMetaObject::invokeMethod(this, &TMaterialFrm::ChooseCategory, Qt::QueuedConnection);
            });
            return editor;
        },
        [](QWidget *editor, const QModelIndex &index) {
            editor->findChild<QLineEdit *>(QStringLiteral("name"))->setText(index.data().toString());
        },
        [](QWidget *, const QModelIndex &) {}, table));

    table->setItemDelegateForColumn(column("Unit_Name"), new CellDelegate(
        [this](QWidget *parent, const QModelIndex &) -> QWidget * {
            auto *editor = new QComboBox(parent);
            // One item per qryUnit row, in its order; the text is Unit_Name and the item data is
            // Unit_ID.
            for (int row = 0; row < qryUnit->recordCount(); ++row)
                editor->addItem(qryUnit->valueAt(row, qryUnit->requireField(QStringLiteral("Unit_Name"))).toString(),
                                qryUnit->valueAt(row, qryUnit->requireField(QStringLiteral("Unit_ID"))));
            return editor;
        },
        [this](QWidget *editor, const QModelIndex &index) {
            auto *combo = static_cast<QComboBox *>(editor);
            const QVariant unit = qrySingle->valueAt(index.row(), qrySingle->requireField(QStringLiteral("Unit_ID")));
            // findData gives -1 when the row's Unit_ID is not in the list. The combo then has no
            // selection, and the store below returns without touching the row.
            combo->setCurrentIndex(combo->findData(unit));
        },
        [this](QWidget *editor, const QModelIndex &index) {
            auto *combo = static_cast<QComboBox *>(editor);
            if (combo->currentIndex() < 0)
                return;
            qrySingle->moveTo(index.row());
            // Both ID and name are written, so the grid shows the new unit name without a
            // re-query.
            qrySingle->setValue(QStringLiteral("Unit_ID"), combo->currentData());
            qrySingle->setValue(QStringLiteral("Unit_Name"), combo->currentText());
            qrySingle->post();
        }, table));

    for (const QString &field : PriceFields) {
        table->setItemDelegateForColumn(int(GridFields.indexOf(field)), new CellDelegate(
            [](QWidget *parent, const QModelIndex &) -> QWidget * {
                QLineEdit *editor = lineEditor(parent);
                // The C locale means the decimal separator is always a dot. Standard notation
                // rejects exponents, and at most five decimals can be typed.
                auto *validator = new QDoubleValidator(editor);
                validator->setLocale(QLocale::c());
                validator->setDecimals(5);
                validator->setNotation(QDoubleValidator::StandardNotation);
                editor->setValidator(validator);
                editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                return editor;
            },
            [](QWidget *editor, const QModelIndex &index) {
                // The price is loaded with exactly five decimals, for example 12.5 as "12.50000".
                // An untouched editor then matches its loaded text and nothing is stored.
                static_cast<QLineEdit *>(editor)->setText(QLocale::c().toString(index.data(Qt::EditRole).toDouble(), 'f', 5));
            },
            // A price cannot be emptied: an empty editor keeps the price.
            [this, field](QWidget *editor, const QModelIndex &index) {
                bool ok = false;
                // Intermediate text the validator lets through, such as a lone "-", also fails to
                // convert and keeps the price.
                const double price = QLocale::c().toDouble(static_cast<QLineEdit *>(editor)->text().trimmed(), &ok);
                if (!ok)
                    return;
                qrySingle->moveTo(index.row());
                qrySingle->setValue(field, price);
                qrySingle->post();
            }, table));
    }

    for (const QString &field : {QStringLiteral("Start_Date"), QStringLiteral("Finish_Date")}) {
        table->setItemDelegateForColumn(int(GridFields.indexOf(field)), new CellDelegate(
            [](QWidget *parent, const QModelIndex &) -> QWidget * { return lineEditor(parent); },
            [](QWidget *editor, const QModelIndex &index) {
                // The display text is shown. If it is left unchanged the store is skipped, so it
                // never has to parse back through parseDate.
                static_cast<QLineEdit *>(editor)->setText(index.data(Qt::DisplayRole).toString());
            },
            [this, field](QWidget *editor, const QModelIndex &index) {
                qrySingle->moveTo(index.row());
                // Text that fits none of the three date formats stores null and clears the date.
                qrySingle->setValue(field, parseDate(static_cast<QLineEdit *>(editor)->text()));
                qrySingle->post();
            }, table));
    }
}

// The code of a stored material changes only with the modify-barcode option; a new row's code
// can be typed whenever the series does not give one.
bool TMaterialFrm::codeEditable(int row) const
{
    // The row check keeps the lookup inside the list. With auto barcode on and modify-barcode off,
    // even a new row's code is locked, since qrySingleAfterInsert already filled it.
    if (PublicObj->IsModifyBarcode)
        return true;
    return !PublicObj->IsAutoBarcode && row >= 0 && row < qrySingle->recordCount()
        && qrySingle->statusAt(row) == UpdateStatus::Inserted;
}

void TMaterialFrm::showRemark()
{
    // The flag stops remarkEdited from writing back the text that is only being displayed for the
    // new row.
    const bool onRow = listHasRows() && qrySingle->recNo() >= 0;
    m_showingRemark = true;
    memRemark->setPlainText(onRow ? qrySingle->text(QStringLiteral("Remark")) : QString());
    memRemark->setEnabled(onRow);
    m_showingRemark = false;
}

void TMaterialFrm::remarkEdited()
{
    if (m_showingRemark || !listHasRows() || qrySingle->recNo() < 0)
        return;
    const QString text = memRemark->toPlainText();
    // Writing only on a real difference keeps an unchanged row from being modified.
    if (IsChange(qrySingle->value(QStringLiteral("Remark")), text))
        qrySingle->setValue(QStringLiteral("Remark"), text);
}

// ---------------------------------------------------------------- finding

void TMaterialFrm::edtMaterialNameEnter()
{
    const QString typed = edtMaterialName->text();
    // Blank or whitespace-only input is refused with a message instead of listing every material.
    if (typed.trimmed().isEmpty())
        throw AppException(QStringLiteral("请输入商品编码或名称一部分搜索！"));
    // The typed text is matched literally: % and _ are no wildcards here.
    const QString pattern = Sql::quoted(QStringLiteral("%") + Sql::likePattern(typed) + QStringLiteral("%"));
    // Lists the materials whose code or name contains the typed text anywhere.
    OpenQuery(QStringLiteral("Material_No like ") + pattern + QStringLiteral("or Material_Name like ") + pattern);
}

void TMaterialFrm::atFindExecute()
{
    // QueryFrm builds the condition from qrySingle's fields, so an empty list is opened first if
    // none is loaded yet.
    if (!listOpen()) {
        try {
            OpenQuery(QStringLiteral("1>1"));
        } catch (const std::exception &) {
            throw AppException(ConnectFailed);
        }
    }
    QString condition;
    QueryFrm->BuildCondition(qrySingle.get(), condition);
    OpenQuery(condition);
}

void TMaterialFrm::atUnvalidExecute()
{
    // Lists the rows of uv_MaterialX instead of the category's materials, with the same hook,
    // captions and columns.
    setList(DataManage->OpenQuery(QStringLiteral("select * from uv_MaterialX order by Material_No")));
}

// ---------------------------------------------------------------- editing

void TMaterialFrm::qrySingleAfterInsert(Recordset &rs)
{
    // Runs for each appended row through setOnNewRecord: it sets a fresh GUID, a server-made code
    // when auto barcode is on, zero prices and not deleted.
    rs.setValue(QStringLiteral("Material_ID"), NewGuidText());
    if (PublicObj->IsAutoBarcode)
        rs.setValue(QStringLiteral("Material_No"), CreateMaterialNo());
    for (const QString &field : PriceFields)
        rs.setValue(field, 0.0);
    rs.setValue(QStringLiteral("Is_Deleted"), false);
}

QString TMaterialFrm::CreateMaterialNo()
{
    try {
        // One server call per generated code; a failure is reported as a failed connection.
        const RecordsetPtr code = CommonDm->ADOCnt.query(QStringLiteral("select * from usp_CreateMaterialNo()"));
        return code->text(QStringLiteral("MaterialNo"));
    } catch (const std::exception &) {
        throw AppException(ConnectFailed);
    }
}

void TMaterialFrm::atNewExecute()
{
    if (!listOpen())
        return;
    qrySingle->append();
    // A new row takes the category selected in the tree, if there is one.
    if (qryType && !qryType->isEmpty()) {
        qrySingle->setValue(QStringLiteral("TypeTree_ID"), qryType->text(QStringLiteral("TypeTree_ID")));
        qrySingle->setValue(QStringLiteral("Type_Name"), qryType->text(QStringLiteral("Type_Name")));
    }
    qrySingle->post();
    QTableView *table = cgdMaterial->tableView();
    table->setFocus();
    // Focus moves to the new row's name cell, since the code may already be filled in.
    table->setCurrentIndex(table->model()->index(qrySingle->recNo(), cgdMaterial->columnOf(QStringLiteral("Material_Name"))));
}

void TMaterialFrm::ChooseCategory()
{
    if (!listHasRows())
        return;
    // The unique_ptr deletes the picker on every return path.
    std::unique_ptr<TTypeTreeFrm> picker(new TTypeTreeFrm(this));
    picker->SetPickerMode(true);
    if (picker->exec() != QDialog::Accepted)
        return;
    // Writes the chosen category to qrySingle's current record and posts it.
    qrySingle->setValue(QStringLiteral("TypeTree_ID"), picker->CurrentTypeTreeId());
    qrySingle->setValue(QStringLiteral("Type_Name"), picker->CurrentTypeName());
    qrySingle->post();
}

void TMaterialFrm::atDeleteExecute()
{
    if (!listHasRows() || !Dialogs::ask(QStringLiteral("真的要删除此记录吗？"), QStringLiteral("确认"), this))
        return;
    // Runs after the user confirms and before the row is removed. If it throws, the row stays in
    // the list.
    PublicObj->CheckNotStored(QStringLiteral("Material"), QStringLiteral("Material_ID"),
                              qrySingle->text(QStringLiteral("Material_ID")));
    qrySingle->deleteRow();
}

// ---------------------------------------------------------------- saving

void TMaterialFrm::atSaveExecute()
{
    SaveMaterials();
    Dialogs::info(QStringLiteral("数据保存成功！"), this);
}

void TMaterialFrm::SaveMaterials()
{
    if (!listOpen())
        return;
    // Posts any pending edit first, so the checks see it.
    qrySingle->post();
    cgdMaterial->setUpdatesEnabled(false);
    const auto resume = qScopeGuard([this] { cgdMaterial->setUpdatesEnabled(true); });
    // checkMaterials moves through every row. Its position is restored only when all rows pass;
    // after a failure the failing row stays current.
    const Recordset::Bookmark position = qrySingle->bookmark();
    checkMaterials();
    qrySingle->gotoBookmark(position);
    // This guard restores the position after writing, whether or not the write throws.
    const auto back = qScopeGuard([this, position] { qrySingle->gotoBookmark(position); });
    writeMaterials();
}

// Every row, changed or not; the first failure leaves its row current.
void TMaterialFrm::checkMaterials()
{
    Recordset &rs = *qrySingle;
    for (rs.first(); !rs.eof(); rs.next()) {
        if (rs.text(QStringLiteral("Material_No")).isEmpty())
            throw AppException(QStringLiteral("商品编码不允许为空！"));
        if (rs.text(QStringLiteral("Material_Name")).isEmpty())
            throw AppException(QStringLiteral("商品名称不允许为空！"));
        if (rs.text(QStringLiteral("Unit_ID")).isEmpty())
            throw AppException(QStringLiteral("商品单位不允许为空！"));
        // Only the standard cost price is checked for being negative.
        if (rs.number(QStringLiteral("Std_Price")) < 0)
            throw AppException(QStringLiteral("标准成本价不能小于零！"));
        // A promotion price above zero is required only when both dates are set; a single date
        // passes.
        if (!rs.isNull(QStringLiteral("Start_Date")) && !rs.isNull(QStringLiteral("Finish_Date"))
            && rs.number(QStringLiteral("Promotion_Price")) <= 0)
            throw AppException(QStringLiteral("没有为促销期间设定促销价！"));
    }
}

// One transaction; codes and names are checked over every live material with the rows just
// written, and the rows stay pending until the commit has succeeded.
void TMaterialFrm::writeMaterials()
{
    CommonDm->ADOCnt.runInTransaction([this] {
        DataManage->SaveDataSet(QStringLiteral("Material"), *qrySingle);
        // 1=1 puts no limit on the rows, so every row of uv_Material is compared.
        PublicObj->CheckDuplicate(QStringLiteral("uv_Material"), QStringLiteral("商品编码"),
                                  QStringLiteral("Material_No"), QStringLiteral("1=1"));
        PublicObj->CheckDuplicate(QStringLiteral("uv_Material"), QStringLiteral("商品名称"),
                                  QStringLiteral("Material_Name"), QStringLiteral("1=1"));
    });
}

// ---------------------------------------------------------------- export and printing

void TMaterialFrm::atExportExecute()
{
    // Exports the grid as it is shown.
    PublicObj->ExportGridToExcel(cgdMaterial);
}

void TMaterialFrm::requireCurrentMaterial() const
{
    // Shared guard for the print and design actions: it refuses when the list has no rows.
    if (!listHasRows())
        throw AppException(NoMaterialToPrint);
}

void TMaterialFrm::atPrintExecute()
{
    requireCurrentMaterial();
    // The report may move qrySingle's cursor. The guard puts the row back and repaints once the
    // preview returns or throws.
    cgdMaterial->setUpdatesEnabled(false);
    const Recordset::Bookmark position = qrySingle->bookmark();
    const auto back = qScopeGuard([this, position] {
        qrySingle->gotoBookmark(position);
        cgdMaterial->setUpdatesEnabled(true);
    });
    m_report.clear();
    m_report.clearDatasets();
    m_report.registerDataset(QStringLiteral("fdsMaterial"), qrySingle);
    // Layout files are looked up in the program's directory.
    m_report.loadFromFile(programDir() + ListLayout);
    m_report.printOptions().showDialog = true;
    m_report.prepare();
    m_report.showPreview(this);
}

void TMaterialFrm::openBarcodeRows(int count)
{
    // The server function is given the current Material_ID and the count and returns the label
    // rows.
    qryBarcode = DataManage->OpenQuery(QStringLiteral("select * from usp_PrintMaterial(")
                                       + Sql::quoted(qrySingle->text(QStringLiteral("Material_ID")))
                                       + QLatin1Char(',') + QString::number(count) + QLatin1Char(')'));
}

void TMaterialFrm::PrepareLabels(int count)
{
    requireCurrentMaterial();
    openBarcodeRows(count);
    m_report.clear();
    m_report.clearDatasets();
    m_report.registerDataset(QStringLiteral("fdsBarcode"), qryBarcode);
    m_report.loadFromFile(programDir() + LabelLayout);
    m_report.printOptions().showDialog = true;
    m_report.prepare();
}

void TMaterialFrm::showLabels(int count)
{
    PrepareLabels(count);
    m_report.showPreview(this);
}

void TMaterialFrm::atPrintOneExecute()
{
    requireCurrentMaterial();
    showLabels(1);
}

void TMaterialFrm::atPrintAllExecute()
{
    requireCurrentMaterial();
    // Cancel gives "0", which ends quietly below. Text that is not a whole number is refused, and
    // zero or negative counts print nothing.
    const QString text = Dialogs::input(QStringLiteral("打印产品条码"), QStringLiteral("请输入要打印条码的个数:  "),
                                        QStringLiteral("0"), this).value_or(QStringLiteral("0"));
    bool ok = false;
    const int count = text.trimmed().toInt(&ok);
    if (!ok)
        throw AppException(QStringLiteral("输入数值无效！"));
    if (count <= 0)
        return;
    showLabels(count);
}

void TMaterialFrm::atDesignExecute()
{
    requireCurrentMaterial();
    // One label row is opened so the designer has sample data. Both datasets are registered so the
    // layout can use either one.
    openBarcodeRows(1);
    cgdMaterial->setUpdatesEnabled(false);
    const Recordset::Bookmark position = qrySingle->bookmark();
    const auto back = qScopeGuard([this, position] {
        qrySingle->gotoBookmark(position);
        cgdMaterial->setUpdatesEnabled(true);
    });
    m_report.clear();
    m_report.clearDatasets();
    m_report.registerDataset(QStringLiteral("fdsBarcode"), qryBarcode);
    m_report.registerDataset(QStringLiteral("fdsMaterial"), qrySingle);
    const QString path = programDir() + LabelLayout;
    m_report.loadFromFile(path);
    // A label layout that does not exist yet is made by the designer under its own name.
    m_report.setFileName(path);
    m_report.prepare();
    m_report.design(DesignerSettings{}, this);
}

// ---------------------------------------------------------------- tree

void TMaterialFrm::atExpandExecute()
{
    dtlType->expandAll();
}

void TMaterialFrm::atCollapseExecute()
{
    dtlType->collapseAll();
}

void TMaterialFrm::atRefreshExecute()
{
    // Reloads the tree, and the grid follows its current category.
    LoadTypeTree();
}

// ---------------------------------------------------------------- picker and closing

void TMaterialFrm::SetPickerHost(MaterialPickerHost *host)
{
    // One host serves three roles: it is the window that gets the change message, the source of
    // the lines and the receiver of picked materials. A null host clears them and hides the picker
    // panel.
    PickerWnd = host;
    PickerMsg = WM_MATERIALCHANGED;
    PickerDetail = host ? host->Lines() : nullptr;
    PickerMaterials = host;
    PNLControl->setVisible(host != nullptr);
}

// Saves the list, then hands the current material to the host as a new line with quantity 1.
// A failed save is shown and adds nothing.
bool TMaterialFrm::addToPicker()
{
    try {
        SaveMaterials();
    } catch (const std::exception &error) {
        PosApplication::showError(error);
        return false;
    }
    // The line is added only after a successful save, with the current material's code.
    PickerDetail->append();
    PickerDetail->setValue(QStringLiteral("Material_No"), qrySingle->text(QStringLiteral("Material_No")));
    PickerDetail->setValue(QStringLiteral("Qty"), 1);
    PickerDetail->post();
    if (PickerMaterials)
        PickerMaterials->MaterialPicked(qrySingle->text(QStringLiteral("Material_ID")));
    if (PickerWnd)
        PickerWnd->SendMessage(PickerMsg);
    return true;
}

void TMaterialFrm::atAddDataExecute()
{
    // Needs both a current material and a host line list.
    if (!listHasRows() || !PickerDetail)
        return;
    // The action is disabled while adding, so it cannot add again before it is done. The guard
    // enables it again even if adding throws.
    atAddData->setEnabled(false);
    const auto enable = qScopeGuard([this] { atAddData->setEnabled(true); });
    addToPicker();
}

void TMaterialFrm::atAddCloseExecute()
{
    if (!listHasRows())
        return;
    // Without a host it just closes. With a host, a failed save keeps the window open.
    if (PickerDetail) {
        atAddClose->setEnabled(false);
        const auto enable = qScopeGuard([this] { atAddClose->setEnabled(true); });
        if (!addToPicker())
            return;
    }
    close();
}

void TMaterialFrm::atCloseExecute()
{
    close();
}

void TMaterialFrm::done(int result)
{
    // QDialog's close, Escape and accept all end here. Closing is refused unless the typed input
    // is stored and ConfirmClose agrees.
    if (!TypedInput::Store(this) || !PublicObj->ConfirmClose(this, windowTitle(), qrySingle.get()))
        return;
    QDialog::done(result);
}

// Enter on the flag cell of the last row adds a material, wherever the focus is.
bool TMaterialFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (IsEnterKey(event) && cgdMaterial->isAtLastRowOf(QStringLiteral("Is_Deleted"))) {
        atNew->trigger();
        // Returning true consumes the Enter, so it reaches neither the focused widget nor a
        // default button.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
