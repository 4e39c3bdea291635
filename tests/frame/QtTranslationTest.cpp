#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPushButton>

#include <gtest/gtest.h>

// The application object of every program loads Qt's Chinese translations: Qt's own buttons
// and dialogs speak Chinese, not English.
TEST(QtTranslation, QtsOwnTextsAreChinese)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("提示"), QStringLiteral("真的要删除当前记录吗？"),
                    QMessageBox::Yes | QMessageBox::No);
    EXPECT_TRUE(box.button(QMessageBox::Yes)->text().startsWith(QStringLiteral("是")));
    EXPECT_TRUE(box.button(QMessageBox::No)->text().startsWith(QStringLiteral("否")));

    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_TRUE(buttons.button(QDialogButtonBox::Ok)->text().contains(QStringLiteral("确定")));
    EXPECT_TRUE(buttons.button(QDialogButtonBox::Cancel)->text().contains(QStringLiteral("取消")));

    EXPECT_NE(QCoreApplication::translate("QPrintPreviewDialog", "Print Preview"), QStringLiteral("Print Preview"));
}
