#pragma once

#include <QDialog>

class QAction;
class QRadioButton;

// "清空数据": empties the database, keeping the master data or not. Clearing everything ends
// the program, whose next start is a first run.
class TClearDataFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TClearDataFrm(QWidget *owner = nullptr);

    void atClearExecute();

    QRadioButton *rbClearApart = nullptr;
    QRadioButton *rbClearAll = nullptr;
    QAction *atClear = nullptr;
    QAction *atClose = nullptr;
};
