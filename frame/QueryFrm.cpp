/*
 * Runs the condition dialog. The rows the user types live in an in-memory Recordset shown through
 * a RecordsetModel, and BuildCondition turns the accepted rows into condition text. BuildCondition
 * sets m_query for one exec; collectLabels derives the offered column captions from it, and
 * FieldNameOfLabel and FieldTypeOf map a caption back to a field name and type. atFindExecute
 * checks every row with checkRow before accepting, and conditionOf and valueText write each row.
 * Each grid action first commits any open cell editor, so typed text is not lost.
 */
#include "frame/QueryFrm.h"

#include "frame/Public.h"
#include "platform/AppException.h"
#include "platform/ChoiceDelegate.h"
#include "platform/RecordsetModel.h"
#include "platform/SqlLiteral.h"
#include "platform/WindowAction.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>

// The single dialog instance; the destructor sets it back to null when it points at the dialog
// being destroyed.
TQueryFrm *QueryFrm = nullptr;

namespace {

const QString RelationAnd = QStringLiteral("并且");
const QString RelationOr = QStringLiteral("或者");
const QString CompareIsNull = QStringLiteral("空值");
const QString CompareNotNull = QStringLiteral("非空值");
const QString CompareContains = QStringLiteral("包含");

// entry is the text shown in the grid and op is what goes into the condition. The NULL and NOTNULL
// ops are never written, because conditionOf handles those entries before it looks up an operator.
struct Comparison
{
    QString entry;
    QString op;
};

const QList<Comparison> &comparisons()
{
    // The order matters: the first entry is the default comparison for new rows and also sets the
    // order of the choices.
    static const QList<Comparison> list{
        {QStringLiteral("等于"), QStringLiteral("=")},
        {QStringLiteral("不等于"), QStringLiteral("<>")},
        {QStringLiteral("大于"), QStringLiteral(">")},
        {QStringLiteral("小于"), QStringLiteral("<")},
        {QStringLiteral("大于等于"), QStringLiteral(">=")},
        {QStringLiteral("小于等于"), QStringLiteral("<=")},
        {CompareContains, QStringLiteral("LIKE")},
        {CompareIsNull, QStringLiteral("NULL")},
        {CompareNotNull, QStringLiteral("NOTNULL")},
    };
    return list;
}

QStringList comparisonEntries()
{
    QStringList entries;
    for (const Comparison &comparison : comparisons())
        entries << comparison.entry;
    return entries;
}

// How a column's values are checked and written.
enum class ValueKind { Text, Integer, Boolean, Real, DateTime, Unsupported };

ValueKind kindOf(FieldType type)
{
    switch (type) {
    case FieldType::String: return ValueKind::Text;
    case FieldType::Integer:
    case FieldType::BigInt: return ValueKind::Integer;
    case FieldType::Boolean: return ValueKind::Boolean;
    case FieldType::Double: return ValueKind::Real;
    case FieldType::DateTime:
    case FieldType::Date: return ValueKind::DateTime;
    // Byte columns count as Unsupported, so collectLabels never offers them.
    case FieldType::Bytes: break;
    }
    return ValueKind::Unsupported;
}

QLocale numberLocale()
{
    QLocale locale = QLocale::c();
    // "1,000" is rejected and "1000" accepted, and the decimal point must be '.' whatever the
    // system locale.
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    return locale;
}

bool isInteger(const QString &value)
{
    bool ok = false;
    // toInt covers only the int range, so a value such as 3000000000 fails even for a BigInt
    // column.
    numberLocale().toInt(value, &ok);
    return ok;
}

bool isReal(const QString &value)
{
    bool ok = false;
    const double number = numberLocale().toDouble(value, &ok);
    return ok && std::isfinite(number);
}

// The short date format, with or without a time of day.
bool isDateTime(const QString &value)
{
    // Month, day, hour, minute and second may have one or two digits; a value that holds only a
    // time, or uses a T separator, fails all three formats.
    static const QStringList formats{QStringLiteral("yyyy-M-d"), QStringLiteral("yyyy-M-d H:m"),
                                     QStringLiteral("yyyy-M-d H:m:s")};
    for (const QString &format : formats) {
        if (QDateTime::fromString(value, format).isValid())
            return true;
    }
    return false;
}

bool wantsValue(const QString &compare)
{
    // Null and not-null comparisons take no value, and the value cell is ignored for them.
    return compare != CompareIsNull && compare != CompareNotNull;
}

} // namespace

