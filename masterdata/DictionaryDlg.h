#pragma once

#include "platform/Recordset.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <vector>

class GridView;
class QAction;
class QPushButton;

// The common ground of the small modal list dialogs (users, salespersons, warehouses,
// operation types): one grid over one disconnected recordset read when the dialog opens,
// rows added and removed in the grid, everything written by one save in one transaction.
class TDictionaryDlg : public QDialog
{
    Q_OBJECT
public:
    // Closing asks first when the list has unsaved changes.
    void done(int result) override;

protected:
    // Where the cursor stands after a save or a failed check.
    enum class CursorRule {
        BackUnlessCheckFails,  // the remembered row; after a failed check the offending row
        AlwaysBack,            // the remembered row, a failed check included
        NotRemembered          // the offending row after a failed check, else the last row
    };
    struct Unique
    {
        QString table;
        QString caption;
        QString field;
        QString where;
    };
    struct SaveRules
    {
        QString table;
        std::function<void(const Recordset &)> checkRow;  // raises the row's message
        std::vector<Unique> unique;
        CursorRule cursor = CursorRule::BackUnlessCheckFails;
    };

    TDictionaryDlg(QWidget *owner, const QString &caption);


    // Reads the list into the grid; any failure raises the server message.
    void openList(const QString &sql, const QStringList &columns, const QStringList &captions);
    bool isOpen() const { return bool(m_list); }
    // Appends a row (its defaults come from the new-row hook) and posts it at once.
    bool appendRow();
    // Appends a row and puts the cursor on its `field` cell.
    void appendRowAndFocus(const QString &field);
    // True when the list has a row and the user confirms the question.
    bool confirmDelete(const QString &question);
    void saveList(const SaveRules &rules);

    RecordsetPtr m_list;
    GridView *m_grid = nullptr;

private:
    void checkRows(const SaveRules &rules);
    void writeRows(const SaveRules &rules);
};

// An empty text, or one of blanks only, raises `message`.
void RequireText(const Recordset &rs, const QString &field, const QString &message, bool trimmed);
