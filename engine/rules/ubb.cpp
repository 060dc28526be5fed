// HTML to UBB: the rewrites in their fixed order. Each step works on the whole text; the order matters
// (tables before cells, images before the tag walker, the walker before the final tag removal).
#include "engine/rules/ubb.h"

#include "engine/platform/idle.h"
#include "engine/rules/regex.h"
#include "engine/rules/regexhelpers.h"
#include "engine/rules/ubbscan.h"

#include <QHash>

#include <functional>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using namespace ubbscan;

namespace {

const QString CrLf = QStringLiteral("\r\n");

QString replaceAll(const QString &text, const QString &pattern, const QString &replacement,
                   bool groupRefs = false)
{
    return RegexReplaceText(text, pattern, replacement, true, true, groupRefs);
}

// Blanks and control characters (not the ideographic blank that indents Chinese paragraphs) off both ends.
QString trimBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

// Every span from an opening text to the first closing text after it (any case) removed. Once no closing
// text follows, none follows a later opening either.
QString removeSpans(const QString &text, QLatin1StringView opening, QLatin1StringView closing)
{
    const QStringView view(text);
    Rewrite out(text);
    for (qsizetype at = indexOfCaseless(view, opening, 0); at >= 0; at = indexOfCaseless(view, opening, at)) {
        const qsizetype close = indexOfCaseless(view, closing, at + opening.size());
        if (close < 0)
            break;
        out.replace(at, close + closing.size(), QString());
        at = close + closing.size();
    }
    return out.finish();
}

QString removeScriptsAndStyles(QString text)
{
    static const std::pair<const char *, const char *> spans[] = {
        {"<style", "</style>"},   {"<script", "</script>"}, {"<noscript", "</noscript>"},
        {"<select", "</select>"}, {"<object", "</object>"}, {"<!--", "-->"}};
    for (const auto &[opening, closing] : spans)
        text = removeSpans(text, QLatin1StringView(opening), QLatin1StringView(closing));
    static const char *const attributes[] = {"\\son[a-z]{3,16}=\"[^\"]*\"", "\\sstyle=\"[^\"]*\"",
                                             "\\sclass=\"[^\"]*\""};
    for (const char *attribute : attributes)
        text = replaceAll(text, QLatin1StringView(attribute), QString());
    return text;
}

QString convertTables(const QString &text)
{
    return rewriteStartTags(text, {"table"_L1}, [](const StartTag &tag) -> std::optional<QString> {
        if (!mentions(tag.attributes, {"width", "background", "bgcolor"}))
            return QStringLiteral("[table]");
        runIdle();
        return UbbTableAttrs(tag.attributes.toString());
    });
}

QString convertRows(const QString &text)
{
    return rewriteStartTags(text, {"tr"_L1}, [](const StartTag &tag) -> std::optional<QString> {
        const RegexMatch colour =
            RegexPattern(
                QStringLiteral("(?:background-color|background|bgcolor)\\s*[:=]\\s*[\"']?([\\w()%,#]+)"),
                RegexPattern::IgnoreCase)
                .match(tag.attributes.toString());
        return colour.hasMatch() ? QStringLiteral("[tr=") + colour.captured(1) + u']'
                                 : QStringLiteral("[tr]");
    });
}

// What an element becomes: its start tag and its closing tag replaced by these, its content kept.
struct ElementWrap
{
    QString open;
    QString close;
    bool trimContent = false; // blanks dropped at both ends of the content
};

// Elements of the names, each from its start tag to the first closing tag of its name after it: the shortest
// span, whose content is not searched again for nested ones. wrap gives what the element becomes, or nothing
// to keep its start tag and go on after it (a start tag inside another's attributes has only a part of those
// attributes, so whatever the outer one lacked, it lacks too).
// Once no closing tag of a name follows a start tag, none follows a later one either: that name is done
// with, and the start tags of that name inside the same tag are passed over, so every start tag's text is
// read at most once for each name.
template <typename Wrap>
QString rewriteShortestElements(const QString &text, std::initializer_list<QLatin1StringView> names,
                                Wrap wrap)
{
    const QStringView view(text);
    NextOccurrence tagEnd([view](qsizetype from) { return nextTagEnd(view, from); });
    using Finder = std::function<Span(qsizetype)>;
    QList<NextOccurrence<Finder>> ends;
    for (const QLatin1StringView name : names)
        ends.append(NextOccurrence<Finder>(
            [view, name](qsizetype from) { return nextClosingTag(view, from, name); }));
    QList<bool> unended(ends.size(), false);
    Rewrite out(text);
    qsizetype at = 0;
    for (TagStart start = nextStartTag(view, 0, names); start.found();
         start = nextStartTag(view, at, names)) {
        at = start.nameEnd;
        if (unended.at(start.which))
            continue;
        const Span startEnd = tagEnd.at(start.nameEnd);
        if (!startEnd.found())
            break;
        const StartTag tag{start.begin, startEnd.end,
                           view.sliced(start.begin + 1, start.nameEnd - start.begin - 1),
                           view.sliced(start.nameEnd, startEnd.begin - start.nameEnd),
                           view.sliced(start.begin, startEnd.end - start.begin)};
        const std::optional<ElementWrap> element = wrap(tag);
        if (!element) {
            at = startEnd.end;
            continue;
        }
        const Span close = ends[start.which].at(startEnd.end);
        if (!close.found()) {
            unended[start.which] = true; // one of another name inside this tag still may end
            continue;
        }
        qsizetype contentBegin = startEnd.end;
        qsizetype contentEnd = close.begin;
        if (element->trimContent) {
            contentBegin = skipSpaces(view, contentBegin);
            contentEnd = trimSpacesBack(view, contentBegin, contentEnd);
        }
        out.replace(start.begin, close.end,
                    element->open + view.sliced(contentBegin, contentEnd - contentBegin) + element->close);
        at = close.end;
    }
    return out.finish();
}

// The first of left, center and right in a cell's attributes, lower-cased; empty when none is there.
QString cellAlignment(QStringView attributes)
{
    qsizetype first = -1;
    QString word;
    for (const char *candidate : {"left", "center", "right"}) {
        const qsizetype at = attributes.indexOf(QLatin1StringView(candidate), 0, Qt::CaseInsensitive);
        if (at >= 0 && (first < 0 || at < first)) {
            first = at;
            word = QLatin1StringView(candidate);
        }
    }
    return word;
}

// A td or th whose attributes mention left, center or right: its content, blanks dropped at both ends,
// becomes "[align=" word "]" content "[/align]" up to the first closing tag of its name (cells do not nest
// in one another); its start tag stays for the cell steps.
QString alignCells(const QString &text)
{
    return rewriteShortestElements(
        text, {"td"_L1, "th"_L1}, [](const StartTag &tag) -> std::optional<ElementWrap> {
            const QString word = cellAlignment(tag.attributes);
            if (word.isEmpty())
                return std::nullopt;
            return ElementWrap{tag.whole + QStringLiteral("[align=") + word + u']',
                               QStringLiteral("[/align]</") + tag.name + u'>', true};
        });
}

QString convertCells(const QString &text)
{
    QString cells = rewriteStartTags(alignCells(text), {"td"_L1, "th"_L1},
                                     [](const StartTag &tag) -> std::optional<QString> {
                                         if (!mentions(tag.attributes, {"width", "colspan", "rowspan"}))
                                             return QStringLiteral("[td]");
                                         runIdle();
                                         return UbbCellAttrs(tag.attributes.toString());
                                     });
    cells = replaceAll(cells, QStringLiteral("</t[dh]\\s*>"), QStringLiteral("[/td]"));
    cells = replaceAll(cells, QStringLiteral("</tr\\s*>"), QStringLiteral("[/tr]"));
    return replaceAll(cells, QStringLiteral("</table\\s*>"), QStringLiteral("[/table]"));
}

// The closing tags "</h" digits ">" by their digits, each list in text order, with how far a search has
// come: positions asked for only grow.
class HeadingEnds
{
public:
    explicit HeadingEnds(QStringView text)
    {
        for (qsizetype at = indexOfCaseless(text, "</h"_L1, 0); at >= 0;
             at = indexOfCaseless(text, "</h"_L1, at + 3)) {
            const qsizetype digits = digitsEnd(text, at + 3);
            const qsizetype close = skipSpaces(text, digits);
            if (digits > at + 3 && close < text.size() && text.at(close) == u'>')
                m_ends[text.sliced(at + 3, digits - at - 3).toString()].spans.append({at, close + 1});
        }
    }

