// The update list: which entries are kept, how file elements read, and the signed fetch.
#include "engine/platform/inifile.h"
#include "engine/text/codepage.h"
#include "support/updaterfixtures.h"
#include "updater/updatelist.h"

#include <gtest/gtest.h>

using namespace ovrs;

namespace {

// The cases put this declaration first because a text without it reads as ListNotAList, even when
// its root is a well-formed main element.
const QString Head = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

// The body goes in unescaped, so callers pass markup, not text. An empty body still makes a list,
// one that reads as ListHasNothing.
QString list(const QString &body)
{
    return Head + QStringLiteral("<main>") + body + QStringLiteral("</main>");
}

// Keeps the order of the reading, so a comparison checks the order too. An entry without ver shows
// as "-", which tells a notice from a version. Blanks around a ver are cut here, so " 3039 "
// compares as 3039.
QStringList versions(const UpdateListReading &reading)
{
    QStringList kept;
    for (const XmlNode &entry : reading.entries)
        kept.append(entry.hasAttribute(QStringLiteral("ver"))
                        ? entry.attribute(QStringLiteral("ver")).trimmed()
                        : QStringLiteral("-"));
    return kept;
}

// The attributes are pasted as they stand, with their own quotes, while the address is escaped and
// comes back from the parser as it was passed.
XmlNode fileElement(const QString &attributes, const QString &url = QStringLiteral("https://h/f/setup.rar"))
{
    // One arg call with both values replaces the two markers in a single pass, so a percent sign
    // inside the attributes is not taken for a marker.
    const std::optional<XmlNode> root =
        ParseXmlDocument(QStringLiteral("<file %1>%2</file>").arg(attributes, url.toHtmlEscaped()));
    // Markup that does not parse gives an empty node and no failure here; a typing mistake in a
    // case shows only in what ReadDownFile makes of that node.
    return root.value_or(XmlNode{});
}

// 64 hex digits make the 32 bytes of a SHA-256 digest.
const QString Sha = QString(64, u'a');

} // namespace

// Each text is read as if version 3038 were installed. An entry stays when its ver is greater than
// that, or when it has no ver at all; an equal one is dropped.
TEST(UpdaterList, KeepsNewerEntriesAndNotices)
{
    struct Case
    {
        const char *name;
        QString text;
        int status;
        QStringList kept;
        // Stays 0 when no newer version was found, which includes a list that holds nothing but a
        // notice and still counts as having updates.
        int newVersion;
    };
    // Newest first gives 3040 and newest last gives 3041, so newVersion is the highest ver and not
    // the first or last one. A text that lacks the expected start or end is ListNotAList, even if
    // it is well-formed; one with both that is malformed or brings a DOCTYPE is ListEmptyDocument.
    // The ver of 20 digits is above 9223372036854775807, the largest signed 64-bit number.
    const Case cases[] = {
        {"equal version", list("<v ver=\"3038\"/>"), ListHasNothing, {}, 0},
        {"older", list("<v ver=\"3000\"/>"), ListHasNothing, {}, 0},
        {"3040 and 3038",
         list("<v ver=\"3040\"/><v ver=\"3039\"/><v ver=\"3038\"/>"),
         ListHasUpdates,
         {"3040", "3039"},
         3040},
        {"document order",
         list("<v ver=\"3039\"/><v ver=\"3041\"/>"),
         ListHasUpdates,
         {"3039", "3041"},
         3041},
        {"a notice without ver", list("<notice/><v ver=\"3038\"/>"), ListHasUpdates, {"-"}, 0},
        {"blanks around",
         QStringLiteral("\r\n  ") + list("<v ver=\" 3039 \"/>") + QStringLiteral("\n"),
         ListHasUpdates,
         {"3039"},
         3039},
        {"an empty root", list(""), ListHasNothing, {}, 0},
        {"an HTML error page", "<html><body>404</body></html>", ListNotAList, {}, 0},
        {"no declaration", "<main><v ver=\"3040\"/></main>", ListNotAList, {}, 0},
        {"another end", Head + "<main><v ver=\"3040\"/></main><!-- -->", ListNotAList, {}, 0},
        {"not well-formed", Head + "<main><v ver=\"3040\"></main>", ListEmptyDocument, {}, 0},
        {"a DOCTYPE with entities",
         Head + "<!DOCTYPE main [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><main>&b;</main>",
         ListEmptyDocument,
         {},
         0},
        {"a ver of 20 digits", list("<v ver=\"12345678901234567890\"/>"), ListReadError, {}, 0},
        {"a ver that is no number", list("<v ver=\"3.0.40\"/>"), ListReadError, {}, 0},
    };
    for (const Case &c : cases) {
        const UpdateListReading reading = ReadUpdateList(c.text, QStringLiteral("3038"));
        EXPECT_EQ(reading.status, c.status) << c.name;
        EXPECT_EQ(versions(reading), c.kept) << c.name;
        EXPECT_EQ(reading.newVersion, c.newVersion) << c.name;
        if (c.status == ListReadError) {
            EXPECT_TRUE(reading.error.contains(QStringLiteral("无效的版本号"))) << c.name;
        }
    }
}

