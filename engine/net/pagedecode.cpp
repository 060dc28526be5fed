#include "engine/net/pagedecode.h"

#include "engine/platform/inifile.h"
#include "engine/text/charset.h"
#include "engine/text/codepage.h"

#include <QRegularExpression>

#include <atomic>
#include <cstring>
#include <utility>
#include <zlib.h>

namespace {

constexpr qint64 DefaultInflateLimit = 64ll * 1024 * 1024;
constexpr int Gb2312 = 20936;
std::atomic<qint64> inflateLimit{DefaultInflateLimit};

int bomLength(int codePage)
{
    return codePage == CodePage::Utf8 ? 3 : 2;
}

// Where a tag such as "<meta " starts at or after from, in any case; -1 when there is none.
qsizetype indexOfTag(QByteArrayView bytes, QByteArrayView tag, qsizetype from)
{
    const char *data = bytes.data();
    const qsizetype size = bytes.size();
    while (from < size) {
        const auto *at = static_cast<const char *>(memchr(data + from, '<', size_t(size - from)));
        if (!at)
            return -1;
        from = at - data;
        if (size - from >= tag.size() &&
            bytes.sliced(from, tag.size()).compare(tag, Qt::CaseInsensitive) == 0)
            return from;
        ++from;
    }
    return -1;
}

// The first charset that one kind of tag declares. A declaration never reaches past the tag's closing
// ">", so each tag is matched on its own: the charset names are ASCII, and the tag's bytes widened one to
// one give the same matches as the decoded page at a fraction of the cost.
QString declaredCharset(QByteArrayView bytes, QByteArrayView tag, const QRegularExpression &pattern)
{
    for (qsizetype start = indexOfTag(bytes, tag, 0); start >= 0; start = indexOfTag(bytes, tag, start + 1)) {
        const qsizetype close = bytes.indexOf('>', start);
        const qsizetype end = close < 0 ? bytes.size() : close + 1;
        const QRegularExpressionMatch match =
            pattern.match(QString::fromLatin1(bytes.sliced(start, end - start)));
        if (match.hasMatch())
            return match.captured(1);
    }
    return QString();
}

QString charsetOfMarkup(const QByteArray &bytes)
{
    static const QRegularExpression meta(
        QStringLiteral(R"(<meta [^>]*?charset *?=(?:"|'| )*?([\w-]+?)(?:"|'| |/>|>))"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression xml(
        QStringLiteral(R"(<\?xml [^>]*?encoding *?=(?:"|'| )*?([\w-]+?)(?:"|'| |/>|>))"),
        QRegularExpression::CaseInsensitiveOption);
    const QString fromMeta = declaredCharset(bytes, "<meta ", meta);
    return fromMeta.isEmpty() ? declaredCharset(bytes, "<?xml ", xml) : fromMeta;
}

