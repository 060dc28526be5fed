/*
 * Converts text to and from the escaped forms used in URLs, queries, HTML and Base64.
 * Percent-encoding turns the text into code page bytes, then escapes the bytes that a constant
 * table does not keep. Percent-decoding runs the other way: a walk undoes the escapes into one
 * character per byte, and a second step reads those bytes in the code page. HTML references and
 * backslash escapes share one replacing loop that is handed a reader for the notation. The URL and
 * query encoders call the decoder to tell whether a piece is encoded already, so changing what it
 * accepts also changes what gets encoded.
 */
#include "engine/text/encoding.h"

#include "engine/text/codepage.h"
#include "engine/text/text.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <functional>

namespace {

// Maps 0 to the UTF-8 number. It has to run before a comparison with CodePage::Utf8 or
// CodePage::Ansi, or 0 would miss the UTF-8 branch and reach the converter as an unknown page.
int effectiveCodePage(int codePage)
{
    return codePage == 0 ? CodePage::Utf8 : codePage;
}

// Code pages in which ASCII text is its own bytes, so that names and numbers need no converter.
bool keepsAscii(int codePage)
{
    // Leaving a page out of this list only costs a trip through the converter. Adding one whose
    // ASCII bytes differ, such as a UTF-16 page where "A" takes two bytes, would make
    // bytesInCodePage give wrong bytes.
    switch (codePage) {
    case 874:
    case 932:
    case 936:
    case 949:
    case 950:
    case 54936:
    case CodePage::Utf8:
        return true;
    default:
        return (codePage >= 1250 && codePage <= 1258) || (codePage >= 28591 && codePage <= 28605);
    }
}

// An empty text counts as ASCII, so bytesInCodePage gives it no bytes and reports success.
bool isAscii(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

// The text's bytes in the code page. *ok is false when the code page cannot carry the text; the bytes are
// then the converter's substitutes, or UTF-8 when the code page is unknown here.
QByteArray bytesInCodePage(const QString &text, int codePage, bool *ok)
{
    codePage = effectiveCodePage(codePage);
    if (keepsAscii(codePage) && isAscii(text)) {
        if (ok)
            *ok = true;
        return text.toLatin1();
    }
    // The strict attempt comes first because only it tells whether the page can carry the whole
    // text. UTF-8 needs no converter and is counted as a success.
    bool strictOk = false;
    QByteArray bytes =
        codePage == CodePage::Utf8 ? text.toUtf8() : CodePage::encode(text, codePage, true, &strictOk);
    if (codePage == CodePage::Utf8)
        strictOk = true;
    // Reports the strict attempt alone. The lenient bytes that may follow are still returned, but
    // the caller sees false, which is how formEncode knows to switch to UTF-8.
    if (ok)
        *ok = strictOk;
    if (strictOk)
        return bytes;
    bool lenientOk = false;
    bytes = CodePage::encode(text, codePage, false, &lenientOk);
    return lenientOk ? bytes : text.toUtf8();
}

constexpr char hexDigits[] = "0123456789abcdef";

// Which bytes an encoding leaves as they are; every other byte becomes an escape.
using ByteSet = std::array<bool, 256>;

// Builds a table indexed by byte value, evaluated at compile time. The cast to quint8 keeps the
// index from being negative where char is signed.
constexpr ByteSet byteSet(bool alphanumerics, const char *others)
{
    ByteSet set{};
    for (int b = 0; b < 256; ++b)
        set[b] =
            alphanumerics && ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9'));
    for (const char *c = others; *c; ++c)
        set[quint8(*c)] = true;
    return set;
}

// Starts from the printable ASCII range and takes characters out. "/", ":", "?" and "&" stay, so a
// whole address can be passed through, while "%" is taken out: "50% a" becomes "50%25%20a".
constexpr ByteSet pathBytes = [] {
    ByteSet set{};
    for (int b = 0x21; b <= 0x7E; ++b)
        set[b] = true;
    for (const char *c = "\"`#%*+<>[\\]^{|}"; *c; ++c)
        set[quint8(*c)] = false;
    return set;
}();
// "+" is not kept here: a real plus becomes "%2b" and cannot be confused with the "+" that stands
// for a blank.
constexpr ByteSet formBytes = byteSet(true, "!$'()*-.@_");
constexpr ByteSet unreservedBytes = byteSet(true, "-._~");

// Turns bytes into text by looking each one up in the kept table. The blank is tested before the
// table, so plusForBlank wins over it: with formBytes the bytes of "a b" give "a+b", with
// pathBytes "a%20b".
QString percentEncode(const QByteArray &bytes, const ByteSet &kept, bool plusForBlank)
{
    // Three characters per byte is the worst case, when each byte becomes an escape. The loop can
    // therefore write through a raw pointer without checks, and the unused, uninitialized tail
    // must be cut off afterwards.
    QString out(bytes.size() * 3, Qt::Uninitialized);
    QChar *write = out.data();
    for (const char b : bytes) {
        const auto byte = quint8(b);
        if (plusForBlank && byte == ' ') {
            *write++ = u'+';
        } else if (kept[byte]) {
            *write++ = QChar(char16_t(byte));
        } else {
            *write++ = u'%';
            *write++ = QChar(char16_t(hexDigits[byte >> 4]));
            *write++ = QChar(char16_t(hexDigits[byte & 0xF]));
        }
    }
    out.truncate(write - out.constData());
    return out;
}

// Gives 0 to 15 for a hexadecimal digit of either case and -1 for anything else; callers use the
// negative value as the test for "no digit".
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// "%hh" becomes the character of that byte value and "+" a blank; everything else is copied.
QString percentWalk(const QString &text, bool *changed)
{
    *changed = false;
    // Decoding never lengthens the text, so the input's size is enough room for the output.
    QString out(text.size(), Qt::Uninitialized);
    QChar *write = out.data();
    const QChar *read = text.constData();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = read[i];
        // Both digits must exist and be valid, or the "%" is copied as it stands: "100%" and "%zz"
        // come through untouched, while "%41" becomes "A".
        if (c == u'%' && i + 2 < size && hexValue(read[i + 1]) >= 0 && hexValue(read[i + 2]) >= 0) {
            *write++ = QChar(char16_t(hexValue(read[i + 1]) * 16 + hexValue(read[i + 2])));
            // Skips the two digits; the loop's own step moves past the "%".
            i += 2;
            *changed = true;
        } else if (c == u'+') {
            *write++ = u' ';
            *changed = true;
        } else {
            *write++ = c;
        }
    }
    out.truncate(write - out.constData());
    return out;
}

// Characters up to U+00FF stand for one byte each; longer runs of other characters give their bytes in the
// code page, so text that was never escaped survives the decoding.
QByteArray walkedBytes(const QString &walked, int codePage, bool *ok)
{
    *ok = true;
    const bool onlyBytes =
        std::all_of(walked.cbegin(), walked.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
    // The usual case after a walk: toLatin1 gives back each character's value as one byte.
    if (onlyBytes)
        return walked.toLatin1();
    QByteArray bytes;
    bytes.reserve(walked.size());
    for (qsizetype i = 0; i < walked.size();) {
        if (walked.at(i).unicode() <= 0xFF) {
            bytes += char(walked.at(i++).unicode());
            continue;
        }
        // Collects the whole run before converting it. Both halves of a surrogate pair lie above
        // U+00FF, so they stay in the same run and the converter sees the complete character.
        qsizetype end = i;
        while (end < walked.size() && walked.at(end).unicode() > 0xFF)
            ++end;
        bool runOk = false;
        bytes += CodePage::encode(walked.mid(i, end - i), codePage, true, &runOk);
        if (!runOk) {
            *ok = false;
            // One run that the page cannot carry gives up the whole conversion; readWalkedBytes
            // then returns the walked text instead of a partial result.
            return QByteArray();
        }
        i = end;
    }
    return bytes;
}

// Reads the walked characters as bytes, trying the requested code page, then the ANSI one, then
// keeping the walked text as it is. Both readings are strict, so a wrong page fails instead of
// giving substitutes: "%c4%e3" is not valid UTF-8, but read as page 936 it gives "你".
QString readWalkedBytes(const QString &walked, int codePage)
{
    codePage = effectiveCodePage(codePage);
    bool ok = false;
    const QByteArray bytes = walkedBytes(walked, codePage, &ok);
    if (!ok)
        return walked;
    QString text = CodePage::decode(bytes, codePage, true, &ok);
    // An empty reading counts as a failure, so the next attempt gets its turn.
    if (ok && !text.isEmpty())
        return text;
    text = CodePage::decode(bytes, CodePage::Ansi, true, &ok);
    if (ok && !text.isEmpty())
        return text;
    return walked;
}

} // namespace

// Passes no success flag: where the page cannot carry the text, the escapes hold whatever
// substitute bytes bytesInCodePage came up with.
QString UrlEncodePath(const QString &text, int codePage)
{
    return percentEncode(bytesInCodePage(text, codePage, nullptr), pathBytes, false);
}

QString UrlEncodeForm(const QString &text, int codePage, bool *ok)
{
    codePage = effectiveCodePage(codePage);
    QString source = text;
    // For the ANSI page a no-break space is turned into a plain blank before conversion, so it
    // leaves as "+". In other pages U+00A0 goes to the converter unchanged.
    if (codePage == CodePage::Ansi)
        source.replace(QChar(0xA0), QChar(u' '));
    return percentEncode(bytesInCodePage(source, codePage, ok), formBytes, true);
}

// Keeps only letters, digits and "-._~". A blank becomes "%20" here and not "+", unlike in
// UrlEncodeForm.
QString UrlEncodeUtf8(const QString &text)
{
    return percentEncode(text.toUtf8(), unreservedBytes, false);
}

QString UrlDecodeText(const QString &text, int codePage)
{
    if (text.isEmpty())
        return text;
    bool changed = false;
    const QString walked = percentWalk(text, &changed);
    // Without an escape or "+" the text must not be read as bytes, or a plain "é" would be taken
    // for the single byte 0xE9 and decoded as something else.
    if (!changed)
        return text;
    return readWalkedBytes(walked, codePage);
}

QString UrlDecodeCodePage(const QString &text, int codePage)
{
    if (text.isEmpty())
        return text;
    bool changed = false;
    const QString walked = percentWalk(text, &changed);
    if (changed)
        return readWalkedBytes(walked, codePage);

    // No escapes were found, so the text may be bytes that were read in the wrong page. Going back
    // to the ANSI bytes and reading them in the given page undoes that: with UTF-8, "浣犲ソ" becomes
    // "你好".
    codePage = effectiveCodePage(codePage);
    bool ok = false;
    const QByteArray asAnsi = CodePage::encode(text, CodePage::Ansi, true, &ok);
    if (!ok)
        return text;
    const QString reread = CodePage::decode(asAnsi, codePage, true, &ok);
    if (!ok)
        return text;
    // The new reading is accepted only if the same steps in reverse lead back to the exact input.
    // Text that fails at some step is returned unchanged.
    const QByteArray back = CodePage::encode(reread, codePage, true, &ok);
    // The operands must stay in this order: the decode call in the middle overwrites ok, so the
    // first test is for the encoding before it and the last for the decoding.
    if (!ok || CodePage::decode(back, CodePage::Ansi, true, &ok) != text || !ok)
        return text;
    return reread;
}

QString EncodeUrlForCodePage(const QString &url, int codePage)
{
    if (TrimAll(url).isEmpty())
        return QString();
    const qsizetype question = url.indexOf(u'?');
    // The "?" stays with the base and survives because pathBytes keeps it. A URL without one is
    // all base, and its empty query adds nothing.
    QString base = question < 0 ? url : url.left(question + 1);
    const QString query = question < 0 ? QString() : url.mid(question + 1);
    // The base is always tested and encoded as UTF-8; the given code page applies to the query
    // alone.
    if (UrlDecodeText(base, CodePage::Utf8) == base)
        base = UrlEncodePath(base, CodePage::Utf8);
    return base + EncodeQueryForCodePage(query, codePage);
}

namespace {

// Text counts as encoded when decoding changes it, so one valid escape or a "+" is enough: "a%20b"
// and "a+b" do, "100%" does not.
bool isAlreadyEncoded(const QString &text, int codePage)
{
    return UrlDecodeText(text, codePage) != text;
}

// Falls back to UTF-8 escapes when the code page cannot carry the text, so the characters are not
// lost to substitutes. The choice is made per name or value, so one query can hold both encodings.
QString formEncode(const QString &text, int codePage)
{
    bool ok = false;
    const QString encoded = UrlEncodeForm(text, codePage, &ok);
    return ok ? encoded : UrlEncodeUtf8(text);
}

} // namespace

QString EncodeQueryForCodePage(const QString &query, int codePage)
{
    if (query.isEmpty())
        return QString();
    // Must come before the split, or "a=1&amp;b=2" would yield a piece named "amp;b".
    const QString plain = ReplaceAllText(query, QStringLiteral("&amp;"), QStringLiteral("&"));
    QStringList pieces;
    // Empty pieces are dropped, so "a=1&&b=2" comes out as "a=1&b=2".
    for (const QString &piece : plain.split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype equals = piece.indexOf(u'=');
        const QString name = equals < 0 ? QString() : piece.left(equals);
        // No "=" or nothing before it: the piece is handled as a whole, and a leading "=" is
        // escaped with it, so "=x" becomes "%3dx".
        if (name.isEmpty()) {
            pieces << (isAlreadyEncoded(piece, codePage) ? piece : formEncode(piece, codePage));
            continue;
        }
        // Only the first "=" separates. Later ones belong to the value and are escaped: "a=b=c"
        // becomes "a=b%3dc".
        const QString value = piece.mid(equals + 1);
        // One encoded half is taken as proof for the pair, which then passes unchanged; encoding
        // it again would turn its "%" into "%25". In page 936 "w=中" becomes "w=%d6%d0", while
        // "w=%d6%d0" stays.
        if (isAlreadyEncoded(name, codePage) || isAlreadyEncoded(value, codePage))
            pieces << piece;
        else
            pieces << formEncode(name, codePage) + u'=' + formEncode(value, codePage);
    }
    return pieces.join(u'&');
}

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

// Reads one reference starting at text[at]: its code and the index after it, or false.
using ReferenceReader =
    std::function<bool(const QString &text, qsizetype at, char32_t *code, qsizetype *end)>;

// Reads up to maxDigits digits and stops at the first character that is none in this base. Too few
// digits give false and leave *code and *end untouched. With the limits used here, 4 hexadecimal
// or 6 decimal digits, the value cannot overflow.
bool readDigits(const QString &text, qsizetype at, int base, int minDigits, int maxDigits, char32_t *code,
                qsizetype *end)
{
    char32_t value = 0;
    int digits = 0;
    while (at + digits < text.size() && digits < maxDigits) {
        const int digit = hexValue(text.at(at + digits));
        // hexValue also accepts a to f, so the comparison with base is what ends a decimal number
        // there.
        if (digit < 0 || digit >= base)
            break;
        value = value * base + char32_t(digit);
        ++digits;
    }
    if (digits < minDigits)
        return false;
    *code = value;
    *end = at + digits;
    return true;
}

// "&#x" with 2 to 4 hexadecimal digits, or "&#" with 1 to 6 decimal digits, then ";".
bool readNumericReference(const QString &text, qsizetype at, bool hex, char32_t *code, qsizetype *end)
{
    qsizetype digitsAt = at + 2;
    // With digitsAt inside the text, the two positions before it are inside too, so this one check
    // covers the reads that follow.
    if (digitsAt >= text.size() || text.at(at) != u'&' || text.at(at + 1) != u'#')
        return false;
    if (hex) {
        if (text.at(digitsAt) != u'x' && text.at(digitsAt) != u'X')
            return false;
        ++digitsAt;
    }
    // The ";" must follow directly after the digits. In "&#1234567;" reading stops after six
    // digits, finds "7" and fails, so the text stays as written. *code and *end may be set by
    // then; callers use them only on true.
    if (!readDigits(text, digitsAt, hex ? 16 : 10, hex ? 2 : 1, hex ? 4 : 6, code, end) ||
        *end >= text.size() || text.at(*end) != u';')
        return false;
    ++*end;
    return true;
}

bool readUnicodeEscape(const QString &text, qsizetype at, char32_t *code, qsizetype *end)
{
    if (at + 5 >= text.size() || text.at(at) != u'\\' || text.at(at + 1) != u'u')
        return false;
    return readDigits(text, at + 2, 16, 4, 4, code, end);
}

// Replaces every reference the reader finds after a trigger character by its character. A high surrogate
// followed at once by a low one is joined into one character; a lone surrogate, 0 or a code beyond Unicode
// becomes U+FFFD, so that no broken UTF-16 reaches the rest of the program.
QString decodeReferences(const QString &text, QChar trigger, const ReferenceReader &read)
{
    if (!text.contains(trigger))
        return text;
    QString out;
    out.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        char32_t code = 0;
        qsizetype end = 0;
        if (text.at(i) != trigger || !read(text, i, &code, &end)) {
            out += text.at(i++);
            continue;
        }
        i = end;
        if (QChar::isHighSurrogate(code)) {
            char32_t low = 0;
            qsizetype lowEnd = 0;
            if (i < size && text.at(i) == trigger && read(text, i, &low, &lowEnd) &&
                QChar::isLowSurrogate(low)) {
                code = QChar::surrogateToUcs4(char16_t(code), char16_t(low));
                i = lowEnd;
            } else {
                // i still points behind the high half, so whatever follows is read on its own in
                // the next round.
                code = replacementCharacter;
            }
        } else if (QChar::isLowSurrogate(code) || code == 0 || code > 0x10FFFF) {
            code = replacementCharacter;
        }
        out += QString::fromUcs4(&code, 1);
    }
    return out;
}

