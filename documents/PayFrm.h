#pragma once

#include "frame/MdiChild.h"
#include "frame/SaveStep.h"
#include "platform/DateBox.h"
#include "platform/LookupCombo.h"
#include "platform/NumberBox.h"
#include "platform/Recordset.h"

class QAction;
class QLineEdit;

// A small window that writes one payment at a time into table Pay: money received from a
// customer or paid to a provider. Each payment window sets its kind.
class TPayFrm : public TMdiChildFrm
{
    Q_OBJECT
public:
    struct PayKind
    {
        QString payType;            // caption and Pay_Type
        QString codeType;           // number series of Pay_No
        QString partnerLabel;
        QString partnerSql;         // the partner list
        QString partnerMissing;
        QString dateName;           // names the date in its refusal
    };

    // Opens the payments of a condition; an empty condition does nothing.
    void OpenPays(const QString &condition);

    bool CanClose() override;

    RecordsetPtr qrySingle;
    RecordsetPtr qryCustomer;
    QString FPayType;

    QAction *atNew = nullptr;
    QAction *atSave = nullptr;
    QAction *atClose = nullptr;

    QWidget *pnlEditor = nullptr;
    QLineEdit *ddePayNo = nullptr;
    DateBox *ddePayDate = nullptr;
    LookupCombo *dlcbCustomerNo = nullptr;
    QLineEdit *dlcbCustomerName = nullptr;
    NumberBox *ddeAmount = nullptr;
    QLineEdit *ddeRemark = nullptr;

protected:
    TPayFrm(const PayKind &kind, QWidget *parent);

    // Builds the window and reads the partner list; called by the constructor of each window.
    void FormCreate();
    Qt::WindowFlags subWindowFlags() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    void LoadLookups();
    void attachPays();
    void atNewExecute();
    void qrySingleAfterInsert(Recordset &pay);
    void atSaveExecute();
    void CheckPayment();
    void DrawFlowNumber();
    void SavePayment();
    void setEditing(bool on);
    void refreshEditors();
    void setPayValue(const QString &field, const QVariant &value);

    const PayKind m_kind;
    bool m_refreshing = false;
    SaveStep m_saveStep;
};