// The header value may be quoted or followed by further parameters ("text/html; charset="utf-8"; x=y").
QString charsetOfHeaders(const QString &headers)
{
    static const QRegularExpression contentType(
        QStringLiteral(R"(Content-Type:[^\r\n]*?charset\s*=\s*["']?([\w-]+))"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = contentType.match(headers);
    return match.hasMatch() ? match.captured(1) : QString();
}

// The length of the valid UTF-8 sequence that starts at i, or 0 when the bytes there are none (a stray
// continuation byte, an overlong form, a surrogate, a cut sequence).
int utf8SequenceAt(QByteArrayView bytes, qsizetype i)
{
    const auto at = [&](qsizetype k) { return k < bytes.size() ? uchar(bytes[k]) : 0u; };
    const uint lead = at(i);
    int length = 0;
    uint low = 0x80;
    uint high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (at(i + 1) < low || at(i + 1) > high)
        return 0;
    for (int k = 2; k < length; ++k) {
        if (at(i + k) < 0x80 || at(i + k) > 0xBF)
            return 0;
    }
    return length;
}

// Whether bytes that claim UTF-8 are UTF-8 in their structure, so that a few broken bytes (a stray cp1252
// apostrophe, a page cut inside its last character) are read as U+FFFD rather than the whole page in
// another code page: most multi-byte sequences are valid, or every broken byte stands alone between ASCII
// characters. A page in a double-byte code page that claims UTF-8 has almost no valid sequences and its
// broken bytes come in pairs.
bool structurallyUtf8(QByteArrayView bytes)
{
    qsizetype valid = 0;
    qsizetype broken = 0;
    qsizetype paired = 0;
    for (qsizetype i = 0; i < bytes.size();) {
        if (uchar(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        if (const int length = utf8SequenceAt(bytes, i)) {
            ++valid;
            i += length;
            continue;
        }
        ++broken;
        if (i + 1 < bytes.size() && uchar(bytes[i + 1]) >= 0x80)
            ++paired;
        ++i;
    }
    return valid >= broken || paired == 0;
}

bool isUtf8Lead(uchar byte)
{
    return byte >= 0xC2 && byte <= 0xF4;
}

// The same judgement made from the sequences the UTF-8 converter replaced while it decoded the page, so
// that a page with a few broken bytes is read once: the converter replaces exactly the bytes that start no
// valid sequence, each maximal broken run as one. The valid sequences are counted (by their lead bytes) only
// when some broken byte has a non-ASCII byte after it.
class Utf8Damage
{
public:
    explicit Utf8Damage(QByteArrayView bytes) : m_bytes(bytes) {}

    void add(qsizetype start, qsizetype length)
    {
        m_any = true;
        if (start < 0) {
            m_located = false;
            return;
        }
        m_brokenBytes += length;
        // Inside a run every byte has a non-ASCII byte after it; the last one, when the next byte is one.
        m_paired += length - 1;
        if (start + length < m_bytes.size() && uchar(m_bytes[start + length]) >= 0x80)
            ++m_paired;
        if (isUtf8Lead(uchar(m_bytes[start])))
            ++m_brokenLeads;
    }

    bool any() const { return m_any; }

    bool structurallyUtf8() const
    {
        if (!m_located)
            return ::structurallyUtf8(m_bytes);
        if (m_paired == 0)
            return true;
        // Valid sequences are the lead bytes less the broken ones; counting stops once they are enough.
        qsizetype valid = -m_brokenLeads;
        for (const char byte : m_bytes) {
            if (isUtf8Lead(uchar(byte)) && ++valid >= m_brokenBytes)
                return true;
        }
        return valid >= m_brokenBytes;
    }

private:
    QByteArrayView m_bytes;
    qsizetype m_brokenBytes = 0;
    qsizetype m_paired = 0;
    qsizetype m_brokenLeads = 0;
    bool m_located = true;
    bool m_any = false;
};

int lookUp(const QString &charset)
{
    return CodePageOfCharset(charset.trimmed().toLower());
}

int detectCodePage(const QByteArray &bytes, const QString &headers)
{
    if (const int bom = DetectBom(bytes))
        return bom;
    if (!headers.isEmpty())
        if (const int fromHeader = lookUp(charsetOfHeaders(headers)))
            return fromHeader;
    return lookUp(charsetOfMarkup(bytes));
}

} // namespace

QString DecodePageBytes(const QByteArray &bytes, const QString &headers, int codePage)
{
    if (bytes.isEmpty())
        return QString();
    if (codePage == 0)
        codePage = detectCodePage(bytes, headers);
    // GBK reads every GB2312 text as GB2312 does, and pages declared GB2312 often hold characters only GBK
    // has (镕, 喆, 堃). Read strictly in GB2312, some of those pass as other characters ("喆镕" as a control
    // character and "撮F"), so such a page is read in GBK from the start.
    if (codePage == 0 || codePage == Gb2312)
        codePage = CodePage::Ansi;

    // A byte-order mark of the code page in use is not part of the text.
    QByteArray body = bytes;
    if (DetectBom(bytes) == codePage) {
        body.remove(0, bomLength(codePage));
        if (body.isEmpty())
            return QString(); // nothing but the mark: an empty page, not two ANSI characters
    }

    // One lenient reading; what it had to replace decides whether its text stands. Without a replacement it
    // is what a strict reading gives; a page not valid in its code page stands when its bytes are of it.
    Utf8Damage damage(body);
    bool ok = false;
    const QString text = CodePage::decode(
        body, codePage, [&damage](qsizetype start, qsizetype length) { damage.add(start, length); }, &ok);
    if (ok && !text.isEmpty()) {
        if (!damage.any())
            return text;
        const bool lenient = codePage == CodePage::Utf8 ? damage.structurallyUtf8() : true;
        if (lenient)
            return text;
    }
    return AnsiToText(bytes, CodePage::Ansi);
}

int DetectBom(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return CodePage::Utf8;
    if (bytes.startsWith("\xFF\xFE"))
        return 1200;
    if (bytes.startsWith("\xFE\xFF"))
        return 1201;
    return 0;
}

QString AnsiToText(const QByteArray &bytes, int codePage)
{
    return CodePage::decode(bytes, codePage == 0 ? CodePage::Ansi : codePage, false);
}

QString AnsiToTextRaw(const QByteArray &ansi, int codePage)
{
    return AnsiToText(ansi, codePage);
}

QByteArray BytesToAnsi(const QByteArray &bytes)
{
    return bytes;
}

bool BytesEqualAt(const QByteArray &bytes, const QByteArray &signature, int n)
{
    if (n < 0 || bytes.size() < n || signature.size() < n)
        return false;
    return QByteArrayView(bytes).first(n) == QByteArrayView(signature).first(n);
}

bool BytesStartWith(const QByteArray &bytes, const QByteArray &prefix)
{
    return bytes.startsWith(prefix);
}

namespace {

enum class InflateResult
{
    Done,
    Failed,
    TooBig
};

// windowBits as zlib takes them: 15 zlib, 31 gzip, -15 raw deflate. A raw stream must use up the whole
// body, or plain text that happens to start like a deflate block would pass for one.
InflateResult inflateAs(const QByteArray &body, int windowBits, QByteArray *out)
{
    z_stream stream{};
    if (inflateInit2(&stream, windowBits) != Z_OK)
        return InflateResult::Failed;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(body.constData()));
    stream.avail_in = uInt(body.size());
    const qint64 limit = InflateBodyLimit();
    QByteArray result;
    char chunk[64 * 1024];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(chunk);
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        const qint64 produced = qint64(sizeof chunk) - stream.avail_out;
        if (status != Z_OK && status != Z_STREAM_END)
            break;
        if (result.size() + produced > limit) {
            inflateEnd(&stream);
            return InflateResult::TooBig;
        }
        result.append(chunk, produced);
        if (status == Z_OK && produced == 0 && stream.avail_in == 0)
            break; // truncated: no more input, no end of stream
    }
    const bool complete = status == Z_STREAM_END && (windowBits > 0 || stream.avail_in == 0);
    inflateEnd(&stream);
    if (!complete)
        return InflateResult::Failed;
    *out = std::move(result);
    return InflateResult::Done;
}

} // namespace

QByteArray InflateBody(const QByteArray &body, bool *ok)
{
    if (ok)
        *ok = true;
    if (body.isEmpty())
        return QByteArray();
    const bool gzip = body.startsWith("\x1F\x8B");
    for (int windowBits : {gzip ? 31 : 15, -15}) {
        QByteArray out;
        switch (inflateAs(body, windowBits, &out)) {
        case InflateResult::Done:
            return out;
        case InflateResult::TooBig:
            if (ok)
                *ok = false;
            return QByteArray();
        case InflateResult::Failed:
            break;
        }
    }
    // A body that announces gzip but does not inflate whole (cut off, damaged) is returned as received, and
    // said to be broken; other bodies that do not inflate were simply not compressed.
    if (gzip && ok)
        *ok = false;
    return body;
}

qint64 InflateBodyLimit()
{
    return inflateLimit.load();
}

void SetInflateBodyLimit(qint64 bytes)
{
    inflateLimit.store(bytes > 0 ? bytes : DefaultInflateLimit);
}

void ReadInflateBodyLimit(const IniFile &ini)
{
    constexpr qint64 MiB = 1024 * 1024;
    const qint64 mebibytes = ini.readInteger(OvIni::Base, OvIni::BaseInflateLimit, 0);
    SetInflateBodyLimit(mebibytes > 0 ? mebibytes * MiB : 0); // 0 restores the default
}

struct StreamInflater::Stream
{
    z_stream z{};
    bool open = false;
    ~Stream()
    {
        if (open)
            inflateEnd(&z);
    }
};

StreamInflater::StreamInflater()
{
    start(15 + 32); // zlib or gzip, told apart by their headers
}

StreamInflater::~StreamInflater() = default;

bool StreamInflater::start(int windowBits)
{
    m_stream = std::make_unique<Stream>();
    m_stream->open = inflateInit2(&m_stream->z, windowBits) == Z_OK;
    return m_stream->open;
}

bool StreamInflater::feed(const char *data, qsizetype size,
                          const std::function<bool(const char *, qsizetype)> &sink)
{
    m_tooBig = false;
    if (m_ended)
        return size == 0;
    m_in += size;
    if (m_out == 0 && !m_raw)
        m_received.append(data, size);
    if (inflateInput(data, size, sink))
        return true;
    // "deflate" is often sent without its zlib header: nothing came out yet, so read it all again as raw.
    if (m_out > 0 || m_raw || m_tooBig || !start(-15))
        return false;
    m_raw = true;
    const QByteArray again = std::exchange(m_received, QByteArray());
    return inflateInput(again.constData(), again.size(), sink);
}

bool StreamInflater::inflateInput(const char *data, qsizetype size,
                                  const std::function<bool(const char *, qsizetype)> &sink)
{
    if (!m_stream || !m_stream->open)
        return false;
    z_stream &z = m_stream->z;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    z.avail_in = uInt(size);
    char chunk[16 * 1024];
    while (true) {
        z.next_out = reinterpret_cast<Bytef *>(chunk);
        z.avail_out = sizeof chunk;
        const int status = inflate(&z, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
            return false;
        const qint64 produced = qint64(sizeof chunk) - z.avail_out;
        if (produced > 0) {
            m_out += produced;
            if (m_out > qMin(InflateBodyLimit(), MaxRatio * m_in + RatioSlack)) {
                m_tooBig = true;
                return false;
            }
            if (!sink(chunk, produced))
                return false;
            m_received.clear();
        }
        if (status == Z_STREAM_END) {
            m_ended = true;
            return z.avail_in == 0; // bytes after the end are no part of the file
        }
        if (z.avail_in == 0 && produced < qint64(sizeof chunk))
            return true;
        if (status == Z_BUF_ERROR && produced == 0)
            return true;
    }
}
