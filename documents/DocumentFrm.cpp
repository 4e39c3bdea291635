/*
 * TDocumentFrm is the shared window of stock documents: a toolbar of actions, a header of editors
 * bound to one master row, and a grid bound to the detail rows. The constructor does not call
 * FormCreate; a derived constructor calls it. FormCreate calls the virtual buildHeader, loads the
 * material list and the operators, and leaves everything read-only until StartDocument or
 * OpenDocument attaches recordsets and enables editing. Each header editor is kept as a
 * HeaderEditor with refresh, read-only and optional read callbacks, so refreshing, saving and
 * switching editing treat them all alike. Edited cells reach lineEdited through LineDelegate, and
 * a save runs the checks before SaveTransaction hands header and lines to the shared save step.
 */
#include "documents/DocumentFrm.h"

#include "frame/DocumentChecks.h"
#include "frame/StoreProcedures.h"
#include "frame/CommonDm.h"
#include "frame/DataManage.h"
#include "frame/Dialogs.h"
#include "frame/PosApplication.h"
#include "frame/Public.h"
#include "frame/Report.h"
#include "masterdata/MaterialFrm.h"
#include "platform/AppException.h"
#include "platform/DateBox.h"
#include "platform/GridView.h"
#include "platform/GuidText.h"
#include "platform/KeyPreview.h"
#include "platform/NumberBox.h"
#include "platform/SqlLiteral.h"
#include "platform/UiHooks.h"
#include "platform/ValueChange.h"
#include "platform/WindowAction.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// This is the one message for a failed read from the server in this file.
const QString ConnectionFailed = QStringLiteral("连接服务器失败，请检查服务器是否已启动！");

// A read-only editor keeps its focus and text but is greyed, so nobody takes it for editable.
void showReadOnly(QWidget *editor, bool readOnly)
{
    // The palette starts from the application palette each time, so switching read-only off brings
    // the normal base colour back.
    QPalette palette = QApplication::palette(editor);
    if (readOnly)
        palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    editor->setPalette(palette);
}

// Passes the grid's editing to its own delegate and reports which column the user changed.
class LineDelegate : public QStyledItemDelegate
{
public:
    // edited receives the edited column and the value it had before the edit; enter reports
    // whether the window handled Enter.
    LineDelegate(QAbstractItemDelegate *inner, std::function<void(int, const QVariant &)> edited,
                 std::function<bool(QObject *)> enter, QObject *parent)
        : QStyledItemDelegate(parent), m_inner(inner), m_edited(std::move(edited)), m_enter(std::move(enter)) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        return m_inner->createEditor(parent, option, index);
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        m_inner->setEditorData(editor, index);
    }
    // The line's own steps (the material look-up reads the server) fail here, inside the view's
    // commit, where no exception may pass.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // Line steps run only when the inner commit showed no error and IsChange sees a difference
        // between the value before and after. Retyping the same code, for example, triggers no
        // look-up.
        const QVariant before = index.data(Qt::EditRole);
        const UiHooks::ErrorWatch watch;
        m_inner->setModelData(editor, model, index);
        if (!watch.errorShown() && IsChange(before, index.data(Qt::EditRole)))
            UiHooks::guarded([&] { m_edited(index.column(), before); });
    }

protected:
    // Enter in a cell editor belongs to the window's Enter key step.
    bool eventFilter(QObject *editor, QEvent *event) override
    {
        if (IsEnterKey(event) && m_enter(editor))
            return true;
        return QStyledItemDelegate::eventFilter(editor, event);
    }

private:
    QAbstractItemDelegate *m_inner;
    std::function<void(int, const QVariant &)> m_edited;
    std::function<bool(QObject *)> m_enter;
};

} // namespace

TDocumentFrm::TDocumentFrm(const DocumentKind &kind, QWidget *parent) : TMdiChildFrm(parent), m_kind(kind)
{
    setWindowTitle(kind.caption);
}

// ---------------------------------------------------------------- creation

