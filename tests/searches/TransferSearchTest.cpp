#include "SearchTest.h"

#include "report/ReportFixture.h"

#include "frame/ActionOpeners.h"
#include "frame/MdiChild.h"
#include "frame/PendingStock.h"
#include "frame/Public.h"
#include "frame/Report.h"
#include "platform/GridView.h"
#include "platform/GuidText.h"
#include "platform/SqlLiteral.h"
#include "searches/TransferInSearchFrm.h"
#include "searches/TransferOutSearchFrm.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QPrintPreviewDialog>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>


namespace {

class TransferSearchTest : public SearchTest
{
protected:
    // A transfer of `lines` from `from` to `to`, dated `daysAgo` days back, posted as the
    // transfer window posts it. Returns the ids of the transfer-out and the transfer-in document.
    std::pair<QString, QString> transfer(const QString &from, const QString &to, const std::vector<Line> &lines,
                                         int daysAgo = 0)
    {
        const QString id = NewGuidText();
        exec(QStringLiteral("insert into OperateMst(OperateMst_ID, Operate_No, Operate_Type, Store_Dir, Operate_Date,"
                            " Discount, Is_Hung, Department_ID, TransferDept_ID, Creator, Create_Time)"
                            " values(%1,(select StoreCode from usp_CreateStoreCode(%2,'DB')),'调拨出',-1,"
                            " localtimestamp(0)::date - %3,0,true,%2,%4,'张三',localtimestamp(0))")
                 .arg(Sql::quoted(id), Sql::quoted(from), QString::number(daysAgo), Sql::quoted(to)));
        for (const Line &line : lines)
            exec(QStringLiteral("insert into OperateDtl(OperateMst_ID, Material_ID, Unit_ID, Qty, Price, Amount)"
                                " values(%1,%2,%3,%4,%5,%6)")
                     .arg(Sql::quoted(id), Sql::quoted(line.material), Sql::quoted(Piece), Sql::number(line.qty),
                          Sql::number(line.price), Sql::number(line.qty * line.price)));
        EXPECT_EQ(runProcedure(QStringLiteral("usp_Transfer"), id), "");
        const QString in = scalar(QStringLiteral("select OperateMst_ID from OperateMst where Original_No="
                                                 "(select Operate_No from OperateMst where OperateMst_ID=%1)")
                                      .arg(Sql::quoted(id))).toString();
        return {id, in};
    }

    static QString browse(TDocumentSearchFrm *w, int fromDaysAgo)
    {
        w->deFromDate->setDate(QDate::currentDate().addDays(-fromDaysAgo));
        w->deToDate->setDate(QDate::currentDate());
        return failure(w->atBrowse);
    }

