#include "support/CutProxy.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {

int connectTo(const QString &host, const QString &port)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(host.toUtf8().constData(), port.toUtf8().constData(), &hints, &found) != 0)
        return -1;
    const int fd = socket(found->ai_family, found->ai_socktype, found->ai_protocol);
    if (fd >= 0 && ::connect(fd, found->ai_addr, found->ai_addrlen) != 0) {
        ::close(fd);
        freeaddrinfo(found);
        return -1;
    }
    freeaddrinfo(found);
    return fd;
}

} // namespace

CutProxy::CutProxy(const ConnectionParams &server) : m_server(server)
{
    m_listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0 || listen(m_listener, 8) != 0
        || getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        throw std::runtime_error("the relay cannot listen");
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

CutProxy::~CutProxy()
{
    m_stopping = true;
    shutdown(m_listener, SHUT_RDWR);
    ::close(m_listener);
    m_acceptor.join();
    for (std::thread &relay : m_relays)
        relay.join();
}

ConnectionParams CutProxy::params() const
{
    ConnectionParams params = m_server;
    params.host = QStringLiteral("127.0.0.1");
    params.port = QString::number(m_port);
    return params;
}

void CutProxy::cutAfter(const QByteArray &statement)
{
    const std::lock_guard lock(m_mutex);
    m_cuts.push_back(statement);
}

bool CutProxy::hasCut() const
{
    const std::lock_guard lock(m_mutex);
    return m_cuts.empty() && m_cutting == 0;
}

void CutProxy::goSilent(std::chrono::seconds hold)
{
    const std::lock_guard lock(m_mutex);
    m_silentUntil = std::chrono::steady_clock::now() + hold;
}

bool CutProxy::silent() const
{
    const std::lock_guard lock(m_mutex);
    return m_silentUntil.has_value();
}

void CutProxy::waitSilently()
{
    while (!m_stopping) {
        {
            const std::lock_guard lock(m_mutex);
            if (std::chrono::steady_clock::now() >= *m_silentUntil)
                return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void CutProxy::acceptLoop()
{
    while (!m_stopping) {
        const int client = accept(m_listener, nullptr, nullptr);
        if (client < 0)
            return;
        const int server = connectTo(m_server.host.isEmpty() ? QStringLiteral("localhost") : m_server.host,
                                     m_server.port.isEmpty() ? QStringLiteral("5432") : m_server.port);
        if (server < 0) {
            ::close(client);
            continue;
        }
        m_relays.emplace_back([this, client, server] { relay(client, server); });
    }
}

// A simple query is 'Q', its length (counting itself), the text and a zero byte. The next cut
// is taken when the chunk holds one that starts with its statement.
bool CutProxy::matches(const QByteArray &chunk)
{
    const std::lock_guard lock(m_mutex);
    if (m_cuts.empty())
        return false;
    const QByteArray &statement = m_cuts.front();
    for (qsizetype at = chunk.indexOf('Q'); at >= 0 && at + 5 <= chunk.size(); at = chunk.indexOf('Q', at + 1)) {
        qint64 length = 0;
        for (int i = 1; i <= 4; ++i)
            length = length << 8 | quint8(chunk[at + i]);
        const qsizetype end = at + length;     // the zero byte
        if (length > 4 && end < chunk.size() && chunk[end] == '\0'
            && chunk.mid(at + 5, end - at - 5).startsWith(statement)) {
            m_cuts.pop_front();
            ++m_cutting;
            return true;
        }
    }
    return false;
}

void CutProxy::relay(int client, int server)
{
    pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    char buffer[16384];
    bool clientGone = false;
    while (!m_stopping) {
        const bool ready = poll(ends, 2, 100) > 0;
        if (silent()) {
            waitSilently();
            break;
        }
        if (!ready)
            continue;
        if (ends[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t size = recv(client, buffer, sizeof buffer, 0);
            if (size <= 0)
                break;
            send(server, buffer, size_t(size), MSG_NOSIGNAL);
            if (matches(QByteArray(buffer, int(size)))) {
                // The client hears nothing more; the server gets the statement and answers it.
                ::close(client);
                clientGone = true;
                pollfd answer{server, POLLIN, 0};
                poll(&answer, 1, 5000);
                const std::lock_guard lock(m_mutex);
                --m_cutting;
                break;
            }
        }
        if (ends[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t size = recv(server, buffer, sizeof buffer, 0);
            if (size <= 0)
                break;
            send(client, buffer, size_t(size), MSG_NOSIGNAL);
        }
    }
    if (!clientGone)
        ::close(client);
    ::close(server);
}