void TDocumentFrm::FormCreate()
{
    // atPrintReport and atDesignReport have no shortcut and no toolbar place; pmPrintPopup hands
    // them to the style menu.
    atNewNote = MakeWindowAction(this, QStringLiteral("开单(&K)"), QStringLiteral("Ctrl+K"), &TDocumentFrm::atNewNoteExecute);
    atNew = MakeWindowAction(this, QStringLiteral("增加(N)"), QStringLiteral("Ctrl+N"), &TDocumentFrm::atNewExecute);
    atDelete = MakeWindowAction(this, QStringLiteral("删除(D)"), QStringLiteral("Ctrl+D"), &TDocumentFrm::atDeleteExecute);
    atSave = MakeWindowAction(this, QStringLiteral("保存(S)"), QStringLiteral("Ctrl+S"), &TDocumentFrm::atSaveExecute);
    atHang = MakeWindowAction(this, QStringLiteral("挂单(H)"), QStringLiteral("Ctrl+H"), &TDocumentFrm::atHangExecute);
    atExport = MakeWindowAction(this, QStringLiteral("导出(E)"), QStringLiteral("Ctrl+E"), &TDocumentFrm::atExportExecute);
    atPrint = MakeWindowAction(this, QStringLiteral("打印(P)"), QStringLiteral("Ctrl+P"), &TDocumentFrm::atPrintExecute);
    atClose = MakeWindowAction(this, QStringLiteral("返回(Q)"), QStringLiteral("Ctrl+Q"), &TDocumentFrm::atCloseExecute);
    atPrintReport = MakeWindowAction(this, QStringLiteral("打印"), {}, &TDocumentFrm::atPrintReportExecute);
    atDesignReport = MakeWindowAction(this, QStringLiteral("设计"), {}, &TDocumentFrm::atDesignReportExecute);
    pmPrint = new QMenu(this);
    connect(pmPrint, &QMenu::aboutToShow, this, &TDocumentFrm::pmPrintPopup);

    auto *layout = new QVBoxLayout(this);
    m_toolBar = new QToolBar(this);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (QAction *action : {atNewNote, atNew, atDelete, atSave, atHang, atExport, atPrint, atClose})
        m_toolBar->addAction(action);
    // The hang button shows only for posted kinds; Hang itself also returns for a kind that is not
    // posted.
    atHang->setVisible(m_kind.posted);
    // With MenuButtonPopup, the arrow opens the style menu while a click on the button prints with
    // the default style.
    if (auto *button = qobject_cast<QToolButton *>(m_toolBar->widgetForAction(atPrint))) {
        button->setMenu(pmPrint);
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    layout->addWidget(m_toolBar);

    auto *header = new QGridLayout;
    // buildHeader is virtual and must set dedtOrderNo, which the next lines use.
    buildHeader(header);
    layout->addLayout(header);
    dedtOrderNo->setReadOnly(true);
    showReadOnly(dedtOrderNo, true);

    cgdSingle = new GridView(this);
    cgdSingle->setToolTip(QStringLiteral("双击空白处可以增加物料"));
    QTableView *table = cgdSingle->tableView();
    // The grid's own delegate is wrapped, so editing keeps its behaviour while edits and Enter
    // also reach this window.
    table->setItemDelegate(new LineDelegate(table->itemDelegate(), [this](int column, const QVariant &before) { lineEdited(column, before); },
                                            [this](QObject *editor) { return EnterKey(editor); }, table));
    // Double-click is left out of the edit triggers because a double click opens the material
    // picker.
    table->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                           | QAbstractItemView::AnyKeyPressed);
    // Sorting stays off so view rows match recordset rows; AddLine and EnterKey use recNo and
    // recordCount as view rows.
    table->setSortingEnabled(false);
    connect(cgdSingle, &GridView::doubleClicked, this, &TDocumentFrm::PickerHandOff);
    layout->addWidget(cgdSingle, 1);

    InstallKeyPreview(this, this);
    runGuarded([this] { LoadLookups(); });
    // No document is open yet, so editing stays off until a document is started or opened.
    DisableEditing();
    refreshHeader();
}

void TDocumentFrm::setupGrid()
{
    // These are the default columns of trade documents; the check sheet replaces the whole list.
    cgdSingle->setColumns({QStringLiteral("Material_No"), QStringLiteral("Material_Name"), QStringLiteral("Unit_Name"),
                           QStringLiteral("Qty"), QStringLiteral("Price"), QStringLiteral("Amount"),
                           QStringLiteral("Order_No"), QStringLiteral("Remark")});
    const QStringList captions{QStringLiteral("商品编码"), QStringLiteral("商品名称"), QStringLiteral("单位"),
                               QStringLiteral("数量"), QStringLiteral("价格"), QStringLiteral("金额"),
                               QStringLiteral("订单号"), QStringLiteral("备注")};
    // Captions are matched by column position, so their order must follow the column list above.
    for (int c = 0; c < captions.size(); ++c)
        cgdSingle->setCaption(cgdSingle->columnField(c), captions.at(c));
    for (const char *field : {"Material_Name", "Unit_Name", "Amount"})
        cgdSingle->setReadOnly(QLatin1String(field));
    cgdSingle->clearFooterSummaries();
    cgdSingle->addFooterSummary(QStringLiteral("Qty"));
    // Amount is summed to 2 decimals, while Qty uses the default summary.
    cgdSingle->addFooterSummary({QStringLiteral("Amount"), GridView::SummaryKind::Sum, 2});
    cgdSingle->bestFit();
}

// Only the columns the look-up, the price levels and the check sheets take: a row of a list of a
// million materials must stay small.
QString TDocumentFrm::materialSql(const QString &condition) const
{
    // Example: a filter F and the condition Material_ID='x' give "... from uv_Material where F and
    // Material_ID='x' order by Material_No".
    QStringList terms;
    if (!materialFilter().isEmpty())
        terms << materialFilter();
    if (!condition.isEmpty())
        terms << condition;
    return QStringLiteral("select Material_ID, Material_No, Material_Name, Unit_ID, Unit_Name, Std_Price, Wholesale_Price,"
                          " Wholesale1_Price, Wholesale2_Price, Wholesale3_Price from uv_Material")
        + (terms.isEmpty() ? QString() : QStringLiteral(" where ") + terms.join(QStringLiteral(" and ")))
        + QStringLiteral(" order by Material_No");
}

void TDocumentFrm::indexMaterial(int row)
{
    // Codes are matched case-folded. When two rows share a code the first row keeps it, while an
    // id always maps to the last row indexed for it.
    const QString code = qryMaterial->valueAt(row, qryMaterial->fieldIndex(QStringLiteral("Material_No"))).toString();
    if (!code.isEmpty() && !m_materialByNo.contains(code.toCaseFolded()))
        m_materialByNo.insert(code.toCaseFolded(), row);
    m_materialById.insert(qryMaterial->valueAt(row, qryMaterial->fieldIndex(QStringLiteral("Material_ID"))).toString(), row);
}

void TDocumentFrm::indexMaterials()
{
    m_materialByNo.clear();
    m_materialById.clear();
    if (!qryMaterial)
        return;
    m_materialByNo.reserve(qryMaterial->recordCount());
    m_materialById.reserve(qryMaterial->recordCount());
    for (int row = 0; row < qryMaterial->recordCount(); ++row)
        indexMaterial(row);
}

int TDocumentFrm::materialRowOfNo(const QString &materialNo) const
{
    // Returns -1 for an unknown code, which the look-up treats as no material.
    return m_materialByNo.value(materialNo.toCaseFolded(), -1);
}

int TDocumentFrm::materialRowOfId(const QString &materialId) const
{
    return m_materialById.value(materialId, -1);
}

