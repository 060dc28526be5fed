#pragma once

// Routines of other engine topics that the network clients and the fetch routines call.
#include "engine/browsersettings.h"
#include "engine/encoding.h"
#include "engine/pagedecode.h"
#include "engine/programfolder.h"
#include "engine/text.h"

#include <QByteArray>
#include <QString>

QString NormalizeUrl(const QString &url);
QString AbsoluteReferer(const QString &referer, const QString &url);
QString ContentDispositionName(const QString &headers);
QString MimeTypeToExt(const QString &headers);
QString UrlFileName(const QString &url);
QString PathFileExt(const QString &name);
QString PathFileName(const QString &path);
QString StripUrlSuffix(const QString &name);
QString SniffFileExt(const QByteArray &firstBytes);
QString DecodeDownloadLink(const QString &url);
bool CopyFileStream(const QString &from, const QString &to);

struct FtpUrlParts
{
    QString scheme, host, user, password, folder, file;
    int port = 21;
};
FtpUrlParts ParseFtpUrl(const QString &url);
