/*
 * Fills the ActionOpeners table that maps main-window action names to functions opening their
 * windows. Each entry pairs an action name with a lambda that captures nothing: ShowMdiChild is
 * given a form name, while ShowModalFrm is given a form class and, for two entries, a function
 * that receives the window and sets it up. Keys are taken as written, so renaming an action needs
 * the matching key here. Several actions share one window class, and the names need not match
 * their class names.
 */
#include "programs/ActionRegistry.h"

#include "admin/BackupFrm.h"
#include "admin/ChangePasswordFrm.h"
#include "admin/ClearDataFrm.h"
#include "admin/CompanyFrm.h"
#include "admin/OptionFrm.h"
#include "admin/UserFrm.h"
#include "admin/UserFunctionFrm.h"
#include "checkout/CashInComeFrm.h"
#include "checkout/CashOutGoFrm.h"
#include "checkout/CashSearchFrm.h"
#include "checkout/SalePOSFrm.h"
#include "checkout/SellerTotalFrm.h"
#include "documents/PayInFrm.h"
#include "documents/PayOutFrm.h"
#include "documents/PurchaseInFrm.h"
#include "documents/PurchaseOrderFrm.h"
#include "documents/SaleOrderFrm.h"
#include "documents/SaleOutFrm.h"
#include "documents/StoreCheckExFrm.h"
#include "documents/StoreCheckFrm.h"
#include "documents/StoreInFrm.h"
#include "documents/StoreOutFrm.h"
#include "documents/TransferFrm.h"
#include "frame/ActionOpeners.h"
#include "frame/MdiChild.h"
#include "masterdata/CustomerFrm.h"
#include "masterdata/DepartmentFrm.h"
#include "masterdata/MaterialFrm.h"
#include "masterdata/MemberFrm.h"
#include "masterdata/OperateTypeFrm.h"
#include "masterdata/OperatorFrm.h"
#include "masterdata/ProviderFrm.h"
#include "masterdata/StoreAlarmFrm.h"
#include "masterdata/TypeTreeFrm.h"
#include "masterdata/UnitDefineFrm.h"
#include "searches/ChangePriceSearchFrm.h"
#include "searches/CheckSearchFrm.h"
#include "searches/IOSReportFrm.h"
#include "searches/PayInSearchFrm.h"
#include "searches/PayOutSearchFrm.h"
#include "searches/PurOrderSearchFrm.h"
#include "searches/PurchaseInSearchFrm.h"
#include "searches/PurchaseInXSearchFrm.h"
#include "searches/PurchaseMaterialTotalFrm.h"
#include "searches/PurchaseProviderTotalFrm.h"
#include "searches/SaleCustomerTotalFrm.h"
#include "searches/SaleOrderSearchFrm.h"
#include "searches/SaleOutSearchFrm.h"
#include "searches/SaleOutXSearchFrm.h"
#include "searches/SaleProductTotalFrm.h"
#include "searches/StoreInSearchFrm.h"
#include "searches/StoreInTotalFrm.h"
#include "searches/StoreInXSearchFrm.h"
#include "searches/StoreOutSearchFrm.h"
#include "searches/StoreOutTotalFrm.h"
#include "searches/StoreOutXSearchFrm.h"
#include "searches/StoreSearchFrm.h"
#include "searches/TransferInSearchFrm.h"
#include "searches/TransferOutSearchFrm.h"

