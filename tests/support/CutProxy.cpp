/*
 * Relays PostgreSQL client connections through a loopback listener so that a test can break them
 * at chosen moments. The constructor's acceptor thread takes each client, opens its own connection
 * to the real server and starts a relay thread that copies bytes both ways. Tests queue statements
 * with cutAfter or silenceBeforeReady, or call goSilent; the relays take those queued entries,
 * first in first out, under m_mutex. hasCut and holdsADeadLine let the test see when a cut is
 * finished or a connection is being held dead. The destructor sets m_stopping, which ends the
 * acceptor and every relay within a poll round.
 */
#include "support/CutProxy.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {

// A message's length field: four bytes, most significant first, counting themselves.
qint64 messageLength(const QByteArray &bytes, qsizetype at)
{
    // Bytes at+1 to at+4 are read big-endian, so 00 00 00 0A gives 10; the caller must make sure
    // those four bytes exist.
    qint64 length = 0;
    for (int i = 1; i <= 4; ++i)
        length = length << 8 | quint8(bytes[at + i]);
    return length;
}

// Whether `chunk` holds a simple query ('Q', its length, the text and a zero byte) whose text
// starts with `statement`.
bool holdsQuery(const QByteArray &chunk, const QByteArray &statement)
{
    // Each 'Q' in the chunk is tried, since the byte may also sit inside another message; at + 5
    // <= size keeps the four length bytes inside the chunk.
    for (qsizetype at = chunk.indexOf('Q'); at >= 0 && at + 5 <= chunk.size(); at = chunk.indexOf('Q', at + 1)) {
        const qint64 length = messageLength(chunk, at);
        // For "Q", length 10 and "begin" followed by the zero byte, end is 0 + 10 and the text is
        // the five bytes from 5 to 9.
        const qsizetype end = at + length;     // the zero byte
        if (length > 4 && end < chunk.size() && chunk[end] == '\0' && chunk.mid(at + 5, end - at - 5).startsWith(statement))
            return true;
    }
    return false;
}

// Passes the whole messages of `answer` on to `client` and takes them out of it, up to the
// ReadyForQuery that ends an answer; true when that one is at the front now.
bool passUpToReady(int client, QByteArray &answer)
{
    // Five bytes are the type and length; with fewer, or with only part of a message, the rest
    // waits for the next recv.
    while (answer.size() >= 5) {
        if (answer[0] == 'Z')
            return true;
        // The type byte is not counted by the length, so a message with length 13 takes 14 bytes.
        const qsizetype size = 1 + messageLength(answer, 0);
        if (answer.size() < size)
            return false;
        send(client, answer.constData(), size_t(size), MSG_NOSIGNAL);
        answer.remove(0, size);
    }
    return false;
}

int connectTo(const QString &host, const QString &port)
{
    // Only IPv4 and the first address found are used.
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
    // Port 0, left by the zeroed address, lets the system choose a free port, which getsockname
    // then reads back.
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
    // Shutting the listener down makes the blocked accept fail, which ends acceptLoop.
    shutdown(m_listener, SHUT_RDWR);
    ::close(m_listener);
    // The acceptor is joined first because it is the thread that adds to m_relays.
    m_acceptor.join();
    for (std::thread &relay : m_relays)
        relay.join();
}

ConnectionParams CutProxy::params() const
{
    ConnectionParams params = m_server;
    // Clients given these params reach the server only through this relay.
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
    // True once every queued cut has been taken and no relay is still waiting for the server's
    // answer to its cut.
    return m_cuts.empty() && m_cutting == 0;
}

void CutProxy::goSilent(std::chrono::seconds hold)
{
    const std::lock_guard lock(m_mutex);
    m_silentUntil = std::chrono::steady_clock::now() + hold;
}

void CutProxy::silenceBeforeReady(const QByteArray &statement, std::chrono::seconds hold)
{
    const std::lock_guard lock(m_mutex);
    m_silences.emplace_back(statement, hold);
}

bool CutProxy::holdsADeadLine() const
{
    const std::lock_guard lock(m_mutex);
    return m_deadLines > 0;
}

bool CutProxy::silent() const
{
    const std::lock_guard lock(m_mutex);
    return m_silentUntil.has_value();
}

