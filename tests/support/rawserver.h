#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A TCP server on 127.0.0.1 and a free port for answers no well-behaved server library sends: trickles,
// stalls, broken bytes, connections closed under a request. Connections are handled one after another in the
// server's thread, or each in a thread of its own (a client that keeps one connection open while it opens
// another); the handler gets the connected socket and should return once stopping() is true. The server
// stops when the object goes, and then shuts the open connections down.
class RawLoopbackServer
{
public:
    using Handler = std::function<void(int socket, RawLoopbackServer &server)>;
    enum class Connections
    {
        OneAfterAnother,
        AtOnce
    };

    explicit RawLoopbackServer(Handler handler, Connections connections = Connections::OneAfterAnother);
    ~RawLoopbackServer();
    RawLoopbackServer(const RawLoopbackServer &) = delete;
    RawLoopbackServer &operator=(const RawLoopbackServer &) = delete;

    int port() const { return m_port; }
    QString url(const QString &path) const;
    bool stopping() const { return m_stop; }

    // Reads the request head (up to its empty line) from the socket.
    static QByteArray readRequest(int socket);
    // Reads the body the head announces (Content-Length) after the part of it that came with the head.
    static QByteArray readBody(int socket, const QByteArray &head);
    // The peer has closed its side of the connection.
    static bool peerClosed(int socket);
    // Sends the bytes; false when the peer has gone.
    static bool send(int socket, const QByteArray &bytes);
    // Sends the bytes chunk by chunk with a pause after each, until all are sent, the peer goes or the server
    // stops; false when it did not get through.
    bool trickle(int socket, const QByteArray &bytes, int chunk, int pauseMs) const;

private:
    void serve();

    Handler m_handler;
    Connections m_connections;
    std::mutex m_mutex;
    std::vector<std::thread> m_connectionThreads;
    std::vector<int> m_openSockets;
    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A site that answers GETs ("ok") on kept-alive connections and takes every POST without answering: once the
// request has arrived the connection closes without a byte. Counts what came, and on how many connections.
class PostSwallowingSite
{
public:
    PostSwallowingSite();
    QString url(const QString &path) const { return m_server.url(path); }
    int posts() const { return m_posts; }
    int connections() const { return m_connections; }

private:
    void serve(int socket, RawLoopbackServer &server);

    std::atomic<int> m_posts{0};
    std::atomic<int> m_connections{0};
    RawLoopbackServer m_server; // last: its threads use the counts
};
