#pragma once

#include "frame/SaveStep.h"
#include "platform/Recordset.h"

#include <QDialog>
#include <QStringList>

class QAction;
class QComboBox;
class QLineEdit;

// A modal dialog that writes one cash entry at a time into table Cash: money put into the
// till or taken out of it besides sales. The income and outgo dialogs set their direction.
class TCashFrm : public QDialog
{
    Q_OBJECT
public:
    // Opens the entries of a condition into qrySingle; an empty condition does nothing.
    void OpenCash(const QString &condition);

    // Closing asks first while the entry is unsaved.
    void done(int result) override;

    void atNewExecute();
    void atSaveExecute();

    RecordsetPtr qrySingle;
    QStringList SummaryList;    // earlier summaries of the direction, each once

    QAction *atNew = nullptr;
    QAction *atSave = nullptr;
    QAction *atClose = nullptr;

    QWidget *pnlEditor = nullptr;
    QComboBox *dcbSummary = nullptr;
    QLineEdit *ddeAmount = nullptr;
    QLineEdit *ddeRemark = nullptr;

protected:
    TCashFrm(const QString &caption, int direction, QWidget *owner);

    // Builds the dialog and reads the summary list; called by the constructor of each dialog.
    void FormCreate();
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    void LoadSummaryList();
    void qrySingleAfterInsert(Recordset &cash);
    void PostEditors();
    void CheckEntry();
    void SaveEntry();
    void setEditing(bool on);
    void refreshEditors();
    void setCashValue(const QString &field, const QVariant &value);

    const int m_direction;
    bool m_refreshing = false;
    SaveStep m_saveStep;
};
