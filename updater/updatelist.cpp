/*
 * Turns a signed list on the update server into version entries and file records. FetchUpdateList
 * downloads the list and then its signature, verifies the raw bytes, and only then decodes them
 * and hands the text to ReadUpdateList, which keeps the entries that concern this installation.
 * ReadDownFile converts one file element of such an entry into a record, accepting it only when
 * each checked value parses. Values that cannot be used travel as nullopt from the small helpers
 * and end in a status or a refusal.
 */
#include "updater/updatelist.h"

#include "engine/platform/inifile.h"
#include "engine/text/filenames.h"
#include "engine/text/signature.h"
#include "engine/text/textfile.h"
#include "engine/text/version.h"
#include "updater/httpclient.h"
#include "updater/textroutines.h"
#include "updater/urlroutines.h"

namespace ovrs {

namespace {

constexpr int FetchAttempts = 3;
constexpr qint64 MaxListedSize = 2147483647;

// The bytes at url, up to FetchAttempts tries; nullopt when none gave an answer.
std::optional<QByteArray> fetchBytes(const QString &url, qint64 maxBytes)
{
    // Cancellation is looked at before each try, so a cancelled update starts no further request.
    // Address and buffers are made anew, so a failed try leaves nothing behind for the next.
    for (int attempt = 0; attempt < FetchAttempts && !netState().UpdateCancelled; ++attempt) {
        QString address = url;
        QByteArray text;
        QByteArray raw;
        if (HttpGetText(address, HttpOptions{.maxBytes = maxBytes}, text, &raw))
            return raw;
    }
    return std::nullopt;
}

std::optional<quint8> smallNumber(const XmlNode &file, const QString &attribute)
{
    // A missing attribute means 0, but one that is present must be a number: an empty value or
    // "256" gives nullopt instead of being cut to 8 bits.
    if (!file.hasAttribute(attribute))
        return quint8(0);
    bool ok = false;
    const uint value = file.attribute(attribute).trimmed().toUInt(&ok, 10);
    if (!ok || value > 255)
        return std::nullopt;
    return quint8(value);
}

std::optional<qint64> listedSize(const QString &text)
{
    // Commas are dropped wherever they stand, so "1,234" reads as 1234; zero and negative sizes
    // are refused.
    QString digits = text;
    digits.remove(u',');
    bool ok = false;
    const qint64 size = digits.trimmed().toLongLong(&ok, 10);
    if (!ok || size <= 0 || size > MaxListedSize)
        return std::nullopt;
    return size;
}

std::optional<QByteArray> sha256Of(const QString &hex)
{
    const QString trimmed = hex.trimmed();
    static const QString digits = QStringLiteral("0123456789abcdefABCDEF");
    if (trimmed.size() != 64)
        return std::nullopt;
    // fromHex skips characters that are not hexadecimal, so they are ruled out beforehand; 64
    // digits then surely give 32 bytes.
    for (const QChar c : trimmed) {
        if (!digits.contains(c))
            return std::nullopt;
    }
    return QByteArray::fromHex(trimmed.toLatin1());
}

// A file name to install: a valid relative name whose segments are all real names.
bool isInstallableName(const QString &name)
{
    if (!IsValidFileName(name))
        return false;
    // Both separators count on any platform: "a\..\b" splits into "a", ".." and "b" and is refused
    // for the middle segment.
    for (const QString &segment : QString(name).replace(u'\\', u'/').split(u'/')) {
        if (segment.isEmpty() || segment == u"." || segment == u"..")
            return false;
    }
    return true;
}

} // namespace

QString UpdateListAddress(const QString &serverUrl, const QString &programWord)
{
    // The word and "list.xml" are joined directly: "abc" gives "/update/abclist.xml" behind the
    // server address.
    return serverUrl + QStringLiteral("/update/") + programWord + QStringLiteral("list.xml");
}

UpdateListReading ReadUpdateList(const QString &text, const QString &installedVersion)
{
    UpdateListReading reading;
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(QStringLiteral("<?xml")) || !trimmed.endsWith(QStringLiteral("</main>"))) {
        reading.status = ListNotAList;
        return reading;
    }
    const std::optional<XmlNode> root = ParseXmlDocument(trimmed);
    if (!root) {
        reading.status = ListEmptyDocument;
        return reading;
    }
    // From the last entry to the first, as the list is thinned; the kept ones stay in document order.
    for (auto entry = root->children.crbegin(); entry != root->children.crend(); ++entry) {
        // An entry without "ver" skips this block: it is kept whatever is installed and leaves
        // newVersion alone.
        if (entry->hasAttribute(QStringLiteral("ver"))) {
            const QString ver = entry->attribute(QStringLiteral("ver")).trimmed();
            bool ok = false;
            const int version = ver.toInt(&ok, 10);
            if (!ok) {
                reading.status = ListReadError;
                reading.error = QStringLiteral("无效的版本号：") + ver;
                // One unreadable version rejects the whole list, including entries already kept
                // from further down.
                reading.entries.clear();
                return reading;
            }
            // An entry equal to the installed version is dropped too: with 100 installed, of 99,
            // 100 and 101 only 101 stays and sets newVersion.
            if (CompareVersion(ver, installedVersion) <= 0)
                continue;
            reading.newVersion = qMax(reading.newVersion, version);
        }
        reading.entries.prepend(*entry);
    }
    reading.status = reading.entries.isEmpty() ? ListHasNothing : ListHasUpdates;
    return reading;
}

