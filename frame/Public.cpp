/*
 * Loads the system options from the Options table into the shared TPublic fields through the
 * shared qryPublic query. Every later reader of these flags relies on this call having run.
 */
#include "frame/Public.h"

#include "frame/CommonDm.h"
#include "platform/AppException.h"

TPublic *PublicObj = nullptr;

void TPublic::LoadOptions()
{
    // Any failure, whether of the query or of reading a column, becomes one connection-failure
    // message. The caller sees neither the server's text nor which column failed.
    try {
        Query &query = CommonDm->qryPublic;
        query.close();
        query.setSql(QStringLiteral("select * from Options"));
        query.open();
        const Recordset &rs = query.rs();
        const bool hasRow = !rs.isEmpty();
        // Copied in this order; an empty table turns every option off.
        auto flag = [&](const char *column) { return hasRow && rs.flag(QLatin1String(column)); };
        IsShowAlarm = flag("Is_ShowAlarm");
        IsFilterMaterial = flag("Is_FilterMaterial");
        IsAutoBarcode = flag("Is_AutoBarcode");
        IsModifyBarcode = flag("Is_ModifyBarcode");
        IsSupportTicket = flag("Is_SupportTicket");
        IsSupportDisplay = flag("Is_SupportDisplay");
        // Read as an integer; 0 when the table is empty.
        DisplayCOM = hasRow ? rs.value(QStringLiteral("Display_COM")).toInt() : 0;
        IsSupportBox = flag("Is_SupportBox");
        IsWholesaleClass = flag("Is_WholesaleClass");
        IsPromotion = flag("Is_Promotion");
    } catch (const std::exception &) {
        throw AppException(QStringLiteral("连接服务器失败，请检查服务器是否已启动！"));
    }
}
