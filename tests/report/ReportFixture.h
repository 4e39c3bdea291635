#pragma once

#include "support/DbTest.h"
#include "support/PreviewPrint.h"
#include "support/UiDriving.h"

#include "frame/Public.h"
#include "frame/Report.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace ReportFixture {

// A purchase receipt style: title, header with the document and page numbers, one line per
// detail row, summary with the balance in capitals, footer with the creator.
inline QByteArray tradeStyle(const QString &pageRows = QStringLiteral("10"),
                             const QString &lastPageRows = QStringLiteral("4"))
{
    return QStringLiteral(R"({
  "format": "VelmarReport", "version": 1,
  "page": { "width": 210, "height": 148, "left": 10, "top": 10, "right": 10, "bottom": 10 },
  "variables": [ { "name": "PageRows", "value": "%1" }, { "name": "LastPageRows", "value": "%2" },
                 { "name": "Title", "value": "Company.Company_Name + '采购入库单'" } ],
  "bands": [
    { "type": "reportTitle", "height": 10, "objects": [
        { "type": "text", "x": 0, "y": 0, "width": 190, "height": 10, "text": "[Title]", "size": 16,
          "bold": true, "align": "center" } ] },
    { "type": "pageHeader", "height": 8, "objects": [
        { "type": "text", "x": 0, "y": 0, "width": 120, "height": 8,
          "text": "单号：[Master.Operate_No] 供应商：[Master.Customer_Name] 仓库：[StoreName]" },
        { "type": "text", "x": 150, "y": 0, "width": 40, "height": 8, "text": "第[Page]页/共[TotalPages]页",
          "align": "right" },
        { "type": "line", "x": 0, "y": 8, "width": 190, "height": 0 } ] },
    { "type": "masterData", "dataset": "Master", "height": 0, "objects": [] },
    { "type": "detailData", "dataset": "Detail", "height": 7, "objects": [
        { "type": "text", "x": 0, "y": 0, "width": 10, "height": 7, "text": "[Line]", "frame": true },
        { "type": "text", "x": 10, "y": 0, "width": 30, "height": 7, "text": "[Detail.Material_No]", "frame": true },
        { "type": "text", "x": 40, "y": 0, "width": 60, "height": 7, "text": "[Detail.Material_Name]", "frame": true },
        { "type": "text", "x": 100, "y": 0, "width": 30, "height": 7, "text": "[Detail.Qty]", "frame": true,
          "align": "right" },
        { "type": "text", "x": 130, "y": 0, "width": 30, "height": 7, "text": "[Detail.Amount]", "decimals": 2,
          "frame": true, "align": "right" } ] },
    { "type": "summary", "height": 16, "objects": [
        { "type": "text", "x": 0, "y": 0, "width": 190, "height": 8,
          "text": "合计：[Master.This_Amount]元", "decimals": 2 },
        { "type": "text", "x": 0, "y": 8, "width": 190, "height": 8, "text": "余额：[Sign][CapitalAmount]" } ] },
    { "type": "pageFooter", "height": 8, "objects": [
        { "type": "text", "x": 0, "y": 0, "width": 190, "height": 8, "text": "制单：[Master.Creator]" } ] }
  ]
})").arg(pageRows, lastPageRows).toUtf8();
}

inline void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The kinds of bill whose print buttons have a style menu (the grouped delivery, xse, has none).
inline const QStringList MenuKinds{QStringLiteral("cgs"), QStringLiteral("xsf"), QStringLiteral("cgd"),
                                   QStringLiteral("xsd"), QStringLiteral("rkd"), QStringLiteral("ckd"),
                                   QStringLiteral("pdd"), QStringLiteral("dbc"), QStringLiteral("dbr")};

// The set-up's install step, as the README's commands run it, into a program folder; empty when
// it succeeded, else what it printed.
inline QString installStyles(const QString &folder)
{
    QProcess process;
    process.start(QStringLiteral("bash"), {QStringLiteral(VELMAR_SOURCE_DIR "/velmar.sh"), QStringLiteral("styles"), folder});
    if (!process.waitForFinished(60000))
        return QStringLiteral("velmar.sh styles did not finish");
    return process.exitCode() == 0 ? QString() : QString::fromUtf8(process.readAllStandardError());
}

// The preview printed to a PDF file and the file read back, as every test folder does it.
using PreviewPrint::havePdfToText;
using PreviewPrint::pdfText;
using PreviewPrint::printNextPreviewToPdf;
using PreviewPrint::printToPdfFile;

// Runs `step` on the next modal window once it is open, then closes it.
inline void onNextModal(std::function<void(QWidget *)> step)
{
    QTimer::singleShot(0, [step] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            onNextModal(step);
            return;
        }
        step(modal);
        modal->close();
    });
}

} // namespace ReportFixture

// A fresh database holding one purchase receipt (two lines, provider balance 1000 before it),
// the shop's company row, and a program folder of the test's own.
class BillTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        ASSERT_TRUE(m_programDir.isValid());
        qputenv("POS_PROGRAM_DIR", m_programDir.path().toLocal8Bit());
        exec(QStringLiteral(
            "insert into Company (Company_Name) values ('维尔马超市');"
            "insert into Department (Department_ID, Department_No, Department_Name) values ('{D1}', '01', '总店');"
            "insert into Customer (Customer_ID, Customer_No, Customer_Name, Init_Amount, Customer_Type)"
            "  values ('{C1}', 'P01', '华联供应商', 1000, '供应商');"
            "insert into Unit (Unit_ID, Unit_Name) values ('{U1}', '瓶');"
            "insert into Material (Material_ID, Material_No, Material_Name, Unit_ID, Retail_Price)"
            "  values ('{M1}', '6901', '可口可乐', '{U1}', 3), ('{M2}', '6902', '雪碧''[特价]', '{U1}', 3);"
            "insert into OperateMst (OperateMst_ID, Operate_No, Operate_Type, Store_Dir, Operate_Date, Customer_ID,"
            "  Department_ID, Creator, Create_Time)"
            "  values ('{GS1}', 'GS0001', '采购收货', 1, '2024-3-5', '{C1}', '{D1}', '张三', '2024-3-5 10:00:00');"
            "insert into OperateDtl (OperateMst_ID, Material_ID, Unit_ID, Qty, Price, Amount) values"
            "  ('{GS1}', '{M1}', '{U1}', 2, 3.5, 7), ('{GS1}', '{M2}', '{U1}', 5, 3.5, 17.5);"));
        PublicObj->DepartmentName = QStringLiteral("总店");
    }

    void TearDown() override
    {
        Report::setPrintSink({});
        qunsetenv("POS_PROGRAM_DIR");
        DbTest::TearDown();
    }

    QString stylePath(const QString &file) const { return m_programDir.filePath(file); }

    QTemporaryDir m_programDir;
};