// Three results are told apart: Listed fills the file, Skipped is for an element with a blank
// address, and Refused is for a value that is missing or not acceptable.
TEST(UpdaterList, FileElementsReadOrAreRefused)
{
    struct Case
    {
        const char *name;
        XmlNode element;
        FileElement result;
        // These defaults let the skipped and refused cases leave out the expected values, which
        // are compared for listed files alone.
        QString fileName = {};
        QString path = {};
        qint64 size = 0;
    };
    // Starts with a blank so that it can be appended straight after another attribute.
    const QString s = QStringLiteral(" sha256=\"%1\"").arg(Sha);
    // Commas in a size are dropped, so "1,234" reads as 1234, but ",,," leaves no number.
    // 2147483648 is one more than a signed 32-bit integer holds. A path loses its closing
    // separator, so "data\" becomes "data". Without a name attribute the last part of the address
    // is used, up to the question mark; an address ending in a slash has no such part and is
    // refused.
    const Case cases[] = {
        {"a name from the address without its query",
         fileElement("size=\"10\"" + s, "https://h/f/setup.rar?x=1&amp;y=2"), FileElement::Listed,
         "setup.rar", "", 10},
        {"commas in the size", fileElement("name=\"a.txt\" path=\"data\\\" size=\"1,234\"" + s),
         FileElement::Listed, "a.txt", "data", 1234},
        {"a folder below", fileElement("name=\"sub/a.txt\" path=\"x/y/\" size=\"1\"" + s),
         FileElement::Listed, "sub/a.txt", "x/y", 1},
        {"no address", fileElement("name=\"a\" size=\"1\"" + s, " "), FileElement::Skipped},
        {"size 0", fileElement("name=\"a\" size=\"0\"" + s), FileElement::Refused},
        {"no size", fileElement("name=\"a\"" + s), FileElement::Refused},
        {"commas only", fileElement("name=\"a\" size=\",,,\"" + s), FileElement::Refused},
        {"a size beyond 32 bits", fileElement("name=\"a\" size=\"2147483648\"" + s), FileElement::Refused},
        {"no sha256", fileElement("name=\"a\" size=\"1\""), FileElement::Refused},
        {"a short sha256", fileElement("name=\"a\" size=\"1\" sha256=\"abcd\""), FileElement::Refused},
        {"a sha256 that is no hex", fileElement("name=\"a\" size=\"1\" sha256=\"" + QString(64, u'g') + "\""),
         FileElement::Refused},
        {"../ in path", fileElement("name=\"a\" path=\"../\" size=\"1\"" + s), FileElement::Refused},
        {"a\\..\\.. in path", fileElement("name=\"a\" path=\"a\\..\\..\" size=\"1\"" + s),
         FileElement::Refused},
        {"/etc as path", fileElement("name=\"passwd\" path=\"/etc\" size=\"1\"" + s), FileElement::Refused},
        {"a drive as path", fileElement("name=\"a\" path=\"C:\\\" size=\"1\"" + s), FileElement::Refused},
        {"* in name", fileElement("name=\"*\" size=\"1\"" + s), FileElement::Refused},
        {"? in name", fileElement("name=\"a?\" size=\"1\"" + s), FileElement::Refused},
        {".. in name", fileElement("name=\"../OV3base\" size=\"1\"" + s), FileElement::Refused},
        {"a name ending in a folder", fileElement("name=\"sub/\" size=\"1\"" + s), FileElement::Refused},
        {"a name from an address ending in /", fileElement("size=\"1\"" + s, "https://h/f/"),
         FileElement::Refused},
        {"umod that is no number", fileElement("name=\"a\" size=\"1\" umod=\"yes\"" + s),
         FileElement::Refused},
        {"compress that is no number", fileElement("name=\"a\" size=\"1\" compress=\"rar\"" + s),
         FileElement::Refused},
    };
    for (const Case &c : cases) {
        TRdownfile file;
        EXPECT_EQ(ReadDownFile(c.element, file), c.result) << c.name;
        // What a skipped or refused element leaves in the file is not part of the expectations.
        if (c.result != FileElement::Listed)
            continue;
        EXPECT_EQ(file.name, c.fileName) << c.name;
        EXPECT_EQ(file.path, c.path) << c.name;
        EXPECT_EQ(file.size, c.size) << c.name;
        // The digest is kept as raw bytes, not as the hex text of the attribute.
        EXPECT_EQ(file.sha256, QByteArray::fromHex(Sha.toLatin1())) << c.name;
    }

    TRdownfile file;
    ASSERT_EQ(
        ReadDownFile(fileElement("name=\"m\" size=\"1\" type=\"main\" compress=\"2\" umod=\"1\"" + s), file),
        FileElement::Listed);
    EXPECT_EQ(file.type, QStringLiteral("main"));
    EXPECT_EQ(file.compress, 2);
    EXPECT_EQ(file.umod, 1);

    // The entry holds its path with forward slashes and no closing one. The lookup brings
    // "data\sub\" to the same form, but a parent folder does not match and the case of the name
    // counts.
    const TDownloadList listed{{.name = "a.txt", .path = "data/sub"}};
    EXPECT_TRUE(DownloadListContains(listed, QStringLiteral("data\\sub\\"), QStringLiteral("a.txt")));
    EXPECT_FALSE(DownloadListContains(listed, QStringLiteral("data"), QStringLiteral("a.txt")));
    EXPECT_FALSE(DownloadListContains(listed, QStringLiteral("data/sub"), QStringLiteral("A.txt")));
}

