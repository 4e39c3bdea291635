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

// The ways a person leaves a cell being typed into: a key, or a click on another row or on
// another cell of the same row.
enum class LeaveCell { Down, Up, Enter, ClickOtherRow, ClickOtherCell };
inline constexpr LeaveCell WaysOfLeaving[] = {LeaveCell::Down, LeaveCell::Up, LeaveCell::Enter,
                                              LeaveCell::ClickOtherRow, LeaveCell::ClickOtherCell};

inline const char *WayName(LeaveCell how)
{
    switch (how) {
    case LeaveCell::Down: return "Down";
    case LeaveCell::Up: return "Up";
    case LeaveCell::Enter: return "Enter";
    case LeaveCell::ClickOtherRow: return "click on another row";
    case LeaveCell::ClickOtherCell: return "click on another cell";
    }
    return "";
}

// The row to type into, of a grid with two rows, so that the way of leaving has a row to go to.
inline int RowToLeave(LeaveCell how)
{
    return how == LeaveCell::Up ? 1 : 0;
}

// A click on a cell as a person makes it: scrolled into sight, then clicked.
inline void ClickCell(QTableView *table, const QModelIndex &cell)
{
    table->scrollTo(cell);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cell).center());
}

// Leaves `editor`, open on the current cell of a grid of two rows, by `how`; a click on another
// cell lands on `otherField` of the same row.
inline void LeaveCellBy(GridView *grid, QWidget *editor, LeaveCell how, const QString &otherField)
{
    QTableView *table = grid->tableView();
    const QModelIndex cell = table->currentIndex();
    switch (how) {
    case LeaveCell::Down: QTest::keyClick(editor, Qt::Key_Down); break;
    case LeaveCell::Up: QTest::keyClick(editor, Qt::Key_Up); break;
    case LeaveCell::Enter: QTest::keyClick(editor, Qt::Key_Return); break;
    case LeaveCell::ClickOtherRow: ClickCell(table, cell.siblingAtRow(1 - cell.row())); break;
    case LeaveCell::ClickOtherCell: ClickCell(table, cell.siblingAtColumn(grid->columnOf(otherField))); break;
    }
    QCoreApplication::processEvents();
}

// A value the cell refused is still where it was typed: its editor open on its cell, with the
// text and the focus, and the row still current.
inline void ExpectKeptInItsCell(GridView *grid, const QWidget *editor, const QModelIndex &cell, const QString &text)
{
    ASSERT_NE(editor, nullptr) << "the editor was closed";
    const auto *line = qobject_cast<const QLineEdit *>(editor);
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(grid->isEditing());
    EXPECT_EQ(line->text(), text);
    EXPECT_EQ(grid->tableView()->currentIndex(), cell);
    EXPECT_EQ(grid->tableView()->indexWidget(cell), editor);
    EXPECT_EQ(grid->currentRow(), cell.row());
    EXPECT_EQ(QApplication::focusWidget(), editor);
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

// A key pressed as a person presses it: it reaches the widget that has the focus, or the active
// window when nothing has it.
inline void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : QApplication::activeWindow(), key, modifiers);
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
