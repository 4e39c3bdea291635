/*
 * Turns an error text from the database tools into a Chinese reason line followed by the tool's
 * own words. The text is first tidied, then checked against an ordered table of case-insensitive
 * patterns, and the first hit supplies the lead. A text that already starts with a non-ASCII
 * character, or that matches nothing, is returned tidied only.
 */
#include "platform/ErrorText.h"

#include <QRegularExpression>
#include <QStringList>

#include <vector>

namespace {

struct Cause
{
    QRegularExpression pattern;
    QString lead;
};

QRegularExpression caseless(const char *pattern)
{
    return QRegularExpression(QString::fromLatin1(pattern), QRegularExpression::CaseInsensitiveOption);
}

// First match wins: a file the tool cannot write says "Permission denied" too.
const std::vector<Cause> &causes()
{
    // Built once on first use; the order of entries decides which reason a text with several
    // matching phrases gets.
    static const std::vector<Cause> table{
        {caseless("could not translate host name"), QStringLiteral("找不到数据库服务器：服务器名称无法识别。")},
        {caseless("connection refused|is the server running|timeout expired|timed out|no route to host|"
                  "network is unreachable|server closed the connection unexpectedly"),
         QStringLiteral("数据库服务器未运行或无法访问。")},
        {caseless("password authentication failed|no pg_hba\\.conf entry|role \".*\" does not exist"),
         QStringLiteral("数据库服务器拒绝登录：用户名或密码不正确。")},
        {caseless("no space left on device"), QStringLiteral("磁盘空间不足，文件无法写入。")},
        {caseless("could not (open|write to|create|close) output file|could not create (directory|file)"),
         QStringLiteral("文件无法写入。")},
        {caseless("could not open input file|could not read input file"), QStringLiteral("文件无法读取。")},
        {caseless("permission denied|must be owner|must be superuser|must have privileges|must be a member"),
         QStringLiteral("权限不足，数据库服务器拒绝了此操作。")},
        {caseless("database \".*\" does not exist"), QStringLiteral("数据库不存在。")},
        {caseless("is not currently accepting connections"),
         QStringLiteral("数据库正在恢复或断开，暂时不能连接；未保存的数据仍留在窗口中，请稍后再试。"
                        "若并无恢复或断开在进行，请在配置数据库工具中按“连接”重新开放数据库。")},
    };
    return table;
}

QString tidied(const QString &text)
{
    QStringList lines;
    // Each line is trimmed and blank lines dropped, e.g. "  a\n\n b " becomes "a\nb".
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    }
    return lines.join(QLatin1Char('\n'));
}

bool alreadyExplained(const QString &text)
{
    // Only the first character is checked, e.g. a text beginning with a Chinese character counts
    // as explained; empty text does not.
    return !text.isEmpty() && text.front().unicode() > 0x7f;
}

} // namespace

namespace ErrorText {

QString explained(const QString &toolText)
{
    // Patterns run over the tidied text, so a phrase split by leading spaces still matches within
    // its line.
    const QString detail = tidied(toolText);
    if (alreadyExplained(detail))
        return detail;
    for (const Cause &cause : causes()) {
        if (cause.pattern.match(detail).hasMatch())
            return cause.lead + QLatin1Char('\n') + detail;
    }
    return detail;
}

} // namespace ErrorText