    static QStringList toolbarTexts(const QWidget *w)
    {
        QStringList texts;
        for (const QAction *action : w->findChild<QToolBar *>()->actions())
            if (!action->text().isEmpty())
                texts << action->text();
        return texts;
    }
};

// Each search lists its own half of the transfers of the login warehouse, hung or posted,
// newest number first, with the focused document's lines and their sums; neither can change
// anything.
TEST_F(TransferSearchTest, EachSearchListsItsHalfOfTheWarehousesTransfers)
{
    // Stock to send: 10 cola at 2 and 10 tea at 3 in each warehouse.
    for (const QString &dept : {Dept, OtherDept}) {
        const QString id = writeDocument(QStringLiteral("RK"), {{Cola, 10, 2}, {Tea, 10, 3}}, dept);
        exec("update OperateMst set Store_Dir=1, Customer_ID=null where OperateMst_ID=" + Sql::quoted(id));
        ASSERT_EQ(runProcedure(QStringLiteral("usp_BaseOperate"), id), "");
    }
    const auto [sentToday, receivedThere] = transfer(Dept, OtherDept, {{Cola, 2, 9}, {Tea, 1, 9}});
    const auto [sentBack, receivedHere] = transfer(OtherDept, Dept, {{Tea, 3, 9}});
    const auto [sentEarlier, receivedEarlier] = transfer(Dept, OtherDept, {{Cola, 4, 9}}, 3);

    struct Case
    {
        QString action;
        QString caption;
        int fromDaysAgo;
        QStringList listed;
    };
    const Case cases[] = {
        {"atTransferOutSearch", "调拨出库查询", 0, {sentToday}},
        {"atTransferOutSearch", "调拨出库查询", 5, {sentEarlier, sentToday}},
        {"atTransferInSearch", "调拨入库查询", 5, {receivedHere}},
    };
    for (const Case &c : cases) {
        ActionOpeners::open(c.action);
        TDocumentSearchFrm *w = c.action == "atTransferInSearch" ? static_cast<TDocumentSearchFrm *>(TransferInSearchFrm)
                                                                  : TransferOutSearchFrm;
        ASSERT_NE(w, nullptr);
        SCOPED_TRACE(c.caption.toStdString() + " " + std::to_string(c.fromDaysAgo));
        EXPECT_EQ(w->windowTitle(), c.caption);
        EXPECT_EQ(w->atModify, nullptr);
        EXPECT_EQ(w->atHang, nullptr);
        EXPECT_EQ(w->atDelete, nullptr);
        EXPECT_EQ(toolbarTexts(w), (QStringList{"浏览(B)", "查询(F)", "导出(E)", "打印(P)"}));
        ASSERT_EQ(browse(w, c.fromDaysAgo), "");
        EXPECT_EQ(keys(w->qryMaster.recordset()), c.listed);
    }

    // The lines of the focused document and their sums; the detailed page lists every line.
    TDocumentSearchFrm *out = TransferOutSearchFrm;
    ASSERT_EQ(browse(out, 0), "");
    EXPECT_EQ(out->qryDetail.rs().recordCount(), 2);
    EXPECT_DOUBLE_EQ(out->cgdDetail->footerValue("Qty").toDouble(), 3);
    EXPECT_DOUBLE_EQ(out->cgdDetail->footerValue("Amount").toDouble(), 2 * 9 + 1 * 9);
    EXPECT_EQ(out->cgdMaster->caption(out->cgdMaster->columnOf("TransferDept_Name")), "对方仓库");
    EXPECT_EQ(out->cgdMaster->cellText(0, out->cgdMaster->columnOf("TransferDept_Name")), "分店");
    out->pcView->setCurrentIndex(TDocumentSearchFrm::SinglePage);
    ASSERT_EQ(browse(out, 5), "");
    EXPECT_EQ(out->qrySingle.rs().recordCount(), 3);
    EXPECT_DOUBLE_EQ(out->cgdSingle->footerValue("Qty").toDouble(), 7);
    out->grab().save("/tmp/transfer-out-search.png");

    // A condition cannot reach past the warehouse: another warehouse's transfers stay out.
    ASSERT_EQ(failure([&] { out->OpenQuery("1=1 or 1=1"); }), "");
    EXPECT_EQ(out->qrySingle.rs().recordCount(), 3);
    EXPECT_FALSE(keys(out->qrySingle.recordset()).contains(sentBack));
    EXPECT_NE(receivedThere, receivedEarlier);
}

// The transfer-out search prints the document focused on the page in front; the transfer-in
// search always the one focused on the layered page, and nothing while that page is empty.
TEST_F(TransferSearchTest, PrintTakesTheDocumentOfItsSearch)
{
    QTemporaryDir programDir;
    ASSERT_TRUE(programDir.isValid());
    qputenv("POS_PROGRAM_DIR", programDir.path().toLocal8Bit());
    const QByteArray style = R"({"format": "VelmarReport", "version": 1, "bands": [
        {"type": "masterData", "dataset": "Master", "height": 8, "objects": [{"type": "text", "text": "[Master.Operate_No]"}]},
        {"type": "detailData", "dataset": "Detail", "height": 8, "objects": [{"type": "text", "text": "[Detail.Material_Name]"}]}]})";
    for (const char *name : {"default.dbc", "default.dbr"})
        ReportFixture::writeFile(programDir.filePath(QString::fromUtf8(name)), style);
    const auto [outCola, inCola] = transfer(OtherDept, Dept, {{Cola, 1, 2}});
    const auto [outTea, inTea] = transfer(OtherDept, Dept, {{Tea, 1, 3}});
    TDocumentSearchFrm *out = ShowMdiChild(TransferOutSearchFrm);
    TDocumentSearchFrm *in = ShowMdiChild(TransferInSearchFrm);

    // What a Print previews: the style and the texts; empty when no preview opened.
    auto printed = [](TDocumentSearchFrm *w) {
        QString style;
        QString texts;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            if (qobject_cast<QPrintPreviewDialog *>(modal)) {
                texts = ReportObj->Report.prepared().texts().join(' ');
                style = QFileInfo(ReportObj->Report.fileName()).fileName();
            }
            modal->close();
        });
        poll.start();
        EXPECT_EQ(failure(w->atPrint), "");
        poll.stop();
        return std::make_pair(style, texts);
    };

    // The detailed page is filled, the layered page is not: the transfer-in search prints nothing.
    in->pcView->setCurrentIndex(TDocumentSearchFrm::SinglePage);
    ASSERT_EQ(browse(in, 0), "");
    ASSERT_EQ(in->qrySingle.rs().recordCount(), 2);
    dialogs().clear();
    EXPECT_EQ(printed(in).second, "");
    EXPECT_TRUE(dialogs().texts().isEmpty());

    // With the layered page on the cola document, the detailed page's focus on tea plays no part.
    in->pcView->setCurrentIndex(TDocumentSearchFrm::MasterDetailPage);
    ASSERT_EQ(browse(in, 0), "");
    Recordset &master = in->qryMaster.rs();
    for (master.first(); !master.eof() && master.text("OperateMst_ID") != inCola; master.next()) {}
    ASSERT_FALSE(master.eof());
    in->pcView->setCurrentIndex(TDocumentSearchFrm::SinglePage);
    Recordset &lines = in->qrySingle.rs();
    for (lines.first(); !lines.eof() && lines.text("OperateMst_ID") != inTea; lines.next()) {}
    ASSERT_FALSE(lines.eof());
    const auto [inStyle, inTexts] = printed(in);
    EXPECT_EQ(inStyle, "default.dbr");
    EXPECT_TRUE(inTexts.contains("可乐")) << inTexts.toStdString();
    EXPECT_FALSE(inTexts.contains("绿茶"));

    // The transfer-out search of the sending warehouse prints the line focused on its detailed page.
    PublicObj->DepartmentID = OtherDept;
    out->pcView->setCurrentIndex(TDocumentSearchFrm::SinglePage);
    ASSERT_EQ(browse(out, 0), "");
    Recordset &outLines = out->qrySingle.rs();
    for (outLines.first(); !outLines.eof() && outLines.text("OperateMst_ID") != outTea; outLines.next()) {}
    ASSERT_FALSE(outLines.eof());
    const auto [outStyle, outTexts] = printed(out);
    EXPECT_EQ(outStyle, "default.dbc");
    EXPECT_TRUE(outTexts.contains("绿茶")) << outTexts.toStdString();
    EXPECT_FALSE(outTexts.contains("可乐"));
    EXPECT_NE(outCola, inCola);
    qunsetenv("POS_PROGRAM_DIR");
}

