#pragma once

#include "platform/Connection.h"

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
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
    // Cuts the next line that sends a simple query starting with `statement`, once; each
    // further call queues one more cut, made after the ones before it.
    void cutAfter(const QByteArray &statement);
    // Whether every queued cut was made and the server has answered the statements.
    bool hasCut() const;
    // Every line, open now or later, goes dead as with a cable pulled: whatever either end
    // sends is dropped, nothing is refused or closed. After `hold` the lines close, so that a
    // client that waits for an answer without end fails its test instead of hanging it.
    void goSilent(std::chrono::seconds hold);
    // The next line that sends a simple query starting with `statement` hears the server's
    // answer up to its last message, ReadyForQuery, which never comes: the line goes dead right
    // there, as with goSilent, and is closed after `hold`.
    void silenceBeforeReady(const QByteArray &statement, std::chrono::seconds hold);
    // Whether a dead line is still held open, not yet closed after its hold.
    bool holdsADeadLine() const;

private:
    void acceptLoop();
    void relay(int client, int server);
    bool matches(const QByteArray &chunk);
    std::optional<std::chrono::seconds> silencedBeforeReady(const QByteArray &chunk);
    bool silent() const;
    void waitSilently();
    void holdDead(std::chrono::steady_clock::time_point until);

    ConnectionParams m_server;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_mutex;
    std::deque<QByteArray> m_cuts;      // statements still to cut after, in order
    int m_cutting = 0;                  // cut lines whose statement the server is still answering
    std::optional<std::chrono::steady_clock::time_point> m_silentUntil;
    std::deque<std::pair<QByteArray, std::chrono::seconds>> m_silences;   // silenceBeforeReady, in order
    int m_deadLines = 0;                // lines held open while dead
    std::thread m_acceptor;
    std::vector<std::thread> m_relays;
};