void CutProxy::waitSilently()
{
    std::chrono::steady_clock::time_point until;
    {
        const std::lock_guard lock(m_mutex);
        until = *m_silentUntil;
    }
    holdDead(until);
}

void CutProxy::holdDead(std::chrono::steady_clock::time_point until)
{
    {
        const std::lock_guard lock(m_mutex);
        ++m_deadLines;
    }
    // Sleeping in 50 ms steps lets the destructor's m_stopping end the hold early.
    while (!m_stopping && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::lock_guard lock(m_mutex);
    --m_deadLines;
}

void CutProxy::acceptLoop()
{
    while (!m_stopping) {
        // Fails once the destructor has shut the listener down.
        const int client = accept(m_listener, nullptr, nullptr);
        if (client < 0)
            return;
        // Empty host or port falls back to localhost and 5432.
        const int server = connectTo(m_server.host.isEmpty() ? QStringLiteral("localhost") : m_server.host,
                                     m_server.port.isEmpty() ? QStringLiteral("5432") : m_server.port);
        if (server < 0) {
            ::close(client);
            continue;
        }
        m_relays.emplace_back([this, client, server] { relay(client, server); });
    }
}

// The next cut is taken when the chunk holds a query that starts with its statement.
bool CutProxy::matches(const QByteArray &chunk)
{
    const std::lock_guard lock(m_mutex);
    if (m_cuts.empty() || !holdsQuery(chunk, m_cuts.front()))
        return false;
    m_cuts.pop_front();
    ++m_cutting;
    return true;
}

// The hold of the next silenceBeforeReady, taken when the chunk holds its query.
std::optional<std::chrono::seconds> CutProxy::silencedBeforeReady(const QByteArray &chunk)
{
    const std::lock_guard lock(m_mutex);
    if (m_silences.empty() || !holdsQuery(chunk, m_silences.front().first))
        return std::nullopt;
    const std::chrono::seconds hold = m_silences.front().second;
    m_silences.pop_front();
    return hold;
}

void CutProxy::relay(int client, int server)
{
    pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    char buffer[16384];
    bool clientGone = false;
    std::optional<std::chrono::seconds> holdBeforeReady;
    QByteArray heldAnswer;      // of the query whose ReadyForQuery never comes, not passed on yet
    while (!m_stopping) {
        // The 100 ms timeout lets the loop check m_stopping and goSilent even while no bytes flow.
        const bool ready = poll(ends, 2, 100) > 0;
        // Once goSilent is called, each relay holds its connection without passing anything, then
        // closes both ends.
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
            // The bytes go to the server before the check, so a cut statement still reaches the
            // server.
            send(server, buffer, size_t(size), MSG_NOSIGNAL);
            if (matches(QByteArray(buffer, int(size)))) {
                // The client hears nothing more; the server gets the statement and answers it.
                ::close(client);
                clientGone = true;
                pollfd answer{server, POLLIN, 0};
                // Waits up to five seconds for the server to start its answer, which is never read
                // or passed on, before the cut counts as done.
                poll(&answer, 1, 5000);
                const std::lock_guard lock(m_mutex);
                --m_cutting;
                break;
            }
            // Only the first matching query of a connection is held.
            if (!holdBeforeReady)
                holdBeforeReady = silencedBeforeReady(QByteArray(buffer, int(size)));
        }
        if (ends[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t size = recv(server, buffer, sizeof buffer, 0);
            if (size <= 0)
                break;
            if (!holdBeforeReady) {
                send(client, buffer, size_t(size), MSG_NOSIGNAL);
                continue;
            }
            // From here the server's bytes collect in heldAnswer, and each whole message before
            // the ReadyForQuery is sent on.
            heldAnswer.append(buffer, size);
            if (passUpToReady(client, heldAnswer)) {
                // The ReadyForQuery stays unsent: the client gets the whole answer but never the
                // signal that it ended, and after the hold both ends are closed.
                holdDead(std::chrono::steady_clock::now() + *holdBeforeReady);
                break;
            }
        }
    }
    // A cut has already closed the client, so it is not closed twice.
    if (!clientGone)
        ::close(client);
    ::close(server);
}
