/*
 * Turns a focused order into a new unsaved document of another window, and gives the document
 * search base the statements, existence check and bill printing for the order views.
 * OrderSearchKind fills the shared search kind from a view prefix. Each concrete order search
 * passes that kind inside an OrderKind and calls FormCreate from its constructor. FormCreate makes
 * the conversion action first, lets the base build the window, then hangs a menu holding the
 * conversion item on every Modify button. ConvertOrder takes the header and its lines from the
 * active page, resets the target window and hands both to fillTarget.
 */
#include "searches/OrderSearchFrm.h"

#include "documents/DocumentFrm.h"
#include "frame/Dialogs.h"
#include "frame/MainFrm.h"
#include "frame/Public.h"
#include "frame/Report.h"
#include "platform/GridView.h"
#include "platform/SqlLiteral.h"
#include "platform/WindowAction.h"

#include <QAction>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

// All order kinds share the key OrderMst_ID, the Order_Date field and deletion from OrderMst and
// OrderDtl. Only the views change with the prefix: for example, uv_SaleOrder gives
// uv_SaleOrderMst, uv_SaleOrderDtl and uv_SaleOrderFull.
TDocumentSearchFrm::SearchKind OrderSearchKind(const QString &caption, const QString &viewPrefix,
                                               const QString &translateObject, const QString &rightsAction,
                                               const QString &reportKind)
{
    TDocumentSearchFrm::SearchKind kind;
    kind.caption = caption;
    kind.masterViewName = viewPrefix + QStringLiteral("Mst");
    kind.detailViewName = viewPrefix + QStringLiteral("Dtl");
    kind.singleViewName = viewPrefix + QStringLiteral("Full");
    kind.keyFieldName = QStringLiteral("OrderMst_ID");
    kind.translateObject = translateObject;
    kind.masterOrder = QStringLiteral(" order by Customer_No, Order_No desc");
    kind.singleOrder = QStringLiteral(" order by Customer_No, Order_No desc, Record_Number");
    kind.dateFieldName = QStringLiteral("Order_Date");
    kind.deleteTables = {QStringLiteral("OrderMst"), QStringLiteral("OrderDtl")};
    kind.hung = true;
    kind.rightsAction = rightsAction;
    kind.reportKind = reportKind;
    return kind;
}

TOrderSearchFrm::TOrderSearchFrm(const OrderKind &kind, QWidget *parent)
    : TDocumentSearchFrm(kind.search, parent), m_orderKind(kind)
{
}

