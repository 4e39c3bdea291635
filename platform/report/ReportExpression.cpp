/*
 * Evaluates report expressions and replaces the bracketed expressions inside texts. evaluate runs
 * a one-shot Parser, which walks the string with a single position counter: term picks its kind
 * from the first non-blank character, and sum folds terms joined by '+'. Fields, variables and
 * totals come from the ExpressionContext, and their values are used as they are, never parsed
 * again. expand finds each bracketed span with closingBracket, evaluates what is inside and
 * formats the value with display; any fault throws AppException quoting the whole expression.
 */
#include "platform/report/ReportExpression.h"

#include "platform/AppException.h"
#include "platform/RoundTo.h"

#include <QDateTime>

#include <utility>

namespace {

// Only these integer and floating types count as numbers, both for '+' and for formatting. A
// string "5" read from a field is text, so "5" + 1 joins to "51".
bool isNumeric(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Deeper grouping than any bill needs is refused before it can exhaust the stack.
constexpr int MaxNesting = 64;

// Any Unicode letter or digit is allowed. A token that starts with a digit never reaches
// reference, because term tries number first: "2abc" reads 2 and then fails on the leftover "abc".
bool isIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Recursive descent over one expression: sum := term ('+' term)*.
class Parser
{
public:
    // Keeps references to the text and the context, so the parser must not outlive them; evaluate
    // uses it only within one call.
    Parser(const QString &text, const ExpressionContext &context) : m_text(text), m_context(context) {}

    // The whole text must be used up: "1 2" reads 1 and then fails on the extra "2".
    QVariant parse()
    {
        const QVariant value = sum();
        skipBlanks();
        if (m_pos < m_text.size())
            fail(QStringLiteral("多余的字符“%1”").arg(m_text.mid(m_pos)));
        return value;
    }

private:
    [[noreturn]] void fail(const QString &what) const
    {
        throw AppException(QStringLiteral("报表表达式“%1”有错误：%2").arg(m_text, what));
    }

    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }

    // Returns a null QChar at the end of the text, which term reports as a missing value.
    QChar peek()
    {
        skipBlanks();
        return m_pos < m_text.size() ? m_text.at(m_pos) : QChar();
    }

    // Works left to right, so the order of mixed terms matters. 1 + 2 + 'x' gives 3 and then "3x",
    // but 'x' + 1 + 2 gives "x1" and then "x12", because display shows the double 1 as "1".
    QVariant sum()
    {
        QVariant value = term();
        while (peek() == QLatin1Char('+')) {
            ++m_pos;
            const QVariant right = term();
            if (isNumeric(value) && isNumeric(right))
                value = value.toDouble() + right.toDouble();
            else
                value = ReportExpression::display(value) + ReportExpression::display(right);
        }
        return value;
    }

    // A digit or '-' always starts a number. Since only '+' is an operator, "a - b" reads a and
    // then fails on the leftover "- b".
    QVariant term()
    {
        const QChar c = peek();
        if (c.isNull())
            fail(QStringLiteral("缺少值"));
        if (c == QLatin1Char('\''))
            return quotedText(QLatin1Char('\''));
        if (c == QLatin1Char('(')) {
            // The count rises before the '(' is consumed and falls after the inner sum. A failure
            // throws, so the count never needs restoring; the 65th open bracket is refused.
            if (++m_nesting > MaxNesting)
                fail(QStringLiteral("括号嵌套太深"));
            ++m_pos;
            const QVariant value = sum();
            --m_nesting;
            if (peek() != QLatin1Char(')'))
                fail(QStringLiteral("缺少“)”"));
            ++m_pos;
            return value;
        }
        if (c.isDigit() || c == QLatin1Char('-'))
            return number();
        if (isIdentifierChar(c))
            return reference();
        fail(QStringLiteral("不认识的字符“%1”").arg(c));
    }

    // Entered with the position on the opening quote. A doubled quote yields one quote: 'it''s'
    // gives it's. Running out of text before the closing quote throws.
    QString quotedText(QChar quote)
    {
        QString text;
        ++m_pos;
        for (;;) {
            if (m_pos >= m_text.size())
                fail(QStringLiteral("引号没有结束"));
            const QChar c = m_text.at(m_pos++);
            if (c != quote) {
                text += c;
            } else if (m_pos < m_text.size() && m_text.at(m_pos) == quote) {
                text += c;
                ++m_pos;
            } else {
                return text;
            }
        }
    }

    QVariant number()
    {
        const int start = m_pos;
        if (m_text.at(m_pos) == QLatin1Char('-'))
            ++m_pos;
        while (m_pos < m_text.size() && (m_text.at(m_pos).isDigit() || m_text.at(m_pos) == QLatin1Char('.')))
            ++m_pos;
        bool ok = false;
        const double value = m_text.mid(start, m_pos - start).toDouble(&ok);
        if (!ok)
            fail(QStringLiteral("“%1”不是数字").arg(m_text.mid(start, m_pos - start)));
        return value;
    }

    QString identifier()
    {
        const int start = m_pos;
        while (m_pos < m_text.size() && isIdentifierChar(m_text.at(m_pos)))
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }

    // A name counts as a field only when the dot follows it directly; "Master .Qty" reads the
    // variable Master and then fails on ".Qty". SUM in any case is a total only before '(', so a
    // variable called Sum still works elsewhere.
    QVariant reference()
    {
        const QString name = identifier();
        if (name.compare(QLatin1String("SUM"), Qt::CaseInsensitive) == 0 && peek() == QLatin1Char('('))
            return total();
        if (m_pos >= m_text.size() || m_text.at(m_pos) != QLatin1Char('.'))
            return m_context.variable(name);
        const auto [dataset, field] = fieldName(name);
        return m_context.field(dataset, field);
    }

    // SUM(Dataset.Field)
    QVariant total()
    {
        // The argument must be Dataset.Field with the dot right after the name, so a variable is
        // refused. The double from context.sum counts as numeric for '+'.
        ++m_pos;
        skipBlanks();
        const QString name = identifier();
        if (name.isEmpty() || m_pos >= m_text.size() || m_text.at(m_pos) != QLatin1Char('.'))
            fail(QStringLiteral("SUM的参数应为“数据集.字段”"));
        const auto [dataset, field] = fieldName(name);
        if (peek() != QLatin1Char(')'))
            fail(QStringLiteral("缺少“)”"));
        ++m_pos;
        return m_context.sum(dataset, field);
    }

    // The field part after "Dataset.", the dot at the current position.
    std::pair<QString, QString> fieldName(const QString &name)
    {
        // The quoted form allows any characters, for example Master."Unit Price". An empty field
        // name, including Master."", throws.
        ++m_pos;
        QString field;
        if (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char('"'))
            field = quotedText(QLatin1Char('"'));
        else
            field = identifier();
        if (field.isEmpty())
            fail(QStringLiteral("“%1.”后缺少字段名").arg(name));
        return {name, field};
    }

    const QString &m_text;
    const ExpressionContext &m_context;
    int m_pos = 0;
    int m_nesting = 0;
};

// Index of the bracket that closes the expression opened at `open`, skipping quoted parts;
// -1 when it is never closed.
int closingBracket(const QString &text, int open)
{
    // The quote opened by either kind of quote hides ']' until the same quote closes it. A nested
    // '[' is not counted, so the first unquoted ']' ends the span.
    QChar quote;
    for (int i = open + 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(']')) {
            return i;
        }
    }
    return -1;
}

} // namespace

