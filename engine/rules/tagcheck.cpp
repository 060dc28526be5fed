#include "engine/rules/tagcheck.h"

#include "engine/text/text.h"

#include <array>

namespace {

// The four two-character brackets the checks look at.
enum Token
{
    None,
    OpenTag,    // "<%"
    CloseTag,   // "%>"
    OpenField,  // "<["
    CloseField, // "]>"
};

Token tokenAt(const char16_t *text, qsizetype size, qsizetype i)
{
    if (i + 1 >= size)
        return None;
    const char16_t a = text[i], b = text[i + 1];
    if (a == u'<')
        return b == u'%' ? OpenTag : b == u'[' ? OpenField : None;
    if (b == u'>')
        return a == u'%' ? CloseTag : a == u']' ? CloseField : None;
    return None;
}

// One bracket check: a span from a `first` token to the next `second` token with no `reset` token between
// them. The span starts at the leftmost place where such a span exists and is the shortest from there.
// Tokens are fed in text order; a token that shares a character with the span's first token (the "%>" in
// "<%>") lies inside that token, not between the two, so it is ignored.
class SpanCheck
{
public:
    SpanCheck(Token first, Token second, Token reset) : m_first(first), m_second(second), m_reset(reset) {}

    void feed(Token token, qsizetype at)
    {
        if (m_found)
            return;
        const bool afterStart = m_start >= 0 && at >= m_start + 2;
        if (token == m_second && afterStart) {
            m_found = true;
            m_length = at + 2 - m_start;
            return;
        }
        if (token == m_reset && afterStart)
            m_start = -1;
        if (token == m_first && m_start < 0)
            m_start = at;
    }

    bool found() const { return m_found; }
    TPosMsg fault() const { return {int(m_start + 1), int(m_length), QString()}; }

private:
    Token m_first, m_second, m_reset;
    qsizetype m_start = -1;
    qsizetype m_length = 0;
    bool m_found = false;
};

// The six bracket checks in their order of precedence, run together in one pass over the text.
TPosMsg checkBrackets(const QString &text)
{
    std::array<SpanCheck, 6> checks = {
        SpanCheck(OpenTag, OpenTag, CloseTag),        // "<%" ... "<%"
        SpanCheck(CloseTag, CloseTag, OpenTag),       // "%>" ... "%>"
        SpanCheck(OpenField, OpenField, CloseField),  // "<[" ... "<["
        SpanCheck(CloseField, CloseField, OpenField), // "]>" ... "]>"
        SpanCheck(OpenField, OpenTag, CloseField),    // "<[" ... "<%"
        SpanCheck(CloseTag, CloseField, OpenField),   // "%>" ... "]>"
    };
    const auto *data = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i + 1 < size; ++i) {
        const Token token = tokenAt(data, size, i);
        if (token == None)
            continue;
        for (SpanCheck &check : checks)
            check.feed(token, i);
        // The first check has found its span: nothing later in the text can take precedence over it.
        if (checks[0].found())
            break;
    }
    for (const SpanCheck &check : checks)
        if (check.found())
            return check.fault();
    return {};
}

TPosMsg faultAt(qsizetype index, qsizetype length, const QString &message = QString())
{
    return {int(index + 1), int(length), message};
}

// Length of the tag that starts at index: up to and including the next "%>" from searchFrom, or to the end of
// the text when it is never closed.
qsizetype tagLength(const QString &text, qsizetype index, qsizetype searchFrom)
{
    const qsizetype close = text.indexOf(QLatin1String("%>"), searchFrom);
    return close < 0 ? text.size() - index : close + 2 - index;
}

// Whether the text holds the lower-case ASCII word at the index, case ignored as foldCase ignores it.
bool wordAt(const QString &text, qsizetype index, QLatin1StringView word)
{
    if (index < 0 || index + word.size() > text.size())
        return false;
    for (qsizetype i = 0; i < word.size(); ++i) {
        const char16_t unit = text.at(index + i).unicode();
        if (QChar::toLower(unit) != word[i].unicode())
            return false;
    }
    return true;
}

enum class ItemTag
{
    None,
    Var,  // "<%var%>"
    Item, // "<%itemdata" + one digit + "%>": every item tag counts alike
};