void TDocumentFrm::LoadLookups()
{
    // The material list, its indexes and the operators load together; a std::exception from any of
    // them becomes the connection message.
    try {
        qryMaterial = CommonDm->ADOCnt.query(materialSql());
        indexMaterials();
        loadOperators();
    } catch (const std::exception &) {
        throw AppException(ConnectionFailed);
    }
}

void TDocumentFrm::loadOperators()
{
    Query &query = CommonDm->qryPublic;
    // A sheet without an operator editor skips the query.
    if (!cmbOperator)
        return;
    query.close();
    query.setSql(QStringLiteral("select distinct Operator from OperateMst"));
    query.open();
    Recordset &rows = query.rs();
    // Empty operator names are left out; each run adds to whatever the combo already holds.
    for (rows.first(); !rows.eof(); rows.next()) {
        if (!rows.text(QStringLiteral("Operator")).isEmpty())
            cmbOperator->addItem(rows.text(QStringLiteral("Operator")));
    }
}

// The picked material as the window's statement reads it: added to the list, or its row
// brought up to date (a code changed in the picker then finds the row under its new code).
void TDocumentFrm::MaterialPicked(const QString &materialId)
{
    RecordsetPtr picked;
    try {
        picked = CommonDm->ADOCnt.query(materialSql(QStringLiteral("Material_ID=") + Sql::quoted(materialId)));
    } catch (const std::exception &) {
        throw AppException(ConnectionFailed);
    }
    // Nothing changes without a loaded list, or when the material no longer exists or no longer
    // passes the filter in materialSql.
    if (!qryMaterial || picked->isEmpty())
        return;
    const int known = materialRowOfId(materialId);
    if (known >= 0) {
        qryMaterial->moveTo(known);
        // The old code leaves the code index only if it pointed at this row, so another row
        // holding that code keeps it.
        const QString oldNo = qryMaterial->text(QStringLiteral("Material_No")).toCaseFolded();
        if (m_materialByNo.value(oldNo, -1) == known)
            m_materialByNo.remove(oldNo);
    } else {
        qryMaterial->append();
    }
    // Each column is copied by name; both sets come from materialSql, so they have the same
    // columns.
    for (int c = 0; c < picked->fieldCount(); ++c)
        qryMaterial->setValue(picked->field(c).name, picked->value(c));
    qryMaterial->post();
    qryMaterial->acceptChanges();
    // A new row is the last one appended.
    const int row = known >= 0 ? known : qryMaterial->recordCount() - 1;
    // Here the picked row overwrites any row holding the same code, unlike indexMaterial, where
    // the first row wins.
    m_materialByNo.insert(qryMaterial->valueAt(row, qryMaterial->fieldIndex(QStringLiteral("Material_No"))).toString().toCaseFolded(), row);
    m_materialById.insert(materialId, row);
}

// ---------------------------------------------------------------- header editors

QLineEdit *TDocumentFrm::addTextEditor(QGridLayout *grid, int row, int column, const QString &label,
                                       const QString &field, bool upperCase)
{
    auto *editor = new QLineEdit(this);
    grid->addWidget(new QLabel(label, this), row, column);
    grid->addWidget(editor, row, column + 1);
    // textEdited fires only for user typing, not for setText, so refreshHeader filling the editor
    // does not write back.
    connect(editor, &QLineEdit::textEdited, this, [this, editor, field, upperCase](const QString &text) {
        // Upper-casing puts the cursor back where it was, so typing in the middle of the text is
        // not thrown to the end.
        if (upperCase && text != text.toUpper()) {
            const int cursor = editor->cursorPosition();
            editor->setText(text.toUpper());
            editor->setCursorPosition(cursor);
        }
        setHeaderValue(field, editor->text());
    });
    // A text editor has no read callback, because its text reaches the header as it is typed.
    m_headerEditors.push_back({editor,
                               [this, editor, field] { editor->setText(headerValue(field).toString()); },
                               [editor](bool readOnly) {
                                   editor->setReadOnly(readOnly);
                                   showReadOnly(editor, readOnly);
                               }});
    return editor;
}

DateBox *TDocumentFrm::addDateEditor(QGridLayout *grid, int row, int column, const QString &label,
                                     const QString &field, DateBox::Empty empty)
{
    // The DateBox name is the label without its last character, the colon.
    auto *editor = new DateBox(label.chopped(1), this, empty);
    editor->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    grid->addWidget(new QLabel(label, this), row, column);
    grid->addWidget(editor, row, column + 1);
    connect(editor, &DateBox::valueChanged, this,
            [this, field](const QDate &date) { setHeaderValue(field, DateBox::FieldValue(date)); });
    m_headerEditors.push_back({editor,
                               [this, editor, field] { editor->setValue(headerValue(field).toDate()); },
                               [editor](bool readOnly) {
                                   editor->setReadOnly(readOnly);
                                   showReadOnly(editor, readOnly);
                               },
                               [editor] { editor->value(); }});
    return editor;
}

NumberBox *TDocumentFrm::addNumberEditor(QGridLayout *grid, int row, int column, const QString &label,
                                         const QString &field, int decimals, const QString &suffix)
{
    auto *editor = new NumberBox(label.chopped(1), this);
    editor->setDecimals(decimals);
    editor->setRange(-1e9, 1e9);
    editor->setButtonSymbols(QAbstractSpinBox::NoButtons);
    editor->setSpecialValueText(QStringLiteral(" "));    // the smallest value stands for no value
    grid->addWidget(new QLabel(label, this), row, column);
    auto *box = new QHBoxLayout;
    box->addWidget(editor);
    box->addWidget(new QLabel(suffix, this));
    grid->addLayout(box, row, column + 1);
    connect(editor, &QDoubleSpinBox::valueChanged, this, [this, field](double value) { setHeaderValue(field, value); });
    m_headerEditors.push_back({editor,
                               [this, editor, field] {
                                   const QVariant value = headerValue(field);
                                   // An empty field shows the minimum, -1e9, which the special
                                   // value text displays as blank.
                                   editor->setValue(value.isNull() ? editor->minimum() : value.toDouble());
                               },
                               [editor](bool readOnly) {
                                   editor->setReadOnly(readOnly);
                                   showReadOnly(editor, readOnly);
                               },
                               [editor] { editor->value(); }});
    return editor;
}

