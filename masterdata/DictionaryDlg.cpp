/*
 * The base list dialog: openList reads a recordset and binds it to the grid, and appendRow and
 * confirmDelete do nothing without an open list. saveList posts the pending edit, checks every
 * row, then writes the rows and runs the duplicate checks in one transaction, placing the cursor
 * according to the CursorRule. Closing is blocked until TypedInput::Store succeeds and
 * ConfirmClose agrees.
 */
#include "masterdata/DictionaryDlg.h"

#include <QTableView>

#include "frame/CommonDm.h"
#include "frame/DataManage.h"
#include "frame/Dialogs.h"
#include "frame/Public.h"
#include "platform/AppException.h"
#include "platform/GridView.h"
#include "platform/TypedInput.h"
#include "platform/WindowAction.h"

#include <QAction>
#include <QPushButton>
#include <QScopeGuard>

TDictionaryDlg::TDictionaryDlg(QWidget *owner, const QString &caption) : QDialog(owner)
{
    setWindowTitle(caption);
    m_grid = new GridView(this);
}

void TDictionaryDlg::done(int result)
{
    // The || short-circuits, so ConfirmClose is never asked when TypedInput::Store fails.
    if (!TypedInput::Store(this) || !PublicObj->ConfirmClose(this, windowTitle(), m_list.get()))
        return;
    QDialog::done(result);
}

void TDictionaryDlg::openList(const QString &sql, const QStringList &columns, const QStringList &captions)
{
    try {
        // Any std::exception while reading is replaced with the fixed connection message.
        m_list = DataManage->OpenQuery(sql);
    } catch (const std::exception &) {
        throw AppException(QStringLiteral("连接服务器失败，请检查服务器是否已启动！"));
    }
    m_grid->setRecordset(m_list);
    m_grid->setColumns(columns);
    // captions must have at least as many entries as columns, because each one is fetched with
    // at().
    for (int i = 0; i < columns.size(); ++i)
        m_grid->setCaption(columns.at(i), captions.at(i));
    m_grid->bestFit();
}

bool TDictionaryDlg::appendRow()
{
    if (!m_list)
        return false;
    m_list->append();
    // The new row is posted immediately, so the list holds it as a change before the user edits
    // any cell.
    m_list->post();
    return true;
}

void TDictionaryDlg::appendRowAndFocus(const QString &field)
{
    if (!appendRow())
        return;
    QTableView *table = m_grid->tableView();
    table->setFocus();
    table->setCurrentIndex(table->model()->index(m_list->recNo(), m_grid->columnOf(field)));
}

bool TDictionaryDlg::confirmDelete(const QString &question)
{
    return m_list && !m_list->isEmpty() && Dialogs::ask(question, QStringLiteral("确认"), this);
}

void TDictionaryDlg::saveList(const SaveRules &rules)
{
    if (!m_list)
        return;
    // The row being edited is posted first, so the checks and the write both see its values.
    m_list->post();
    if (rules.cursor == CursorRule::NotRemembered) {
        checkRows(rules);
        writeRows(rules);
        m_list->last();
        Dialogs::info(QStringLiteral("数据保存成功！"), this);
        return;
    }

    const bool hadRow = !m_list->isEmpty();
    const Recordset::Bookmark remembered = hadRow ? m_list->bookmark() : 0;
    // Updates stay off while the checks walk the cursor over every row; the scope guard turns them
    // back on at every exit, exceptions included.
    m_grid->setUpdatesEnabled(false);
    bool backToRemembered = true;
    const auto restore = qScopeGuard([&] {
        if (hadRow && backToRemembered)
            m_list->gotoBookmark(remembered);
        m_grid->setUpdatesEnabled(true);
    });
    try {
        checkRows(rules);
    } catch (...) {
        // After a failed check, only AlwaysBack returns the cursor; BackUnlessCheckFails leaves it
        // on the row that failed.
        backToRemembered = rules.cursor == CursorRule::AlwaysBack;
        throw;
    }
    // The cursor returns before writing, so the grid shows the remembered row while the save runs.
    if (hadRow)
        m_list->gotoBookmark(remembered);
    writeRows(rules);
    Dialogs::info(QStringLiteral("数据保存成功！"), this);
}

// Every row from the first; a failure leaves the cursor on the offending row.
void TDictionaryDlg::checkRows(const SaveRules &rules)
{
    for (m_list->first(); !m_list->eof(); m_list->next())
        rules.checkRow(*m_list);
}

// Duplicates are checked inside the transaction, so that the rows just written count.
void TDictionaryDlg::writeRows(const SaveRules &rules)
{
    // The duplicate checks run inside the same transaction as the write, so one that raises undoes
    // the write as well.
    CommonDm->ADOCnt.runInTransaction([&] {
        DataManage->SaveDataSet(rules.table, *m_list);
        for (const Unique &unique : rules.unique)
            PublicObj->CheckDuplicate(unique.table, unique.caption, unique.field, unique.where);
    });
}

void RequireText(const Recordset &rs, const QString &field, const QString &message, bool trimmed)
{
    const QString text = rs.text(field);
    // With trimmed false only an empty text fails; a text of blanks only, such as "  ", passes.
    if ((trimmed ? text.trimmed() : text).isEmpty())
        throw AppException(message);
}
