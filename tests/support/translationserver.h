#pragma once

#include "support/httpserver.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>

// A stand-in for both web translation services on a loopback HTTP server: POST "/translate_a/t" answers
// as Google's form does ([[["<translation>","<source>",null,null,1]],null,"en"]), POST "/translate" as
// Youdao's ("errorCode=0\r\nresult=<translation>\r\n"). Every answer sets a cookie, so a test can tell
// whether the client sends it back. Tests point Orvinta.ini's [translate] addresses at it, so no test
// ever reaches a real service.
class TranslationStandIn
{
public:
    enum class Answer
    {
        Translate,      // the service's own answer form
        ServerError,    // HTTP 500
        EmptyBody,      // HTTP 200 with nothing in it
        Stall,          // accepts the request and sends nothing until released (or 30 s)
        WithoutPattern, // HTTP 200 with a page that holds no translation
        GivenBody       // HTTP 200 with the body set by setBody()
    };

    struct Request
    {
        QString path;
        QMap<QString, QString> form; // each field decoded as UTF-8
        QStringList fieldOrder;
        QString cookie; // the Cookie header as received
        QString userAgent;
    };

    TranslationStandIn();
    ~TranslationStandIn();

    // The next `times` requests are answered so (every later one with -1); then Translate again.
    void answerWith(Answer answer, int times = -1);
    void setBody(const QByteArray &body);
    // What the service makes of a text; "EN[" + text + "]" unless set.
    void setTranslator(std::function<QString(const QString &)> translate);

    // "http://127.0.0.1:<port>"
    QString address() const;
    // Points googleurl and youdaourl of section [translate] of the INI file at the stand-in.
    bool writeAddresses(const QString &iniPath) const;

    QList<Request> requests() const;
    qsizetype requestCount() const;
    // Ends every stall now.
    void releaseStalls();

private:
    void answer(const httplib::Request &request, const std::string &body, httplib::Response &response,
                bool google);

    LoopbackHttpServer m_server;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_releasing = false;
    Answer m_answer = Answer::Translate;
    int m_times = -1;
    QByteArray m_body;
    std::function<QString(const QString &)> m_translate;
    QList<Request> m_requests;
};

// The fields of a form body ("a=1&b=x+y"), each name and value percent-decoded as UTF-8, in order.
QList<std::pair<QString, QString>> decodeFormBody(const QByteArray &body);
