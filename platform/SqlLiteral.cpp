/*
 * Turns values into SQL literal text by string building alone. Texts and names are wrapped in
 * quotes with inner quotes doubled, numbers go through QString::number, which ignores the locale,
 * and dates are joined from their fields.
 */
#include "platform/SqlLiteral.h"

namespace Sql {

QString quoted(const QString &text)
{
    QString doubled = text;
    // Example: O'Neil becomes 'O''Neil'; backslashes are left as they are.
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

QString identifier(const QString &name)
{
    QString doubled = name;
    doubled.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

QString number(double value)
{
    // Example: 0.1 gives 0.1 and 1e20 gives 1e+20; digits beyond the fifteenth are rounded away.
    return QString::number(value, 'g', 15);
}

QString dateTimeText(const QDateTime &value)
{
    const QDate date = value.date();
    const QTime time = value.time();
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(date.year()).arg(date.month()).arg(date.day())
        .arg(time.hour()).arg(time.minute()).arg(time.second());
}

QString dateText(const QDate &value)
{
    return QStringLiteral("%1-%2-%3").arg(value.year()).arg(value.month()).arg(value.day());
}

QString boolean(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString likePattern(const QString &text)
{
    QString escaped;
    for (const QChar c : text) {
        // Example: 50%_off becomes 50\%\_off, which depends on the like clause using the backslash
        // as its escape character.
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped;
}

} // namespace Sql
