#pragma once

#include "updater/xmlnodes.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The update list of a program word: its format, the file records it lists, and its fetching.
//
// The list lies at the update server ([product] updateurl) + "/update/" + program word + "list.xml" and is
// signed by the detached Ed25519 signature beside it (engine/text/signature.h) with the key of
// [product] updatekey. Its root element holds one element per version entry: those with a "ver" attribute
// newer than the installed version, and those without "ver" (notices), are kept. An entry holds "title",
// "date", "log" and "downfiles" with "file" elements:
//
//   <file name="OV3base" path="" size="1,234" sha256="<64 hex digits>" type="main" compress="0"
//         umod="1">https://host/files/OV3base</file>
//
// path is a folder below the program folder ("" for the folder itself, "/" and "\" alike); size and
// sha256 are those of the file downloaded; type "main" replaces the main program, "run" is run after
// installing; compress 1 extracts the entry name from a RAR archive, 2 the whole archive; umod 1 closes the
// main program first.
namespace ovrs {

struct TRdownfile
{
    QString name{};
    QString path{}; // as listed, without its trailing separator
    quint8 umod = 0;
    quint8 compress = 0;
    qint64 size = 0;
    QString url{};
    QString type{};
    QByteArray sha256{}; // the 32 bytes of the file's SHA-256
};
using TDownloadList = QList<TRdownfile>;

enum UpdateListStatus
{
    ListHasUpdates = 1,
    ListHasNothing = 0,
    ListNoAnswer = -2,
    ListNotAList = -3,
    ListEmptyDocument = -4,
    ListReadError = -5,
};

// What reading a list gave: its status, the kept entries in document order, the greatest kept version
// (0 when none has one) and, for ListReadError, the message.
struct UpdateListReading
{
    int status = ListNoAnswer;
    QList<XmlNode> entries{};
    int newVersion = 0;
    QString error{};
};

// Where the list comes from and how it is checked.
struct UpdateSource
{
    QString serverUrl{};    // [product] updateurl
    QByteArray publicKey{}; // [product] updatekey decoded; empty refuses every list
};

// The list's address for a program word.
QString UpdateListAddress(const QString &serverUrl, const QString &programWord);

// Reads the text of a list (decoded and verified already): ListNotAList unless, trimmed, it begins with
// "<?xml" and ends with "</main>"; ListEmptyDocument when it is not a well-formed document (or uses a
// document type, entities or deep nesting); ListReadError for a "ver" that is not a decimal integer.
UpdateListReading ReadUpdateList(const QString &text, const QString &installedVersion);

// Fetches the list and its signature (3 attempts each) and reads it: ListNoAnswer when no list arrived,
// ListNotAList as well when its signature is missing or wrong or no key is set. The bytes are decoded only
// once they are verified: by a byte-order mark, else as UTF-8, else as GBK.
UpdateListReading FetchUpdateList(const UpdateSource &source, const QString &programWord,
                                  const QString &installedVersion);

// Upper bounds of what the server may send before it is checked.
inline constexpr qint64 MaxUpdateListBytes = 8 * 1024 * 1024;
inline constexpr qint64 MaxSignatureBytes = 4096;

// How a file element reads.
enum class FileElement
{
    Listed,  // out holds the file
    Skipped, // no address: the element is passed over
    Refused, // a name, path, size, type number or hash that cannot be used
};
// Reads one file element: the address is its text (unescaped twice, trimmed); name (else the address's last
// segment), path, size (commas removed, 1 to 2147483647), sha256 (64 hexadecimal digits), compress and umod
// (numbers 0 to 255) and type. A name that is no valid relative file name, a path that is absolute or has
// an empty, "." or ".." segment, are refused.
FileElement ReadDownFile(const XmlNode &file, TRdownfile &out);

// The path's segments joined by "/", without a trailing separator; nullopt when it is absolute or has an
// empty, "." or ".." segment ("a\" and "a/" are one folder, "" the program folder).
std::optional<QString> NormalizedInstallPath(const QString &path);

// Whether a file of equal path (normalised) and equal name is listed.
bool DownloadListContains(const TDownloadList &list, const QString &path, const QString &name);
void ClearDownloadList(TDownloadList &list);

// Orvinta.ini [product] as the updater reads it.
struct ProductInfo
{
    QString type; // the program word
    QString ver;
    QString softname;
    bool ok = false; // program word and version both present
};
// Reads [product] type (only when programWord is empty), ver and softname, each trimmed.
ProductInfo ReadProductInfo(const QString &iniFile, const QString &programWord);

} // namespace ovrs
