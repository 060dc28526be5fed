#pragma once

#include <httplib.h>

#include <QString>
#include <memory>
#include <thread>

// An HTTP server on 127.0.0.1 and a free port, running in a thread of the test process for as long as the
// object lives. Add handlers through server() before calling start().
class LoopbackHttpServer
{
public:
    LoopbackHttpServer();
    // An HTTPS server with the given certificate and key files (PEM).
    LoopbackHttpServer(const QString &certFile, const QString &keyFile);
    ~LoopbackHttpServer();

    httplib::Server &server() { return *m_server; }
    void start();
    void stop();

    int port() const { return m_port; }
    // "http://127.0.0.1:<port>" (or https) followed by the path.
    QString url(const QString &path = QStringLiteral("/")) const;

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    bool m_tls = false;
};
