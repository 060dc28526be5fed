/*
 * Position scanners over a text, and the Rewrite that splices replacements in at the positions
 * they find. tagNameEnd and closingTagEndAt test a single position; nextStartTag and
 * nextClosingTag walk from one "<" to the next and let them decide. Positions index the view
 * passed in, so a Rewrite must be built on that same text.
 */
#include "engine/rules/ubbscan.h"

namespace ubbscan {

bool isSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || (u >= u'\t' && u <= u'\r');
}

bool isWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
}

qsizetype skipSpaces(QStringView text, qsizetype at)
{
    while (at < text.size() && isSpace(text.at(at)))
        ++at;
    return at;
}

qsizetype trimSpacesBack(QStringView text, qsizetype begin, qsizetype end)
{
    while (end > begin && isSpace(text.at(end - 1)))
        --end;
    return end;
}

qsizetype indexOfCaseless(QStringView text, QLatin1StringView needle, qsizetype from)
{
    // The needle must not be empty, since front() reads its first character.
    const QChar first = QLatin1Char(needle.front());
    for (qsizetype at = text.indexOf(first, from); at >= 0; at = text.indexOf(first, at + 1)) {
        if (text.sliced(at).startsWith(needle, Qt::CaseInsensitive))
            return at;
    }
    return -1;
}

qsizetype tagNameEnd(QStringView text, qsizetype at, QLatin1StringView name)
{
    const qsizetype end = at + 1 + name.size();
    // The length test comes first, because at() and sliced() need positions inside the text.
    if (end > text.size() || text.at(at) != u'<' ||
        !text.sliced(at + 1, name.size()).startsWith(name, Qt::CaseInsensitive))
        return -1;
    // With the name "t", "<t>" at 0 gives 2, while "<td" gives -1 because "d" continues the word.
    // A name that ends the text counts as whole.
    return end < text.size() && isWordChar(text.at(end)) ? -1 : end;
}

TagStart nextStartTag(QStringView text, qsizetype from, std::initializer_list<QLatin1StringView> names)
{
    for (qsizetype at = text.indexOf(u'<', from); at >= 0; at = text.indexOf(u'<', at + 1)) {
        qsizetype which = 0;
        for (const QLatin1StringView name : names) {
            const qsizetype nameEnd = tagNameEnd(text, at, name);
            if (nameEnd >= 0)
                return {at, nameEnd, which};
            ++which;
        }
    }
    return {};
}

bool mentions(QStringView text, std::initializer_list<const char *> words)
{
    for (const char *word : words) {
        if (text.contains(QLatin1StringView(word), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

Span nextTagEnd(QStringView text, qsizetype from)
{
    const qsizetype at = text.indexOf(u'>', from);
    return at < 0 ? Span{} : Span{at, at + 1};
}

qsizetype closingTagEndAt(QStringView text, qsizetype at, QLatin1StringView name)
{
    const qsizetype nameEnd = at + 2 + name.size();
    if (nameEnd > text.size() || !text.sliced(at).startsWith(u"</") ||
        !text.sliced(at + 2, name.size()).startsWith(name, Qt::CaseInsensitive))
        return -1;
    // For "td", "</td >" at 0 has its name end at 4, the blank is skipped to 5, and 6 is returned.
    const qsizetype close = skipSpaces(text, nameEnd);
    return close < text.size() && text.at(close) == u'>' ? close + 1 : -1;
}

Span nextClosingTag(QStringView text, qsizetype from, QLatin1StringView name)
{
    // Stepping by 2 misses nothing: the "/" just passed cannot begin another "</".
    for (qsizetype at = text.indexOf(u"</", from); at >= 0; at = text.indexOf(u"</", at + 2)) {
        const qsizetype end = closingTagEndAt(text, at, name);
        if (end >= 0)
            return {at, end};
    }
    return {};
}

void Rewrite::replace(qsizetype begin, qsizetype end, QStringView with)
{
    if (!m_changed)
        m_out.reserve(m_text.size());
    // begin must not lie before m_copied, or the length turns negative. In "a<b>c", replacing 1 to
    // 4 with "X" writes "aX" and leaves m_copied at 4.
    m_out += QStringView(m_text).sliced(m_copied, begin - m_copied);
    m_out += with;
    m_copied = end;
    m_changed = true;
}

// Appends the tail after the last replacement. m_copied does not advance here, so call it once.
QString Rewrite::finish()
{
    if (!m_changed)
        return m_text;
    m_out += QStringView(m_text).sliced(m_copied);
    return m_out;
}

} // namespace ubbscan
