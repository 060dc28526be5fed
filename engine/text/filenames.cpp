/*
 * Turns arbitrary text into names a file system accepts and derives the names used while a file is
 * saved. Escaping replaces reserved characters by percent escapes and cuts long names by their
 * UTF-8 size, keeping the extension where it can. The name builders share one helper that shortens
 * the base so that a counter or suffix still fits.
 */
#include "engine/text/filenames.h"

#include "engine/text/text.h"

#include <QFileInfo>

namespace {

bool isControl(char16_t unit)
{
    return unit < 0x20 || unit == 0x7F;
}

// The first "%" stays as text and "%1" is filled in with at least two lower-case digits: ":" gives
// "%3a", a tab "%09".
QString percentEscape(char16_t unit)
{
    return QStringLiteral("%%1").arg(uint(unit), 2, 16, QChar(u'0'));
}

// Cuts text to at most maxBytes of UTF-8 without splitting a character.
QString cutToUtf8Bytes(const QString &text, qsizetype maxBytes)
{
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const char16_t unit = text.at(i).unicode();
        const bool pair =
            QChar::isHighSurrogate(unit) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const qsizetype size = pair ? 4 : unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
        // Stops before the character that would pass the limit: "中中" cut to 5 bytes keeps one
        // character of 3 bytes.
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        i += pair ? 2 : 1;
    }
    return text.left(i);
}

} // namespace

QString EscapeFileName(const QString &text)
{
    static const QString reserved = QStringLiteral("\"*/:<>?\\|");
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (reserved.contains(c) || isControl(c.unicode()))
            out += percentEscape(c.unicode());
        else
            out += c;
    }
    // Names the file system gives a meaning of its own.
    if (out.isEmpty())
        return QStringLiteral("_");
    if (out == u"." || out == u"..")
        return QString(out).replace(u'.', QStringLiteral("%2e"));

    // The limit counts bytes, not characters: 100 Han characters already take 300.
    constexpr qsizetype maxBytes = 255;
    if (out.toUtf8().size() <= maxBytes)
        return out;
    constexpr qsizetype longestKeptExtension = 32;
    const qsizetype dot = out.lastIndexOf(u'.');
    // A dot at the very start opens no extension, so ".profile" is all name.
    const QString extension = dot > 0 ? out.mid(dot) : QString();
    if (extension.isEmpty() || extension.toUtf8().size() > longestKeptExtension)
        return cutToUtf8Bytes(out, maxBytes);
    // 300 letters "a" and ".html" become 250 letters and ".html".
    return cutToUtf8Bytes(out.left(dot), maxBytes - extension.toUtf8().size()) + extension;
}

bool IsValidFileName(const QString &text)
{
    constexpr qsizetype maxLength = 250;
    if (TrimAll(text).isEmpty() || text.size() > maxLength)
        return false;
    // Slashes are missing here on purpose of the checks below, which allow relative paths with
    // subfolders.
    static const QString refused = QStringLiteral("\"*:<>?|");
    for (const QChar c : text) {
        if (refused.contains(c) || isControl(c.unicode()))
            return false;
    }
    if (text.startsWith(u'/') || text.startsWith(u'\\'))
        return false;
    const QStringList parts = QString(text).replace(u'\\', u'/').split(u'/');
    // Only a whole part ".." is refused; "a..b" passes.
    return !parts.contains(QStringLiteral(".."));
}

// The fallback is returned as given, without escaping.
QString SafeFileComponent(const QString &name, const QString &fallback)
{
    const QString trimmed = TrimAll(name);
    if (trimmed.isEmpty() || trimmed == u"." || trimmed == u"..")
        return fallback;
    return EscapeFileName(trimmed);
}

namespace {

constexpr qsizetype MaxNameBytes = 255;

// base + middle + ext with base cut so that the whole fits a file name.
QString fittedName(const QString &base, const QString &middle, const QString &ext)
{
    // Worked out anew for each counter, since "(10)" needs one byte more than "(9)".
    const qsizetype room = MaxNameBytes - middle.toUtf8().size() - ext.toUtf8().size();
    return cutToUtf8Bytes(base, qMax<qsizetype>(1, room)) + middle + ext;
}

} // namespace

QString FreeFileName(const QString &folder, const QString &base, const QString &ext)
{
    QString name = fittedName(base, QString(), ext);
    // The name is appended directly, so folder must end with its separator. Taken names lead to
    // "a(1).txt", then "a(2).txt".
    for (int n = 1; QFileInfo::exists(folder + name); ++n)
        name = fittedName(base, QStringLiteral("(%1)").arg(n), ext);
    return name;
}

QString TransferFileName(const QString &finalName)
{
    return fittedName(finalName, QString(), TransferSuffix);
}

QString FinalFileName(const QString &name)
{
    // The added "_" keeps a finished file from looking like one still in transfer; escaping again
    // restores the length limit.
    return name.endsWith(TransferSuffix, Qt::CaseInsensitive) ? EscapeFileName(name + QLatin1Char('_'))
                                                              : name;
}