TQueryFrm::TQueryFrm() : QDialog(nullptr)
{
    buildWindow();
    FormCreate();
}

TQueryFrm::~TQueryFrm()
{
    if (QueryFrm == this)
        QueryFrm = nullptr;
}

void TQueryFrm::buildWindow()
{
    setWindowTitle(QStringLiteral("查询"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    // With window shortcuts, the keys work anywhere in the dialog, including Ctrl+C for clearing.
    atAdd = MakeWindowAction(this, QStringLiteral("新增(A)"), "Ctrl+A", &TQueryFrm::atAddExecute, Qt::WindowShortcut);
    atDelete = MakeWindowAction(this, QStringLiteral("删除(D)"), "Ctrl+D", &TQueryFrm::atDeleteExecute, Qt::WindowShortcut);
    atClear = MakeWindowAction(this, QStringLiteral("清空(C)"), "Ctrl+C", &TQueryFrm::atClearExecute, Qt::WindowShortcut);
    atFind = MakeWindowAction(this, QStringLiteral("查询(F)"), "Ctrl+F", &TQueryFrm::atFindExecute, Qt::WindowShortcut);

    auto *buttons = new QHBoxLayout;
    for (QAction *action : {atAdd, atDelete, atClear, atFind}) {
        QPushButton *button = ActionButton(action, true);
        // The find button is the default, so Enter on the dialog runs atFindExecute.
        button->setDefault(action == atFind);
        buttons->addWidget(button);
    }
    buttons->addStretch();

    dtvShow = new QTableView(this);
    dtvShow->setSelectionBehavior(QAbstractItemView::SelectRows);
    dtvShow->setSelectionMode(QAbstractItemView::SingleSelection);
    // Any click or key press on a cell starts editing it.
    dtvShow->setEditTriggers(QAbstractItemView::AllEditTriggers);
    dtvShow->verticalHeader()->hide();
    dtvShow->horizontalHeader()->setStretchLastSection(true);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(dtvShow);
    setFixedSize(520, 300);

    // The dialog sees Esc before its controls: it cancels even while a cell is being edited.
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QDialog::reject);
}

void TQueryFrm::FormCreate()
{
    // All four columns are strings. Columns 0 to 2 get choice delegates below, and Field_Value
    // (column 3) uses the default editor.
    dtsShow = std::make_shared<Recordset>();
    dtsShow->addField(QStringLiteral("Relation"), FieldType::String, 10);
    dtsShow->addField(QStringLiteral("Field_Name"), FieldType::String, 30);
    dtsShow->addField(QStringLiteral("Compare"), FieldType::String, 10);
    dtsShow->addField(QStringLiteral("Field_Value"), FieldType::String, 100);

    m_model = new RecordsetModel(this);
    m_model->setRecordset(dtsShow);
    m_model->setCaption(QStringLiteral("Relation"), QStringLiteral("关系"));
    m_model->setCaption(QStringLiteral("Field_Name"), QStringLiteral("字段名"));
    m_model->setCaption(QStringLiteral("Compare"), QStringLiteral("比较"));
    m_model->setCaption(QStringLiteral("Field_Value"), QStringLiteral("取值"));
    dtvShow->setModel(m_model);

    // Starts with no choices; collectLabels fills it for each BuildCondition call.
    m_fieldChoices = new ChoiceDelegate({}, this);
    dtvShow->setItemDelegateForColumn(0, new ChoiceDelegate({RelationAnd, RelationOr}, this));
    dtvShow->setItemDelegateForColumn(1, m_fieldChoices);
    dtvShow->setItemDelegateForColumn(2, new ChoiceDelegate(comparisonEntries(), this));
    dtvShow->setColumnWidth(0, 70);
    dtvShow->setColumnWidth(1, 150);
    dtvShow->setColumnWidth(2, 90);
}

void TQueryFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centers the dialog over the first visible main window, or else over the screen's available
    // area.
    QRect over;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow *>(window) && window->isVisible()) {
            over = window->frameGeometry();
            break;
        }
    }
    if (!over.isValid() && screen())
        over = screen()->availableGeometry();
    if (over.isValid())
        move(over.center() - rect().center());
}