// One row of the name table: the name without "&" and ";", and its character, which fits one
// UTF-16 unit.
struct NamedReference
{
    const char16_t *name;
    char16_t character;
};

// The named character references of HTML 4, "&amp;" first; "&nbsp;" gives a plain blank.
constexpr NamedReference namedReferences[] = {
    {u"amp", 0x0026},     {u"quot", 0x0022},     {u"lt", 0x003C},      {u"gt", 0x003E},
    {u"AElig", 0x00C6},   {u"Aacute", 0x00C1},   {u"Acirc", 0x00C2},   {u"Agrave", 0x00C0},
    {u"Alpha", 0x0391},   {u"Aring", 0x00C5},    {u"Atilde", 0x00C3},  {u"Auml", 0x00C4},
    {u"Beta", 0x0392},    {u"Ccedil", 0x00C7},   {u"Chi", 0x03A7},     {u"Dagger", 0x2021},
    {u"Delta", 0x0394},   {u"ETH", 0x00D0},      {u"Eacute", 0x00C9},  {u"Ecirc", 0x00CA},
    {u"Egrave", 0x00C8},  {u"Epsilon", 0x0395},  {u"Eta", 0x0397},     {u"Euml", 0x00CB},
    {u"Gamma", 0x0393},   {u"Iacute", 0x00CD},   {u"Icirc", 0x00CE},   {u"Igrave", 0x00CC},
    {u"Iota", 0x0399},    {u"Iuml", 0x00CF},     {u"Kappa", 0x039A},   {u"Lambda", 0x039B},
    {u"Mu", 0x039C},      {u"Ntilde", 0x00D1},   {u"Nu", 0x039D},      {u"OElig", 0x0152},
    {u"Oacute", 0x00D3},  {u"Ocirc", 0x00D4},    {u"Ograve", 0x00D2},  {u"Omega", 0x03A9},
    {u"Omicron", 0x039F}, {u"Oslash", 0x00D8},   {u"Otilde", 0x00D5},  {u"Ouml", 0x00D6},
    {u"Phi", 0x03A6},     {u"Pi", 0x03A0},       {u"Prime", 0x2033},   {u"Psi", 0x03A8},
    {u"Rho", 0x03A1},     {u"Scaron", 0x0160},   {u"Sigma", 0x03A3},   {u"THORN", 0x00DE},
    {u"Tau", 0x03A4},     {u"Theta", 0x0398},    {u"Uacute", 0x00DA},  {u"Ucirc", 0x00DB},
    {u"Ugrave", 0x00D9},  {u"Upsilon", 0x03A5},  {u"Uuml", 0x00DC},    {u"Xi", 0x039E},
    {u"Yacute", 0x00DD},  {u"Yuml", 0x0178},     {u"Zeta", 0x0396},    {u"aacute", 0x00E1},
    {u"acirc", 0x00E2},   {u"acute", 0x00B4},    {u"aelig", 0x00E6},   {u"agrave", 0x00E0},
    {u"alefsym", 0x2135}, {u"alpha", 0x03B1},    {u"and", 0x2227},     {u"ang", 0x2220},
    {u"aring", 0x00E5},   {u"asymp", 0x2248},    {u"atilde", 0x00E3},  {u"auml", 0x00E4},
    {u"bdquo", 0x201E},   {u"beta", 0x03B2},     {u"brvbar", 0x00A6},  {u"bull", 0x2022},
    {u"cap", 0x2229},     {u"ccedil", 0x00E7},   {u"cedil", 0x00B8},   {u"cent", 0x00A2},
    {u"chi", 0x03C7},     {u"circ", 0x02C6},     {u"clubs", 0x2663},   {u"cong", 0x2245},
    {u"copy", 0x00A9},    {u"crarr", 0x21B5},    {u"cup", 0x222A},     {u"curren", 0x00A4},
    {u"dArr", 0x21D3},    {u"dagger", 0x2020},   {u"darr", 0x2193},    {u"deg", 0x00B0},
    {u"delta", 0x03B4},   {u"diams", 0x2666},    {u"divide", 0x00F7},  {u"eacute", 0x00E9},
    {u"ecirc", 0x00EA},   {u"egrave", 0x00E8},   {u"empty", 0x2205},   {u"emsp", 0x2003},
    {u"ensp", 0x2002},    {u"epsilon", 0x03B5},  {u"equiv", 0x2261},   {u"eta", 0x03B7},
    {u"eth", 0x00F0},     {u"euml", 0x00EB},     {u"euro", 0x20AC},    {u"exist", 0x2203},
    {u"fnof", 0x0192},    {u"forall", 0x2200},   {u"frac12", 0x00BD},  {u"frac14", 0x00BC},
    {u"frac34", 0x00BE},  {u"frasl", 0x2044},    {u"gamma", 0x03B3},   {u"ge", 0x2265},
    {u"hArr", 0x21D4},    {u"harr", 0x2194},     {u"hearts", 0x2665},  {u"hellip", 0x2026},
    {u"iacute", 0x00ED},  {u"icirc", 0x00EE},    {u"iexcl", 0x00A1},   {u"igrave", 0x00EC},
    {u"image", 0x2111},   {u"infin", 0x221E},    {u"int", 0x222B},     {u"iota", 0x03B9},
    {u"iquest", 0x00BF},  {u"isin", 0x2208},     {u"iuml", 0x00EF},    {u"kappa", 0x03BA},
    {u"lArr", 0x21D0},    {u"lambda", 0x03BB},   {u"lang", 0x2329},    {u"laquo", 0x00AB},
    {u"larr", 0x2190},    {u"lceil", 0x2308},    {u"ldquo", 0x201C},   {u"le", 0x2264},
    {u"lfloor", 0x230A},  {u"lowast", 0x2217},   {u"loz", 0x25CA},     {u"lrm", 0x200E},
    {u"lsaquo", 0x2039},  {u"lsquo", 0x2018},    {u"macr", 0x00AF},    {u"mdash", 0x2014},
    {u"micro", 0x00B5},   {u"middot", 0x00B7},   {u"minus", 0x2212},   {u"mu", 0x03BC},
    {u"nabla", 0x2207},   {u"nbsp", 0x0020},     {u"ndash", 0x2013},   {u"ne", 0x2260},
    {u"ni", 0x220B},      {u"not", 0x00AC},      {u"notin", 0x2209},   {u"nsub", 0x2284},
    {u"ntilde", 0x00F1},  {u"nu", 0x03BD},       {u"oacute", 0x00F3},  {u"ocirc", 0x00F4},
    {u"oelig", 0x0153},   {u"ograve", 0x00F2},   {u"oline", 0x203E},   {u"omega", 0x03C9},
    {u"omicron", 0x03BF}, {u"oplus", 0x2295},    {u"or", 0x2228},      {u"ordf", 0x00AA},
    {u"ordm", 0x00BA},    {u"oslash", 0x00F8},   {u"otilde", 0x00F5},  {u"otimes", 0x2297},
    {u"ouml", 0x00F6},    {u"para", 0x00B6},     {u"part", 0x2202},    {u"permil", 0x2030},
    {u"perp", 0x22A5},    {u"phi", 0x03C6},      {u"pi", 0x03C0},      {u"piv", 0x03D6},
    {u"plusmn", 0x00B1},  {u"pound", 0x00A3},    {u"prime", 0x2032},   {u"prod", 0x220F},
    {u"prop", 0x221D},    {u"psi", 0x03C8},      {u"rArr", 0x21D2},    {u"radic", 0x221A},
    {u"rang", 0x232A},    {u"raquo", 0x00BB},    {u"rarr", 0x2192},    {u"rceil", 0x2309},
    {u"rdquo", 0x201D},   {u"real", 0x211C},     {u"reg", 0x00AE},     {u"rfloor", 0x230B},
    {u"rho", 0x03C1},     {u"rlm", 0x200F},      {u"rsaquo", 0x203A},  {u"rsquo", 0x2019},
    {u"sbquo", 0x201A},   {u"scaron", 0x0161},   {u"sdot", 0x22C5},    {u"sect", 0x00A7},
    {u"shy", 0x00AD},     {u"sigma", 0x03C3},    {u"sigmaf", 0x03C2},  {u"sim", 0x223C},
    {u"spades", 0x2660},  {u"sub", 0x2282},      {u"sube", 0x2286},    {u"sum", 0x2211},
    {u"sup", 0x2283},     {u"sup1", 0x00B9},     {u"sup2", 0x00B2},    {u"sup3", 0x00B3},
    {u"supe", 0x2287},    {u"szlig", 0x00DF},    {u"tau", 0x03C4},     {u"there4", 0x2234},
    {u"theta", 0x03B8},   {u"thetasym", 0x03D1}, {u"thinsp", 0x2009},  {u"thorn", 0x00FE},
    {u"tilde", 0x02DC},   {u"times", 0x00D7},    {u"trade", 0x2122},   {u"uArr", 0x21D1},
    {u"uacute", 0x00FA},  {u"uarr", 0x2191},     {u"ucirc", 0x00FB},   {u"ugrave", 0x00F9},
    {u"uml", 0x00A8},     {u"upsih", 0x03D2},    {u"upsilon", 0x03C5}, {u"uuml", 0x00FC},
    {u"weierp", 0x2118},  {u"xi", 0x03BE},       {u"yacute", 0x00FD},  {u"yen", 0x00A5},
    {u"yuml", 0x00FF},    {u"zeta", 0x03B6},     {u"zwj", 0x200D},     {u"zwnj", 0x200C},
};

