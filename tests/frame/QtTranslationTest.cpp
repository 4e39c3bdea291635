/*
 * Checks that the running application has Qt's Chinese translations and a Chinese default locale.
 * The first test reads the texts of standard buttons and one translated Qt string without showing
 * any window. The second opens a real file dialog on a temporary folder that holds one file and
 * one subfolder. A self-rescheduling timer callback reads the dialog's detail list until the
 * file's date and the folder's type appear, then rejects the dialog.
 */
#include "platform/FileDialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QWidget>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

// The application object of every program loads Qt's Chinese translations: Qt's own buttons
// and dialogs speak Chinese, not English.
TEST(QtTranslation, QtsOwnTextsAreChinese)
{
    // The box is never shown; its standard buttons take their texts from the loaded translator
    // when they are built. startsWith and contains allow extra characters around the expected
    // word.
    QMessageBox box(QMessageBox::Question, QStringLiteral("提示"), QStringLiteral("真的要删除当前记录吗？"),
                    QMessageBox::Yes | QMessageBox::No);
    EXPECT_TRUE(box.button(QMessageBox::Yes)->text().startsWith(QStringLiteral("是")));
    EXPECT_TRUE(box.button(QMessageBox::No)->text().startsWith(QStringLiteral("否")));

    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_TRUE(buttons.button(QDialogButtonBox::Ok)->text().contains(QStringLiteral("确定")));
    EXPECT_TRUE(buttons.button(QDialogButtonBox::Cancel)->text().contains(QStringLiteral("取消")));

    // Only checks that some translation exists for the QPrintPreviewDialog context; no exact
    // wording is pinned.
    EXPECT_NE(QCoreApplication::translate("QPrintPreviewDialog", "Print Preview"), QStringLiteral("Print Preview"));
}

// Dates and numbers of Qt's own widgets follow the Chinese interface, whatever the computer's
// LANG is: the file dialog's list writes a file's date the Chinese way, never "13 Dec ...", and
// its type in Chinese, never "Folder".
TEST(QtTranslation, QtsOwnDatesAreChinese)
{
    // Both the default locale and a freshly built widget's locale must be Chinese, so widgets made
    // later also format the Chinese way.
    EXPECT_EQ(QLocale().language(), QLocale::Chinese);
    EXPECT_EQ(QWidget().locale().language(), QLocale::Chinese);

    // One file and one folder give the list exactly one row of each kind to inspect.
    QTemporaryDir folder;
    QFile file(folder.filePath("bk1.MDF"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("pair");
    file.close();
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("old")));
    QString shownDate;
    QString folderType;
    // The model fills its rows later, so look tries again every 20 ms until both values are read,
    // then rejects the dialog. It is a std::function so the lambda can reschedule itself through
    // its own captured variable. With no modal file dialog it stops silently.
    std::function<void()> look = [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        auto *list = dialog ? dialog->findChild<QTreeView *>(QStringLiteral("treeView")) : nullptr;
        const QAbstractItemModel *model = list ? list->model() : nullptr;
        // Column 0 is the name, 2 the type and 3 the modification date, as the model under the
        // dialog's "treeView" orders them.
        for (int row = 0; model && row < model->rowCount(list->rootIndex()); ++row) {
            const QString name = model->index(row, 0, list->rootIndex()).data().toString();
            const QString type = model->index(row, 2, list->rootIndex()).data().toString();
            if (name == QLatin1String("bk1.MDF"))
                shownDate = model->index(row, 3, list->rootIndex()).data().toString();
            else if (name == QLatin1String("old"))
                folderType = type;
        }
        if ((shownDate.isEmpty() || folderType.isEmpty()) && dialog) {
            QTimer::singleShot(20, look);
            return;
        }
        if (dialog)
            dialog->reject();
    };
    // A zero delay fires only once runFileDialog's modal loop runs, when activeModalWidget can
    // find the dialog.
    QTimer::singleShot(0, look);
    // Rejecting the dialog makes runFileDialog return an empty path.
    EXPECT_EQ(runFileDialog(nullptr, QFileDialog::AcceptSave, QStringLiteral("备份数据"), folder.path(),
                            QStringLiteral("数据库文件(*.MDF)")),
              QString());
    // The expected text is built from the file's own modification time in China Chinese short
    // format, so no clock time is pinned.
    EXPECT_EQ(shownDate, QLocale(QLocale::Chinese, QLocale::China).toString(QFileInfo(file).lastModified(), QLocale::ShortFormat));
    EXPECT_EQ(folderType, QStringLiteral("文件夹"));
}