// The signature is checked against the bytes as served, and each way of failing has to end in the
// right status: ListNotAList for an answer that cannot be accepted, ListNoAnswer when there is no
// usable answer.
TEST(UpdaterList, OnlyAListSignedByTheConfiguredKeyIsRead)
{
    UpdaterTestBed bed;
    ASSERT_TRUE(bed.ok());
    // The path follows from the product type: fetching "ov3base" asks for ov3baselist.xml.
    const QString address = QStringLiteral("/update/ov3baselist.xml");
    const QByteArray text = list("<v ver=\"3040\"><title>新版本</title></v>").toUtf8();
    const UpdateSource source{.serverUrl = bed.server().url(), .publicKey = bed.key().publicKey()};

    bed.server().putSigned(address, text, bed.key());
    UpdateListReading reading = FetchUpdateList(source, QStringLiteral("ov3base"), QStringLiteral("3038"));
    EXPECT_EQ(reading.status, ListHasUpdates);
    EXPECT_EQ(reading.newVersion, 3040);

    // A list in GBK (as the program's Windows servers write them) reads the same.
    const QByteArray gbk = CodePage::encode(QString::fromUtf8(text), CodePage::Ansi, true);
    // The declaration inside still says UTF-8, so it cannot be what selects the decoding. The
    // signature is made over the encoded bytes, so it has to be checked before any conversion.
    bed.server().putSigned(address, gbk, bed.key());
    reading = FetchUpdateList(source, QStringLiteral("ov3base"), QStringLiteral("3038"));
    // An assertion, because the next line takes the first entry and follows its title child
    // without a test.
    ASSERT_EQ(reading.status, ListHasUpdates);
    EXPECT_EQ(NodeText(*reading.entries.first().child(QStringLiteral("title"))), QStringLiteral("新版本"));

    TestSigningKey stranger;
    struct Case
    {
        const char *name;
        // Run just before the fetch of its case, since the cases share one server and each starts
        // from what the one before left there.
        std::function<void()> serve;
        UpdateSource source;
        int status;
    };
    // The tampered case signs the real text and then replaces only the list, so the signature
    // served is genuine but belongs to other bytes. The blank answer and the HTML page are signed
    // correctly, which shows that a good signature alone does not make a list.
    const Case cases[] = {
        {"no signature",
         [&] {
             bed.server().put(address, text);
             bed.server().remove(address + ".sig");
         },
         source, ListNotAList},
        {"a tampered list",
         [&] {
             bed.server().putSigned(address, text, bed.key());
             bed.server().put(address, list("<v ver=\"9999\"/>").toUtf8());
         },
         source, ListNotAList},
        {"signed by another key", [&] { bed.server().putSigned(address, text, stranger); }, source,
         ListNotAList},
        {"no key configured",
         [&] { bed.server().putSigned(address, text, bed.key()); },
         {.serverUrl = source.serverUrl},
         ListNotAList},
        {"no server configured", [] {}, {.publicKey = source.publicKey}, ListNoAnswer},
        {"a plain http server",
         [] {},
         {.serverUrl = "http://127.0.0.1:1", .publicKey = source.publicKey},
         ListNoAnswer},
        {"an error status", [&] { bed.server().put(address, "<html>gone</html>", 404); }, source,
         ListNoAnswer},
        {"an empty answer", [&] { bed.server().putSigned(address, " \r\n", bed.key()); }, source,
         ListNoAnswer},
        {"a signed HTML page", [&] { bed.server().putSigned(address, "<html>oops</html>", bed.key()); },
         source, ListNotAList},
    };
    for (const Case &c : cases) {
        c.serve();
        // Cleared after serving, so that the requests seen below come from this fetch alone.
        bed.server().clearRequests();
        EXPECT_EQ(FetchUpdateList(c.source, QStringLiteral("ov3base"), QStringLiteral("3038")).status,
                  c.status)
            << c.name;
        if (c.source.publicKey.isEmpty()) {
            EXPECT_TRUE(bed.server().requests().isEmpty()) << c.name << ": nothing fetched without a key";
        }
    }

    // A list far beyond any real one is not read whole.
    bed.server().putSigned(address, Head.toUtf8() + QByteArray(50 * 1024 * 1024, ' ') + "<main/>", bed.key());
    // The 52428800 blanks are signed and the document is well-formed, so its size is the one thing
    // left to stop it.
    EXPECT_EQ(FetchUpdateList(source, QStringLiteral("ov3base"), QStringLiteral("3038")).status,
              ListNoAnswer);
}

// The type and version are written with blanks around them and come back without.
TEST(UpdaterList, ProductInfoFromTheIni)
{
    TestProgramFolder folder;
    IniFile ini(folder.iniFile());
    ini.writeString(OvIni::Product, OvIni::ProductType, QStringLiteral(" ov3base "));
    ini.writeString(OvIni::Product, OvIni::ProductVer, QStringLiteral(" 3038 "));
    ini.writeString(OvIni::Product, OvIni::ProductSoftName, QStringLiteral("OV3base"));
    ProductInfo info = ReadProductInfo(folder.iniFile(), QString());
    EXPECT_TRUE(info.ok);
    EXPECT_EQ(info.type, QStringLiteral("ov3base"));
    EXPECT_EQ(info.ver, QStringLiteral("3038"));
    // A type given by the caller wins over the one in the ini; the empty string above leaves the
    // ini's own in place.
    EXPECT_EQ(ReadProductInfo(folder.iniFile(), QStringLiteral("word")).type, QStringLiteral("word"));
    // The type is still there, so a missing version is enough to make the information unusable.
    ini.writeString(OvIni::Product, OvIni::ProductVer, QString());
    EXPECT_FALSE(ReadProductInfo(folder.iniFile(), QString()).ok);
}