// A receipt of the sending warehouse taken back, whose later events its back office left queued:
// the transfer-in's price and amount are its transfer-out's provisional cost until the queue
// gets there. The transfer-in search runs the queue before listing; while another session holds
// the sender's row, both rows are named pending and the bill is not printed.
TEST_F(TransferSearchTest, TransferInWaitsForTheQueueOfItsSender)
{
    const QString early = writeReceipt({{Cola, 10, 4}}, false, OtherDept);
    const QString receipt = writeDocument(QStringLiteral("GS"), {}, OtherDept);
    exec(QStringLiteral("insert into OperateDtl(OperateMst_ID, Material_ID, Unit_ID, Qty, Price, Amount)"
                        " select %1, %2, %3, 1, 3, 3 from generate_series(1, 300)")
             .arg(Sql::quoted(receipt), Sql::quoted(Cola), Sql::quoted(Piece)));
    ASSERT_EQ(runProcedure(QStringLiteral("usp_BaseOperate"), receipt), "");
    const auto [out, in] = transfer(OtherDept, Dept, {{Cola, 5, 0}});
    TDocumentSearchFrm *search = ShowMdiChild(TransferInSearchFrm);
    ASSERT_EQ(runProcedure(QStringLiteral("usp_HangOperate"), early), "");

    search->pcView->setCurrentIndex(TDocumentSearchFrm::SinglePage);
    auto line = [search](const char *field) {
        const Recordset &rows = search->qrySingle.rs();
        return rows.valueAt(0, rows.fieldIndex(QString::fromUtf8(field))).toDouble();
    };
    const QString pending = QStringLiteral("尚有2个库存的成本在重算中，成本与金额稍后才准确。");
    {
        const auto holder = holdStockRow(Cola, OtherDept);
        ASSERT_EQ(browse(search, 0), "");
        EXPECT_FALSE(TransferInSearchFrm->lblPending->isHidden());
        EXPECT_EQ(TransferInSearchFrm->lblPending->text(), pending);
        EXPECT_NEAR(line("Price"), 940.0 / 310, 1e-6);
        bool previewed = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&previewed] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                previewed = true;
                modal->close();
            }
        });
        poll.start();
        EXPECT_EQ(failure([&] { ReportObj->PrintTransferIn(in, QStringLiteral("default.dbr"), true); }), pending);
        EXPECT_FALSE(previewed);
    }
    ASSERT_EQ(browse(search, 0), "");
    EXPECT_TRUE(TransferInSearchFrm->lblPending->isHidden());
    EXPECT_DOUBLE_EQ(line("Price"), 3);
    EXPECT_DOUBLE_EQ(line("Amount"), 15);
    EXPECT_EQ(scalar("select count(*) from uv_StockFault").toInt(), 0);
    EXPECT_NE(out, in);
}