    Span after(const QString &level, qsizetype from)
    {
        const auto found = m_ends.find(level);
        if (found == m_ends.end())
            return {};
        Level &ends = *found;
        while (ends.next < ends.spans.size() && ends.spans.at(ends.next).begin < from)
            ++ends.next;
        return ends.next < ends.spans.size() ? ends.spans.at(ends.next) : Span{};
    }

    static qsizetype digitsEnd(QStringView text, qsizetype at)
    {
        while (at < text.size() && text.at(at).unicode() >= u'0' && text.at(at).unicode() <= u'9')
            ++at;
        return at;
    }

private:
    struct Level
    {
        QList<Span> spans;
        qsizetype next = 0;
    };
    QHash<QString, Level> m_ends;
};

// Each heading ends at the first closing tag of its own level: "[size=" level "]" content "[/size]" CR LF.
QString convertHeadings(const QString &text)
{
    const QStringView view(text);
    NextOccurrence tagEnd([view](qsizetype from) { return nextTagEnd(view, from); });
    HeadingEnds ends(view);
    Rewrite out(text);
    for (qsizetype at = indexOfCaseless(view, "<h"_L1, 0); at >= 0; at = indexOfCaseless(view, "<h"_L1, at)) {
        const qsizetype nameEnd = HeadingEnds::digitsEnd(view, at + 2);
        if (nameEnd == at + 2 || (nameEnd < view.size() && isWordChar(view.at(nameEnd)))) {
            at += 2;
            continue;
        }
        const Span startEnd = tagEnd.at(nameEnd);
        if (!startEnd.found())
            break;
        const QString level = view.sliced(at + 2, nameEnd - at - 2).toString();
        const Span close = ends.after(level, startEnd.end);
        if (!close.found()) {
            at += 2; // a heading of another level inside this tag may still end
            continue;
        }
        out.replace(at, close.end,
                    QStringLiteral("[size=") + level + u']' +
                        view.sliced(startEnd.end, close.begin - startEnd.end) +
                        QStringLiteral("[/size]\r\n"));
        at = close.end;
    }
    return out.finish();
}

QString convertImages(const QString &text)
{
    return rewriteStartTags(text, {"img"_L1}, [](const StartTag &tag) -> std::optional<QString> {
        if (!mentions(tag.attributes, {"src"}))
            return std::nullopt;
        runIdle();
        const QString ubb = UbbImageTag(tag.whole.toString());
        return ubb.isEmpty() ? std::nullopt : std::optional<QString>(ubb);
    });
}

// An "a" element whose first attribute is name: its content, up to the first closing "a" tag.
QString unwrapNamedAnchors(const QString &text)
{
    const QStringView view(text);
    NextOccurrence tagEnd([view](qsizetype from) { return nextTagEnd(view, from); });
    NextOccurrence anchorEnd([view](qsizetype from) { return nextClosingTag(view, from, "a"_L1); });
    Rewrite out(text);
    for (qsizetype at = indexOfCaseless(view, "<a"_L1, 0); at >= 0; at = indexOfCaseless(view, "<a"_L1, at)) {
        const qsizetype nameAt = skipSpaces(view, at + 2);
        const qsizetype equalsAt = skipSpaces(view, nameAt + 4);
        if (nameAt == at + 2 || !view.sliced(nameAt).startsWith("name"_L1, Qt::CaseInsensitive) ||
            equalsAt >= view.size() || view.at(equalsAt) != u'=') {
            at += 2;
            continue;
        }
        const Span startEnd = tagEnd.at(equalsAt);
        const Span close = startEnd.found() ? anchorEnd.at(startEnd.end) : Span{};
        if (!close.found())
            break; // no later anchor can end either
        out.replace(at, close.end, view.sliced(startEnd.end, close.begin - startEnd.end));
        at = close.end;
    }
    return out.finish();
}

// A quote box as forums write it: a div around exactly one blockquote element and nothing else. A div whose
// attributes mention blockcode holds code; one that mentions quote holds a quotation.
QString convertQuoteBoxes(const QString &text)
{
    const QStringView view(text);
    NextOccurrence tagEnd([view](qsizetype from) { return nextTagEnd(view, from); });
    // The next blockquote tag, start or end: the box's content runs up to it and must not hold another.
    NextOccurrence quoteTag([view](qsizetype from) -> Span {
        const QLatin1StringView name("blockquote");
        for (qsizetype at = view.indexOf(u'<', from); at >= 0; at = view.indexOf(u'<', at + 1)) {
            const qsizetype nameAt = at + (at + 1 < view.size() && view.at(at + 1) == u'/' ? 2 : 1);
            const qsizetype end = nameAt + name.size();
            if (end <= view.size() &&
                view.sliced(nameAt, name.size()).startsWith(name, Qt::CaseInsensitive) &&
                (end == view.size() || !isWordChar(view.at(end))))
                return {at, end};
        }
        return {};
    });
    Rewrite out(text);
    qsizetype at = 0;
    for (TagStart start = nextStartTag(view, 0, {"div"_L1}); start.found();
         start = nextStartTag(view, at, {"div"_L1})) {
        at = start.begin;
        const qsizetype nameEnd = start.nameEnd;
        const Span divEnd = tagEnd.at(nameEnd);
        if (!divEnd.found())
            break;
        const QStringView attributes = view.sliced(nameEnd, divEnd.begin - nameEnd);
        const bool code = mentions(attributes, {"blockcode"});
        const qsizetype begin = at;
        at = divEnd.end; // whatever fails here fails for a div tag inside this one's attributes too
        if (!code && !mentions(attributes, {"quote"}))
            continue;
        const qsizetype quoteNameEnd = tagNameEnd(view, skipSpaces(view, divEnd.end), "blockquote"_L1);
        const Span quoteStartEnd = quoteNameEnd < 0 ? Span{} : tagEnd.at(quoteNameEnd);
        const Span next = quoteStartEnd.found() ? quoteTag.at(quoteStartEnd.end) : Span{};
        if (!next.found() || view.at(next.begin + 1) != u'/')
            continue;
        const qsizetype quoteCloseEnd = closingTagEndAt(view, next.begin, "blockquote"_L1);
        const qsizetype divCloseEnd =
            quoteCloseEnd < 0 ? -1 : closingTagEndAt(view, skipSpaces(view, quoteCloseEnd), "div"_L1);
        if (divCloseEnd < 0)
            continue;
        const QString kind = code ? QStringLiteral("code") : QStringLiteral("quote");
        out.replace(begin, divCloseEnd,
                    u'[' + kind + u']' + view.sliced(quoteStartEnd.end, next.begin - quoteStartEnd.end) +
                        QStringLiteral("[/") + kind + u']');
        at = divCloseEnd;
    }
    return out.finish();
}

QString convertBlocks(QString text)
{
    text = convertHeadings(text);
    text = rewriteStartTags(
        text, {"hr"_L1}, [](const StartTag &) -> std::optional<QString> { return QStringLiteral("[hr]"); });
    text = convertImages(text);
    text = unwrapNamedAnchors(text);
    text = convertQuoteBoxes(text);
    text =
        rewriteShortestElements(text, {"ol"_L1, "ul"_L1}, [](const StartTag &) -> std::optional<ElementWrap> {
            return ElementWrap{QStringLiteral("[list]"), QStringLiteral("[/list]")};
        });
    return rewriteShortestElements(text, {"li"_L1}, [](const StartTag &) -> std::optional<ElementWrap> {
        return ElementWrap{QStringLiteral("[*]"), QString()};
    });
}

QString convertTagPairs(QString text)
{
    static const std::pair<const char *, const char *> simple[] = {
        {"b", "b"}, {"strong", "b"}, {"i", "i"}, {"em", "i"}, {"u", "u"}, {"strike", "s"}};
    for (const auto &[tag, ubbName] : simple)
        text = ConvertTagPairs(QLatin1StringView(tag), text, UbbHandler::Simple, QLatin1StringView(ubbName));
    text = ConvertTagPairs(QStringLiteral("a"), text, UbbHandler::Link);
    text = ConvertTagPairs(QStringLiteral("font"), text, UbbHandler::Font);
    text = ConvertTagPairs(QStringLiteral("blockquote"), text, UbbHandler::Simple, QStringLiteral("indent"));
    for (const char *tag : {"div", "p", "span"})
        text = ConvertTagPairs(QLatin1StringView(tag), text, UbbHandler::Align);
    return text;
}

// "&amp;", "&nbsp;", "&lt;" and "&gt;" decoded in one pass, so "&amp;lt;" shows "&lt;" as it did in HTML.
QString decodeBasicEntities(const QString &text)
{
    static const std::pair<const char *, char16_t> entities[] = {
        {"&amp;", u'&'}, {"&nbsp;", u' '}, {"&lt;", u'<'}, {"&gt;", u'>'}};
    QString out;
    out.reserve(text.size());
    const QStringView view(text);
    qsizetype copied = 0;
    for (qsizetype at = text.indexOf(u'&'); at >= 0; at = text.indexOf(u'&', at)) {
        bool decoded = false;
        for (const auto &[entity, character] : entities) {
            const QLatin1StringView name(entity);
            if (view.sliced(at).startsWith(name, Qt::CaseInsensitive)) {
                out += view.sliced(copied, at - copied);
                out += QChar(character);
                at += name.size();
                copied = at;
                decoded = true;
                break;
            }
        }
        if (!decoded)
            ++at;
    }
    out += view.sliced(copied);
    return out;
}

// Every "<" … ">" span without "<" or ">" inside removed, and again in what is left until none remains, so
// no tag is left over that the removal of others put together ("<<b>script>"). One pass with the openings
// not yet closed on a stack gives what repeating the removal would.
QString removeRemainingTags(const QString &text)
{
    QString out;
    out.reserve(text.size());
    QList<qsizetype> openings;
    for (const QChar c : text) {
        if (c == u'>' && !openings.isEmpty()) {
            out.truncate(openings.takeLast());
            continue;
        }
        if (c == u'<')
            openings.append(out.size());
        out += c;
    }
    return out;
}

} // namespace

QString HtmlToUbb(const QString &html)
{
    if (html.size() <= 2 || !html.contains(u'<'))
        return html;
    QString text = removeScriptsAndStyles(html);
    text =
        trimBlanks(replaceAll(text, QStringLiteral("&((#(32|127|160|173))|shy|nbsp);"), QStringLiteral(" ")));
    text = rewriteStartTags(text, {"br"_L1}, [](const StartTag &) -> std::optional<QString> { return CrLf; });
    text = replaceAll(text, QStringLiteral("(<p)"), QStringLiteral("\r\n$1"), true);
    text = convertTables(text);
    text = convertRows(text);
    text = convertCells(text);
    text = convertBlocks(text);
    text = convertTagPairs(text);
    return decodeBasicEntities(removeRemainingTags(text));
}
