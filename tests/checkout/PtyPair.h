#pragma once

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

// A pseudo-terminal pair: the display writes to the slave end, the test reads the master end.
class PtyPair
{
public:
    PtyPair()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
            return;
        m_slave = QString::fromLocal8Bit(ptsname(m_master));
        termios raw{};
        tcgetattr(m_master, &raw);
        cfmakeraw(&raw);
        tcsetattr(m_master, TCSANOW, &raw);
    }
    ~PtyPair()
    {
        if (m_master >= 0)
            close(m_master);
    }

    const QString &slavePath() const { return m_slave; }

    // Everything that arrives until nothing more comes for a moment.
    QByteArray readAll(int quietMs = 150)
    {
        QByteArray bytes;
        pollfd fd{m_master, POLLIN, 0};
        while (poll(&fd, 1, quietMs) > 0 && (fd.revents & POLLIN)) {
            char buffer[256];
            const ssize_t n = read(m_master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            bytes.append(buffer, n);
        }
        return bytes;
    }

private:
    int m_master = -1;
    QString m_slave;
};

// Whether this process holds a file descriptor on `path`.
inline bool processHoldsOpen(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QStringList fds = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files);
    for (const QString &fd : fds) {
        if (QFileInfo(QStringLiteral("/proc/self/fd/") + fd).symLinkTarget() == canonical)
            return true;
    }
    return false;
}

inline QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (int value : values)
        result.append(char(value));
    return result;
}

inline QByteArray shown(const char *number, char lamp)
{
    return bytes({0x1B, 0x51, 0x41}) + number + bytes({0x0D, 0x1B, 0x73}) + lamp;
}


// Bytes as hex pairs, readable in a failure message.
inline std::string hex(const QByteArray &bytes)
{
    return bytes.toHex(' ').toStdString();
}