// A transfer is never taken back by halves: the procedures that take postings back refuse
// either document, the posted rows refuse a direct delete, and both warehouses keep their stock.
TEST_F(TransferSearchTest, NeitherHalfOfATransferCanBeTakenBack)
{
    const auto [out, in] = transfer(Dept, OtherDept, {{Cola, 2, 9}, {Tea, 1, 9}});
    const QString stock = "select string_agg(Department_ID || Material_ID || Qty::text, ',' order by Department_ID,"
                          " Material_ID) from Store";
    const QString before = scalar(stock).toString();
    for (const QString &id : {out, in}) {
        for (const char *procedure : {"usp_DeleteOperate", "usp_HangOperate"})
            EXPECT_EQ(runProcedure(QLatin1String(procedure), id), "调拨单不能取消结算！") << procedure;
        for (const char *statement : {"delete from OperateDtl where OperateMst_ID=", "delete from OperateMst where OperateMst_ID=",
                                      "update OperateMst set Is_Hung=true where OperateMst_ID="})
            EXPECT_THROW(exec(QLatin1String(statement) + Sql::quoted(id)), std::exception) << statement;
    }
    EXPECT_EQ(count("OperateMst", "Is_Hung=false and OperateMst_ID in (" + Sql::quoted(out) + "," + Sql::quoted(in) + ")"), 2);
    EXPECT_EQ(count("OperateDtl", "OperateMst_ID in (" + Sql::quoted(out) + "," + Sql::quoted(in) + ")"), 4);
    EXPECT_EQ(scalar(stock).toString(), before);
    EXPECT_DOUBLE_EQ(stockQty(Cola), -2);
}

} // namespace