QComboBox *TDocumentFrm::addOperatorEditor(QGridLayout *grid, int row, int column, const QString &label)
{
    auto *editor = new QComboBox(this);
    editor->setEditable(true);
    // Typed names are not added to the list, but currentTextChanged writes every typed text into
    // the header.
    editor->setInsertPolicy(QComboBox::NoInsert);
    grid->addWidget(new QLabel(label, this), row, column);
    grid->addWidget(editor, row, column + 1);
    const QString field = QStringLiteral("Operator");
    connect(editor, &QComboBox::currentTextChanged, this, [this, field](const QString &text) { setHeaderValue(field, text); });
    m_headerEditors.push_back({editor,
                               [this, editor, field] { editor->setEditText(headerValue(field).toString()); },
                               [editor](bool readOnly) { editor->setEnabled(!readOnly); }});
    return editor;
}

LookupCombo *TDocumentFrm::addLookupEditor(QGridLayout *grid, int row, int column, const QString &label,
                                           const QString &field, const RecordsetPtr *list, const QString &keyField,
                                           const QString &codeField, const QString &nameField,
                                           const QStringList &listCaptions, QLineEdit **nameEditor)
{
    auto *editor = new LookupCombo(keyField, codeField, nameField, listCaptions, this);
    editor->setToolTip(QStringLiteral("按ESC键可取消更改"));
    editor->setMinimumWidth(120);
    // The field and listSlot properties let refreshLookup find the header field and the list again
    // from the combo alone.
    editor->setProperty("field", field);
    *nameEditor = editor->nameBox();
    grid->addWidget(new QLabel(label, this), row, column);
    auto *box = new QHBoxLayout;
    box->addWidget(editor);
    box->addWidget(editor->nameBox(), 1);
    grid->addLayout(box, row, column + 1);
    connect(editor, &QComboBox::activated, this,
            [this, editor, field](int index) { setHeaderValue(field, editor->itemData(index)); });
    m_headerEditors.push_back({editor,
                               [this, editor, field, list] {
                                   // Rows are loaded into the combo only the first time its
                                   // recordset exists; later changes to that recordset need
                                   // refreshLookup.
                                   if (editor->count() == 0 && *list)
                                       refreshLookup(editor);
                                   editor->showKey(headerValue(field));
                               },
                               [editor](bool readOnly) { editor->setEnabled(!readOnly); }});
    // The address of the RecordsetPtr member is stored, not its value, so a recordset assigned to
    // it later is still found.
    editor->setProperty("listSlot", QVariant::fromValue(static_cast<const void *>(list)));
    return editor;
}

void TDocumentFrm::refreshLookup(LookupCombo *combo)
{
    const auto *list = static_cast<const RecordsetPtr *>(combo->property("listSlot").value<const void *>());
    // A combo without listSlot gets no rows.
    combo->setRows(list ? list->get() : nullptr);
    combo->showKey(headerValue(combo->property("field").toString()));
}

void TDocumentFrm::addPartnerEditor(QGridLayout *grid, int row, int column, const QString &label)
{
    lcbCustomerNo = addLookupEditor(grid, row, column, label, QStringLiteral("Customer_ID"), &qryCustomer,
                                    QStringLiteral("Customer_ID"), QStringLiteral("Customer_No"),
                                    QStringLiteral("Customer_Name"),
                                    {QStringLiteral("客户编号"), QStringLiteral("客户名称")}, &lcbCustomerName);
}

QCheckBox *TDocumentFrm::addCheckEditor(QGridLayout *grid, int row, int column, const QString &caption,
                                        const QString &field)
{
    auto *editor = new QCheckBox(caption, this);
    grid->addWidget(editor, row, column + 1);
    connect(editor, &QCheckBox::toggled, this, [this, field](bool on) { setHeaderValue(field, on); });
    m_headerEditors.push_back({editor,
                               [this, editor, field] { editor->setChecked(headerValue(field).toBool()); },
                               [editor](bool readOnly) { editor->setEnabled(!readOnly); }});
    return editor;
}

QComboBox *TDocumentFrm::addListEditor(QGridLayout *grid, int row, int column, const QString &label,
                                       const QString &field)
{
    auto *editor = new QComboBox(this);
    editor->setEditable(false);
    editor->setMinimumWidth(120);
    grid->addWidget(new QLabel(label, this), row, column);
    grid->addWidget(editor, row, column + 1);
    connect(editor, &QComboBox::activated, this,
            [this, editor, field](int index) { setHeaderValue(field, editor->itemText(index)); });
    // findText returns -1 for a value that is not in the list, which clears the selection.
    m_headerEditors.push_back({editor,
                               [this, editor, field] { editor->setCurrentIndex(editor->findText(headerValue(field).toString())); },
                               [editor](bool readOnly) { editor->setEnabled(!readOnly); }});
    return editor;
}

QVariant TDocumentFrm::headerValue(const QString &field) const
{
    // There is no header value before a master set exists or while it has no current row.
    return qryMaster && qryMaster->recNo() >= 0 ? qryMaster->value(field) : QVariant();
}

void TDocumentFrm::refreshHeader()
{
    // While this flag is set, setHeaderValue ignores the editors' change signals, so filling the
    // editors writes nothing back.
    m_refreshingHeader = true;
    for (const HeaderEditor &editor : m_headerEditors)
        editor.refresh();
    m_refreshingHeader = false;
}

