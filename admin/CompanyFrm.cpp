/*
 * Edits the Company table's first row in a one-column grid: a category row on top, then one row
 * per CompanyRows entry with its caption in the vertical header. FormCreate opens the table,
 * adding a blank row when it is empty, fills the cells, and only then listens for edits, which are
 * written into the recordset cell by cell. Saving writes the row in a transaction and passes the
 * company name to the main window and PublicObj. Closing goes through done, which asks about
 * unsaved changes unless the row is the untouched blank one.
 */
#include "admin/CompanyFrm.h"

#include "frame/CommonDm.h"
#include "frame/DataManage.h"
#include "frame/Dialogs.h"
#include "frame/MainFrm.h"
#include "frame/PosApplication.h"
#include "frame/Public.h"
#include "platform/AppException.h"
#include "platform/GuidText.h"
#include "platform/KeyPreview.h"
#include "platform/TypedInput.h"
#include "platform/WindowAction.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

struct CompanyRow
{
    const char *field;
    const char *caption;
};

// The order sets the grid rows: entry i shows on row i + 1, so Post_Code, entry 2, is row 3.
const CompanyRow CompanyRows[] = {
    {"Company_Name", "公司名称"}, {"Address", "地址"},      {"Post_Code", "邮编"},
    {"Linker", "联系人"},         {"Telephone", "电话"},    {"Mobile", "手机"},
    {"Fax", "传真"},              {"Email", "电子邮箱"},    {"Homepage", "主页"},
    {"Bank1", "银行帐户1"},       {"Bank2", "银行帐户2"},   {"Remark", "备注"},
};

// The grid's first row is the category; the columns follow.
constexpr int FirstFieldRow = 1;

// Enter in a cell editor takes the text and goes on to edit the next row.
class NextRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Enter in an open editor commits the text and opens the editor of the next row.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *editor = qobject_cast<QWidget *>(object);
        if (editor && IsEnterKey(event)) {
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::EditNextItem);
            return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }
};

} // namespace

TCompanyFrm::TCompanyFrm(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("公司信息"));
    atSave = MakeWindowAction(this, QStringLiteral("保存(S)"), QStringLiteral("Ctrl+S"), [this] { btnSaveClick(); });
    atClose = MakeWindowAction(this, QStringLiteral("返回(Q)"), QStringLiteral("Ctrl+Q"), [this] { btnCloseClick(); });

    // One category row plus the twelve field rows makes 13 rows.
    dvgCompany = new QTableWidget(FirstFieldRow + int(std::size(CompanyRows)), 1, this);
    dvgCompany->horizontalHeader()->hide();
    dvgCompany->horizontalHeader()->setStretchLastSection(true);
    dvgCompany->setItemDelegate(new NextRowDelegate(dvgCompany));
    dvgCompany->setSelectionMode(QAbstractItemView::SingleSelection);
    dvgCompany->setVerticalHeaderItem(0, new QTableWidgetItem(QStringLiteral("公司信息")));
    auto *category = new QTableWidgetItem;
    // Only enabled, so the category row can be neither edited nor selected.
    category->setFlags(Qt::ItemIsEnabled);
    category->setBackground(palette().button());
    dvgCompany->setItem(0, 0, category);
    for (int i = 0; i < int(std::size(CompanyRows)); ++i)
        dvgCompany->setVerticalHeaderItem(FirstFieldRow + i, new QTableWidgetItem(QString::fromUtf8(CompanyRows[i].caption)));
    // The table itself is watched so Enter on a cell without an open editor is caught too.
    dvgCompany->installEventFilter(this);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ActionButton(atSave, true));
    buttons->addWidget(ActionButton(atClose, true));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(dvgCompany, 1);
    layout->addLayout(buttons);
    resize(480, 420);

    runGuarded([this] { FormCreate(); });
}

void TCompanyFrm::FormCreate()
{
    dvgCompany->setCurrentCell(FirstFieldRow, 0);
    try {
        qryCompany = DataManage->OpenQuery(QStringLiteral("select * from Company"));
    } catch (const std::exception &) {
        throw AppException(QStringLiteral("连接服务器失败，请检查服务器是否已启动！"));
    }
    qryCompany->first();
    if (qryCompany->isEmpty()) {
        // A blank row to fill in; it reaches the database only through 保存. Left as it was
        // opened, it is no change to ask about.
        qryCompany->append();
        qryCompany->setValue(QStringLiteral("Company_ID"), NewGuidText());
        qryCompany->post();
        m_blankRowAsOpened = true;
    }
    showRow();
    // Connected after showRow, so filling the cells is not taken for edits.
    connect(dvgCompany, &QTableWidget::itemChanged, this, &TCompanyFrm::cellEdited);
}

void TCompanyFrm::showRow()
{
    for (int i = 0; i < int(std::size(CompanyRows)); ++i)
        dvgCompany->setItem(FirstFieldRow + i, 0,
                            new QTableWidgetItem(qryCompany->text(QString::fromUtf8(CompanyRows[i].field))));
}

void TCompanyFrm::cellEdited(QTableWidgetItem *item)
{
    // The category row gives -1 and is skipped; row 3 gives 2, Post_Code.
    const int index = item->row() - FirstFieldRow;
    if (!qryCompany || index < 0)
        return;
    const QString field = QString::fromUtf8(CompanyRows[index].field);
    // Text equal to the stored value is no change and leaves the blank-row flag alone.
    if (qryCompany->text(field) == item->text())
        return;
    qryCompany->edit();
    qryCompany->setValue(field, item->text());
    qryCompany->post();
    m_blankRowAsOpened = false;
}

bool TCompanyFrm::eventFilter(QObject *watched, QEvent *event)
{
    // Enter on a row that is not being edited (an editor takes its own) moves to the next row.
    if (watched == dvgCompany && IsEnterKey(event)) {
        // On the last row Enter stays put but is still consumed.
        const int next = dvgCompany->currentRow() + 1;
        if (next < dvgCompany->rowCount())
            dvgCompany->setCurrentCell(next, 0);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TCompanyFrm::btnSaveClick()
{
    if (!qryCompany)
        return;
    try {
        CommonDm->ADOCnt.runInTransaction([this] { DataManage->SaveDataSet(QStringLiteral("Company"), *qryCompany); });
        const QString name = qryCompany->text(QStringLiteral("Company_Name"));
        if (MainFrm)
            MainFrm->bsCustomer->setText(name);
        // The new name reaches the main window's label and PublicObj only after the save went
        // through.
        PublicObj->CompanyName = name;
    } catch (const std::exception &) {
        // Any failure in the save, the label or the name becomes one save message, and no success
        // is shown.
        throw AppException(QStringLiteral("数据保存失败！"));
    }
    Dialogs::info(QStringLiteral("数据保存成功！"), this, QStringLiteral("提示"));
}

void TCompanyFrm::btnCloseClick()
{
    close();
}

void TCompanyFrm::done(int result)
{
    // The dialog stays open when either check fails; the untouched blank row is passed as no
    // recordset, so nothing is asked about it.
    if (!TypedInput::Store(this)
        || !PublicObj->ConfirmClose(this, windowTitle(), m_blankRowAsOpened ? nullptr : qryCompany.get()))
        return;
    QDialog::done(result);
}
