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

// Length of the tag that starts at index: up to and including the next "%>", or to the end of the text
// when it is never closed.
qsizetype tagLength(const QString &folded, qsizetype index, qsizetype searchFrom)
{
    const qsizetype close = folded.indexOf(QLatin1String("%>"), searchFrom);
    return close < 0 ? folded.size() - index : close + 2 - index;
}

// Every "<%itemdata" + one digit + "%>" written as "<%itemdata1%>"; the length and so every position stay.
void unifyItemTags(QString &folded)
{
    static const QLatin1String head("<%itemdata");
    qsizetype at = 0;
    while ((at = folded.indexOf(head, at)) >= 0) {
        const qsizetype digit = at + head.size();
        if (digit + 2 < folded.size() && folded.at(digit).isDigit() && folded.at(digit).unicode() < 0x80 &&
            folded.at(digit + 1) == u'%' && folded.at(digit + 2) == u'>')
            folded[digit] = u'1';
        at = digit;
    }
}

TPosMsg checkCleaningFind(const QString &text)
{
    QString folded = foldCase(text);
    unifyItemTags(folded);

    static const QLatin1String touching[] = {
        QLatin1String("<%var%><%var%>"),
        QLatin1String("<%itemdata1%><%itemdata1%>"),
        QLatin1String("<%var%><%itemdata1%>"),
        QLatin1String("<%itemdata1%><%var%>"),
    };
    for (const QLatin1String &tags : touching) {
        const qsizetype at = folded.indexOf(tags);
        if (at >= 0)
            return faultAt(at, tags.size());
    }

    // A not-equal tag is the whole find part or nothing.
    const qsizetype eq = folded.indexOf(QLatin1String("<%eq"));
    if (eq >= 0) {
        const qsizetype notEqual = folded.indexOf(QLatin1String("<%eq!="));
        const qsizetype close = notEqual < 0 ? -1 : folded.indexOf(QLatin1String("%>"), notEqual + 6);
        if (close >= 0) {
            const QStringView tag = QStringView(text).mid(notEqual, close + 2 - notEqual);
            if (TrimAll(text) != tag)
                return faultAt(eq, tag.size());
        } else {
            return faultAt(eq, tagLength(folded, eq, eq + 4));
        }
    }

    static const QLatin1String null("<%null%>");
    const qsizetype nullAt = folded.indexOf(null);
    if (nullAt >= 0 && TrimAll(folded) != null)
        return faultAt(nullAt, null.size());
    return {};
}

TPosMsg checkListUrl(const QString &text)
{
    static const QLatin1String subLoop("<%l=");
    const QString folded = foldCase(text);
    const qsizetype first = folded.indexOf(subLoop);
    if (first < 0 || folded.indexOf(subLoop, first + subLoop.size()) < 0)
        return {};
    return faultAt(first, tagLength(folded, first, first + subLoop.size()),
                   QStringLiteral("，不能重复使用子循环"));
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
