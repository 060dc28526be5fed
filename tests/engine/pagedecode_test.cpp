/*
 * Checks how raw page bytes become text and how compressed bodies are unpacked. The decoding tests
 * pass DecodePageBytes a body, its headers and a code page, and compare the result with known text
 * or with what CodePage::decode gives for the code page that should win. For damaged UTF-8,
 * readsAsUtf8 predicts that choice over random input. The InflateBody tests pack their own input
 * with compress and share one global size limit, so a test that changes it must end on the
 * default.
 */
#include "engine/net/pagedecode.h"
#include "engine/platform/inifile.h"
#include "engine/text/codepage.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <random>
#include <zlib.h>

namespace {

QByteArray gbk(const QString &text)
{
    return CodePage::encode(text, 936, true);
}

// Packs data in a single deflate call. windowBits also chooses the wrapper: 15 writes a zlib
// header, 31 (15 + 16) a gzip header, and -15 a bare deflate stream.
QByteArray compress(const QByteArray &data, int windowBits)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // The bound is asked for after deflateInit2 because it depends on the window and wrapper. One
    // Z_FINISH call completes only if the buffer holds the whole stream.
    QByteArray out(deflateBound(&stream, data.size()) + 32, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = data.size();
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = out.size();
    deflate(&stream, Z_FINISH);
    out.truncate(stream.total_out);
    deflateEnd(&stream);
    return out;
}

} // namespace

