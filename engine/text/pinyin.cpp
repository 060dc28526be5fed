#include "engine/text/pinyin.h"

#include "engine/text/codepage.h"
#include "engine/text/pinyintable.h"

#include <QLocale>

#include <array>
#include <vector>

namespace {

constexpr int GridColumns = 191; // trail bytes 0x40 to 0xFE

// GBK rows of symbols that bit 2 drops with the unread characters: Roman and circled numbers (0xA2),
// full-width ASCII (0xA3), Greek letters (0xA6).
bool isDroppedSymbolRow(int lead)
{
    return lead == 0xA2 || lead == 0xA3 || lead == 0xA6;
}

bool isKeptSingleByte(char16_t c)
{
    return c == u' ' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// Every BMP character's GBK double-byte code (0: none), taken once from the program's own converter: each
// of the 23,940 double-byte codes is decoded, and kept when its character encodes back to the same code,
// so a character maps exactly as the converter would encode it.
std::vector<quint16> makeGbkCodes()
{
    std::vector<quint16> codes(0x10000, 0);
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F)
                continue;
            const QByteArray bytes{QByteArray(1, char(lead)) + char(trail)};
            bool ok = false;
            const QString decoded = CodePage::decode(bytes, CodePage::Ansi, true, &ok);
            if (!ok || decoded.size() != 1 || decoded.at(0).isSurrogate())
                continue;
            if (CodePage::encode(decoded, CodePage::Ansi, true, &ok) == bytes && ok)
                codes[decoded.at(0).unicode()] = quint16(lead << 8 | trail);
        }
    }
    return codes;
}

const std::vector<quint16> &gbkCodes()
{
    static const std::vector<quint16> codes = makeGbkCodes();
    return codes;
}

// The syllables as ready text, index for index with PinyinSyllables.
const std::vector<QString> &syllables()
{
    static const std::vector<QString> texts = [] {
        std::vector<QString> out;
        out.reserve(PinyinSyllableCount);
        for (int i = 0; i < PinyinSyllableCount; ++i)
            out.push_back(QString::fromLatin1(PinyinSyllables[i]));
        return out;
    }();
    return texts;
}

int syllableIndex(quint16 code)
{
    const int lead = code >> 8;
    const int trail = code & 0xFF;
    if (lead < 0x81 || lead > 0xFE || trail < 0x40 || trail > 0xFE)
        return 0;
    return PinyinGrid[(lead - 0x81) * GridColumns + (trail - 0x40)];
}

} // namespace

quint16 GbkDoubleByteCode(char16_t character)
{
    return gbkCodes()[character];
}

QString PinyinSyllableOfGbk(quint16 code)
{
    return syllables()[syllableIndex(code)];
}

QString ToPinyin(const QString &text, int flags, bool upper)
{
    if (flags < 0)
        return QString();
    const bool wholeSyllable = flags & PinyinFlag::WholeSyllable;
    const bool dropUnread = flags & PinyinFlag::DropUnread;
    const bool keepAllSingleByte = flags & PinyinFlag::KeepAllSingleByte;
    const std::vector<quint16> &codes = gbkCodes();
    const std::vector<QString> &texts = syllables();
    const QLocale locale = upper ? QLocale::system() : QLocale::c();

    QString out;
    out.reserve(text.size() * (wholeSyllable ? 4 : 1));
    const QChar *data = text.constData();
    const qsizetype size = text.size();
    auto appendPiece = [&](QStringView piece) {
        if (upper)
            out += locale.toUpper(piece.toString());
        else
            out += piece;
    };
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = data[i].unicode();
        const quint16 code = codes[unit];
        if (code == 0) {
            // A single-byte character, or one GBK cannot carry: a surrogate pair travels whole.
            const qsizetype length =
                QChar::isHighSurrogate(unit) && i + 1 < size && data[i + 1].isLowSurrogate() ? 2 : 1;
            if (keepAllSingleByte || isKeptSingleByte(unit))
                out += QStringView(data + i, length);
            i += length - 1;
            continue;
        }
        const int index = isDroppedSymbolRow(code >> 8) ? -1 : syllableIndex(code);
        if (index > 0) {
            const QString &syllable = texts[index];
            appendPiece(wholeSyllable ? QStringView(syllable) : QStringView(syllable).left(1));
        } else if (!dropUnread) {
            appendPiece(QStringView(data + i, 1));
        }
    }
    return out;
}
