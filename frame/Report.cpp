/*
 * Prints, previews or designs bills with the report engine. Each Print method lists named SQL
 * statements; Run opens them as datasets, registers them, loads the style file, pads the detail
 * rows, sets the bill variables and hands the report to the chosen output. SetBillValue records
 * every variable it overrides, so that SaveStyle, called from the designer's save hook, writes the
 * style without run-time values. BuildStyleMenu turns the style files in the program directory
 * into menu items that set the default style or pass a file name to a design or print action.
 */
#include "frame/Report.h"

#include "frame/DataManage.h"
#include "frame/Dialogs.h"
#include "frame/PendingStock.h"
#include "frame/Public.h"
#include "platform/AppException.h"
#include "platform/Money.h"
#include "platform/ProgramDir.h"
#include "platform/SqlLiteral.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSaveFile>

#include <cmath>

TReport *ReportObj = nullptr;

namespace {

const QString NoDataMessage = QStringLiteral("没有需要打印的数据！");
const QString BadStyleNameMessage = QStringLiteral("新风格名称不是合法的文件名！");

// Ends with "=", so callers append the quoted ID.
const QString TradeHeader = QStringLiteral(
    " select *, udf_BeforeBalance(OperateMst_ID) as Before_Balance, udf_ThisBalance(OperateMst_ID) as This_Balance,"
    " udf_ThisAmount(OperateMst_ID) as This_Amount, udf_ThisPay(OperateMst_ID) as This_Pay,"
    " udf_GetCustNoteNo(OperateMst_ID) as CustNote_No from uv_OperateMst  Where OperateMst_ID=");
const QString CompanyStatement = QStringLiteral("select * from Company ");

QString menuCaption(QString text)
{
    // Doubled ampersands show literally instead of marking a shortcut key: "A&B" becomes "A&&B".
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

// ---------------------------------------------------------------- TReportData

void TReportData::Open(const QString &sql)
{
    // Replaces Query with the rows of the new statement.
    Query = DataManage->OpenQuery(sql);
}

// ---------------------------------------------------------------- TMenuItemEx

TMenuItemEx::TMenuItemEx(const QString &caption, QObject *owner) : QAction(menuCaption(caption), owner) {}

TMenuItemEx::~TMenuItemEx()
{
    // The submenu is created without a parent, so the item deletes it.
    delete m_subMenu;
}

QMenu *TMenuItemEx::SubMenu()
{
    // The submenu is created on the first call and titled with the item's text as it is at that
    // time.
    if (!m_subMenu) {
        m_subMenu = new QMenu;
        m_subMenu->setTitle(text());
        setMenu(m_subMenu.data());
    }
    return m_subMenu;
}

void TMenuItemEx::SetAsDefault()
{
    const QString dir = programDir();
    const QString target = dir + QStringLiteral("default.") + StyleExt;
    QFile source(dir + StyleFile);
    // An existing read-only default is left unchanged.
    if (QFileInfo::exists(target) && !QFileInfo(target).isWritable())
        return;
    if (!source.open(QIODevice::ReadOnly))
        return;
    const QByteArray content = source.readAll();
    QSaveFile copy(target);
    // QSaveFile commits only when all the content was written, so a failed copy keeps the old
    // default intact.
    if (copy.open(QIODevice::WriteOnly) && copy.write(content) == content.size())
        copy.commit();
}

// ---------------------------------------------------------------- TReport

TReport::TReport()
{
    Designer.restrictions = DesignerRestriction::DontDeletePage | DesignerRestriction::DontCreatePage
        | DesignerRestriction::DontCreateReport | DesignerRestriction::DontLoadReport;
    // Saving in the designer goes through DesignerSaveReport, so run-time bill values stay out of
    // the style file.
    Designer.onSaveReport = [this](::Report &report, bool saveAs) { return DesignerSaveReport(report, saveAs); };
}

void TReport::PrintOrder(const QString &OrderMstID, const QString &StyleFile, bool Preview)
{
    const QString q = Sql::quoted(OrderMstID);
    // The first statement is the master, and Run expects Detail second, because ApplyLastPageRule
    // pads datasets.at(1).
    Run({{QStringLiteral("Master"), QStringLiteral("select * from uv_OrderMst Where OrderMst_ID=") + q},
         {QStringLiteral("Detail"), QStringLiteral("select * from uv_OrderDtl Where OrderMst_ID=") + q
                                        + QStringLiteral(" order by Rec_No")},
         {QStringLiteral("fdsBarcode"), QStringLiteral("select * from usp_OrderMaterial(") + q + QStringLiteral(")")},
         {QStringLiteral("Require"), QStringLiteral("select * from uv_OrderRequire Where OrderMst_ID=") + q
                                         + QStringLiteral(" order by Material_No,Color,Spec")},
         {QStringLiteral("Company"), CompanyStatement}},
        StyleFile, false, OutputOf(Preview));
}

void TReport::PrintTradeBill(const QString &OperateMstID, const QString &StyleFile, bool Output, bool Preview)
{
    const QString q = Sql::quoted(OperateMstID);
    Run({{QStringLiteral("Master"), TradeHeader + q},
         {QStringLiteral("Detail"), QStringLiteral("select * from uv_OperateDtl Where OperateMst_ID=") + q
                                        + QStringLiteral(" order by Rec_No")},
         {QStringLiteral("fdsBarcode"), QStringLiteral("select * from usp_OperateMaterial(") + q + QStringLiteral(")")},
         {QStringLiteral("Company"), CompanyStatement}},
        StyleFile, true, !Output ? Output::Design : Preview ? Output::Preview : Output::Print);
}

void TReport::PrintSaleOutGroup(const QString &OperateMstID, const QString &StyleFile, bool Preview)
{
    const QString q = Sql::quoted(OperateMstID);
    Run({{QStringLiteral("Master"), TradeHeader + q},
         {QStringLiteral("Detail"), QStringLiteral("select * from uv_SaleOutDtlEx Where OperateMst_ID=") + q
                                        + QStringLiteral(" order by Rec_No")},
         {QStringLiteral("Company"), CompanyStatement}},
        StyleFile, true, OutputOf(Preview));
}

void TReport::PrintStoreBill(const QString &OperateMstID, const QString &StyleFile, bool Preview)
{
    const QString q = Sql::quoted(OperateMstID);
    Run({{QStringLiteral("Master"), QStringLiteral("select * from uv_OperateMst Where OperateMst_ID=") + q},
         {QStringLiteral("Detail"), QStringLiteral("select * from uv_OperateDtl Where OperateMst_ID=") + q
                                        + QStringLiteral(" order by Rec_No")},
         {QStringLiteral("Company"), CompanyStatement}},
        StyleFile, false, OutputOf(Preview));
}

void TReport::PrintCheckBill(const QString &OperateMstID, const QString &StyleFile, bool Preview)
{
    const QString q = Sql::quoted(OperateMstID);
    Run({{QStringLiteral("Master"), QStringLiteral("select * from uv_OperateMst Where OperateMst_ID=") + q},
         {QStringLiteral("Detail"), QStringLiteral("select * from uv_CheckDtl Where OperateMst_ID=") + q
                                        + QStringLiteral(" order by Rec_No")},
         {QStringLiteral("fdsBarcode"), QStringLiteral("select * from usp_CheckMaterial(") + q + QStringLiteral(")")},
         {QStringLiteral("Company"), CompanyStatement}},
        StyleFile, false, OutputOf(Preview));
}

// A transfer-in is priced at its transfer-out's cost, which a take-back may still be booking
// again: the bill waits for the queue, and is not printed while its lines are pending.
void TReport::PrintTransferIn(const QString &OperateMstID, const QString &StyleFile, bool Preview)
{
    // The pending queue for this document runs before its rows are read.
    PendingStock::RunQueueForDocument(OperateMstID);
    const QString q = Sql::quoted(OperateMstID);
    Run({{QStringLiteral("Master"), QStringLiteral("select * from uv_TransferInMst Where OperateMst_ID=") + q},
         {QStringLiteral("Detail"), QStringLiteral("select * from uv_TransferInDtl Where OperateMst_ID=") + q
                                        + QStringLiteral(" order by Record_Number")},
         {QStringLiteral("Company"), CompanyStatement}},
        StyleFile, false, OutputOf(Preview));
}

void TReport::PrintTransferOut(const QString &OperateMstID, const QString &StyleFile, bool Preview)
{
    const QString q = Sql::quoted(OperateMstID);
    Run({{QStringLiteral("Master"), QStringLiteral("select * from uv_TransferOutMst Where OperateMst_ID=") + q},
         {QStringLiteral("Detail"), QStringLiteral("select * from uv_TransferOutDtl Where OperateMst_ID=") + q
                                        + QStringLiteral(" order by Record_Number")},
         {QStringLiteral("Company"), CompanyStatement}},
        StyleFile, false, OutputOf(Preview));
}

void TReport::Run(const std::vector<Statement> &statements, const QString &StyleFile, bool trade, Output output)
{
    std::vector<std::unique_ptr<TReportData>> datasets;
    for (const Statement &s : statements)
        datasets.push_back(std::make_unique<TReportData>(s.dataset));

    TReportData &master = *datasets.front();
    // The master is opened first and on its own; no rows means NoDataMessage before any other
    // statement runs.
    master.Open(statements.front().sql);
    if (master.Query->isEmpty())
        throw AppException(NoDataMessage);
    for (std::size_t i = 1; i < statements.size(); ++i)
        datasets[i]->Open(statements[i].sql);

    QString sign, capital;
    if (trade) {
        master.Query->first();
        // Trade bills take This_Balance from the first master row.
        const double balance = master.Query->number(QStringLiteral("This_Balance"));
        capital = CapitalText(balance);
        // The capital text uses the absolute balance, and a negative balance is marked through
        // Sign instead.
        sign = balance < 0 ? QStringLiteral("负") : QString();
    }

    // The report refers to the rows only while this operation runs.
    struct Release
    {
        TReport &owner;
        ~Release()
        {
            owner.Report.clearDatasets();
            owner.m_stylePath.clear();
            owner.m_billValues.clear();
        }
    } release{*this};

    Report.clear();
    Report.clearDatasets();
    for (const auto &data : datasets)
        Report.registerDataset(data->UserName, data->Query);

    m_stylePath = programDir() + StyleFile;
    const bool styleLoaded = Report.loadFromFile(m_stylePath);
    // Pads the detail rows according to the style just loaded.
    ApplyLastPageRule(Report, *datasets.at(1)->Query);

    if (trade) {
        // The values are quoted because report variables hold expressions.
        SetBillValue(QStringLiteral("Sign"), ReportExpression::quoted(sign));
        SetBillValue(QStringLiteral("CapitalAmount"), ReportExpression::quoted(capital));
    }
    SetBillValue(QStringLiteral("StoreName"), ReportExpression::quoted(PublicObj->DepartmentName));

    QWidget *owner = QApplication::activeWindow();
    switch (output) {
    case Output::Preview:
        Report.printOptions().showDialog = true;
        Report.showPreview(owner);
        break;
    case Output::Design:
        Report.design(Designer, owner);
        break;
    case Output::Print:
        // Straight to the printer nobody sees an empty page coming: say that the style is missing.
        if (!styleLoaded)
            throw AppException(QStringLiteral("打印风格文件") + StyleFile + QStringLiteral("不存在，无法打印！"));
        Report.printOptions().showDialog = false;
        Report.printOptions().printer = QStringLiteral("Default");
        Report.print();
        break;
    }
}

void TReport::SetBillValue(const QString &name, const QString &value)
{
    // Stores the name, the run-time value and the style's own value before overriding, for
    // SaveStyle.
    m_billValues.push_back({name, value, Report.variable(name)});
    Report.setVariable(name, value);
}

void TReport::SaveStyle(const ::Report &report, const QString &path) const
{
    ::Report style;
    style.layout() = report.layout();
    auto &variables = style.layout().variables;
    for (const BillValue &bill : m_billValues) {
        const int index = style.layout().variableIndex(bill.name);
        // A variable the user changed in the designer no longer equals the run-time value and is
        // saved as edited.
        if (index < 0 || variables.at(index).value != bill.value)
            continue;
        // The style's own value comes back, or the variable is removed if the style never had it.
        if (bill.styled)
            variables[index].value = *bill.styled;
        else
            variables.removeAt(index);
    }
    style.saveToFile(path);
}

QString TReport::CapitalText(double balance)
{
    // The digits of the money text, so the bill's capital amount says the cents the screens
    // show; no amount overflows an integer.
    const QString cents = Money::Text(std::fabs(balance)).remove(QLatin1Char('.'));
    // rightJustified does not truncate, so more than nine digits give more capitals.
    const QString digits = cents.rightJustified(9, QLatin1Char('0'));
    QString text;
    for (const QChar digit : digits)
        text += PublicObj->DigitToCapital(digit) + QStringLiteral("    ");
    return text;
}

void TReport::ApplyLastPageRule(const ::Report &report, Recordset &detail)
{
    const std::optional<QString> pageRows = report.variable(QStringLiteral("PageRows"));
    const std::optional<QString> lastPageRows = report.variable(QStringLiteral("LastPageRows"));
    if (!pageRows || !lastPageRows)
        return;
    bool pageOk = false, lastOk = false;
    const int p = pageRows->toInt(&pageOk);
    const int l = lastPageRows->toInt(&lastOk);
    // Both variables must be positive integers, or the detail rows stay as they are.
    if (!pageOk || !lastOk || p <= 0 || l <= 0)
        return;
    try {
        // Adds blank rows until the count modulo PageRows equals LastPageRows modulo PageRows.
        // With PageRows 10 and LastPageRows 6, 13 rows become 16; this takes at most PageRows - 1
        // appends.
        while (detail.recordCount() % p != l % p) {
            detail.append();
            detail.post();
        }
    } catch (const std::exception &) {
        // A failed append or post cancels the open row and stops the padding.
        detail.cancel();
    }
}

// ---------------------------------------------------------------- style menu

void TReport::BuildStyleMenu(const QString &Ext, QMenu *Menu, QAction *DesignAction, QAction *PrintAction)
{
    auto *defaults = new TMenuItemEx(QStringLiteral("默认风格"), Menu);
    auto *designs = new TMenuItemEx(QStringLiteral("修改风格"), Menu);
    Menu->addAction(defaults);
    Menu->addAction(designs);
    QMenu *defaultMenu = defaults->SubMenu();
    QMenu *designMenu = designs->SubMenu();

    // default.<ext> is left out of the menus, compared case-insensitively through upper case.
    const QString defaultName = (QStringLiteral("default.") + Ext).toUpper();
    // Hidden and system files are listed too, in directory order.
    const QStringList files = QDir(programDir()).entryList({QStringLiteral("*.") + Ext},
                                                           QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString &file : files) {
        if (file.toUpper() == defaultName)
            continue;
        // Drops four characters, which is right only for a three-character Ext: "Bill.abc" becomes
        // "Bill".
        const QString caption = file.left(file.size() - 4);
        auto makeItem = [&](QMenu *menu) {
            auto *item = new TMenuItemEx(caption, menu);
            item->StyleExt = Ext;
            item->StyleFile = file;
            menu->addAction(item);
            return item;
        };
        TMenuItemEx *asDefault = makeItem(defaultMenu);
        // The default-style item copies its file to default.<ext> when triggered.
        QObject::connect(asDefault, &QAction::triggered, asDefault, &TMenuItemEx::SetAsDefault);
        for (auto [menu, action] : {std::pair{designMenu, DesignAction}, std::pair{Menu, PrintAction}}) {
            TMenuItemEx *item = makeItem(menu);
            // The design and print items put the file name in the action's data before triggering
            // it, so the action's handler reads the file from data().
            QObject::connect(item, &QAction::triggered, action, [item, action] {
                action->setData(item->StyleFile);
                action->trigger();
            });
        }
    }
}

bool TReport::DesignerSaveReport(::Report &report, bool SaveAs)
{
    // Uses the file the designer has open, or else the style path Run loaded.
    const QString current = report.fileName().isEmpty() ? m_stylePath : report.fileName();
    if (!SaveAs) {
        // A plain save overwrites the current file.
        SaveStyle(report, current);
        report.setFileName(current);
        return true;
    }

    const std::optional<QString> name =
        Dialogs::input(QStringLiteral("另存为..."), QStringLiteral("请输入新风格的名称:"), QString());
    if (!name || name->isEmpty())
        return false;
    // Names with path separators or NUL, and "." or "..", are rejected.
    if (name->contains(QLatin1Char('/')) || name->contains(QLatin1Char('\\')) || name->contains(QChar(0))
        || *name == QLatin1String(".") || *name == QLatin1String(".."))
        throw AppException(BadStyleNameMessage);

    // The extension is the last three characters of the current path.
    const QString path = programDir() + *name + QLatin1Char('.') + current.right(3);
    if (QFileInfo::exists(path)
        && !Dialogs::ask(QStringLiteral("风格名称已存在，是否覆盖原来的风格？"), QStringLiteral("确认")))
        return false;
    try {
        SaveStyle(report, path);
    } catch (const AppException &) {
        throw AppException(BadStyleNameMessage);
    }
    report.setFileName(path);
    Dialogs::info(QStringLiteral("另存为新风格成功！"));
    return true;
}
