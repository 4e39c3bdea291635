#pragma once

#include "searches/DocumentSearchFrm.h"

#include <functional>

class QMenu;

// The order searches: orders of every warehouse with what they still lack (Dif_Qty), reopened
// in their order window, and turned into a new receipt or delivery of their open quantities.
class TOrderSearchFrm : public TDocumentSearchFrm
{
    Q_OBJECT
public:
    // The conversion: the focused order's open quantities into a new unsaved document of the
    // target window, which is brought to the front.
    void ConvertOrder();

    QMenu *pmModify = nullptr;

    struct OrderKind
    {
        SearchKind search;
        QString convertCaption;             // the conversion action
        QString convertMenuText;            // its item on the Modify button
        QString convertRightsAction;
        bool sale = false;                  // sale: discount as text, the level and UnitType_ID copied
    };

protected:
    TOrderSearchFrm(const OrderKind &kind, QWidget *parent);

    // Builds the window and the conversion action; called by the constructor of each search.
    void FormCreate();
    // The target window of the conversion, shown (made first when needed).
    virtual TDocumentFrm *ShowTargetWindow() = 0;

    QString PageText(Page page, const QString &condition) const override;
    QString ExistenceText(const QString &documentId) const override;
    void PrintBill(const QString &documentId, const QString &styleFile, bool output) override;

    QAction *m_convertAction = nullptr;

private:
    void fillTarget(TDocumentFrm &target, Recordset &header, Recordset &lines);

    const OrderKind m_orderKind;
};

// The search kind of the orders of one type: views, captions, rights and bills.
TDocumentSearchFrm::SearchKind OrderSearchKind(const QString &caption, const QString &viewPrefix,
                                               const QString &translateObject, const QString &rightsAction,
                                               const QString &reportKind);