// One line per window that an action opens.
void registerActionOpeners()
{
    // Purchase receipts: the document window, its hang search and its full search, each a child
    // window.
    ActionOpeners::add("atPurchaseIn", [] { ShowMdiChild(PurchaseInFrm); });
    ActionOpeners::add("atPurchaseInHangSearch", [] { ShowMdiChild(PurchaseInXSearchFrm); });
    ActionOpeners::add("atPurchaseInSearch", [] { ShowMdiChild(PurchaseInSearchFrm); });
    ActionOpeners::add("atSaleOut", [] { ShowMdiChild(SaleOutFrm); });
    ActionOpeners::add("atSaleOutHangSearch", [] { ShowMdiChild(SaleOutXSearchFrm); });
    ActionOpeners::add("atSaleOutSearch", [] { ShowMdiChild(SaleOutSearchFrm); });
    // The key names differ from the class names: the full check opens StoreCheckFrm, the plain
    // check StoreCheckExFrm.
    ActionOpeners::add("atStoreFullCheck", [] { ShowMdiChild(StoreCheckFrm); });
    ActionOpeners::add("atStoreCheck", [] { ShowMdiChild(StoreCheckExFrm); });
    ActionOpeners::add("atStoreCheckSearch", [] { ShowMdiChild(CheckSearchFrm); });
    ActionOpeners::add("atStoreIn", [] { ShowMdiChild(StoreInFrm); });
    ActionOpeners::add("atStoreInHangSearch", [] { ShowMdiChild(StoreInXSearchFrm); });
    ActionOpeners::add("atStoreInSearch", [] { ShowMdiChild(StoreInSearchFrm); });
    ActionOpeners::add("atStoreOut", [] { ShowMdiChild(StoreOutFrm); });
    ActionOpeners::add("atStoreOutHangSearch", [] { ShowMdiChild(StoreOutXSearchFrm); });
    ActionOpeners::add("atStoreOutSearch", [] { ShowMdiChild(StoreOutSearchFrm); });
    // atStoreSearch and atChangePrice both open StoreSearchFrm; atChangePriceSearch opens its own
    // search window.
    ActionOpeners::add("atStoreSearch", [] { ShowMdiChild(StoreSearchFrm); });
    ActionOpeners::add("atChangePrice", [] { ShowMdiChild(StoreSearchFrm); });
    ActionOpeners::add("atTransfer", [] { ShowMdiChild(TransferFrm); });
    ActionOpeners::add("atTransferInSearch", [] { ShowMdiChild(TransferInSearchFrm); });
    ActionOpeners::add("atTransferOutSearch", [] { ShowMdiChild(TransferOutSearchFrm); });
    ActionOpeners::add("atPurchaseOrderSearch", [] { ShowMdiChild(PurOrderSearchFrm); });
    ActionOpeners::add("atSaleOrderSearch", [] { ShowMdiChild(SaleOrderSearchFrm); });
    // The order document windows are registered after their searches; the order of the calls does
    // not tie actions to each other.
    ActionOpeners::add("atPurchaseOrder", [] { ShowMdiChild(PurchaseOrderFrm); });
    ActionOpeners::add("atSaleOrder", [] { ShowMdiChild(SaleOrderFrm); });
    ActionOpeners::add("atChangePriceSearch", [] { ShowMdiChild(ChangePriceSearchFrm); });
    // Payment documents and their searches, as child windows.
    ActionOpeners::add("atPayIn", [] { ShowMdiChild(PayInFrm); });
    ActionOpeners::add("atPayInSearch", [] { ShowMdiChild(PayInSearchFrm); });
    ActionOpeners::add("atPayOut", [] { ShowMdiChild(PayOutFrm); });
    ActionOpeners::add("atPayOutSearch", [] { ShowMdiChild(PayOutSearchFrm); });
    // Total windows by customer, product, provider and material, then the store totals and the IOS
    // report.
    ActionOpeners::add("atTotalByCustomer", [] { ShowMdiChild(SaleCustomerTotalFrm); });
    ActionOpeners::add("atTotalByProduct", [] { ShowMdiChild(SaleProductTotalFrm); });
    ActionOpeners::add("atTotalByProvider", [] { ShowMdiChild(PurchaseProviderTotalFrm); });
    ActionOpeners::add("atTotalByMaterial", [] { ShowMdiChild(PurchaseMaterialTotalFrm); });
    ActionOpeners::add("atStoreInTotal", [] { ShowMdiChild(StoreInTotalFrm); });
    ActionOpeners::add("atStoreOutTotal", [] { ShowMdiChild(StoreOutTotalFrm); });
    ActionOpeners::add("atIOSReport", [] { ShowMdiChild(IOSReportFrm); });
    // Cash income and outgo open through ShowModalFrm with a class name, while the cash search is
    // a child window.
    ActionOpeners::add("atCashIncome", [] { ShowModalFrm<TCashInComeFrm>(); });
    ActionOpeners::add("atCashOutgo", [] { ShowModalFrm<TCashOutGoFrm>(); });
    ActionOpeners::add("atCashSearch", [] { ShowMdiChild(CashSearchFrm); });
    ActionOpeners::add("atSellerTotal", [] { ShowMdiChild(SellerTotalFrm); });
    // One of two keys without the at prefix, with btnChangePwd below; both must keep that
    // spelling.
    ActionOpeners::add("ShowStoreAlarm", [] { ShowMdiChild(StoreAlarmFrm); });
    // The checkout opens through ShowModalFrm; the cashier program starts it by executing this
    // action right after login.
    ActionOpeners::add("atSalePos", [] { ShowModalFrm<TSalePOSFrm>(); });
    // Master data: materials, type tree and departments are modal, units, providers, customers and
    // members are child windows.
    ActionOpeners::add("atMaterial", [] { ShowModalFrm<TMaterialFrm>(); });
    ActionOpeners::add("atTypeTree", [] { ShowModalFrm<TTypeTreeFrm>(); });
    ActionOpeners::add("atUnit", [] { ShowMdiChild(UnitDefineFrm); });
    ActionOpeners::add("atProvider", [] { ShowMdiChild(ProviderFrm); });
    ActionOpeners::add("atCustomer", [] { ShowMdiChild(CustomerFrm); });
    ActionOpeners::add("atMember", [] { ShowMdiChild(MemberFrm); });
    ActionOpeners::add("atDepartment", [] { ShowModalFrm<TDepartmentFrm>(); });
    // User, operator, company, option, right, clear-data and backup windows all open through
    // ShowModalFrm.
    ActionOpeners::add("atUserList", [] { ShowModalFrm<TUserFrm>(); });
    ActionOpeners::add("atOperator", [] { ShowModalFrm<TOperatorFrm>(); });
    ActionOpeners::add("atCompany", [] { ShowModalFrm<TCompanyFrm>(); });
    ActionOpeners::add("atOption", [] { ShowModalFrm<TOptionFrm>(); });
    ActionOpeners::add("atUserRight", [] { ShowModalFrm<TUserFunctionFrm>(); });
    ActionOpeners::add("atClearData", [] { ShowModalFrm<TClearDataFrm>(); });
    ActionOpeners::add("atBackup", [] { ShowModalFrm<TBackupFrm>(); });
    ActionOpeners::add("btnChangePwd", [] { ShowModalFrm<TChangePasswordFrm>(); });
    ActionOpeners::add("atInType", [] {
        // One window class serves both in and out types; the callback gives it its title and a
        // direction of 1 here and -1 for atOutType.
        ShowModalFrm<TOperateTypeFrm>([](TOperateTypeFrm &w) { w.OpenDirection(QStringLiteral("入库类别定义"), 1); });
    });
    ActionOpeners::add("atOutType", [] {
        ShowModalFrm<TOperateTypeFrm>([](TOperateTypeFrm &w) { w.OpenDirection(QStringLiteral("出库类别定义"), -1); });
    });
}