void TDocumentFrm::setHeaderValue(const QString &field, const QVariant &value)
{
    // Values are also dropped when no master row is open, for example while FormCreate builds the
    // editors.
    if (m_refreshingHeader || !qryMaster || qryMaster->isEmpty())
        return;
    qryMaster->setValue(field, value);
}

// ---------------------------------------------------------------- recordsets

RecordsetPtr TDocumentFrm::openSet(const QString &sql)
{
    try {
        // Any std::exception from opening the set becomes the connection message.
        return DataManage->OpenQuery(sql);
    } catch (const std::exception &) {
        throw AppException(ConnectionFailed);
    }
}

void TDocumentFrm::attachRecordsets()
{
    m_saveStep.Forget();
    // New header and line rows get their defaults through these hooks, and every line post
    // recomputes its amounts, so derived overrides apply on every path.
    qryMaster->setOnNewRecord([this](Recordset &rs) { HeaderDefaults(rs); });
    qryDetail->setOnNewRecord([this](Recordset &rs) { LineDefaults(rs); });
    qryDetail->setBeforePost([this](Recordset &rs) { AmountRecalculation(rs); });
    // The header editors follow the master set when it resets or gains a row.
    connect(qryMaster.get(), &Recordset::reset, this, &TDocumentFrm::refreshHeader);
    connect(qryMaster.get(), &Recordset::rowAppended, this, &TDocumentFrm::refreshHeader);
    cgdSingle->setRecordset(qryDetail);
    // setupGrid comes after setRecordset because the columns are set on the attached set.
    setupGrid();
    refreshHeader();
}

// ---------------------------------------------------------------- steps

void TDocumentFrm::StartDocument()
{
    // A cell still being typed is stored first, so its change counts as pending.
    storeTypedCell();
    // Pending changes in either set need the user's consent before they are dropped.
    if (qryMaster && (PublicObj->HasPendingChanges(qryMaster.get()) || PublicObj->HasPendingChanges(qryDetail.get()))
        && !Dialogs::ask(QStringLiteral("当前数据未保存，真的要重新开单吗？"), QStringLiteral("提示"), this))
        return;
    // Where 1>1 opens empty sets that still carry the table's columns.
    qryMaster = openSet(QStringLiteral("select * from %1 Where 1>1").arg(m_kind.masterTable));
    qryDetail = openSet(QStringLiteral("select * from %1 Where 1>1").arg(m_kind.detailView));
    attachRecordsets();
    // append runs HeaderDefaults, and posting at once makes the header the set's one row, which
    // the editors and LineDefaults then find.
    qryMaster->append();
    qryMaster->post();
    refreshHeader();
    EnableEditing();
    FillNewDocument();
    dedtOrderNo->setFocus();
}

void TDocumentFrm::FillNewDocument()
{
    AddLine();
}

// A header whose number cannot be drawn is dropped, so no document without number, kind,
// direction and warehouse can be saved.
void TDocumentFrm::HeaderDefaults(Recordset &master)
{
    master.setValue(QStringLiteral("OperateMst_ID"), NewGuidText());
    try {
        master.setValue(QStringLiteral("Operate_No"),
                        StoreProcedures::CreateStoreCode(PublicObj->DepartmentID, m_kind.codeType));
    } catch (...) {
        master.cancel();
        throw;
    }
    if (!m_kind.operateType.isEmpty())
        master.setValue(QStringLiteral("Operate_Type"), m_kind.operateType);
    master.setValue(QStringLiteral("Store_Dir"), m_kind.storeDir);
    master.setValue(QStringLiteral("Operate_Date"), QDate::currentDate());
    master.setValue(QStringLiteral("Discount"), m_kind.discount);
    master.setValue(QStringLiteral("Is_Cash"), false);
    master.setValue(QStringLiteral("Is_Hung"), true);
    master.setValue(QStringLiteral("Department_ID"), PublicObj->DepartmentID);
    master.setValue(QStringLiteral("Creator"), PublicObj->UserName);
    master.setValue(QStringLiteral("Create_Time"), QDateTime::currentDateTime());
}

void TDocumentFrm::LineDefaults(Recordset &detail)
{
    // A line without an open header is cancelled before the message, so no orphan line stays in
    // the set.
    if (!qryMaster || qryMaster->isEmpty()) {
        detail.cancel();
        throw AppException(QStringLiteral("还没有开单，无法增加明细！"));
    }
    detail.setValue(m_kind.detailKey, NewGuidText());
    // The line carries the header's key, so it is saved under that header.
    detail.setValue(m_kind.masterKey, qryMaster->value(m_kind.masterKey));
    detail.setValue(QStringLiteral("Color"), QString());
    detail.setValue(QStringLiteral("Spec"), QString());
    // Only fields the detail set has are zeroed, since the sheets have different columns.
    for (const char *field : {"Price", "Qty", "Amount"}) {
        if (detail.hasField(QLatin1String(field)))
            detail.setValue(QLatin1String(field), 0.0);
    }
}

void TDocumentFrm::AddLine()
{
    if (!qryDetail)
        return;
    storeTypedCell();
    if (qryDetail->isEmpty()) {
        qryDetail->append();
        qryDetail->post();
    } else {
        // The current line is posted first, so what it holds, including a freshly computed amount,
        // is what gets copied.
        qryDetail->post();
        QVector<QVariant> copied(qryDetail->fieldCount());
        for (int c = 0; c < qryDetail->fieldCount(); ++c)
            copied[c] = qryDetail->value(c);
        qryDetail->append();
        for (int c = 0; c < qryDetail->fieldCount(); ++c) {
            const QString name = qryDetail->field(c).name;
            // Every field is copied except Rec_No and the line key, which LineDefaults already
            // gave the new line. The new line therefore repeats the material and price of the line
            // above, with empty colour, spec and remark and zero quantities.
            if (copied[c].isValid() && name.compare(QLatin1String("Rec_No"), Qt::CaseInsensitive) != 0
                && name.compare(m_kind.detailKey, Qt::CaseInsensitive) != 0)
                qryDetail->setValue(c, copied[c]);
        }
        for (const char *field : {"Color", "Spec", "Remark"})
            qryDetail->setValue(QLatin1String(field), QString());
        for (const char *field : {"Qty", "Amount", "Store_Qty", "Check_Qty"}) {
            if (qryDetail->hasField(QLatin1String(field)))
                qryDetail->setValue(QLatin1String(field), 0.0);
        }
        qryDetail->post();
    }
    cgdSingle->setFocus();
    QTableView *table = cgdSingle->tableView();
    // The cursor moves to the new line's code cell; view row equals recNo because sorting is off.
    table->setCurrentIndex(table->model()->index(qryDetail->recNo(), cgdSingle->columnOf(QStringLiteral("Material_No"))));
}