TEST(DecodePageBytes, FollowsTheDetectionOrder)
{
    const QString chinese = QStringLiteral("中文页面");
    const QByteArray utf8 = chinese.toUtf8();
    const QByteArray gbkMeta = "<html><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">" +
                               gbk(chinese) + "</html>";
    const QString gbkMetaText = QStringLiteral(
        "<html><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">中文页面</html>");
    struct Case
    {
        const char *what;
        QByteArray bytes;
        QString headers;
        // 0 leaves the choice to the bytes and headers; another value is a code page set by rule,
        // which comes before even a byte-order mark.
        int codePage;
        QString expected;
    };
    // A given code page beats the byte-order mark, the mark and the header each beat a meta tag,
    // and the ANSI code page comes last. The mark is dropped when it decides, but in the 1252 row
    // it stays as three characters. Its literal is split from "abc" because the hex escape would
    // take those letters as digits. The UTF-16 row copies 8 bytes, four characters of two, and
    // needs a little-endian host.
    const Case cases[] = {
        {"empty", QByteArray(), QString(), 0, QString()},
        {"nothing but a byte-order mark", "\xEF\xBB\xBF", QString(), 0, QString()},
        {"bom wins over meta", "\xEF\xBB\xBF<meta charset=gbk>" + utf8, QString(), 0,
         QStringLiteral("<meta charset=gbk>") + chinese},
        {"rule code page wins over bom",
         "\xEF\xBB\xBF"
         "abc",
         QString(), 1252,
         QString::fromLatin1("\xEF\xBB\xBF"
                             "abc")},
        {"utf-16le bom",
         QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(chinese.utf16()), 8), QString(),
         0, chinese},
        {"header with CR", utf8,
         QStringLiteral("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=UTF-8\r\n"), 0, chinese},
        {"header quoted with parameters", utf8,
         QStringLiteral("Content-Type: text/html; charset=\"utf-8\"; format=x\r\n"), 0, chinese},
        {"header gb2312", gbk(QStringLiteral("简体")),
         QStringLiteral("content-type: text/html;charset=GB2312\r\n"), 0, QStringLiteral("简体")},
        {"header beats meta", "<meta charset=\"gbk\">" + utf8,
         QStringLiteral("Content-Type: text/html; charset=utf-8\r\n"), 0,
         QStringLiteral("<meta charset=\"gbk\">") + chinese},
        {"meta tag", gbkMeta, QString(), 0, gbkMetaText},
        {"a later meta tag declares", "<META name=\"x\"><meta content='text/html; charset=utf-8'>" + utf8,
         QString(), 0,
         QStringLiteral("<META name=\"x\"><meta content='text/html; charset=utf-8'>") + chinese},
        {"xml declaration", "<?xml version=\"1.0\" encoding=\"utf-8\"?><a>" + utf8 + "</a>", QString(), 0,
         QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><a>") + chinese + QStringLiteral("</a>")},
        {"unknown charset falls back to ansi", "<meta charset=x-nothing>" + gbk(chinese), QString(), 0,
         QStringLiteral("<meta charset=x-nothing>") + chinese},
        {"nothing declared is ansi", gbk(chinese), QString(), 0, chinese},
        {"gbk declared as gb2312", "<meta charset=gb2312>" + gbk(QStringLiteral("镕")), QString(), 0,
         QStringLiteral("<meta charset=gb2312>镕")},
        {"gbk page declared as utf-8 is read as gbk", "<meta charset=utf-8>" + gbk(chinese), QString(), 0,
         QStringLiteral("<meta charset=utf-8>") + chinese},
        {"utf-8 with one broken byte stays utf-8", "<meta charset=utf-8>" + utf8.repeated(4) + "\xFF",
         QString(), 0, QStringLiteral("<meta charset=utf-8>") + chinese.repeated(4) + QChar(0xFFFD)},
        {"code page without converter falls back", gbk(chinese), QString(), 20269, chinese},
        // A declared UTF-8 page is read leniently when its bytes are UTF-8 in structure.
        {"english page with a stray cp1252 apostrophe", "<meta charset=utf-8>don\x92t \xC2\xA9 caf\xC3\xA9",
         QString(), 0, QStringLiteral("<meta charset=utf-8>don\uFFFDt \u00A9 caf\u00E9")},
        {"short page cut inside its last character", "\xC2\xA9 " + utf8 + "\xE4\xB8", QString(), 65001,
         QStringLiteral("\u00A9 ") + chinese + QChar(0xFFFD)},
        {"page with one valid sign and one stray byte", "\xC3\xA9 x\xFFy", QString(), 65001,
         QStringLiteral("\u00E9 x\uFFFDy")},
        {"gb2312 page with GBK-only characters reads through GBK",
         "<meta charset=gb2312>" + gbk(QStringLiteral("朱镕基 喆 堃")), QString(), 0,
         QStringLiteral("<meta charset=gb2312>朱镕基 喆 堃")},
        // Strictly in GB2312 these two would pass as a control character and "撮F".
        {"gb2312 page whose GBK-only characters look like GB2312",
         "<meta charset=gb2312>" + gbk(QStringLiteral("喆镕")), QString(), 0,
         QStringLiteral("<meta charset=gb2312>喆镕")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecodePageBytes(c.bytes, c.headers, c.codePage), c.expected) << c.what;

    // Other code pages: one broken byte costs one character (the converter's substitute), not the page.
    struct Broken
    {
        const char *what;
        QByteArray bytes;
        int codePage;
        QString text;
    } broken[] = {
        {"big5", CodePage::encode(QStringLiteral("繁體中文"), 950, true) + "\xFF", 950,
         QStringLiteral("繁體中文")},
        {"shift_jis declared",
         "<meta charset=shift_jis>" + CodePage::encode(QStringLiteral("日本語"), 932, true) + "\xA0", 0,
         QStringLiteral("<meta charset=shift_jis>日本語")},
    };
    for (const Broken &b : broken) {
        const QString decoded = DecodePageBytes(b.bytes, QString(), b.codePage);
        EXPECT_TRUE(decoded.startsWith(b.text)) << b.what;
        // The stray last byte adds exactly one character: the Big5 row has 4 characters of text
        // and must give 5.
        EXPECT_EQ(decoded.size(), b.text.size() + 1) << b.what;
    }
}

// A page declared UTF-8 that is not valid UTF-8 is read leniently as UTF-8 when most of its multi-byte
// sequences are valid or every broken byte stands alone; otherwise in the ANSI code page.
TEST(DecodePageBytes, Utf8StructureDecidesHowABrokenPageIsRead)
{
    struct Case
    {
        const char *what;
        QByteArray bytes;
        bool readAsUtf8;
    };
    // Either rule is enough for UTF-8. C3 A9 C3 A9 FF FE has 2 valid sequences against 2 broken
    // bytes. In x FF y FE z it is 0 against 2, but no broken byte has a high byte after it. C3 A9
    // FF FE fails both: 1 against 2, with FE right behind FF.
    const Case cases[] = {
        {"more broken bytes than valid sequences, two in a row", "\xC3\xA9\xFF\xFE", false},
        {"as many valid sequences as broken bytes", "\xC3\xA9\xC3\xA9\xFF\xFE", true},
        {"a cut sequence before ASCII",
         "a\xE4\xB8"
         "b",
         false},
        {"an overlong form", "\xC0\xAF", false},
        {"a lead byte whose second byte is out of its range",
         "\xE0\x80"
         "A",
         false},
        {"lone broken bytes between ASCII", "x\xFFy\xFEz", true},
        {"an encoded surrogate after a valid emoji", "\xF0\x9F\x98\x80\xED\xA0\x80", false},
        {"a literal replacement character and one stray byte", "\xEF\xBF\xBD\xFF", true},
        {"a code point past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"valid sequences outnumber a broken pair", "\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xFF\xFE", true},
        {"a page cut inside its only character", "abc\xE4\xB8", false},
        {"a page cut inside its last character after valid ones", "\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8", true},
    };
    for (const Case &c : cases) {
        const QString expected = CodePage::decode(c.bytes, c.readAsUtf8 ? 65001 : 936, false);
        // Both ways of declaring UTF-8 must agree, since the ASCII tag adds neither valid nor
        // broken sequences. Even an explicit 65001 gives way to 936 when the structure test fails.
        EXPECT_EQ(DecodePageBytes(c.bytes, QString(), 65001), expected) << c.what;
        EXPECT_EQ(DecodePageBytes("<meta charset=utf-8>" + c.bytes, QString(), 0),
                  QStringLiteral("<meta charset=utf-8>") + expected)
            << c.what;
    }
}

namespace {

// The structure test written out byte by byte, as the decoder's judgement must come out.
bool readsAsUtf8(const QByteArray &bytes)
{
    // Reads past the end give 0, which is below 0x80: a cut sequence then fails its range check,
    // and a broken last byte counts as standing alone.
    const auto at = [&](qsizetype k) { return k < bytes.size() ? uchar(bytes[k]) : 0u; };
    qsizetype valid = 0, broken = 0, paired = 0;
    for (qsizetype i = 0; i < bytes.size();) {
        const uint lead = at(i);
        int length = 0;
        uint low = 0x80, high = 0xBF;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // Leads 0x80 to 0xC1 and 0xF5 to 0xFF match no branch, keep length 0 and count as broken.
        // Only the second byte has a narrowed range: the raised low after 0xE0 and 0xF0 refuses
        // overlong forms, the lowered high after 0xED refuses surrogates, and after 0xF4 it
        // refuses code points past U+10FFFF.
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3, low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 4, low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
        bool ok = length > 0 && at(i + 1) >= low && at(i + 1) <= high;
        for (int k = 2; ok && k < length; ++k)
            ok = at(i + k) >= 0x80 && at(i + k) <= 0xBF;
        if (ok) {
            ++valid;
            i += length;
            continue;
        }
        // A failed lead costs one byte, not its expected length, so the bytes after it are judged
        // again. A final E4 B8 gives two broken bytes, and E4 is paired because B8 follows it.
        ++broken;
        paired += at(i + 1) >= 0x80 ? 1 : 0;
        ++i;
    }
    // Pure ASCII gives 0 >= 0 and so counts as UTF-8.
    return valid >= broken || paired == 0;
}

} // namespace

TEST(DecodePageBytes, Utf8StructureHoldsForRandomMixesOfSequencesAndStrayBytes)
{
    // Whole sequences are mixed with fragments that can join up: C3 followed by 80 becomes valid,
    // while D6 D0 and CE C4 are characters in code page 936 but broken as UTF-8.
    const QByteArray pieces[] = {"a",        " ",        "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80",
                                 "\xFF",     "\x80",     "\xC3",     "\xE4\xB8",     "\xED\xA0\x80",
                                 "\xC0\xAF", "\xF4\x90", "\xD6\xD0", "\xCE\xC4",     "\xEF\xBF\xBD"};
    // The fixed seed gives the same 3000 bodies on each run, so a failure can be repeated.
    std::mt19937 random(11);
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes;
        const int count = 1 + int(random() % 12);
        for (int i = 0; i < count; ++i)
            bytes += pieces[random() % std::size(pieces)];
        const QString expected = CodePage::decode(bytes, readsAsUtf8(bytes) ? 65001 : 936, false);
        ASSERT_EQ(DecodePageBytes(bytes, QString(), 65001), expected) << bytes.toHex().toStdString();
    }
}

TEST(PageBytes, BomAndByteHelpers)
{
    EXPECT_EQ(DetectBom("\xEF\xBB\xBFx"), 65001);
    EXPECT_EQ(DetectBom("\xFF\xFEx"), 1200);
    EXPECT_EQ(DetectBom("\xFE\xFFx"), 1201);
    EXPECT_EQ(DetectBom("\xEF\xBB"), 0);
    EXPECT_TRUE(BytesEqualAt("GIF89a...", "GIF89a", 6));
    EXPECT_FALSE(BytesEqualAt("GIF", "GIF89a", 6));
    EXPECT_FALSE(BytesEqualAt("GIF89a", "GIF", 6));
    EXPECT_TRUE(BytesStartWith("\x89PNG\r\n", "\x89PNG"));
    EXPECT_EQ(AnsiToTextRaw(BytesToAnsi(gbk(QStringLiteral("文件名"))), 0), QStringLiteral("文件名"));
    EXPECT_TRUE(AnsiToText("abc", 20269).isEmpty()) << "no converter, no text";
}

TEST(InflateBody, ZlibGzipRawAndPlainBodies)
{
    const QByteArray page = QByteArray("<html>").repeated(500);
    struct Case
    {
        const char *what;
        QByteArray body;
        QByteArray expected;
        // False is for a compressed body that cannot be finished; plain text and an empty body
        // count as success.
        bool ok = true;
    };
    const QByteArray gzip = compress(page, 31);
    const Case cases[] = {
        {"zlib", compress(page, 15), page},
        {"gzip", gzip, page},
        {"raw deflate", compress(page, -15), page},
        {"plain text is kept", page, page},
        {"truncated gzip is kept as received", gzip.left(gzip.size() / 2), gzip.left(gzip.size() / 2), false},
        {"empty", QByteArray(), QByteArray()},
    };
    for (const Case &c : cases) {
        bool ok = false;
        EXPECT_EQ(InflateBody(c.body, &ok), c.expected) << c.what;
        EXPECT_EQ(ok, c.ok) << c.what;
    }
}

TEST(InflateBody, StopsPastTheSizeLimit)
{
    // The limit applies to the unpacked size, as the packed zeros are far smaller than 8 MiB.
    // Going past it returns nothing, unlike a truncated body, which comes back as received.
    SetInflateBodyLimit(1024 * 1024);
    const QByteArray zeros(8 * 1024 * 1024, '\0');
    for (int windowBits : {15, 31, -15}) {
        bool ok = true;
        EXPECT_TRUE(InflateBody(compress(zeros, windowBits), &ok).isEmpty()) << windowBits;
        EXPECT_FALSE(ok) << windowBits;
    }
    bool ok = false;
    EXPECT_EQ(InflateBody(compress(zeros.left(1000), 31), &ok).size(), 1000);
    EXPECT_TRUE(ok);
    // 0 brings back the default of 64 MiB; without this the 1 MiB limit would carry over to later
    // tests.
    SetInflateBodyLimit(0);
    EXPECT_EQ(InflateBodyLimit(), 64ll * 1024 * 1024);
}

TEST(InflateBody, LimitComesFromTheIniFileInMebibytes)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("Orvinta.ini")));
    const struct
    {
        QString value;
        // In bytes and 64 bits wide: 4096 MiB is 4294967296, one more than 32 bits can hold.
        qint64 expected;
    } cases[] = {
        {QStringLiteral("2"), 2ll * 1024 * 1024},     {QStringLiteral("4096"), 4096ll * 1024 * 1024},
        {QStringLiteral("0"), 64ll * 1024 * 1024},    {QStringLiteral("-3"), 64ll * 1024 * 1024},
        {QStringLiteral("lots"), 64ll * 1024 * 1024}, {QString(), 64ll * 1024 * 1024},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(ini.writeString(OvIni::Base, OvIni::BaseInflateLimit, c.value));
        ReadInflateBodyLimit(ini);
        EXPECT_EQ(InflateBodyLimit(), c.expected) << c.value.toStdString();
    }
    ASSERT_TRUE(ini.deleteKey(OvIni::Base, OvIni::BaseInflateLimit));
    // The last row already left 64 MiB in place, so the check below would pass without a read.
    // Starting from 1 byte proves that ReadInflateBodyLimit sets the default itself.
    SetInflateBodyLimit(1);
    ReadInflateBodyLimit(ini);
    EXPECT_EQ(InflateBodyLimit(), 64ll * 1024 * 1024) << "a missing key gives the default";
}
