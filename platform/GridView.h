#pragma once

#include "platform/RecordsetModel.h"

#include <QList>
#include <QSet>
#include <QWidget>

#include <vector>

class QStackedWidget;
class QStandardItemModel;
class QTableView;
class QTreeView;
class GridFooter;
class GridTable;

// The grid of the windows: a table over a recordset with column captions, read-only columns,
// check boxes for flags, editors that take only numbers in numeric columns, a footer row of
// summaries, an optional grouped display with group summaries, and best fit of the widths.
// The grid's current row and the recordset's current row follow each other.
class GridView : public QWidget
{
    Q_OBJECT
public:
    enum class SummaryKind { Sum, Count, Min, Max, Average };
    struct Summary
    {
        QString field;
        SummaryKind kind = SummaryKind::Sum;
        int decimals = -1;          // fixed decimals of the text; -1: as many as the value needs
        QString column = {};        // field of the column it is shown under; empty: its own
    };
    struct Group
    {
        QVariant key;               // the group column's value
        std::vector<int> rows;      // visible rows of the recordset, in order
    };

    explicit GridView(QWidget *parent = nullptr);
    ~GridView() override;

    void setRecordset(RecordsetPtr recordset);
    RecordsetPtr recordset() const { return m_model->recordset(); }
    RecordsetModel *model() const { return m_model; }
    QTableView *tableView() const;

    // Columns: every field of the recordset until columns are chosen.
    void setColumns(const QStringList &fieldNames);
    void clearColumns();
    void addColumn(const QString &fieldName, const QString &caption = {});
    int columnCount() const;
    QString columnField(int column) const;
    int columnOf(const QString &fieldName) const;        // -1 when not a column
    bool hasColumn(const QString &fieldName) const { return columnOf(fieldName) >= 0; }
    void setCaption(const QString &fieldName, const QString &caption);
    QString caption(int column) const;
    void setReadOnly(const QString &fieldName, bool readOnly = true);
    void setReadOnly(const char *fieldName, bool readOnly = true) { setReadOnly(QString::fromUtf8(fieldName), readOnly); }
    void setReadOnly(bool readOnly);                     // the whole grid
    void setColumnVisible(const QString &fieldName, bool visible);
    QList<int> visibleColumns() const;                   // in the order shown

    // Widths fitted to captions, cells and footer texts; a column the user has resized keeps
    // the user's width. Rows added or edited later widen their columns as far as a maximum.
    void bestFit();

    // A cell editor is open; commitEditor stores its text and closes it. False when storing
    // failed: the failure was shown and the editor stays open with its text.
    bool isEditing() const;
    bool commitEditor();

    int currentRow() const;
    // The current cell is the column of `field` in the last row.
    bool isAtLastRowOf(const QString &field) const;
    void setCurrentRow(int row);

    // Text of a cell as shown (flags as "√" or empty), its value and the column's type.
    QString cellText(int row, int column) const;
    QVariant cellValue(int row, int column) const;
    FieldType columnType(int column) const { return m_model->columnType(column); }
    int rowCount() const { return m_model->rowCount(); }
    int columnWidth(int column) const;

    // Footer row of summaries; shown while it has items.
    void addFooterSummary(const QString &fieldName, SummaryKind kind = SummaryKind::Sum);
    void addFooterSummary(const Summary &summary);
    void clearFooterSummaries();
    const QList<Summary> &footerSummaries() const { return m_footer; }
    bool hasFooter() const { return !m_footer.isEmpty(); }
    QVariant footerValue(const QString &fieldName) const;     // null without a summary there
    QString footerText(int column) const;
    // The footer text as shown: the whole sum, or an elision mark alone where the cell is too
    // narrow for it (a cut number would read as another number).
    QString footerShownText(int column) const;

    // Grouping by one column, with summaries in each group's footer.
    void addGroupSummary(const QString &fieldName, SummaryKind kind = SummaryKind::Sum);
    const QList<Summary> &groupSummaries() const { return m_groupSummaries; }
    void setGroupField(const QString &fieldName);            // empty: no grouping
    void expandGroups();
    void collapseGroups();
    QString groupField() const { return m_groupField; }
    std::vector<Group> groups() const;                       // in order of first appearance
    QVariant groupValue(const Group &group, const QString &fieldName) const;
    QString groupFooterText(const Group &group, int column) const;
    QString groupText(const Group &group) const;             // "caption: value"

    static QString numberText(double value);

signals:
    void currentRowChanged(int row);
    // A double click on the table, on a cell or on its blank area.
    void doubleClicked();

private:
    QVariant summaryValue(const std::vector<int> &rows, const Summary &summary) const;
    QString summaryText(const QList<Summary> &summaries, const std::vector<int> &rows, int column) const;
    std::vector<int> allRows() const;
    void connectRecordset();
    void onViewRowChanged(int row);
    void followRecordset();
    void rebuildGroups();
    void refreshFooter();
    int footerWidth(int column) const;
    int maxFitWidth() const;
    bool isUserSized(int column) const;
    void widenFor(int column, int width);
    void fitRows(int first, int last);
    void noteResize(int column, int oldSize, int newSize);

    RecordsetModel *m_model;
    QStackedWidget *m_stack;
    GridTable *m_table;
    QTreeView *m_tree;
    QStandardItemModel *m_groupModel;
    GridFooter *m_footerBar;
    QList<Summary> m_footer;
    QList<Summary> m_groupSummaries;
    QString m_groupField;
    bool m_syncing = false;
    bool m_fitting = false;
    QSet<QString> m_userSized;          // fields of the columns the user has resized, lower case
    QList<QMetaObject::Connection> m_recordsetConnections;
};
