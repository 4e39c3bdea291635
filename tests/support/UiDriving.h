#pragma once

#include "platform/AppException.h"
#include "platform/GridView.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

// Runs `step` on the modal window of type T as soon as it is shown and active.
template <class T>
void WhenModal(std::function<void(T &)> step)
{
    QTimer::singleShot(0, [step] {
        if (auto *window = qobject_cast<T *>(QApplication::activeModalWidget())) {
            QApplication::setActiveWindow(window);
            step(*window);
        } else
            WhenModal<T>(step);
    });
}

// A grid cell edited as a person would: the cell is made current, its editor opened, and
// what the editor holds is stored when the editor is left.
inline QWidget *OpenCellEditor(GridView *grid, int row, const QString &field)
{
    QTableView *table = grid->tableView();
    const QModelIndex cell = table->model()->index(row, grid->columnOf(field));
    table->setCurrentIndex(cell);
    table->edit(cell);
    return table->indexWidget(cell);
}

// Latin text comes as key presses, other text (Chinese) as the input method commits it.
inline void TypeText(QWidget *editor, const QString &text)
{
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80) {
            QTest::keyClick(editor, char(ch.unicode()));
            continue;
        }
        QInputMethodEvent commit;
        commit.setCommitString(QString(ch));
        QCoreApplication::sendEvent(editor, &commit);
    }
}

// Replaces the text of a cell by typing; returns false when the cell has no text editor.
inline bool TypeIntoCell(GridView *grid, int row, const QString &field, const QString &text)
{
    auto *line = qobject_cast<QLineEdit *>(OpenCellEditor(grid, row, field));
    if (!line)
        return false;
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    TypeText(line, text);
    grid->commitEditor();
    return true;
}

// Types over a cell's text and leaves its editor open and focused, as a person who has not yet
// pressed Enter or Tab; null when the cell has no text editor.
inline QLineEdit *TypeWithoutLeaving(GridView *grid, int row, const QString &field, const QString &text)
{
    auto *editor = qobject_cast<QLineEdit *>(OpenCellEditor(grid, row, field));
    if (!editor)
        return nullptr;
    editor->setFocus();
    editor->selectAll();
    TypeText(editor, text);
    return editor;
}

// Types into a cell's editor and presses Enter, as a user moving on does.
inline void EnterIntoCell(GridView *grid, int row, const QString &field, const QString &text)
{
    auto *line = qobject_cast<QLineEdit *>(OpenCellEditor(grid, row, field));
    ASSERT_NE(line, nullptr);
    line->setText(text);
    QTest::keyClick(line, Qt::Key_Return);
    QCoreApplication::processEvents();
}

// The message of the error a step raises, empty when it raises none.
inline QString ErrorOf(const std::function<void()> &step)
{
    try {
        step();
    } catch (const AppException &error) {
        return error.message();
    }
    return {};
}
