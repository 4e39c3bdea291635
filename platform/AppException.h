#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

// The one exception type of the system: it carries the Chinese message the user sees.
// The application's handler shows it in an error box and the action ends.
class AppException : public std::runtime_error
{
public:
    explicit AppException(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}

    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// Ends a step quietly: its cause has already been shown (a typed value that could not be
// stored), so the application's handler shows nothing more.
class StepStopped : public std::exception
{
public:
    const char *what() const noexcept override { return "step stopped"; }
};

// A statement the database did not carry out. What went wrong decides what the user is told:
// a refused statement carries the server's own text (callers put their "check your input"
// message in its place); the other kinds carry a message that says what happened.
class DbException : public AppException
{
public:
    enum class Kind {
        Refused,          // the statement itself: bad input, a broken rule, a syntax error
        Conflict,         // another user: lock or statement time-out, deadlock, serialization
        Overflow,         // a number too large for its column
        ServerGone,       // the connection is lost; the open transaction with it
        CommitUnknown,    // lost at COMMIT and not resolved: the work may or may not be stored
    };

    // A statement refused with the server's text.
    explicit DbException(const QString &serverText) : DbException(serverText, Kind::Refused, serverText) {}
    // A failure of a statement by its SQLSTATE: refused ones keep the server's text.
    DbException(Kind kind, const QString &serverText, const QString &sqlState = {}, const QString &constraint = {})
        : DbException(kind == Kind::Refused ? serverText : messageOf(kind), kind, serverText, sqlState, constraint) {}
    // The connection could not be made: the user reads what failed, then the driver's own text.
    static DbException connectFailed(const QString &driverText);

    Kind kind() const { return m_kind; }
    const QString &sqlState() const { return m_sqlState; }
    const QString &constraint() const { return m_constraint; }     // of a broken unique index or rule
    const QString &serverText() const { return m_serverText; }
    bool isUniqueViolation() const { return m_sqlState == QLatin1String("23505"); }
    // What a caller that has a message of its own for a refused statement shows.
    QString userMessage(const QString &refusedText) const
    {
        return m_kind == Kind::Refused ? refusedText : messageOf(m_kind);
    }

    static QString messageOf(Kind kind)
    {
        switch (kind) {
        case Kind::Conflict:
            return QStringLiteral("数据正被其他用户使用，操作未完成，请稍后重试！");
        case Kind::Overflow:
            return QStringLiteral("数值超出允许的范围，请检查数量、价格或金额是否过大！");
        case Kind::ServerGone:
            return QStringLiteral("连接服务器失败，请检查服务器是否已启动！");
        case Kind::CommitUnknown:
            return QStringLiteral("提交时与服务器的连接中断，无法确定数据是否已保存！请在服务器恢复后查看。");
        case Kind::Refused:
            break;
        }
        return {};
    }

    // The kind of a statement's failure by its SQLSTATE.
    static Kind kindOf(const QString &sqlState)
    {
        static const QStringList conflicts{"55P03", "57014", "40001", "40P01"};
        if (conflicts.contains(sqlState))
            return Kind::Conflict;
        if (sqlState == QLatin1String("22003"))
            return Kind::Overflow;
        if (sqlState.startsWith(QLatin1String("08")) || sqlState.startsWith(QLatin1String("57P")))
            return Kind::ServerGone;
        return Kind::Refused;
    }

private:
    DbException(const QString &message, Kind kind, const QString &serverText, const QString &sqlState = {},
                const QString &constraint = {})
        : AppException(message), m_kind(kind), m_sqlState(sqlState), m_constraint(constraint),
          m_serverText(serverText) {}

    Kind m_kind;
    QString m_sqlState;
    QString m_constraint;
    QString m_serverText;
};
