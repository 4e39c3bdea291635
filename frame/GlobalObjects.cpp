#include "frame/GlobalObjects.h"

#include "frame/Public.h"

GlobalObjects::GlobalObjects()
{
    PublicObj = new TPublic;
    PublicObj->RetailCustomerID = RetailCustomerKey;
}

GlobalObjects::~GlobalObjects()
{
    delete PublicObj;
    PublicObj = nullptr;
}