// Built on the first call and shared afterwards. The keys are views of string literals, which live
// as long as the program, so no names are copied. Lookup is case-sensitive, as "Dagger" and
// "dagger" are different characters.
const QHash<QStringView, char16_t> &namedReferenceTable()
{
    static const QHash<QStringView, char16_t> table = [] {
        QHash<QStringView, char16_t> t;
        for (const NamedReference &reference : namedReferences)
            t.insert(QStringView(reference.name), reference.character);
        return t;
    }();
    return table;
}

} // namespace

QString FixAmpEntity(const QString &text)
{
    if (!text.contains(u'&'))
        return text;
    // "&amp;" is decoded first and once, so "&amp;lt;" ends as "<" while "&amp;amp;" ends as "&amp;".
    const QString source = ReplaceAllText(text, QStringLiteral("&amp;"), QStringLiteral("&"));
    // The length of "thetasym", the longest name in the table. A longer name added there needs a
    // larger value here, or it would never be looked up.
    constexpr qsizetype longestName = 8;
    const auto &table = namedReferenceTable();
    QString out;
    out.reserve(source.size());
    const qsizetype size = source.size();
    for (qsizetype i = 0; i < size;) {
        if (source.at(i) == u'&') {
            const qsizetype semicolon = source.indexOf(u';', i + 1);
            // The comparison also rules out a missing semicolon (-1) and the empty name in "&;".
            if (semicolon > i + 1 && semicolon - i - 1 <= longestName) {
                const QStringView name = QStringView(source).mid(i + 1, semicolon - i - 1);
                const auto found = table.constFind(name);
                // An "&amp;" still present at this point came from "&amp;amp;" and has had its one
                // decoding, so it is left alone.
                if (found != table.constEnd() && name != u"amp") {
                    out += QChar(*found);
                    i = semicolon + 1;
                    continue;
                }
            }
        }
        // Only the "&" itself is copied when no name matches, and the search resumes right behind
        // it. In "a & b &lt; c" the first "&" finds the later semicolon but no known name, and
        // "&lt;" is still decoded.
        out += source.at(i++);
    }
    return out;
}

