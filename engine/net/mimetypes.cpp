#include "engine/net/mimetypes.h"

#include "engine/net/contenttypes.h"

#include "engine/text/charset.h"
#include "engine/text/encoding.h"
#include "engine/text/filenames.h"
#include "engine/text/text.h"

#include <QList>
#include <QStringView>
#include <array>
#include <utility>

namespace {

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
            return ExtensionOfContentType(line.mid(start, end - start).trimmed().toString().toLower());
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
