#pragma once

// The scanning pieces of the UBB conversion. Each step finds its tags in one pass over the text and
// remembers where the next ">" or closing tag lies, so tags that never end, however many, never make a
// step search the rest of the text again: the conversion stays linear in the size of the text.

#include <QString>
#include <QStringView>

#include <initializer_list>
#include <optional>

namespace ubbscan {

// A stretch of the text; begin is -1 when nothing was found.
struct Span
{
    qsizetype begin = -1;
    qsizetype end = -1;
    bool found() const { return begin >= 0; }
};

// "\s" and "\w" as the rules' regular expressions read them (ASCII, no Unicode properties).
bool isSpace(QChar c);
bool isWordChar(QChar c);
qsizetype skipSpaces(QStringView text, qsizetype at);
// Where the blanks in front of `end` begin, but not before `begin`.
qsizetype trimSpacesBack(QStringView text, qsizetype begin, qsizetype end);

// The first occurrence of the needle at or after `from`, in any case, else -1. The needle begins with a
// character that has no case ("<", "-"), which the search looks for first: far faster over a page than a
// search that folds every character.
qsizetype indexOfCaseless(QStringView text, QLatin1StringView needle, qsizetype from);

// The end of the tag name when the text holds "<" + name at `at` in any case as a whole word (no letter,
// digit or "_" follows), else -1.
qsizetype tagNameEnd(QStringView text, qsizetype at, QLatin1StringView name);

// The next start tag of one of the names at or after `from`: where its "<" stands, where its name ends and
// which of the names it has; begin is -1 when there is none.
struct TagStart
{
    qsizetype begin = -1;
    qsizetype nameEnd = -1;
    qsizetype which = -1;
    bool found() const { return begin >= 0; }
};
TagStart nextStartTag(QStringView text, qsizetype from, std::initializer_list<QLatin1StringView> names);

// Whether the text holds one of the words, in any case.
bool mentions(QStringView text, std::initializer_list<const char *> words);

// The end of the closing tag "</" + name, blanks, ">" that begins at `at` (any case), else -1.
qsizetype closingTagEndAt(QStringView text, qsizetype at, QLatin1StringView name);

// The first ">" at or after `from`.
Span nextTagEnd(QStringView text, qsizetype from);
// The first closing tag "</" + name, blanks, ">" at or after `from`, in any case.
Span nextClosingTag(QStringView text, qsizetype from, QLatin1StringView name);

// The next occurrence of something at or after a position, remembered: the steps ask with positions that
// only grow, so each stretch of text is searched once. A search that found nothing answers every later
// question too.
template <typename Find> class NextOccurrence
{
public:
    explicit NextOccurrence(Find find) : m_find(find) {}

    Span at(qsizetype from)
    {
        const bool stillValid = m_searched && from >= m_from && (!m_found.found() || m_found.begin >= from);
        if (!stillValid) {
            m_found = m_find(from);
            m_from = from;
            m_searched = true;
        }
        return m_found;
    }

private:
    Find m_find;
    Span m_found;
    qsizetype m_from = 0;
    bool m_searched = false;
};

// The text with some stretches replaced, built as the scan goes; the text itself (shared, not copied) when
// nothing was replaced.
class Rewrite
{
public:
    explicit Rewrite(const QString &text) : m_text(text) {}
    // `with` in place of the text from begin to end; stretches come in text order.
    void replace(qsizetype begin, qsizetype end, QStringView with);
    void replace(qsizetype begin, qsizetype end, const QString &with)
    {
        replace(begin, end, QStringView(with));
    }
    QString finish();

private:
    const QString &m_text;
    QString m_out;
    qsizetype m_copied = 0;
    bool m_changed = false;
};

struct StartTag
{
    qsizetype begin;        // at its "<"
    qsizetype end;          // after its ">"
    QStringView name;       // as the text writes it
    QStringView attributes; // between the name and ">"
    QStringView whole;
};

// Every start tag of one of the names ("<" + name as a whole word, up to the first ">"), in text order;
// edit gives the tag's replacement, or nothing to keep it. The scan goes on after the tag either way: a
// start tag inside another's attributes has only a part of those attributes, so whatever the outer one
// lacked, it lacks too. Without a ">" no later start tag can end either, and the scan stops.
template <typename Edit>
QString rewriteStartTags(const QString &text, std::initializer_list<QLatin1StringView> names, Edit edit)
{
    const QStringView view(text);
    NextOccurrence tagEnd([view](qsizetype from) { return nextTagEnd(view, from); });
    Rewrite out(text);
    for (TagStart start = nextStartTag(view, 0, names); start.found();) {
        const Span close = tagEnd.at(start.nameEnd);
        if (!close.found())
            break;
        const qsizetype at = start.begin;
        const qsizetype nameEnd = start.nameEnd;
        const StartTag tag{at, close.end, view.sliced(at + 1, nameEnd - at - 1),
                           view.sliced(nameEnd, close.begin - nameEnd), view.sliced(at, close.end - at)};
        if (const std::optional<QString> replacement = edit(tag))
            out.replace(tag.begin, tag.end, *replacement);
        start = nextStartTag(view, close.end, names);
    }
    return out.finish();
}

} // namespace ubbscan
