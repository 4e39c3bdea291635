#pragma once

#include "platform/NumberBox.h"
#include "platform/Recordset.h"

#include <QDialog>

class QAction;
class QCheckBox;
class QTabWidget;

// "系统参数": the one row of Options. After a save the program's options are read again, so
// windows opened afterwards follow them.
class TOptionFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TOptionFrm(QWidget *owner = nullptr);

    // Closing asks first when the row has unsaved changes.
    void done(int result) override;

    void atSaveExecute();

    // The check box of an option column; null for a column without one.
    QCheckBox *checkBoxOf(const QString &field) const;

    RecordsetPtr qryOption;
    QTabWidget *pgcOption = nullptr;
    WholeNumberBox *speDisplayCOM = nullptr;
    QAction *atSave = nullptr;
    QAction *atClose = nullptr;

private:
    QWidget *page(const QList<const char *> &fields, bool withPort);
    void FormCreate();
    void setField(const QString &field, const QVariant &value);

    QList<QCheckBox *> m_checks;
};
