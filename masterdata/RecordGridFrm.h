#pragma once

#include "frame/MdiChild.h"
#include "platform/Recordset.h"

#include <QStringList>

#include <utility>
#include <vector>

class GridView;
class QAction;

// One grid over one disconnected list of a master-data table: rows are edited in place and
// written together by 保存 in one transaction that also proves codes and names unique.
class TRecordGridFrm : public TMdiChildFrm
{
    Q_OBJECT
public:
    struct Unique {
        QString view;
        QString caption;
        QString field;
    };
    // What tells the windows of the family apart.
    struct Traits {
        QString caption;
        QString table;                 // table written
        QString keyField;
        QString translateObject;       // Object_Name of the grid captions
        QString validCaption;
        QString validShortcut;
        QString unvalidCaption;        // empty: no voided list
        QString voidedSql;
        QStringList columns;           // the last one adds a row on Enter
        QString firstField;            // focused by 新增, counted in the footer
        std::vector<std::pair<QString, QString>> required;   // field, message
        std::vector<Unique> unique;
        bool voidStoredRows = true;    // stored rows are voided, never deleted
        QString storedInitAmountMessage;   // empty: no opening balance
        bool askOnClose = true;
    };

    TRecordGridFrm(Traits traits, QWidget *parent = nullptr);

    // Lists the rows that satisfy `condition` (SQL text); empty text does nothing.
    void OpenQuery(const QString &condition);

    bool CanClose() override;

    RecordsetPtr qrySingle;
    RecordsetPtr qryTranslate;
    GridView *cgdSingle = nullptr;
    QAction *atValid = nullptr;
    QAction *atUnvalid = nullptr;
    QAction *atFind = nullptr;
    QAction *atNew = nullptr;
    QAction *atDelete = nullptr;
    QAction *atSave = nullptr;
    QAction *atExport = nullptr;
    QAction *atPrint = nullptr;

    // Action handlers; errors are raised to the caller.
    void atValidExecute();
    void atUnvalidExecute();
    void atFindExecute();
    void atNewExecute();
    void atDeleteExecute();
    void atSaveExecute();
    void atExportExecute();
    void atPrintExecute();
    void InitAmountButtonClick();

protected:
    bool opensMaximized() const override { return true; }
    // Start (call from the subclass's constructor, once its listing statement is ready).
    void FormCreate();
    virtual QString listSql(const QString &condition) const = 0;
    virtual void qrySingleAfterInsert(Recordset &rs) = 0;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setList(RecordsetPtr list);
    void setupColumns();
    void setupDelegates();
    bool listOpen() const { return bool(qrySingle); }
    bool stored(const QString &key) const;
    void checkRows();
    void writeRows();
    void moveToNextCell();

    Traits m_traits;
};
