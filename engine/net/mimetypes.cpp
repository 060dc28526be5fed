#include "engine/net/mimetypes.h"

#include "engine/text/charset.h"
#include "engine/text/encoding.h"
#include "engine/text/filenames.h"
#include "engine/text/text.h"

#include <QList>
#include <QStringView>
#include <array>
#include <utility>

namespace {

// Content types and their extensions, compared in this order.
const std::array<std::pair<const char *, const char *>, 126> mimeTable = {{
    {"application/envoy", ".evy"},
    {"application/fractals", ".fif"},
    {"application/futuresplash", ".spl"},
    {"application/hta", ".hta"},
    {"application/internet-property-stream", ".acx"},
    {"application/mac-binhex40", ".hqx"},
    {"application/msword", ".doc"},
    {"application/oda", ".oda"},
    {"application/olescript", ".axs"},
    {"application/pdf", ".pdf"},
    {"application/pics-rules", ".prf"},
    {"application/pkcs10", ".p10"},
    {"application/pkix-crl", ".crl"},
    {"application/postscript", ".ps"},
    {"application/rtf", ".rtf"},
    {"application/set-payment-initiation", ".setpay"},
    {"application/set-registration-initiation", ".setreg"},
    {"application/vnd.openxmlformats", ".docx"},
    {"application/vnd.ms-excel", ".xls"},
    {"application/vnd.ms-outlook", ".msg"},
    {"application/vnd.ms-pkicertstore", ".sst"},
    {"application/vnd.ms-pkiseccat", ".cat"},
    {"application/vnd.ms-pkistl", ".stl"},
    {"application/vnd.ms-powerpoint", ".ppt"},
    {"application/vnd.ms-project", ".mpp"},
    {"application/vnd.ms-works", ".wps"},
    {"application/winhlp", ".hlp"},
    {"application/x-bcpio", ".bcpio"},
    {"application/x-cdf", ".cdf"},
    {"application/x-compress", ".z"},
    {"application/x-compressed", ".tgz"},
    {"application/x-cpio", ".cpio"},
    {"application/x-csh", ".csh"},
    {"application/x-director", ".dcr"},
    {"application/x-dvi", ".dvi"},
    {"application/x-gtar", ".gtar"},
    {"application/x-gzip", ".gz"},
    {"application/x-hdf", ".hdf"},
    {"application/x-internet-signup", ".ins"},
    {"application/x-iphone", ".iii"},
    {"application/x-javascript", ".js"},
    {"application/x-latex", ".latex"},
    {"application/x-msaccess", ".mdb"},
    {"application/x-mscardfile", ".crd"},
    {"application/x-msclip", ".clp"},
    {"application/x-msdownload", ".dll"},
    {"application/x-msmediaview", ".mvb"},
    {"application/x-msmetafile", ".wmf"},
    {"application/x-msmoney", ".mny"},
    {"application/x-mspublisher", ".pub"},
    {"application/x-msschedule", ".scd"},
    {"application/x-msterminal", ".trm"},
    {"application/x-mswrite", ".wri"},
    {"application/x-netcdf", ".cdf"},
    {"application/x-perfmon", ".pma"},
    {"application/x-pkcs12", ".p12"},
    {"application/x-pkcs7-certificates", ".p7b"},
    {"application/x-pkcs7-certreqresp", ".p7r"},
    {"application/x-pkcs7-mime", ".p7m"},
    {"application/x-pkcs7-signature", ".p7s"},
    {"application/x-sh", ".sh"},
    {"application/x-shar", ".shar"},
    {"application/x-shockwave-flash", ".swf"},
    {"application/x-stuffit", ".sit"},
    {"application/x-sv4cpio", ".sv4cpio"},
    {"application/x-sv4crc", ".sv4crc"},
    {"application/x-tar", ".tar"},
    {"application/x-tcl", ".tcl"},
    {"application/x-tex", ".tex"},
    {"application/x-texinfo", ".texi"},
    {"application/x-troff", ".roff"},
    {"application/x-troff-man", ".man"},
    {"application/x-troff-me", ".me"},
    {"application/x-troff-ms", ".ms"},
    {"application/x-ustar", ".ustar"},
    {"application/x-wais-source", ".src"},
    {"application/x-x509-ca-cert", ".cer"},
    {"application/ynd.ms-pkipko", ".pko"},
    {"application/zip", ".zip"},
    {"audio/basic", ".au"},
    {"audio/mid", ".mid"},
    {"audio/mpeg", ".mp3"},
    {"audio/x-aiff", ".aif"},
    {"audio/x-mpegurl", ".m3u"},
    {"audio/x-pn-realaudio", ".ram"},
    {"audio/x-wav", ".wav"},
    {"image/bmp", ".bmp"},
    {"image/cis-cod", ".cod"},
    {"image/gif", ".gif"},
    {"image/ief", ".ief"},
    {"image/png", ".png"},
    {"image/jpeg", ".jpg"},
    {"image/pipeg", ".jfif"},
    {"image/svg+xml", ".svg"},
    {"image/tiff", ".tiff"},
    {"image/x-cmu-raster", ".ras"},
    {"image/x-cmx", ".cmx"},
    {"image/x-icon", ".ico"},
    {"image/x-portable-anymap", ".pnm"},
    {"image/x-portable-bitmap", ".pbm"},
    {"image/x-portable-graymap", ".pgm"},
    {"image/x-portable-pixmap", ".ppm"},
    {"image/x-rgb", ".rgb"},
    {"image/x-xbitmap", ".xbm"},
    {"image/x-xpixmap", ".xpm"},
    {"image/x-xwindowdump", ".xwd"},
    {"message/rfc822", ".mht"},
    {"text/css", ".css"},
    {"text/h323", ".323"},
    {"text/html", ".html"},
    {"text/iuls", ".uls"},
    {"text/plain", ".txt"},
    {"text/richtext", ".rtx"},
    {"text/scriptlet", ".sct"},
    {"text/tab-separated-values", ".tsv"},
    {"text/webviewhtml", ".htt"},
    {"text/x-component", ".htc"},
    {"text/x-setext", ".etx"},
    {"text/x-vcard", ".vcf"},
    {"video/mpeg", ".mpeg"},
    {"video/quicktime", ".mov"},
    {"video/x-la-asf", ".lsf"},
    {"video/x-ms-asf", ".asf"},
    {"video/x-msvideo", ".avi"},
    {"video/x-sgi-movie", ".movie"},
    {"x-world/x-vrml", ".vrml"},
}};

QList<QStringView> headerLines(const QString &headers)
{
    QList<QStringView> lines;
    for (QStringView line : QStringView(headers).tokenize(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        lines.append(line);
    }
    return lines;
}

qsizetype skipBlanks(QStringView line, qsizetype at)
{
    while (at < line.size() && line[at] == u' ')
        ++at;
    return at;
}

// Where the value of a "filename" parameter starts on a line: after "filename", blanks, "=" and blanks, with
// the search starting at from; -1 when the line has no further such parameter. With extended set, the word
// must be followed by "*" (the RFC 5987 form).
qsizetype filenameValueStart(QStringView line, qsizetype from, bool extended)
{
    while (true) {
        const qsizetype word = line.indexOf(u"filename", from, Qt::CaseInsensitive);
        if (word < 0)
            return -1;
        qsizetype at = word + 8;
        if (extended) {
            if (at >= line.size() || line[at] != u'*') {
                from = word + 1;
                continue;
            }
            ++at;
        }
        at = skipBlanks(line, at);
        if (at < line.size() && line[at] == u'=')
            return skipBlanks(line, at + 1);
        from = word + 1;
    }
}

// The quote that closes a quoted value opened at open: the first one followed only by blanks up to a ";" or
// the end of the line, so that a further quoted parameter ("; size=\"3\"") stays out of the name; else the
// last quote of the line, so that a quote inside the name stays in it.
qsizetype closingQuote(QStringView line, qsizetype open, QChar quote)
{
    for (qsizetype at = line.indexOf(quote, open + 1); at >= 0; at = line.indexOf(quote, at + 1)) {
        const qsizetype next = skipBlanks(line, at + 1);
        if (next == line.size() || line[next] == u';')
            return at;
    }
    return line.lastIndexOf(quote);
}

// filename="..." (or with single quotes).
QString quotedName(const QList<QStringView> &lines, QChar quote)
{
    for (QStringView line : lines) {
        for (qsizetype at = filenameValueStart(line, 0, false); at >= 0;
             at = filenameValueStart(line, at, false)) {
            if (at >= line.size() || line[at] != quote)
                continue;
            const qsizetype close = closingQuote(line, at, quote);
            if (close > at + (quote == u'\'' ? 1 : 0))
                return line.mid(at + 1, close - at - 1).toString();
        }
    }
    return {};
}

// filename=name without quotes, up to a ";" or the end of the line.
QString bareName(const QList<QStringView> &lines)
{
    for (QStringView line : lines) {
        for (qsizetype at = filenameValueStart(line, 0, false); at >= 0;
             at = filenameValueStart(line, at, false)) {
            qsizetype end = line.indexOf(u';', at);
            if (end < 0)
                end = line.size();
            if (end > at)
                return line.mid(at, end - at).trimmed().toString();
        }
    }
    return {};
}

bool isCharsetChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'-';
}

struct ExtendedName
{
    QString charset;
    QString value;
};

// filename*=charset'language'value (RFC 5987), optionally quoted; the value ends at a ";" or the line's end.
ExtendedName extendedName(const QList<QStringView> &lines)
{
    for (QStringView line : lines) {
        for (qsizetype at = filenameValueStart(line, 0, true); at >= 0;
             at = filenameValueStart(line, at, true)) {
            if (at < line.size() && (line[at] == u'"' || line[at] == u'\''))
                ++at;
            qsizetype end = at;
            while (end < line.size() && isCharsetChar(line[end]))
                ++end;
            if (end == at || end >= line.size() || line[end] != u'\'')
                continue;
            const qsizetype languageEnd = line.indexOf(u'\'', end + 1);
            if (languageEnd < 0)
                continue;
            QStringView value = line.mid(languageEnd + 1);
            const qsizetype semicolon = value.indexOf(u';');
            if (semicolon >= 0)
                value = value.left(semicolon);
            value = value.trimmed();
            if (value.endsWith(u'"') || value.endsWith(u'\''))
                value.chop(1);
            return {line.mid(at, end - at).trimmed().toString().toLower(), value.trimmed().toString()};
        }
    }
    return {};
}

// The charset parameter of the Content-Type header, or empty.
QString contentTypeCharset(const QList<QStringView> &lines)
{
    for (QStringView line : lines) {
        const qsizetype type = line.indexOf(u"content-type:", 0, Qt::CaseInsensitive);
        if (type < 0)
            continue;
        const qsizetype charset = line.indexOf(u"charset", type, Qt::CaseInsensitive);
        if (charset < 0)
            continue;
        qsizetype at = charset + 7;
        while (at < line.size() && line[at].isSpace())
            ++at;
        if (at >= line.size() || line[at] != u'=')
            continue;
        qsizetype end = ++at;
        while (end < line.size() && isCharsetChar(line[end]))
            ++end;
        if (end > at)
            return line.mid(at, end - at).toString();
    }
    return {};
}

} // namespace