QString TQueryFrm::CompareOperator(const QString &compare)
{
    for (const Comparison &comparison : comparisons()) {
        if (comparison.entry == compare)
            return comparison.op;
    }
    // An unknown entry gives an empty operator.
    return {};
}

QString TQueryFrm::FieldNameOfLabel(const QString &label) const
{
    QString name;
    if (!m_query)
        return name;
    // The loop does not stop at a match, so if two fields share a caption the last one wins. No
    // query, or no match, gives an empty name.
    for (int i = 0; i < m_query->fieldCount(); ++i) {
        if (m_query->displayLabel(i) == label)
            name = m_query->field(i).name;
    }
    return name;
}

FieldType TQueryFrm::FieldTypeOf(const QString &fieldName) const
{
    // Without a query every column is unknown; a name the query lacks is left to requireField.
    if (!m_query)
        throw AppException(QStringLiteral("字段%1不存在！").arg(fieldName));
    return m_query->field(m_query->requireField(fieldName)).type;
}

void TQueryFrm::BuildCondition(const Recordset *query, QString &condition)
{
    condition.clear();
    // A null query gives an empty condition without showing the dialog.
    if (!query)
        return;
    m_query = query;
    try {
        collectLabels();
        // Each call starts from one fresh row.
        atClearExecute();
        atAddExecute();
        // A result left over from an earlier call must not count as accepted.
        setResult(QDialog::Rejected);
        if (exec() == QDialog::Accepted) {
            // Rows are joined in grid order, each one beginning with " and " or " or  ", both five
            // characters long.
            for (dtsShow->first(); !dtsShow->eof(); dtsShow->next())
                condition += conditionOf(*dtsShow);
            // Drops the first row's relation. Rows (and, Name, =, x) and (or, Qty, >, 5) give
            // "Name = 'x' or  Qty > 5".
            condition.remove(0, 5);
        }
    } catch (...) {
        // m_query is reset on every way out, so it never outlives the caller's dataset.
        m_query = nullptr;
        throw;
    }
    m_query = nullptr;
}

// The columns a user can read: keys are left out, and where the caller's columns carry captions,
// so are the columns without one (their raw field names mean nothing to a user).
void TQueryFrm::collectLabels()
{
    m_labels.clear();
    const auto captioned = [this](int i) {
        // A column counts as captioned when its display label differs from its field name,
        // ignoring case.
        return m_query->displayLabel(i).compare(m_query->field(i).name, Qt::CaseInsensitive) != 0;
    };
    bool anyCaption = false;
    // Stops at the first captioned column.
    for (int i = 0; i < m_query->fieldCount() && !anyCaption; ++i)
        anyCaption = captioned(i);
    for (int i = 0; i < m_query->fieldCount(); ++i) {
        const FieldDef &field = m_query->field(i);
        if (!PublicObj->IsLeftOutColumn(field.name) && !TPublic::IsKeyColumn(field)
            && kindOf(field.type) != ValueKind::Unsupported && (!anyCaption || captioned(i)))
            m_labels << m_query->displayLabel(i);
    }
    m_fieldChoices->setChoices(m_labels);
}

void TQueryFrm::atAddExecute()
{
    finishEditing();
    dtsShow->append();
    dtsShow->setValue(QStringLiteral("Relation"), RelationAnd);
    // With no labels offered, value(0) leaves the column empty.
    dtsShow->setValue(QStringLiteral("Field_Name"), m_labels.value(0));
    dtsShow->setValue(QStringLiteral("Compare"), comparisons().first().entry);
    dtsShow->post();
    // acceptChanges after post keeps the grid free of pending edits.
    dtsShow->acceptChanges();
    // Moves the current cell to the new row, so typing goes straight into it.
    dtvShow->setCurrentIndex(m_model->index(dtsShow->recNo(), 0));
}

void TQueryFrm::atDeleteExecute()
{
    finishEditing();
    const int row = dtvShow->currentIndex().row();
    // Without a current row nothing is deleted.
    if (row < 0 || row >= dtsShow->recordCount())
        return;
    dtsShow->moveTo(row);
    dtsShow->deleteRow();
    dtsShow->acceptChanges();
}

void TQueryFrm::atClearExecute()
{
    finishEditing();
    while (!dtsShow->isEmpty()) {
        dtsShow->first();
        dtsShow->deleteRow();
    }
    dtsShow->acceptChanges();
}