void TDocumentFrm::DeleteLine()
{
    if (!qryDetail || qryDetail->isEmpty())
        return;
    storeTypedCell();
    if (!Dialogs::ask(QStringLiteral("真的要删除当前记录吗？"), QStringLiteral("确认"), this))
        return;
    // The grid's current row decides which line is deleted. The grid is detached during the delete
    // and reattached with its columns set again, whether the delete succeeds or throws.
    const int row = cgdSingle->currentRow();
    cgdSingle->setRecordset(nullptr);
    try {
        // With no current grid row, the set's own current line is deleted.
        qryDetail->moveTo(row < 0 ? qryDetail->recNo() : row);
        qryDetail->deleteRow();
    } catch (...) {
        cgdSingle->setRecordset(qryDetail);
        setupGrid();
        throw;
    }
    cgdSingle->setRecordset(qryDetail);
    setupGrid();
}

void TDocumentFrm::MaterialLookUp()
{
    if (!qryDetail || qryDetail->isEmpty())
        return;
    // Posting before the code is read stores what was typed.
    qryDetail->post();
    const QString code = qryDetail->text(QStringLiteral("Material_No"));
    // Example: "ab12" finds the row indexed from "AB12", since both sides are case-folded.
    const int found = code.isEmpty() || !qryMaterial ? -1 : materialRowOfNo(code);
    if (found >= 0) {
        auto from = [&](const char *field) { return qryMaterial->valueAt(found, qryMaterial->fieldIndex(QLatin1String(field))); };
        for (const char *field : {"Material_ID", "Material_Name", "Unit_ID", "Unit_Name"})
            qryDetail->setValue(QLatin1String(field), from(field));
    } else {
        // An unknown code clears the material, name and unit, so CheckLine refuses the line at
        // save.
        qryDetail->setValue(QStringLiteral("Material_ID"), QVariant());
        qryDetail->setValue(QStringLiteral("Material_Name"), QString());
        qryDetail->setValue(QStringLiteral("Unit_Name"), QString());
    }
    // The derived step fills the price or the book quantity; -1 tells it no material was found.
    MaterialLookUpValue(*qryDetail, found);
    qryDetail->post();
}

void TDocumentFrm::MaterialLookUpValue(Recordset &detail, int materialRow)
{
    // An unknown code gets price 0.
    detail.setValue(QStringLiteral("Price"), materialRow >= 0
                        ? qryMaterial->valueAt(materialRow, qryMaterial->fieldIndex(QStringLiteral("Std_Price"))).toDouble()
                        : 0.0);
}

// Amount = Qty x Price, unrounded; a quantity or price left empty counts as 0.
void TDocumentFrm::AmountRecalculation(Recordset &detail)
{
    for (const char *field : {"Qty", "Price"}) {
        if (detail.isNull(QLatin1String(field)))
            detail.setValue(QLatin1String(field), 0.0);
    }
    // Example: price 2.5 and quantity 4 give 10. No rounding is applied, so 0.1 × 3 keeps its
    // binary floating-point result.
    detail.setValue(QStringLiteral("Amount"), detail.number(QStringLiteral("Price")) * detail.number(QStringLiteral("Qty")));
}

void TDocumentFrm::WMRecalcAmount()
{
    // Posting runs AmountRecalculation through the before-post hook.
    if (qryDetail)
        qryDetail->post();
}

void TDocumentFrm::SendMessage(int message)
{
    // Messages other than these two are ignored here; a derived window handles its own messages
    // before falling back to this one.
    if (message == WM_MATERIALCHANGED)
        MaterialLookUp();
    else if (message == WM_RECALCAMOUNT)
        WMRecalcAmount();
}

void TDocumentFrm::lineEdited(int column, const QVariant &before)
{
    const QString field = cgdSingle->columnField(column);
    // Quantity and price edits queue the recalculation, so it runs after the view's commit returns
    // rather than inside it.
    if (field.compare(QLatin1String("Material_No"), Qt::CaseInsensitive) == 0)
        lookUpTypedCode(before);
    else if (field.compare(QLatin1String("Qty"), Qt::CaseInsensitive) == 0
             || field.compare(QLatin1String("Price"), Qt::CaseInsensitive) == 0)
        QMetaObject::invokeMethod(this, [this] { WMRecalcAmount(); }, Qt::QueuedConnection);
}

// A code whose look-up fails (the server is down) leaves the line as it was, so no line holds
// a code with another material's key, price or book quantity.
void TDocumentFrm::lookUpTypedCode(const QVariant &before)
{
    try {
        SendMessage(WM_MATERIALCHANGED);
    } catch (...) {
        // The line is cancelled, its old code written back and posted, and the failure is then
        // passed on.
        qryDetail->cancel();
        qryDetail->setValue(QStringLiteral("Material_No"), before);
        qryDetail->post();
        throw;
    }
}