QString DecodeHtmlEntities(const QString &text)
{
    const auto readHex = [](const QString &t, qsizetype at, char32_t *code, qsizetype *end) {
        return readNumericReference(t, at, true, code, end);
    };
    const auto readDecimal = [](const QString &t, qsizetype at, char32_t *code, qsizetype *end) {
        return readNumericReference(t, at, false, code, end);
    };
    // Each pass works on the result of the one before, so their order shows in the output:
    // "&#38;lt;" becomes "&lt;" in the decimal pass and "<" in the last one.
    QString out = decodeReferences(text, QChar(u'&'), readHex);
    out = decodeReferences(out, QChar(u'&'), readDecimal);
    return FixAmpEntity(out);
}

QString DecodeUnicodeEscapes(const QString &text)
{
    return decodeReferences(text, QChar(u'\\'), readUnicodeEscape);
}

QString DecodePercentU(const QString &text)
{
    if (TrimAll(text).isEmpty())
        return text;
    const QString escapes = ReplaceAllNoCase(text, QStringLiteral("%u"), QStringLiteral("\\u"));
    return DecodeHtmlEntities(DecodeUnicodeEscapes(escapes));
}

QString Base64EncodeUtf8(const QString &text)
{
    constexpr qsizetype lineLength = 76;
    const QByteArray base64 = text.toUtf8().toBase64();
    QString out;
    out.reserve(base64.size() + base64.size() / lineLength * 2);
    // The line break goes before each line except the first, so the result does not end in one. 60
    // bytes give 80 characters: a line of 76, CR LF and a line of 4.
    for (qsizetype at = 0; at < base64.size(); at += lineLength) {
        if (at > 0)
            out += QStringLiteral("\r\n");
        out += QLatin1StringView(base64.mid(at, lineLength));
    }
    return out;
}

