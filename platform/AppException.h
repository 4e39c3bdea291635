#pragma once

#include <QString>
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

// A statement refused by the database server; the message is the server's own text.
class DbException : public AppException
{
public:
    using AppException::AppException;
};
