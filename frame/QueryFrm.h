#pragma once

#include "platform/Recordset.h"

#include <QDialog>

class QAction;
class QTableView;
class RecordsetModel;

class ChoiceDelegate;

// The condition dialog: rows of (relation, column, comparison, value) typed in a small grid and
// turned into the text of a condition over the caller's dataset columns. One instance,
// QueryFrm, lives from program start to program end and serves every caller.
class TQueryFrm : public QDialog
{
    Q_OBJECT
public:
    TQueryFrm();
    ~TQueryFrm() override;

    // Asks for a condition over the columns of `query` (null = not open). Returns in
    // `condition` the text to put after "where" or "and", or empty text on Cancel.
    void BuildCondition(const Recordset *query, QString &condition);

    static QString CompareOperator(const QString &compare);
    QString FieldNameOfLabel(const QString &label) const;
    FieldType FieldTypeOf(const QString &fieldName) const;

    void atAddExecute();
    void atDeleteExecute();
    void atClearExecute();
    void atFindExecute();

    RecordsetPtr dtsShow;
    QTableView *dtvShow = nullptr;
    QAction *atAdd = nullptr;
    QAction *atDelete = nullptr;
    QAction *atClear = nullptr;
    QAction *atFind = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildWindow();
    void FormCreate();
    void collectLabels();
    void finishEditing();
    void checkRow(const Recordset &row) const;
    QString conditionOf(const Recordset &row) const;
    QString valueText(const QString &value, const QString &compare, FieldType type) const;

    RecordsetModel *m_model = nullptr;
    ChoiceDelegate *m_fieldChoices = nullptr;
    QStringList m_labels;
    const Recordset *m_query = nullptr;
};

extern TQueryFrm *QueryFrm;
