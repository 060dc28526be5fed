// Minimal stand-ins for routines of other engine topics, until those land.
#include "engine/netseams.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

QString NormalizeUrl(const QString &url)
{
    return url.trimmed();
}
QString AbsoluteReferer(const QString &referer, const QString &url)
{
    return QUrl(url).resolved(QUrl(referer)).toString();
}
QString ContentDispositionName(const QString &headers)
{
    static const QRegularExpression re(
        QStringLiteral("Content-Disposition:[^\\r\\n]*filename=\"?([^\";\\r\\n]+)"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(headers).captured(1).trimmed();
}
QString MimeTypeToExt(const QString &headers)
{
    static const QRegularExpression re(QStringLiteral("Content-Type:\\s*([^;\\r\\n]+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QString type = re.match(headers).captured(1).trimmed().toLower();
    if (type == QLatin1String("image/png"))
        return QStringLiteral(".png");
    if (type == QLatin1String("image/jpeg"))
        return QStringLiteral(".jpg");
    return {};
}
QString UrlFileName(const QString &url)
{
    QString path = url.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('#'), 0, 0);
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}
QString PathFileExt(const QString &name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}
QString PathFileName(const QString &path)
{
    static const QRegularExpression re(QStringLiteral("[/\\\\:]"));
    return path.mid(path.lastIndexOf(re) + 1);
}
QString StripUrlSuffix(const QString &name)
{
    return name.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('#'), 0, 0);
}
QString SniffFileExt(const QByteArray &firstBytes)
{
    if (firstBytes.startsWith("\x89PNG"))
        return QStringLiteral(".png");
    if (firstBytes.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral(".jpg");
    return {};
}
QString DecodeDownloadLink(const QString &url)
{
    return url;
}
bool CopyFileStream(const QString &from, const QString &to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}
FtpUrlParts ParseFtpUrl(const QString &url)
{
    const QUrl parsed(url);
    FtpUrlParts parts;
    parts.scheme = parsed.scheme().toLower();
    parts.host = parsed.host();
    parts.port = parsed.port(21);
    parts.user = parsed.userName().isEmpty() ? QStringLiteral("anonymous") : parsed.userName();
    parts.password = parsed.password();
    const QString path = parsed.path();
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    parts.folder = path.left(slash + 1);
    parts.file = path.mid(slash + 1);
    return parts;
}