UpdateListReading FetchUpdateList(const UpdateSource &source, const QString &programWord,
                                  const QString &installedVersion)
{
    UpdateListReading refused;
    if (source.serverUrl.isEmpty())
        return refused; // no update server: no answer
    if (source.publicKey.isEmpty()) {
        refused.status = ListNotAList; // nothing is trusted without a key
        return refused;
    }
    const QString address = UpdateListAddress(source.serverUrl, programWord);
    const std::optional<QByteArray> bytes = fetchBytes(address, MaxUpdateListBytes);
    // A blank body counts as no answer, and the signature is then not requested.
    if (!bytes || bytes->trimmed().isEmpty())
        return refused;
    const std::optional<QByteArray> signature = fetchBytes(DetachedSignatureUrl(address), MaxSignatureBytes);
    if (!signature || !VerifySignedFile(source.publicKey, *bytes, *signature)) {
        refused.status = ListNotAList;
        return refused;
    }
    // The signature covers the bytes as sent, so decoding and cleaning, which may change them,
    // come after the check.
    return ReadUpdateList(CleanText(UserTextFromBytes(*bytes)), installedVersion);
}

std::optional<QString> NormalizedInstallPath(const QString &path)
{
    QString folder = path;
    folder.replace(u'\\', u'/');
    // A leading separator or a colon, as in "C:\x", marks a path that would leave the program
    // folder.
    if (folder.startsWith(u'/') || folder.contains(u':'))
        return std::nullopt;
    // Only one trailing separator is removed: "a\b\" becomes "a/b", while "a//" keeps an empty
    // segment and is refused below.
    if (folder.endsWith(u'/'))
        folder.chop(1);
    if (folder.isEmpty())
        return QString();
    for (const QString &segment : folder.split(u'/')) {
        if (segment.isEmpty() || segment == u"." || segment == u"..")
            return std::nullopt;
    }
    return folder;
}

FileElement ReadDownFile(const XmlNode &file, TRdownfile &out)
{
    const QString url = NodeText(file).trimmed();
    if (url.isEmpty())
        return FileElement::Skipped;
    // The fallback applies only to a missing or empty name, and its result passes the same name
    // check as a listed one.
    QString name = file.attribute(QStringLiteral("name"));
    if (name.isEmpty())
        name = FileNameFromUrl(url);
    const std::optional<QString> path = NormalizedInstallPath(file.attribute(QStringLiteral("path")));
    const std::optional<qint64> size = listedSize(file.attribute(QStringLiteral("size")));
    const std::optional<QByteArray> sha256 = sha256Of(file.attribute(QStringLiteral("sha256")));
    const std::optional<quint8> compress = smallNumber(file, QStringLiteral("compress"));
    const std::optional<quint8> umod = smallNumber(file, QStringLiteral("umod"));
    // out is written only after all checks have passed, so a skipped or refused element leaves the
    // caller's record as it was.
    if (!isInstallableName(name) || !path || !size || !sha256 || !compress || !umod)
        return FileElement::Refused;
    out = TRdownfile{.name = name,
                     .path = *path,
                     .umod = *umod,
                     .compress = *compress,
                     .size = *size,
                     .url = url,
                     .type = file.attribute(QStringLiteral("type")),
                     .sha256 = *sha256};
    return FileElement::Listed;
}

bool DownloadListContains(const TDownloadList &list, const QString &path, const QString &name)
{
    // Both sides are normalised, so "a\" and "a/" match; names are compared exactly, including
    // case.
    const std::optional<QString> folder = NormalizedInstallPath(path);
    for (const TRdownfile &file : list) {
        if (file.name == name && NormalizedInstallPath(file.path) == folder)
            return true;
    }
    return false;
}

void ClearDownloadList(TDownloadList &list)
{
    list.clear();
}

ProductInfo ReadProductInfo(const QString &iniFile, const QString &programWord)
{
    const IniFile ini(iniFile);
    ProductInfo info;
    info.type =
        programWord.isEmpty() ? ini.readString(OvIni::Product, OvIni::ProductType).trimmed() : programWord;
    info.ver = ini.readString(OvIni::Product, OvIni::ProductVer).trimmed();
    info.softname = ini.readString(OvIni::Product, OvIni::ProductSoftName).trimmed();
    // A missing softname does not clear ok; only the program word and the version are required.
    info.ok = !info.type.isEmpty() && !info.ver.isEmpty();
    return info;
}

} // namespace ovrs
