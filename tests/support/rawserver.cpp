/*
 * Runs a listening socket and hands each accepted connection to a handler that reads and writes
 * raw bytes. One thread accepts; it either runs the handler itself or starts a thread per
 * connection, whose socket stays listed under the mutex until the handler returns. The server
 * closes the socket after the handler, so a handler ends a connection just by returning.
 */
#include "support/rawserver.h"

#include <QList>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

RawLoopbackServer::RawLoopbackServer(Handler handler, Connections connections)
    : m_handler(std::move(handler)), m_connections(connections)
{
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays zero, so the system picks a free one; getsockname then reads it back for
    // url().
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::listen(m_socket, 8);
    socklen_t length = sizeof address;
    ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
}

RawLoopbackServer::~RawLoopbackServer()
{
    // The order matters: the flag is set before accept is woken, and the accepting thread is
    // joined first so that no connection can be added while the lists are walked. A handler
    // running in that thread must return by itself, because its socket is not in the list.
    m_stop = true;
    ::shutdown(m_socket, SHUT_RDWR);
    ::close(m_socket);
    m_thread.join();
    {
        const std::lock_guard lock(m_mutex);
        for (const int socket : m_openSockets)
            ::shutdown(socket, SHUT_RDWR);
    }
    // Joined without the mutex, since each connection thread needs it to finish.
    for (std::thread &thread : m_connectionThreads)
        thread.join();
}

QString RawLoopbackServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

void RawLoopbackServer::serve()
{
    while (!m_stop) {
        const int client = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        if (m_connections == Connections::OneAfterAnother) {
            m_handler(client, *this);
            ::close(client);
            continue;
        }
        const std::lock_guard lock(m_mutex);
        m_openSockets.push_back(client);
        m_connectionThreads.emplace_back([this, client] {
            m_handler(client, *this);
            const std::lock_guard done(m_mutex);
            // Unlisted before it is closed, both under the lock, so the destructor cannot shut
            // down a descriptor number that has since been reused.
            std::erase(m_openSockets, client);
            ::close(client);
        });
    }
}

namespace {

// Appends what the socket has within two seconds; false when nothing came or the peer has gone.
bool readMore(int socket, QByteArray &bytes)
{
    pollfd wait{socket, POLLIN, 0};
    if (::poll(&wait, 1, 2000) <= 0)
        return false;
    char buffer[4096];
    const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
    if (n <= 0)
        return false;
    bytes.append(buffer, n);
    return true;
}

} // namespace

QByteArray RawLoopbackServer::readBody(int socket, const QByteArray &head)
{
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0)
        return {};
    qsizetype length = 0;
    // Without a usable length the result is just what came with the head. With a length of 5 and
    // "ab" already there, it reads on for three more bytes; a silent or closed peer leaves the
    // body short.
    for (const QByteArray &line : head.left(end).split('\n')) {
        if (line.trimmed().toLower().startsWith("content-length:"))
            length = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    QByteArray body = head.mid(end + 4);
    while (body.size() < length && readMore(socket, body)) {
    }
    return body;
}

bool RawLoopbackServer::peerClosed(int socket)
{
    char byte = 0;
    // Peeking leaves the byte for the next read. Zero means an orderly close, while "would block"
    // means open but idle; unread data also counts as open.
    const ssize_t n = ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

QByteArray RawLoopbackServer::readRequest(int socket)
{
    QByteArray request;
    // Stops after two silent seconds too, so the result can be empty or incomplete, and it may
    // already hold the start of the body.
    while (!request.contains("\r\n\r\n") && readMore(socket, request)) {
    }
    return request;
}

bool RawLoopbackServer::send(int socket, const QByteArray &bytes)
{
    // MSG_NOSIGNAL turns a vanished peer into a false result instead of a SIGPIPE that would end
    // the process. A partial send is also false.
    return ::send(socket, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
}

bool RawLoopbackServer::trickle(int socket, const QByteArray &bytes, int chunk, int pauseMs) const
{
    // The chunk must be above zero or the loop never advances. Ten bytes in chunks of 4 go out as
    // 4, 4 and 2.
    for (qsizetype at = 0; at < bytes.size(); at += chunk) {
        if (m_stop || !send(socket, bytes.mid(at, chunk)))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    return true;
}

PostSwallowingSite::PostSwallowingSite()
    : m_server([this](int socket, RawLoopbackServer &server) { serve(socket, server); },
               RawLoopbackServer::Connections::AtOnce)
{
}

void PostSwallowingSite::serve(int socket, RawLoopbackServer &server)
{
    ++m_connections;
    while (!server.stopping()) {
        const QByteArray head = RawLoopbackServer::readRequest(socket);
        if (head.isEmpty()) {
            // An empty head can also mean a quiet kept-alive connection, so only a closed one ends
            // the loop.
            if (RawLoopbackServer::peerClosed(socket))
                return;
            continue;
        }
        if (head.startsWith("POST ")) {
            // The body is read before counting, so a counted POST has been taken in as far as it
            // arrived.
            RawLoopbackServer::readBody(socket, head);
            ++m_posts;
            return;
        }
        RawLoopbackServer::send(socket,
                                "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nok");
    }
}