void TDocumentFrm::PickerHandOff()
{
    if (!qryDetail)
        return;
    storeTypedCell();
    // The picker is modal; MaterialFrm points at it only while exec runs and is cleared on every
    // way out.
    std::unique_ptr<TMaterialFrm> picker(new TMaterialFrm(nullptr));
    MaterialFrm = picker.get();
    try {
        picker->SetPickerHost(this);
        picker->exec();
    } catch (...) {
        MaterialFrm = nullptr;
        throw;
    }
    MaterialFrm = nullptr;
}

// Enter moves on as Tab does; in the grid it moves to the next cell, and on the remark of the
// last line it adds a line.
bool TDocumentFrm::EnterKey(QObject *watched)
{
    QTableView *table = cgdSingle->tableView();
    auto *widget = qobject_cast<QWidget *>(watched);
    const bool inGrid = widget && (widget == table || table->isAncestorOf(widget));
    if (inGrid) {
        const bool onLastRemark = qryDetail && !qryDetail->isEmpty()
                                  && table->currentIndex().column() == cgdSingle->columnOf(QStringLiteral("Remark"))
                                  && table->currentIndex().row() == qryDetail->recordCount() - 1;
        // A value the line refuses keeps its cell: Enter goes nowhere.
        if (!cgdSingle->commitEditor())
            return true;
        if (onLastRemark) {
            // On the last remark while adding is disabled, Enter does nothing, but it is still
            // consumed.
            if (atNew->isEnabled())
                AddLine();
        } else {
            moveToNextCell();
        }
        return true;
    }
    // In a header editor Enter moves focus to the next child; anywhere else the key is not
    // handled.
    for (const HeaderEditor &editor : m_headerEditors) {
        if (widget && (widget == editor.widget || editor.widget->isAncestorOf(widget))) {
            focusNextChild();
            return true;
        }
    }
    return false;
}

// What is still in a cell editor was typed into its line: the steps take it as entered, or
// stop where it cannot be stored (the cause has been shown, the editor keeps the text).
void TDocumentFrm::storeTypedCell()
{
    if (!cgdSingle->commitEditor())
        throw StepStopped();
}

void TDocumentFrm::moveToNextCell()
{
    QTableView *table = cgdSingle->tableView();
    const QModelIndex current = table->currentIndex();
    const QList<int> columns = cgdSingle->visibleColumns();
    // The walk goes through the visible columns left to right and wraps to the next row, for at
    // most two rows' worth of cells, making the first editable cell current. Example: from the
    // remark of row 2 it moves to the code of row 3. On the last row with no editable cell ahead
    // the cursor stays.
    if (columns.isEmpty() || !current.isValid())
        return;
    int row = current.row();
    // A current column missing from the visible list gives -1, so the walk starts at the first
    // visible column.
    int position = columns.indexOf(current.column());
    for (int step = 0; step < columns.size() * 2; ++step) {
        if (++position >= columns.size()) {
            position = 0;
            if (row + 1 >= table->model()->rowCount())
                return;
            ++row;
        }
        const QModelIndex next = table->model()->index(row, columns.at(position));
        if (next.flags() & Qt::ItemIsEditable) {
            table->setCurrentIndex(next);
            return;
        }
    }
}

void TDocumentFrm::SaveChecks()
{
    // m_keptLine stays 0 while a check can still throw, so restoreKeptLine then moves nowhere; it
    // is set only after every line has passed.
    m_keptLine = 0;
    storeTypedCell();
    // Each editor with a read callback is read before the header is posted.
    for (const HeaderEditor &editor : m_headerEditors)
        if (editor.read)
            editor.read();
    qryMaster->post();
    CheckHeader(*qryMaster);
    qryDetail->post();
    // The current line is bookmarked before EachLine walks the lines, so a finished save can
    // return to it.
    const Recordset::Bookmark kept = qryDetail->bookmark();
    cgdSingle->setUpdatesEnabled(false);
    try {
        DocumentChecks::EachLine(*qryDetail, [this](Recordset &line) { CheckLine(line); });
    } catch (...) {
        cgdSingle->setUpdatesEnabled(true);
        throw;
    }
    m_keptLine = kept;
    cgdSingle->setUpdatesEnabled(true);
}

void TDocumentFrm::CheckLine(Recordset &detail)
{
    if (detail.text(QStringLiteral("Material_ID")).isEmpty())
        throw AppException(QStringLiteral("商品名称不允许为空！"));
    if (detail.text(QStringLiteral("Unit_ID")).isEmpty())
        throw AppException(QStringLiteral("单位不允许为空！"));
    // Only exactly 0 is refused; a negative quantity passes this check.
    if (detail.number(QStringLiteral("Qty")) == 0)
        throw AppException(QStringLiteral("数量不能等于零！"));
}

void TDocumentFrm::PostedCheck()
{
    DocumentChecks::NotPosted(qryMaster->text(QStringLiteral("OperateMst_ID")));
}

void TDocumentFrm::PostDocument(const QString &operateMstId)
{
    StoreProcedures::RunWithStatus(QStringLiteral("usp_BaseOperate"), operateMstId);
}

void TDocumentFrm::restoreKeptLine()
{
    // This also turns grid updates back on, which SaveTransaction turned off.
    if (m_keptLine && qryDetail)
        qryDetail->gotoBookmark(m_keptLine);
    cgdSingle->setUpdatesEnabled(true);
}

DocumentVersion::Header TDocumentFrm::storedHeader() const
{
    return {m_kind.masterTable, m_kind.masterKey, m_kind.posted};
}

// Header and lines through the shared save step: the version the user loaded is claimed, a
// number taken meanwhile is replaced, and a commit whose outcome stays unknown is looked up
// before the next save says anything.
void TDocumentFrm::SaveTransaction(bool post)
{
    // The key is read before the save starts and captured by the post callback.
    const QString id = qryMaster->text(m_kind.masterKey);
    // Repaints and editing stay off during the save; the saved and failed callbacks both turn them
    // back on.
    cgdSingle->setUpdatesEnabled(false);
    DisableEditing();
    SaveStep::Save save;
    save.rows = {{m_kind.masterTable, qryMaster}, {m_kind.detailTable, qryDetail}};
    save.document = storedHeader();
    save.numbering = m_kind.numbering;
    // Posting runs only for posted kinds on a save, never when hanging.
    if (post && m_kind.posted)
        save.post = [this, id] { PostDocument(id); };
    save.saved = [this, post](const QString &renumberedFrom) { saved(post, renumberedFrom); };
    save.failed = [this] {
        EnableEditing();
        restoreKeptLine();
    };
    m_saveStep.Run(std::move(save));
}