void TOrderSearchFrm::FormCreate()
{
    m_convertAction = MakeWindowAction(this, m_orderKind.convertCaption, {}, &TOrderSearchFrm::ConvertOrder);
    TDocumentSearchFrm::FormCreate();
    pmModify = new QMenu(this);
    QAction *item = pmModify->addAction(m_orderKind.convertMenuText);
    // The menu item only forwards to the action and follows its enabled state. Disabling the
    // action, as the rights step below does, therefore greys the item too.
    connect(item, &QAction::triggered, m_convertAction, &QAction::trigger);
    connect(m_convertAction, &QAction::enabledChanged, item, &QAction::setEnabled);
    // Every toolbar showing atModify gets the menu on that button. MenuButtonPopup keeps a plain
    // click on atModify and lets the arrow open the conversion menu.
    for (QToolBar *toolBar : findChildren<QToolBar *>()) {
        if (auto *button = qobject_cast<QToolButton *>(toolBar->widgetForAction(atModify))) {
            button->setMenu(pmModify);
            button->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }
    // The conversion is enabled only as far as the main window's action for the target document
    // is, read once here. With no main window the action keeps the state it was made with.
    if (const QAction *source = MainFrm ? MainFrm->action(m_orderKind.convertRightsAction) : nullptr)
        m_convertAction->setEnabled(source->isEnabled());
}

// Orders belong to no warehouse and are never hung: the condition is the whole filter.
QString TOrderSearchFrm::PageText(Page page, const QString &condition) const
{
    // The single page lists order lines in singleOrder and the other pages list headers. The
    // condition is inserted as given, so it has to be a complete where clause.
    if (page == SinglePage)
        return QStringLiteral("select * from ") + m_kind.singleViewName + QStringLiteral(" Where ") + condition
            + m_kind.singleOrder;
    return QStringLiteral(" select * from ") + m_kind.masterViewName + QStringLiteral(" where ") + condition
        + m_kind.masterOrder;
}

QString TOrderSearchFrm::ExistenceText(const QString &documentId) const
{
    // A master row with this key means the order is still there. Sql::quoted makes the id a
    // literal in the comparison.
    return QStringLiteral("select * from ") + m_kind.masterViewName + QStringLiteral(" Where ") + m_kind.keyFieldName
        + QLatin1Char('=') + Sql::quoted(documentId);
}

void TOrderSearchFrm::PrintBill(const QString &documentId, const QString &styleFile, bool output)
{
    ReportObj->PrintOrder(documentId, styleFile, output);
}

// ---------------------------------------------------------------- conversion

void TOrderSearchFrm::ConvertOrder()
{
    // On the single page the focused row is an order line that also carries the header fields;
    // elsewhere it is the header row. Without an open query or a current row nothing happens.
    const bool single = pcView->currentIndex() == SinglePage;
    Query &source = single ? qrySingle : qryMaster;
    if (!source.active() || source.rs().isEmpty() || source.rs().recNo() < 0)
        return;
    Recordset &header = source.rs();
    const QString orderId = header.text(m_kind.keyFieldName);
    Recordset &singleRows = qrySingle.rs();
    // FilterOff clears the row filter on every way out, the early return and a throw from
    // fillTarget included, so the single page shows all rows again. On other pages it holds null
    // and does nothing.
    struct FilterOff
    {
        Recordset *rows;
        ~FilterOff()
        {
            if (rows)
                rows->setRowFilter(nullptr);
        }
    } filterOff{single ? &singleRows : nullptr};
    if (single) {
        // Any older filter is cleared, and then only rows whose key equals the focused order's are
        // kept. For example, with orders A7 and B2 on the page and A7 focused, lines walks only
        // A7's rows.
        singleRows.setRowFilter(nullptr);
        const int key = singleRows.fieldIndex(m_kind.keyFieldName);
        singleRows.setRowFilter([key, orderId](const Recordset &rows, int row) {
            return rows.rawValue(row, key).toString() == orderId;
        });
        singleRows.first();
    }
    // On the master page the detail query's rows are used as they stand.
    Recordset &lines = single ? singleRows : qryDetail.rs();

    // The target is shown first. If its header or lines hold unsaved changes the user must agree
    // to drop them; otherwise the target is left untouched.
    TDocumentFrm *target = ShowTargetWindow();
    if (target->qryMaster && target->qryDetail
        && (PublicObj->HasPendingChanges(target->qryMaster.get()) || PublicObj->HasPendingChanges(target->qryDetail.get()))
        && !Dialogs::ask(QStringLiteral("已有的数据未保存，是否放弃已有数据的更改？"), windowTitle(), this))
        return;
    // Both queries are dropped and a new note is started. fillTarget dereferences both queries
    // without a check, so it depends on the new note having made them.
    target->qryMaster.reset();
    target->qryDetail.reset();
    target->atNewNote->trigger();
    fillTarget(*target, header, lines);
}

// What is written stays in the target, unsaved, also when a step fails.
void TOrderSearchFrm::fillTarget(TDocumentFrm &target, Recordset &header, Recordset &lines)
{
    Recordset &master = *target.qryMaster;
    master.edit();
    master.setValue(QStringLiteral("Customer_ID"), header.text(QStringLiteral("Customer_ID")));
    // For a sale an empty discount text becomes null rather than zero, and Wholesale_Type is
    // copied too. Other orders take the discount through number().
    if (m_orderKind.sale) {
        const QString discount = header.text(QStringLiteral("Discount"));
        master.setValue(QStringLiteral("Discount"), discount.isEmpty() ? QVariant() : QVariant(discount.toDouble()));
        master.setValue(QStringLiteral("Wholesale_Type"), header.text(QStringLiteral("Wholesale_Type")));
    } else {
        master.setValue(QStringLiteral("Discount"), header.number(QStringLiteral("Discount")));
    }
    master.post();
    emit master.reset();                // the target's header editors show what was written
    const QString orderNo = header.text(QStringLiteral("Order_No"));

    Recordset &detail = *target.qryDetail;
    // Removes whatever lines the new note starts with, always deleting the first row until none
    // remain.
    while (!detail.isEmpty()) {
        detail.first();
        detail.deleteRow();
    }
    QStringList copied{QStringLiteral("Material_ID"), QStringLiteral("Material_No"), QStringLiteral("Material_Name"),
                       QStringLiteral("Color"), QStringLiteral("Spec"), QStringLiteral("Unit_ID"),
                       QStringLiteral("Unit_Name")};
    if (m_orderKind.sale)
        copied << QStringLiteral("UnitType_ID");
    GridView *sourceGrid = pcView->currentIndex() == SinglePage ? cgdSingle : cgdDetail;
    // Both grids stop repainting during the loop. The catch turns repainting back on before
    // rethrowing so neither grid stays frozen, while the lines already written stay in the target.
    sourceGrid->setUpdatesEnabled(false);
    target.cgdSingle->setUpdatesEnabled(false);
    try {
        for (lines.first(); !lines.eof(); lines.next()) {
            if (lines.number(QStringLiteral("Dif_Qty")) <= 0)
                continue;
            detail.append();
            for (const QString &field : copied)
                detail.setValue(field, lines.text(field));
            detail.setValue(QStringLiteral("Qty"), lines.number(QStringLiteral("Dif_Qty")));
            detail.setValue(QStringLiteral("Price"), lines.number(QStringLiteral("Price")));
            detail.setValue(QStringLiteral("Order_No"), orderNo);
            detail.post();
        }
    } catch (...) {
        sourceGrid->setUpdatesEnabled(true);
        target.cgdSingle->setUpdatesEnabled(true);
        throw;
    }
    sourceGrid->setUpdatesEnabled(true);
    target.cgdSingle->setUpdatesEnabled(true);
}
