#pragma once

#include "platform/Recordset.h"

#include <QDialog>

class QAction;
class QTableWidget;
class QTableWidgetItem;

// "公司信息": the shop's own data, the first row of Company, edited in a vertical grid with one
// row per column. Saving makes the new company name the program's at once.
class TCompanyFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TCompanyFrm(QWidget *owner = nullptr);

    // Closing asks first when the row has unsaved changes.
    void done(int result) override;

    void btnSaveClick();
    void btnCloseClick();

    RecordsetPtr qryCompany;
    QTableWidget *dvgCompany = nullptr;
    QAction *atSave = nullptr;
    QAction *atClose = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void showRow();
    void cellEdited(QTableWidgetItem *item);

    bool m_blankRowAsOpened = false;    // the blank row of an empty table, nothing typed into it
};
