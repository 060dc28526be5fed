#pragma once

#include <QDateTime>
#include <QString>

// Value templates: texts whose tags stand for values produced when the template is used. Random strings
// "<%rs=min-max,chars%>", random picks "<%r=a,b,1-9,a-z%>", times "<[time=format]>" and "<%t=format%>", step
// counters "<%s=loop,start,end,step,current%>" and one sub-loop counter "<%l=...%>" that runs through its
// range for every step.

// One value of the template; the template comes back with its counters advanced, for the caller to store.
void ExpandValueMarkers(QString &valueTemplate, QString &value);
// Up to maxCount successive values of a template with counters, one per line, each ended by CR LF; the
// template itself is not changed.
QString ExpandValueMarkersTest(const QString &valueTemplate, int maxCount);

QString ExpandRandomString(const QString &text);
QString ExpandRandomPick(const QString &text);
// Every "<[time=...]>" tag, or every "<%t=...%>" tag, formatted with the given time.
QString ExpandTimeFieldMarker(const QString &text, const QDateTime &time);
QString ExpandTimeMarker(const QString &text, const QDateTime &time);

// The format codes u, yyyy, yy, y, mm, m, dd, d, hh, h, ii, i, ss, s, YYYY, YY, Y, M, D, H, I, S, W, w
// replaced wherever they stand, in that order.
QString FormatTimePattern(const QString &format, const QDateTime &time);
// "zh" gives the Chinese day name, any other language the English one.
QString DayOfWeekText(const QString &language, const QDateTime &time);
// Entry n of the Chinese number words: 0 to 59 the numbers, 60 to 69 the digits; empty outside.
QString TimeWordByIndex(int n);
// Digit words of the first count digits of the number (at least one); empty when it is not a number.
QString DigitsAsWords(const QString &number, int count);
// The number cut to its last width digits, or padded with zeros to the width when pad is set.
QString PadNumberText(qint64 number, int width, bool pad);
// The number padded on the left with zeros to the width, never cut.
QString ZeroPad(int width, qint64 number);

// The tag of a kind written around its value ("data", "time", "newtime", "noeq", "varnoin", "random",
// "randompos", "rndstr", "step", "steploop"); empty for an empty value or an unknown kind.
QString MarkerText(const QString &value, const QString &kind);
