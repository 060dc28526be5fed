#pragma once

#include <QString>

// One translation of a text: locally between simplified and traditional Chinese, or through one of two web
// translation services (Google's and Youdao's web forms) whose addresses are settings of Orvinta.ini,
// section [translate]: "googleurl", "youdaourl" and the Youdao caller identifier "keyfrom".
//
// A translation that did not happen is never passed off as one: ok is false whenever a text that is not
// blank could not be translated (the service failed, answered nothing usable, a stop ended it, the address
// is not set, the mode and languages have no translation). Callers fail their own step on it.

enum TranslationMode
{
    TranslateByGoogle = 0,
    TranslateByYoudao = 1,
    TranslateLocally = 3 // simplified <-> traditional Chinese, no network
};

struct Translation
{
    QString text;
    bool ok = false;
};

// mode: a TranslationMode; source and target: language codes ("zh-CN", "zh-TW", "en", ...); delaySeconds:
// the wait before every attempt (the collection rule's access delay). The text goes to a service as UTF-8
// whatever codePage (the target site's code page) says. userAgent: the agent of the run (the collection
// rule's pick; empty sends the settings' agent). An empty language or a blank text: the text unchanged, ok,
// and no request.
Translation TranslateText(int mode, const QString &source, const QString &target, const QString &text,
                          int delaySeconds, int codePage, const QString &userAgent = {});

// The two services, given the form-encoded text. A failure has an empty text.
Translation TranslateGoogle(const QString &source, const QString &target, const QString &encodedText,
                            int delaySeconds, const QString &userAgent = {});
Translation TranslateYoudao(const QString &type, const QString &encodedText, int delaySeconds,
                            const QString &userAgent = {});

// Youdao's type for a language pair: "zh-CN" to "en" gives "ZH_CN2EN".
QString YoudaoType(const QString &source, const QString &target);

// The forms as posted, one field a line (the form fetch joins the lines with "&").
QString GoogleForm(const QString &source, const QString &target, const QString &encodedText);
QString YoudaoForm(const QString &type, const QString &encodedText);

// What the answers mean. Empty when the answer holds no translation.
QString ParseGoogleAnswer(const QString &answer);
// template: the result template (the settings' transruleyd; empty takes the built-in one).
QString ParseYoudaoAnswer(const QString &answer, const QString &resultTemplate);
// Markup that machine translation damages ("< b >", "&lt; ", "a = b", ...) put right again.
QString RepairTranslatedMarkup(const QString &text);

// The service addresses from Orvinta.ini, with their built-in defaults when the keys are missing.
QString GoogleServiceAddress();
QString YoudaoServiceAddress();
QString YoudaoKeyFrom();