ItemTag itemTagAt(const QString &text, qsizetype index, qsizetype *length)
{
    if (wordAt(text, index, QLatin1StringView("<%var%>"))) {
        *length = 7;
        return ItemTag::Var;
    }
    if (wordAt(text, index, QLatin1StringView("<%itemdata")) && index + 12 < text.size()) {
        const char16_t digit = text.at(index + 10).unicode();
        if (digit >= u'0' && digit <= u'9' && text.at(index + 11) == u'%' && text.at(index + 12) == u'>') {
            *length = 13;
            return ItemTag::Item;
        }
    }
    return ItemTag::None;
}

// The first place of each thing the cleaning-find check looks for, found in one pass over the tags.
struct CleaningFindTags
{
    // Two tags touching: var + var, item + item, var + item, item + var.
    std::array<qsizetype, 4> touching{-1, -1, -1, -1};
    qsizetype eq = -1;       // "<%eq"
    qsizetype notEqual = -1; // "<%eq!="
    qsizetype null = -1;     // "<%null%>"

    explicit CleaningFindTags(const QString &text)
    {
        for (qsizetype at = text.indexOf(QLatin1String("<%")); at >= 0;
             at = text.indexOf(QLatin1String("<%"), at + 2)) {
            qsizetype firstLength = 0, secondLength = 0;
            const ItemTag first = itemTagAt(text, at, &firstLength);
            if (first != ItemTag::None) {
                const ItemTag second = itemTagAt(text, at + firstLength, &secondLength);
                if (second != ItemTag::None) {
                    const int pair =
                        first == second ? (first == ItemTag::Var ? 0 : 1) : (first == ItemTag::Var ? 2 : 3);
                    if (touching[pair] < 0)
                        touching[pair] = at;
                }
                continue;
            }
            if (eq < 0 && wordAt(text, at, QLatin1StringView("<%eq")))
                eq = at;
            if (notEqual < 0 && wordAt(text, at, QLatin1StringView("<%eq!=")))
                notEqual = at;
            if (null < 0 && wordAt(text, at, QLatin1StringView("<%null%>")))
                null = at;
        }
    }
};

TPosMsg checkCleaningFind(const QString &text)
{
    const CleaningFindTags tags(text);
    static constexpr int touchingLengths[] = {14, 26, 20, 20};
    for (int pair = 0; pair < 4; ++pair)
        if (tags.touching[pair] >= 0)
            return faultAt(tags.touching[pair], touchingLengths[pair]);

    // A not-equal tag is the whole find part or nothing.
    if (tags.eq >= 0) {
        const qsizetype close = tags.notEqual < 0 ? -1 : text.indexOf(QLatin1String("%>"), tags.notEqual + 6);
        if (close < 0)
            return faultAt(tags.eq, tagLength(text, tags.eq, tags.eq + 4));
        const QStringView tag = QStringView(text).mid(tags.notEqual, close + 2 - tags.notEqual);
        if (TrimAll(text) != tag)
            return faultAt(tags.eq, tag.size());
    }

    if (tags.null >= 0) {
        const QString trimmed = TrimAll(text);
        if (trimmed.size() != 8 || !wordAt(trimmed, 0, QLatin1StringView("<%null%>")))
            return faultAt(tags.null, 8);
    }
    return {};
}

TPosMsg checkListUrl(const QString &text)
{
    static const QLatin1StringView subLoop("<%l=");
    qsizetype first = -1;
    for (qsizetype at = text.indexOf(QLatin1String("<%")); at >= 0;
         at = text.indexOf(QLatin1String("<%"), at + 2)) {
        if (!wordAt(text, at, subLoop))
            continue;
        if (first >= 0)
            return faultAt(first, tagLength(text, first, first + subLoop.size()),
                           QStringLiteral("，不能重复使用子循环"));
        first = at;
    }
    return {};
}

} // namespace

TPosMsg CheckTemplateMarkers(const QString &text, int kind)
{
    const TPosMsg brackets = checkBrackets(text);
    if (brackets.X != 0)
        return brackets;
    switch (kind) {
    case 0: {
        const qsizetype at = text.indexOf(QLatin1String("%><%"));
        return at < 0 ? TPosMsg{} : faultAt(at, 4);
    }
    case 1:
        return checkCleaningFind(text);
    case 3:
        return checkListUrl(text);
    default:
        return {};
    }
}