QString Base64DecodeUtf8(const QString &text)
{
    QString compact = text;
    compact.remove(u'\r');
    compact.remove(u'\n');
    // toLatin1 turns characters above U+00FF into "?", which is outside the alphabet and is
    // skipped by the decoder like other foreign characters.
    return QString::fromUtf8(QByteArray::fromBase64(compact.toLatin1()));
}

std::optional<QString> Base64DecodeUtf8Strict(const QString &text)
{
    QByteArray compact;
    compact.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\r' || c == u'\n')
            continue;
        // Must be refused before the cast to char, which would cut U+0141 down to 0x41 and let it
        // pass as "A".
        if (c.unicode() >= 0x80)
            return std::nullopt;
        compact.append(char(c.unicode()));
    }
    // Checked here because Qt's decoder accepts input whose "=" padding is missing, which would
    // let a text cut short go through.
    if (compact.size() % 4 != 0)
        return std::nullopt;
    const auto bytes = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes)
        return std::nullopt;
    bool ok = false;
    // Decoded strictly, so invalid UTF-8 gives nullopt where Base64DecodeUtf8 would put U+FFFD.
    QString decoded = CodePage::decode(*bytes, CodePage::Utf8, true, &ok);
    if (!ok)
        return std::nullopt;
    return decoded;
}

