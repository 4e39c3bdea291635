/*
 * Creates the public state, query form and report objects, handing the public state the retail
 * customer key, then deletes them in reverse order.
 */
#include "frame/GlobalObjects.h"

#include "frame/Public.h"
#include "frame/QueryFrm.h"
#include "frame/Report.h"

GlobalObjects::GlobalObjects()
{
    PublicObj = new TPublic;
    PublicObj->RetailCustomerID = RetailCustomerKey;
    QueryFrm = new TQueryFrm;
    ReportObj = new TReport;
}

GlobalObjects::~GlobalObjects()
{
    delete ReportObj;
    ReportObj = nullptr;
    delete QueryFrm;
    QueryFrm = nullptr;
    delete PublicObj;
    PublicObj = nullptr;
}
