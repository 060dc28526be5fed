#pragma once

#include "engine/data/articlejob.h"
#include "support/httpserver.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <mutex>

// The user's site as the publishing step sees it, on a loopback HTTP server: POST "/check" is its duplicate
// check, POST "/post" takes the article and POST "/reply" its replies. Each path answers from a list the
// test sets (taken in order, the last one repeating; until set "0" for the check, "1" for the others).
// Every request is recorded in arrival order with its form decoded in the code page the rule posts in, its
// Cookie and Referer headers, and whether it was answered.
class PublishingEndpoint
{
public:
    struct Answer
    {
        enum class Kind
        {
            Page,  // status and body
            Reset, // the headers promise a body, then the connection closes: no answer reaches the client
            Stall, // nothing until releaseStalls() (or 30 s), then a 503
            Hold   // the page's status and body, but only once releaseHeld() was called (or after 60 s)
        };
        QByteArray body{};
        int status = 200;
        Kind kind = Kind::Page;
        QByteArray setCookie{}; // a Set-Cookie header, when not empty
    };
    // A page whose body is the text in UTF-8.
    static Answer page(const QString &body, int status = 200);
    static Answer reset();
    static Answer stall();
    // The page, held until releaseHeld().
    static Answer held(const QString &body, int status = 200);

    struct Request
    {
        QString path{};
        QList<std::pair<QString, QString>> fields{}; // in the order sent
        QString cookie{};
        QString referer{};
        QString userAgent{};
        QByteArray body{};
        bool answered = false; // an answer (page, held page or 503) was given, not a cut connection

        QStringList names() const;
        // The first field of that name; a null string when there is none.
        QString value(const QString &name) const;
        qsizetype count(const QString &name) const;
    };

    // codePage: the code page the forms are decoded in (0 or 65001 UTF-8, 936 GBK, ...).
    explicit PublishingEndpoint(int codePage = 0);
    ~PublishingEndpoint();

    void setCodePage(int codePage);
    void setAnswers(const QString &path, const QList<Answer> &answers);

    // "http://127.0.0.1:<port>/post", ".../reply" and ".../check".
    QString postUrl() const;
    QString replyUrl() const;
    QString checkUrl() const;

    QList<Request> requests() const;
    QList<Request> requests(const QString &path) const;
    qsizetype count(const QString &path) const;
    void clearRequests();
    void releaseStalls();
    // Answers every held request, and every later one, until setAnswers is called again.
    void releaseHeld();
    // How many requests are being held right now.
    int heldNow() const;

private:
    void answer(const QString &path, const httplib::Request &request, const std::string &body,
                httplib::Response &response);

    LoopbackHttpServer m_server;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_releasing = false;
    bool m_holdReleased = false;
    int m_heldNow = 0;
    int m_codePage = 0;
    QMap<QString, QList<Answer>> m_answers;
    QList<Request> m_requests;
};

// A job that publishes to the endpoint: parameters "title" (the title) and "content" (the body, also the
// reply parameter), the reply number "replyno", limits wide enough for any test text, UTF-8. The
// parameters' values are set, their templates empty, as after MergePageItems.
TRDataFile PublishingJob(const PublishingEndpoint &site, const QString &title, const QString &content);