namespace {

// The value of a Base64 alphabet byte, 64 for the padding "=", -1 outside the alphabet.
int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    if (c == '=')
        return 64;
    return -1;
}

// Appends the bytes of one group of up to four values (64 = "=").
void decodeGroup(const int *values, int count, QByteArray &out)
{
    // One value holds only six bits, so a byte needs at least two. The count is tested before each
    // value because the caller fills only the first count entries. "QUI=" has the values 16, 20, 8
    // and 64 and gives 65 and 66, "AB".
    if (count < 2 || values[0] == 64 || values[1] == 64)
        return;
    out.append(char((values[0] << 2) | (values[1] >> 4)));
    if (count < 3 || values[2] == 64)
        return;
    out.append(char(((values[1] & 0x0f) << 4) | (values[2] >> 2)));
    if (count < 4 || values[3] == 64)
        return;
    out.append(char(((values[2] & 0x03) << 6) | values[3]));
}

} // namespace

QString Base64DecodeAnsi(const QString &text)
{
    // Groups of four never straddle the reads of 76 characters (76 is a multiple of 4), so reading in
    // those pieces and reading group by group give the same bytes.
    const QByteArray bytes = CodePage::encode(text, CodePage::Ansi, false);
    QByteArray out;
    out.reserve(bytes.size() / 4 * 3 + 3);
    int group[4];
    int count = 0;
    for (const char c : bytes) {
        const int value = base64Value(c);
        // Skips bytes outside the alphabet. "=" has the value 64 and does take its place in the
        // group, so decoding goes on correctly behind padding: "QQ==Qg==" gives "AB".
        if (value < 0)
            continue;
        group[count++] = value;
        if (count == 4) {
            decodeGroup(group, 4, out);
            count = 0;
        }
    }
    // Handles what is left after the last full group; a count of 0 or 1 adds nothing.
    decodeGroup(group, count, out);
    return CodePage::decode(out, CodePage::Ansi, false);
}