QString ContentDispositionName(const QString &headers)
{
    const QList<QStringView> lines = headerLines(headers);
    const ExtendedName extended = extendedName(lines);
    QString name = quotedName(lines, u'"');
    if (name.isEmpty())
        name = quotedName(lines, u'\'');
    if (name.isEmpty())
        name = bareName(lines);
    if (name.isEmpty())
        name = extended.value;
    if (name.isEmpty())
        return {};
    const QString charset =
        extended.charset.isEmpty() ? contentTypeCharset(lines).toLower() : extended.charset;
    int codePage = charset.isEmpty() ? 0 : CodePageOfCharset(charset);
    if (codePage <= 0)
        codePage = 65001;
    return EscapeFileName(UrlDecodeCodePage(name, codePage));
}

QString MimeTypeToExt(const QString &headers)
{
    for (QStringView line : headerLines(headers)) {
        for (qsizetype type = line.indexOf(u"content-type:", 0, Qt::CaseInsensitive); type >= 0;
             type = line.indexOf(u"content-type:", type + 1, Qt::CaseInsensitive)) {
            const qsizetype start = skipBlanks(line, type + 13);
            qsizetype end = line.indexOf(u';', start);
            if (end < 0)
                end = line.size();
            if (end == start)
                continue;
            const QString mime = line.mid(start, end - start).trimmed().toString().toLower();
            for (const auto &[known, ext] : mimeTable) {
                if (mime == QLatin1StringView(known))
                    return QString::fromLatin1(ext);
            }
            return {};
        }
    }
    return {};
}

QString SniffFileExt(const QByteArray &bytes)
{
    static const std::array<std::pair<QByteArrayView, const char *>, 9> signatures = {{
        {QByteArrayView("\xFF\xD8\xFF", 3), ".jpg"},
        {QByteArrayView("BM", 2), ".bmp"},
        {QByteArrayView("GIF8", 4), ".gif"},
        {QByteArrayView("\x0A\x05\x01\x08", 4), ".pcx"},
        {QByteArrayView("\x89PNG", 4), ".png"},
        {QByteArrayView("8BPS", 4), ".psd"},
        {QByteArrayView("II\x2A\x00", 4), ".tiff"},
        {QByteArrayView("MM\x00\x2A", 4), ".tiff"},
        {QByteArrayView("Rar!", 4), ".rar"},
    }};
    for (const auto &[signature, ext] : signatures) {
        if (bytes.startsWith(signature))
            return QString::fromLatin1(ext);
    }
    return {};
}