namespace ReportExpression {

QVariant evaluate(const QString &expression, const ExpressionContext &context)
{
    return Parser(expression, context).parse();
}

// A text with no '[', or whose '[' is never closed, is copied as it is from pos onwards. Example:
// "Total [1 + 2] kg" gives "Total 3 kg". Scanning resumes after the ']', so inserted values are
// never scanned again.
QString expand(const QString &text, const ExpressionContext &context, int decimals)
{
    QString result;
    int pos = 0;
    while (pos < text.size()) {
        const int open = text.indexOf(QLatin1Char('['), pos);
        const int close = open < 0 ? -1 : closingBracket(text, open);
        if (close < 0) {
            result += QStringView(text).mid(pos);
            break;
        }
        result += QStringView(text).mid(pos, open - pos);
        result += display(evaluate(text.mid(open + 1, close - open - 1), context), decimals);
        pos = close + 1;
    }
    return result;
}

// An invalid or null value shows as empty text, which is how a null joins as empty under '+'.
// decimals applies only to numbers.
QString display(const QVariant &value, int decimals)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (isNumeric(value)) {
        if (decimals >= 0)
            return RoundedText(value.toDouble(), decimals);
        // Fifteen significant digits hide binary noise: 0.1 + 0.2 shows as 0.3, not
        // 0.30000000000000004.
        return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float
            ? QString::number(value.toDouble(), 'g', 15)
            : value.toString();
    }
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime t = value.toDateTime();
        // A date-time whose time is exactly midnight shows as its date only.
        return t.time() == QTime(0, 0) ? t.toString(QStringLiteral("yyyy-M-d"))
                                       : t.toString(QStringLiteral("yyyy-M-d h:mm:ss"));
    }
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("yyyy-M-d"));
    return value.toString();
}

// The reverse of quotedText: it's becomes 'it''s'.
QString quoted(const QString &text)
{
    QString inner = text;
    inner.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

} // namespace ReportExpression
