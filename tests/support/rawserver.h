#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <thread>

// A TCP server on 127.0.0.1 and a free port for answers no well-behaved server library sends: trickles,
// stalls, broken bytes. Connections are handled one after another in the server's thread; the handler gets
// the connected socket and should return once stopping() is true. The server stops when the object goes.
class RawLoopbackServer
{
public:
    using Handler = std::function<void(int socket, RawLoopbackServer &server)>;

    explicit RawLoopbackServer(Handler handler);
    ~RawLoopbackServer();
    RawLoopbackServer(const RawLoopbackServer &) = delete;
    RawLoopbackServer &operator=(const RawLoopbackServer &) = delete;

    int port() const { return m_port; }
    QString url(const QString &path) const;
    bool stopping() const { return m_stop; }

    // Reads the request head (up to its empty line) from the socket.
    static QByteArray readRequest(int socket);
    // Sends the bytes; false when the peer has gone.
    static bool send(int socket, const QByteArray &bytes);
    // Sends the bytes chunk by chunk with a pause after each, until all are sent, the peer goes or the server
    // stops; false when it did not get through.
    bool trickle(int socket, const QByteArray &bytes, int chunk, int pauseMs) const;

private:
    void serve();

    Handler m_handler;
    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