void TQueryFrm::atFindExecute()
{
    finishEditing();
    // The first bad row throws AppException, so accept is never reached and the dialog stays open;
    // with an empty grid Find does nothing.
    for (dtsShow->first(); !dtsShow->eof(); dtsShow->next())
        checkRow(*dtsShow);
    if (!dtsShow->isEmpty())
        accept();
}

// A value still in its cell editor counts as typed.
void TQueryFrm::finishEditing()
{
    // If a widget sits on the current cell, its data goes through that cell's delegate before the
    // editor is closed.
    QWidget *editor = dtvShow->indexWidget(dtvShow->currentIndex());
    if (!editor)
        return;
    QAbstractItemDelegate *delegate = dtvShow->itemDelegateForIndex(dtvShow->currentIndex());
    emit delegate->commitData(editor);
    emit delegate->closeEditor(editor);
}

void TQueryFrm::checkRow(const Recordset &row) const
{
    const QString label = row.text(QStringLiteral("Field_Name"));
    const QString compare = row.text(QStringLiteral("Compare"));
    const QString value = row.text(QStringLiteral("Field_Value")).trimmed();
    // The column is resolved before the comparison is looked at, so every row needs a column the
    // query can find.
    const ValueKind kind = kindOf(FieldTypeOf(FieldNameOfLabel(label)));
    if (!wantsValue(compare))
        return;
    if (value.isEmpty()) {
        // An empty value is allowed only for text columns, where it compares against empty text.
        if (kind != ValueKind::Text)
            throw AppException(QStringLiteral("字段“%1”的值不能为空字符！").arg(label));
        return;
    }
    switch (kind) {
    case ValueKind::Integer:
        if (!isInteger(value))
            throw AppException(QStringLiteral("字段值“%1”不是有效的整数！").arg(value));
        break;
    case ValueKind::Boolean:
        // Flags accept only "0" or "1".
        if (value != QLatin1String("0") && value != QLatin1String("1"))
            throw AppException(QStringLiteral("字段值“%1”不是有效的布尔类型！").arg(value));
        break;
    case ValueKind::Real:
        if (!isReal(value))
            throw AppException(QStringLiteral("字段值“%1”不是有效的实数！").arg(value));
        break;
    case ValueKind::DateTime:
        if (!isDateTime(value))
            throw AppException(QStringLiteral("字段值“%1”不是有效的日期！").arg(value));
        break;
    case ValueKind::Text:
    case ValueKind::Unsupported:
        break;
    }
}

QString TQueryFrm::conditionOf(const Recordset &row) const
{
    const QString compare = row.text(QStringLiteral("Compare"));
    const QString fieldName = FieldNameOfLabel(row.text(QStringLiteral("Field_Name")));
    // Both prefixes are five characters, so the remove(0, 5) in BuildCondition fits either one.
    QString text = row.text(QStringLiteral("Relation")) == RelationOr ? QStringLiteral(" or  ")
                                                                      : QStringLiteral(" and ");
    text += fieldName;
    if (compare == CompareIsNull)
        return text + QStringLiteral(" is null");
    if (compare == CompareNotNull)
        return text + QStringLiteral(" is not null");
    // Qty with the greater-than entry and a value of "5 " gives " and Qty > 5".
    return text + QLatin1Char(' ') + CompareOperator(compare) + QLatin1Char(' ')
        + valueText(row.text(QStringLiteral("Field_Value")), compare, FieldTypeOf(fieldName));
}

// Texts and dates go in quoted, as typed; numbers and flags as checked, without blanks.
QString TQueryFrm::valueText(const QString &value, const QString &compare, FieldType type) const
{
    const ValueKind kind = kindOf(type);
    QString text = value;
    // Flags become the SQL boolean literal, and numbers lose their surrounding blanks; texts keep
    // theirs.
    if (kind == ValueKind::Boolean)
        text = Sql::boolean(value.trimmed() == QLatin1String("1"));
    else if (kind != ValueKind::Text && kind != ValueKind::DateTime)
        text = value.trimmed();
    // For text, "ab" with the contains entry becomes '%ab%' after quoting.
    if (compare == CompareContains)
        text = QLatin1Char('%') + text + QLatin1Char('%');
    if (kind == ValueKind::Text || kind == ValueKind::DateTime)
        text = Sql::quoted(text);
    return text;
}
