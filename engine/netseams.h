#pragma once

// Routines of other engine topics that the network clients and the fetch routines call.
#include <QByteArray>
#include <QString>

QString DecodePageBytes(const QByteArray &bytes, const QString &headers, int codepage);
QByteArray InflateBody(const QByteArray &body);
bool GetIeProxy(const QString &scheme, QString &host, int &port);

QString NormalizeUrl(const QString &url);
QString AbsoluteReferer(const QString &referer, const QString &url);
QString EncodeUrlForCodePage(const QString &url, int codepage);
QString EncodeQueryForCodePage(const QString &text, int codepage);
QString ContentDispositionName(const QString &headers);
QString MimeTypeToExt(const QString &headers);
QString UrlFileName(const QString &url);
QString PathFileExt(const QString &name);
QString PathFileName(const QString &path);
QString StripUrlSuffix(const QString &name);
QString SniffFileExt(const QByteArray &firstBytes);
QString DecodeDownloadLink(const QString &url);
QString EscapeFileName(const QString &name);
bool CopyFileStream(const QString &from, const QString &to);
qint64 GetFileSize64(const QString &path);

struct FtpUrlParts
{
    QString scheme, host, user, password, folder, file;
    int port = 21;
};
FtpUrlParts ParseFtpUrl(const QString &url);
