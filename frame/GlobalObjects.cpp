#include "frame/GlobalObjects.h"

#include "frame/Public.h"
#include "frame/Report.h"

GlobalObjects::GlobalObjects()
{
    PublicObj = new TPublic;
    PublicObj->RetailCustomerID = RetailCustomerKey;
    ReportObj = new TReport;
}

GlobalObjects::~GlobalObjects()
{
    delete ReportObj;
    ReportObj = nullptr;
    delete PublicObj;
    PublicObj = nullptr;
}
