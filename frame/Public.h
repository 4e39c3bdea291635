#pragma once

#include <QString>

// The program's shared state: who is logged in to which warehouse, the company name, the
// built-in retail customer and the system options; also home of the shared routines.
class TPublic
{
public:
    QString CompanyName;
    QString DepartmentID;
    QString DepartmentName;
    bool ShowColor = false;
    bool BuyColor = false;
    bool SaleColor = false;
    bool ShowSpec = false;
    bool BuySpec = false;
    bool SaleSpec = false;
    QString UserID;
    QString UserName;
    QString RetailCustomerID;
    bool IsShowAlarm = false;
    bool IsFilterMaterial = false;
    bool IsAutoBarcode = false;
    bool IsModifyBarcode = false;
    bool IsSupportTicket = false;
    bool IsSupportDisplay = false;
    int DisplayCOM = 0;
    bool IsSupportBox = false;
    bool IsWholesaleClass = false;
    bool IsPromotion = false;

    void LoadOptions();
};

extern TPublic *PublicObj;

// The key of the built-in retail customer, the same on every installation.
inline const QString RetailCustomerKey = QStringLiteral("{00000000-0000-0000-0000-000000000000}");
