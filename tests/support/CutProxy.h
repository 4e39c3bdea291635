#pragma once

#include "platform/Connection.h"

#include <QByteArray>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

// A relay between a client and the test server on a port of its own, which can cut a client's
// line the moment the client has sent a given statement: the server receives and runs it, the
// client never hears the answer. Stands for a network that fails at the worst moment.
class CutProxy
{
public:
    explicit CutProxy(const ConnectionParams &server);
    ~CutProxy();
    CutProxy(const CutProxy &) = delete;
    CutProxy &operator=(const CutProxy &) = delete;

    // The server's parameters with this relay's address.
    ConnectionParams params() const;
    // Cuts the next line that sends `statement` as a simple query, once.
    void cutAfter(const QByteArray &statement);
    bool hasCut() const { return m_cut; }

private:
    void acceptLoop();
    void relay(int client, int server);
    bool matches(const QByteArray &chunk);

    ConnectionParams m_server;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_cut{false};
    QByteArray m_statement;
    std::atomic<bool> m_armed{false};
    std::thread m_acceptor;
    std::vector<std::thread> m_relays;
};
