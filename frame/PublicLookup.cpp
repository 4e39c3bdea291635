/*
 * Looks up material prices and stock quantities in the database, reads the server clock, opens a
 * cash drawer and formats text for printing. Every database method closes and reuses the shared
 * query CommonDm->qryPublic, so a row read from it holds only until the next of these calls. A
 * query failure is rethrown as AppException with the ServerDown message, except in GetServerTime,
 * which falls back to the local clock.
 */
#include "frame/Public.h"

#include "frame/CommonDm.h"
#include "platform/AppException.h"
#include "platform/Settings.h"
#include "platform/SqlLiteral.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace {

// Message raised whenever a query on the shared query object throws.
const QString ServerDown = QStringLiteral("连接服务器失败，请检查服务器是否已启动！");

// Class 0 reads Std_Price, 1 Retail_Price and 2 Member_Price, and 3 to 6 read the wholesale
// columns; any class of 7 or more gives null, which GetMaterialPrice turns into a price of 0.
const char *priceColumn(unsigned priceClass)
{
    static const char *const columns[] = {"Std_Price", "Retail_Price", "Member_Price", "Wholesale_Price",
                                          "Wholesale1_Price", "Wholesale2_Price", "Wholesale3_Price"};
    return priceClass < std::size(columns) ? columns[priceClass] : nullptr;
}

// Bytes of a character in the double-byte code page: two outside ASCII.
int codePageWidth(const QString &character)
{
    // "A" gives 1, a CJK character gives 2, and a surrogate pair (size 2) gives 2.
    return character.size() == 1 && character.at(0).unicode() < 0x80 ? 1 : 2;
}

} // namespace

double TPublic::GetMaterialPrice(const QString &materialID, unsigned priceClass)
{
    // An empty ID gives 0 without touching the shared query.
    if (materialID.isEmpty())
        return 0;
    Query &query = CommonDm->qryPublic;
    try {
        query.close();
        query.setSql(QStringLiteral("select * from Material Where Material_ID=") + Sql::quoted(materialID));
        query.open();
    } catch (const std::exception &) {
        throw AppException(ServerDown);
    }
    const Recordset &material = query.rs();
    const char *column = priceColumn(priceClass);
    // No material row, or an unknown price class, gives 0.
    if (material.isEmpty() || !column)
        return 0;
    const double price = material.number(QLatin1String(column));
    // Only the retail and member classes (1 and 2), and only while IsPromotion is set, can get the
    // promotion price.
    if ((priceClass != 1 && priceClass != 2) || !IsPromotion)
        return price;
    const QVariant start = material.value(QStringLiteral("Start_Date"));
    const QVariant finish = material.value(QStringLiteral("Finish_Date"));
    if (!start.isValid() || !finish.isValid())
        return price;
    // Today's date without time of day against the stored stamps: a promotion ending today
    // still holds all of today, one starting later today does not yet.
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    // A promotion without a price of its own leaves the plain price: never sell at 0 by accident.
    const double promotion = material.number(QStringLiteral("Promotion_Price"));
    const bool inPromotion = today >= start.toDateTime() && today <= finish.toDateTime();
    // Inside the window, a price of 100 with a promotion of 80 gives 80, but a promotion of 120
    // gives 100: the lower price always wins.
    return inPromotion && promotion > 0 && price > promotion ? promotion : price;
}

double TPublic::GetStockQty(const QString &materialID, const QString &color, const QString &spec)
{
    // Without a department or a material there is nothing to look up, so the quantity is 0.
    if (DepartmentID.isEmpty() || materialID.isEmpty())
        return 0;
    Query &query = CommonDm->qryPublic;
    try {
        query.close();
        query.setSql(QStringLiteral(" select Qty from uv_Store where Department_ID=") + Sql::quoted(DepartmentID)
                     + QStringLiteral(" and Material_ID=") + Sql::quoted(materialID)
                     + QStringLiteral(" and Color=") + Sql::quoted(color)
                     + QStringLiteral(" and Spec=") + Sql::quoted(spec));
        query.open();
    } catch (const std::exception &) {
        throw AppException(ServerDown);
    }
    Recordset &rs = query.rs();
    if (rs.isEmpty())
        return 0;
    // Only the first matching row's Qty is returned.
    rs.first();
    return rs.number(QStringLiteral("Qty"));
}

QDateTime TPublic::GetServerTime()
{
    try {
        Query &query = CommonDm->qryPublic;
        query.close();
        // Precision 0 gives the server's local time in whole seconds.
        query.setSql(QStringLiteral("select localtimestamp(0) as Server_Time"));
        query.open();
        const QDateTime stamp = query.rs().value(QStringLiteral("Server_Time")).toDateTime();
        if (stamp.isValid())
            return stamp;
    } catch (const std::exception &) {
        // the local clock stands in
    }
    // Reached when the query throws or returns no valid stamp.
    return QDateTime::currentDateTime();
}

void TPublic::OpenCashBox()
{
    if (!IsSupportBox)
        return;
    static const char command[] = {0x1B, 0x70, 0x00, 0x64, 0x64};
    // The device path comes from the Devices/CashBox setting, with /dev/lp0 as the default.
    QFile port(Settings::value(QStringLiteral("Devices/CashBox"), QStringLiteral("/dev/lp0")).toString());
    // ExistingOnly: a missing device must not turn into a new plain file.
    if (!port.open(QIODevice::WriteOnly | QIODevice::Unbuffered | QIODevice::ExistingOnly))
        return;
    // The fixed command bytes go out in one unbuffered write; a failed open has already returned
    // without a message.
    port.write(command, sizeof command);
    port.close();
}

QString TPublic::DigitToCapital(QChar digit) const
{
    static const QString capitals = QStringLiteral("零壹贰叄肆伍陆柒捌玖");
    // '7' picks index 7 of capitals; any non-digit gets the zero capital.
    return digit >= u'0' && digit <= u'9' ? QString(capitals.at(digit.unicode() - '0')) : QStringLiteral("零");
}

QString TPublic::SplitLines(const QString &text) const
{
    // Pieces of at most 10 bytes; a double-byte character is never cut in two.
    QStringList pieces;
    QString piece;
    int bytes = 0;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is taken as one character, so it is never split across pieces.
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, length);
        const int width = codePageWidth(character);
        // The break comes before the character that would overflow. "ABCDEFGHIJK" gives
        // "ABCDEFGHIJ\r\nK", and nine ASCII letters followed by one CJK character put the CJK
        // character on a new line.
        if (bytes + width > 10) {
            pieces << piece;
            piece.clear();
            bytes = 0;
        }
        piece += character;
        bytes += width;
        i += length;
    }
    // Empty text yields no pieces and so an empty string.
    if (!piece.isEmpty())
        pieces << piece;
    return pieces.join(QStringLiteral("\r\n"));
}

QString TPublic::GetAppVersion() const
{
    return QStringLiteral(VELMAR_VERSION);
}

QString GetFileVersionText(const QString &fileName)
{
    const QFileInfo file(fileName);
    // A missing or unreadable file gives "-1".
    if (!file.exists() || !file.isReadable())
        return QStringLiteral("-1");
    // Only the running executable, compared by canonical path, gets the built-in version; any
    // other readable file gets empty text.
    if (file.canonicalFilePath() == QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath())
        return QStringLiteral(VELMAR_VERSION);
    return {};
}