void TDocumentFrm::saved(bool post, const QString &renumberedFrom)
{
    refreshHeader();
    // A kind that is not posted stays editable after saving, while a posted document becomes
    // read-only.
    if (!m_kind.posted)
        EnableEditing();
    else
        DisableEditing();
    restoreKeptLine();
    // Notice receives the saved or hung text, the number that was replaced and the number now
    // shown.
    Dialogs::info(SaveStep::Notice(post ? QStringLiteral("单据已保存！") : QStringLiteral("单据已挂起！"), renumberedFrom,
                                   dedtOrderNo->text()),
                  this);
}

bool TDocumentFrm::ResolveUnknownCommit()
{
    return m_saveStep.Resolve();
}

void TDocumentFrm::atSaveExecute()
{
    // Nothing is saved without a header and at least one line. A commit still unresolved from
    // earlier is settled first, and a true result from that stops this save.
    if (!qryMaster || qryMaster->isEmpty() || !qryDetail || qryDetail->isEmpty() || ResolveUnknownCommit())
        return;
    m_hanging = false;
    SaveChecks();
    if (m_kind.posted)
        PostedCheck();
    SaveTransaction(true);
}

void TDocumentFrm::Hang()
{
    if (!m_kind.posted || !qryMaster || qryMaster->isEmpty() || !qryDetail || qryDetail->isEmpty()
        || ResolveUnknownCommit())
        return;
    m_hanging = true;
    SaveChecks();
    PostedCheck();
    SaveTransaction(false);
}

void TDocumentFrm::DisableEditing()
{
    // The same four actions are switched in EnableEditing; the order-number editor is never made
    // editable by either method.
    for (QAction *action : {atNew, atDelete, atSave, atHang})
        action->setEnabled(false);
    for (const HeaderEditor &editor : m_headerEditors) {
        if (editor.widget != dedtOrderNo)
            editor.setReadOnly(true);
    }
    cgdSingle->setReadOnly(true);
}

void TDocumentFrm::EnableEditing()
{
    for (QAction *action : {atNew, atDelete, atSave, atHang})
        action->setEnabled(true);
    for (const HeaderEditor &editor : m_headerEditors) {
        if (editor.widget != dedtOrderNo)
            editor.setReadOnly(false);
    }
    cgdSingle->setReadOnly(false);
    // The computed columns are marked read-only again after the whole grid is opened for editing.
    for (const char *field : {"Material_Name", "Unit_Name", "Amount"})
        cgdSingle->setReadOnly(QLatin1String(field));
}

void TDocumentFrm::OpenDocument(const QString &operateMstId)
{
    cgdSingle->setUpdatesEnabled(false);
    try {
        // Lines come from the detail view ordered by Rec_No.
        qryMaster = openSet(QStringLiteral("select * from %1 Where %2=").arg(m_kind.masterTable, m_kind.masterKey)
                            + Sql::quoted(operateMstId));
        qryDetail = openSet(QStringLiteral("select * from %1 Where %2=").arg(m_kind.detailView, m_kind.masterKey)
                            + Sql::quoted(operateMstId) + QStringLiteral(" order by Rec_No"));
        attachRecordsets();
    } catch (...) {
        cgdSingle->setUpdatesEnabled(true);
        throw;
    }
    cgdSingle->setUpdatesEnabled(true);
    EnableEditing();
}

bool TDocumentFrm::CanClose()
{
    storeTypedCell();
    if (!qryMaster || !qryDetail)
        return true;
    // The window closes without asking when neither set has pending changes.
    if (!PublicObj->HasPendingChanges(qryMaster.get()) && !PublicObj->HasPendingChanges(qryDetail.get()))
        return true;
    return Dialogs::ask(QStringLiteral("更改后的数据未保存，真的要关闭窗口吗？"), windowTitle(), this);
}

void TDocumentFrm::Export()
{
    PublicObj->ExportGridToExcel(cgdSingle);
}

// The bill is read from the database by id, so it shows the document as last saved.
void TDocumentFrm::Print()
{
    // The default style file is "default." plus the report kind, for example "default.pdd" for
    // check sheets.
    PrintBill(QStringLiteral("default.") + m_kind.reportKind, true);
}

void TDocumentFrm::pmPrintPopup()
{
    // The menu is cleared and rebuilt each time it opens.
    pmPrint->clear();
    ReportObj->BuildStyleMenu(m_kind.reportKind, pmPrint, atDesignReport, atPrintReport);
}

void TDocumentFrm::atPrintReportExecute()
{
    // The style file is read from the action's data; printing passes output true, and design
    // passes false.
    PrintBill(atPrintReport->data().toString(), true);
}

void TDocumentFrm::atDesignReportExecute()
{
    PrintBill(atDesignReport->data().toString(), false);
}

void TDocumentFrm::PrintBill(const QString &styleFile, bool output)
{
    const QVariant id = headerValue(QStringLiteral("OperateMst_ID"));
    if (!id.isNull())
        ReportObj->PrintTradeBill(id.toString(), styleFile, output, true);
}

bool TDocumentFrm::eventFilter(QObject *watched, QEvent *event)
{
    // Enter goes to EnterKey, and its result decides whether the key is consumed; every other
    // event goes to the base filter.
    if (IsEnterKey(event))
        return EnterKey(watched);
    return TMdiChildFrm::eventFilter(watched, event);
}
