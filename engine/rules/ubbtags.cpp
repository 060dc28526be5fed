// The tag-pair walker of the UBB conversion and the handlers that turn one element into UBB.
#include "engine/rules/regex.h"
#include "engine/rules/ubb.h"
#include "engine/rules/ubbscan.h"
#include "engine/text/text.h"

#include <QList>

namespace {

// Nesting deeper than this is not converted: no real article nests one tag 200 times, and a bound keeps a
// hostile page from costing more than a fixed number of passes over its text.
constexpr qsizetype MaxUbbDepth = 200;

bool isBlankUnit(QChar c)
{
    return c.unicode() <= 0x20;
}

bool isBlank(QStringView text)
{
    for (const QChar c : text) {
        if (!isBlankUnit(c))
            return false;
    }
    return true;
}

bool isQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

// The first "=" or blank after "<" + name ends a tag name, as does the ">" of a tag without attributes.
bool endsTagName(QChar c)
{
    return c == u'>' || c == u'=' || isBlankUnit(c);
}

// The ">" that ends a start tag: the first one outside a quoted stretch; -1 when there is none.
qsizetype startTagEnd(const QString &text, qsizetype from)
{
    QChar quote;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (isQuote(c)) {
            quote = c;
        } else if (c == u'>') {
            return i;
        }
    }
    return -1;
}

struct TagToken
{
    enum Kind
    {
        Start,
        Close,
        Halt // a start tag at which the walk ends: no ">" closes it, or one came before it
    };
    Kind kind;
    qsizetype begin;
    qsizetype end; // after the tag
    qsizetype attributesBegin = 0;
    qsizetype attributesEnd = 0;
    qsizetype partner = -1; // the closing tag of a start tag, and the other way round
};

// The start and closing tags of one tag name, in text order, each start paired with its closing tag by
// nesting. Found in the case-folded copy, whose positions are the text's.
QList<TagToken> tagTokens(const QString &folded, const QString &tag)
{
    const QString open = u'<' + tag;
    const QString close = QStringLiteral("</") + tag + u'>';
    const QStringView text(folded);
    QList<TagToken> tokens;
    bool walkEnded = false;
    for (qsizetype at = folded.indexOf(u'<'); at >= 0; at = folded.indexOf(u'<', at)) {
        const QStringView rest = text.sliced(at);
        if (rest.startsWith(close)) {
            tokens.append({TagToken::Close, at, at + close.size()});
            at += close.size();
            continue;
        }
        if (!rest.startsWith(open)) {
            ++at;
            continue;
        }
        const qsizetype nameEnd = at + open.size();
        if (nameEnd < folded.size() && !endsTagName(folded.at(nameEnd))) {
            at = nameEnd; // another tag that begins alike ("<br" while looking for "b")
            continue;
        }
        // Once a start tag runs to the end of the text, the walk is over: later start tags still count for
        // the nesting of the elements around them, but are not scanned (so no text is scanned twice).
        const qsizetype end = walkEnded ? -1 : startTagEnd(folded, nameEnd);
        if (end < 0) {
            walkEnded = true;
            tokens.append({TagToken::Halt, at, nameEnd});
            at = nameEnd;
            continue;
        }
        tokens.append({TagToken::Start, at, end + 1, nameEnd, end});
        at = end + 1;
    }
    QList<qsizetype> open_;
    for (qsizetype k = 0; k < tokens.size(); ++k) {
        if (tokens[k].kind != TagToken::Close) {
            open_.append(k);
        } else if (!open_.isEmpty()) {
            const qsizetype start = open_.takeLast();
            tokens[start].partner = k;
            tokens[k].partner = start;
        }
    }
    return tokens;
}

UbbElement elementOf(UbbHandler handler, const QString &tag, const QString &ubbName,
                     const QString &attributes, QStringView content)
{
    switch (handler) {
    case UbbHandler::Simple:
        return UbbSimpleTag(attributes, content, ubbName);
    case UbbHandler::Link:
        return UbbLinkTag(attributes, content);
    case UbbHandler::Font:
        return UbbFontTag(attributes);
    case UbbHandler::Align:
        return UbbAlignTag(tag, attributes, content);
    }
    return {};
}

// Blanks removed from both ends of what was written after `from`.
void trimFrom(QString &out, qsizetype from)
{
    while (out.size() > from && isBlankUnit(out.back()))
        out.chop(1);
    qsizetype leading = 0;
    while (from + leading < out.size() && isBlankUnit(out.at(from + leading)))
        ++leading;
    if (leading > 0)
        out.remove(from, leading);
}

QString firstGroup(const QString &pattern, const QString &text, int group = 1)
{
    const RegexMatch match = RegexPattern(pattern, RegexPattern::IgnoreCase).match(text);
    return match.hasMatch() ? match.captured(group) : QString();
}

bool startsWithIgnoringCase(QStringView text, const char *prefix)
{
    return text.startsWith(QLatin1StringView(prefix), Qt::CaseInsensitive);
}

// A colour component as written, made a byte: above 255 counts as 255 (as CSS clamps it), however many
// digits it has.
int colourComponent(const QString &digits)
{
    int value = 0;
    for (const QChar c : digits) {
        value = value * 10 + c.digitValue();
        if (value > 255)
            return 255;
    }
    return value;
}

QString hexByte(int value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

// "color:rgb(r, g, b)" at the start of a style written "color:#RRGGBB".
QString rgbColourAsHex(const QString &style)
{
    const RegexMatch match =
        RegexPattern(QStringLiteral("^(?:\\s|)color:\\s*rgb\\((\\d+),\\s*(\\d+),\\s*(\\d+)\\)(;?)"),
                     RegexPattern::IgnoreCase)
            .match(style);
    if (!match.hasMatch())
        return style;
    QString hex = QStringLiteral("color:#");
    for (int group = 1; group <= 3; ++group)
        hex += hexByte(colourComponent(match.captured(group)));
    hex += match.captured(4);
    return style.left(match.capturedStart()) + hex + style.mid(match.capturedEnd());
}

// "[name=value]" (or "[name]" for a flag) added to the openings, "[/name]" in front of the closings.
void addTag(QString &openings, QString &closings, const QString &name, const QString &value,
            bool hasValue = true)
{
    openings += u'[' + name + (hasValue ? u'=' + value : QString()) + u']';
    closings.prepend(QStringLiteral("[/") + name + u']');
}

bool hasDigitAboveZero(const QString &digits)
{
    for (const QChar c : digits) {
        if (c != u'0')
            return true;
    }
    return false;
}

// What may follow an image's source: a blank, "/>" or ">".
bool endsImageSource(QStringView tag, qsizetype at)
{
    return at < tag.size() &&
           (ubbscan::isSpace(tag.at(at)) || tag.at(at) == u'>' || tag.sliced(at).startsWith(u"/>"));
}

// The source of the first "src=" that has one: quoted, up to the same quote followed by a blank, "/>" or
// ">"; unquoted, up to one of those, with no quote on the way. A quote that is never closed so gives none
// for that "src=". Each search remembers how far it came, so a tag full of "src=" is read once.
QString imageSource(const QString &tag)
{
    const QStringView view(tag);
    const auto quoteCloser = [view](QChar quote) {
        return [view, quote](qsizetype from) -> ubbscan::Span {
            for (qsizetype at = view.indexOf(quote, from); at >= 0; at = view.indexOf(quote, at + 1)) {
                if (endsImageSource(view, at + 1))
                    return {at, at + 1};
            }
            return {};
        };
    };
    ubbscan::NextOccurrence doubleQuoteEnd(quoteCloser(u'"'));
    ubbscan::NextOccurrence singleQuoteEnd(quoteCloser(u'\''));
    ubbscan::NextOccurrence unquotedEnd([view](qsizetype from) -> ubbscan::Span {
        for (qsizetype at = from; at < view.size(); ++at) {
            if (isQuote(view.at(at)) || endsImageSource(view, at))
                return {at, at + 1};
        }
        return {};
    });
    for (qsizetype at = view.indexOf(u"src=", 0, Qt::CaseInsensitive); at >= 0;
         at = view.indexOf(u"src=", at + 4, Qt::CaseInsensitive)) {
        const qsizetype value = at + 4;
        if (value < view.size() && isQuote(view.at(value))) {
            const ubbscan::Span end =
                (view.at(value) == u'"' ? doubleQuoteEnd : singleQuoteEnd).at(value + 1);
            if (end.found())
                return tag.mid(value + 1, end.begin - value - 1);
            continue;
        }
        const ubbscan::Span end = unquotedEnd.at(value);
        if (end.found() && !isQuote(view.at(end.begin)))
            return tag.mid(value, end.begin - value);
    }
    return QString();
}

} // namespace

QString ConvertTagPairs(const QString &tag, const QString &text, UbbHandler handler, const QString &ubbName)
{
    const QString name = tag.toLower();
    if (name.isEmpty() || text.size() < name.size() + 2)
        return text;
    const QList<TagToken> tokens = tagTokens(foldCase(text), name);
    if (tokens.isEmpty())
        return text;

    // An element being converted: where its content began in the output and what closes it.
    struct Frame
    {
        qsizetype closeToken;
        QString close;
        bool trimContent;
        qsizetype contentStart;
    };
    QList<Frame> frames;
    QString out;
    out.reserve(text.size() + text.size() / 8);
    qsizetype copied = 0;
    const auto copyUpTo = [&](qsizetype at) {
        out += QStringView(text).sliced(copied, at - copied);
        copied = at;
    };

    for (qsizetype k = 0; k < tokens.size(); ++k) {
        const TagToken &token = tokens.at(k);
        if (token.kind == TagToken::Close) {
            if (!frames.isEmpty() && frames.last().closeToken == k) {
                copyUpTo(token.begin);
                const Frame frame = frames.takeLast();
                if (frame.trimContent)
                    trimFrom(out, frame.contentStart);
                out += frame.close;
                copied = token.end;
            }
            continue; // a closing tag of no converted element stays text
        }
        if (token.kind == TagToken::Halt) {
            // The walk ends: at the top for the rest of the text, inside an element for the rest of its
            // content.
            if (frames.isEmpty())
                break;
            k = frames.last().closeToken - 1;
            continue;
        }
        if (token.partner < 0)
            continue; // no closing tag is left for it: it stays text
        const TagToken &closing = tokens.at(token.partner);
        if (frames.size() >= MaxUbbDepth) {
            k = token.partner; // kept as it is; the final tag removal takes its tags
            continue;
        }
        const QString attributes =
            text.mid(token.attributesBegin, token.attributesEnd - token.attributesBegin);
        const QStringView content = QStringView(text).sliced(token.end, closing.begin - token.end);
        const UbbElement element = elementOf(handler, name, ubbName, attributes, content);
        copyUpTo(token.begin);
        if (element.replaced) {
            out += element.replacement;
            copied = closing.end;
            k = token.partner;
            continue;
        }
        out += element.open;
        copied = token.end;
        frames.append({token.partner, element.close, element.trimContent, out.size()});
    }
    copyUpTo(text.size());
    return out;
}

UbbElement UbbSimpleTag(const QString &attributes, QStringView content, const QString &ubbName)
{
    Q_UNUSED(attributes)
    if (isBlank(content))
        return {.replaced = true};
    return {.open = u'[' + ubbName + u']', .close = QStringLiteral("[/") + ubbName + u']'};
}

UbbElement UbbLinkTag(const QString &attributes, QStringView content)
{
    if (isBlank(content))
        return {.replaced = true};
    const QString href = UbbAttrValue(attributes, QStringLiteral("href")).trimmed();
    if (startsWithIgnoringCase(href, "javascript:"))
        return {.trimContent = true};
    if (startsWithIgnoringCase(href, "mailto:")) {
        return {.open = QStringLiteral("[email=") + href.mid(qsizetype(sizeof("mailto:") - 1)) + u']',
                .close = QStringLiteral("[/email]"),
                .trimContent = true};
    }
    return {.open = QStringLiteral("[url=") + href + u']',
            .close = QStringLiteral("[/url]"),
            .trimContent = true};
}

UbbElement UbbFontTag(const QString &attributes)
{
    UbbElement element;
    static const std::pair<const char *, const char *> pairs[] = {
        {"font", "face="}, {"size", "size="}, {"color", "color="}};
    for (const auto &[ubbName, attribute] : pairs) {
        const QString value = UbbTagAttr(attributes, QLatin1StringView(attribute));
        if (!value.isEmpty())
            addTag(element.open, element.close, QLatin1StringView(ubbName), value);
    }
    UbbStyleTag(attributes, element.open, element.close);
    return element;
}

UbbElement UbbAlignTag(const QString &tag, const QString &attributes, QStringView content)
{
    if (isBlank(content))
        return {.replaced = true, .replacement = QStringLiteral("\r\n")};
    UbbElement element;
    UbbStyleTag(attributes, element.open, element.close);
    if (tag.compare(QLatin1StringView("span"), Qt::CaseInsensitive) == 0)
        return element;
    const QString align = UbbAttrValue(attributes, QStringLiteral("align")).toLower();
    if (align == u"left" || align == u"center" || align == u"right") {
        element.open.prepend(QStringLiteral("[align=") + align + u']');
        element.close += QStringLiteral("[/align]");
    } else {
        element.close += QStringLiteral("\r\n");
    }
    return element;
}

void UbbStyleTag(const QString &attributes, QString &openings, QString &closings)
{
    QString style = UbbAttrValue(attributes, QStringLiteral("style"));
    if (style.isEmpty())
        return;
    style = rgbColourAsHex(style);
    struct StyleRule
    {
        const char *name;
        const char *pattern;
        bool hasValue;
    };
    static const StyleRule rules[] = {
        {"align", "text-align:\\s*(left|center|right);?", true},
        {"float", "float:\\s*(left|right);?", true},
        {"color", "^(?:\\s|)color:\\s*([^;]+);?", true},
        {"font", "font-family:\\s*([^;]+);?", true},
        {"size", "font-size:\\s*(\\d+(\\.\\d+)?(px|pt|in|cm|mm|pc|em|ex|%|));?", true},
        {"b", "font-weight:\\s*(bold);?", false},
        {"i", "font-style:\\s*(italic);?", false},
        {"u", "text-decoration:\\s*(underline);?", false},
    };
    for (const StyleRule &rule : rules) {
        const RegexMatch match =
            RegexPattern(QLatin1StringView(rule.pattern), RegexPattern::IgnoreCase).match(style);
        if (match.hasMatch())
            addTag(openings, closings, QLatin1StringView(rule.name), match.captured(1), rule.hasValue);
    }
}

QString UbbTableAttrs(const QString &attributes)
{
    QString width = firstGroup(QStringLiteral("width=([\"']?)(\\d{1,4}%?)"), attributes, 2);
    if (width.isEmpty()) {
        // A width given only by the style: the number, a percentage keeping its "%".
        const RegexMatch match =
            RegexPattern(QStringLiteral("width\\s?:\\s?(\\d{1,4})\\s?(px|%)?"), RegexPattern::IgnoreCase)
                .match(attributes);
        if (match.hasMatch())
            width = match.captured(1) + (match.captured(2) == u"%" ? QStringLiteral("%") : QString());
    }
    const QString background =
        firstGroup(QStringLiteral("(?:background-color|background|bgcolor)\\s*[:=]\\s*[\"']?"
                                  "(rgb\\([^)]*\\)|#[0-9a-f]{3,6}|[a-z]{1,20})"),
                   attributes);
    if (!background.isEmpty() && width.isEmpty())
        width = QStringLiteral("98%");
    if (!background.isEmpty())
        return QStringLiteral("[table=") + width + u',' + background + u']';
    if (!width.isEmpty())
        return QStringLiteral("[table=") + width + u']';
    return QStringLiteral("[table]");
}

QString UbbCellAttrs(const QString &attributes)
{
    const auto span = [&](const char *name) {
        const QString value =
            firstGroup(QLatin1StringView(name) + QStringLiteral("=[\"']?(\\d{1,2})"), attributes);
        return value.isEmpty() ? QStringLiteral("1") : value;
    };
    const QString colspan = span("colspan");
    const QString rowspan = span("rowspan");
    const QString width = firstGroup(QStringLiteral("width=[\"']?(\\d{1,4}%?)"), attributes);
    if (!width.isEmpty() && width != u"0" && width != u"100%")
        return QStringLiteral("[td=%1,%2,%3]").arg(colspan, rowspan, width);
    if (colspan != u"1" || rowspan != u"1")
        return QStringLiteral("[td=%1,%2]").arg(colspan, rowspan);
    return QStringLiteral("[td]");
}

QString UbbImageTag(const QString &tag)
{
    const QString src = imageSource(tag);
    if (src.isEmpty())
        return QString();
    QString width = firstGroup(QStringLiteral("width\\s?:\\s?(\\d{1,4})px"), tag);
    QString height = firstGroup(QStringLiteral("height\\s?:\\s?(\\d{1,4})px"), tag);
    if (width.isEmpty() || height.isEmpty()) {
        width = firstGroup(QStringLiteral("width=[\"']?(\\d+)"), tag);
        height = firstGroup(QStringLiteral("height=[\"']?(\\d+)"), tag);
    }
    if (hasDigitAboveZero(width) && hasDigitAboveZero(height))
        return QStringLiteral("[img=%1,%2]%3[/img]").arg(width, height, src);
    return QStringLiteral("[img]") + src + QStringLiteral("[/img]");
}

QString UbbTagAttr(const QString &attributes, const QString &nameWithEquals)
{
    const qsizetype at = FindText(nameWithEquals, attributes, false);
    if (at == 0)
        return QString();
    const qsizetype from = at - 1 + nameWithEquals.size();
    if (from < attributes.size() && isQuote(attributes.at(from))) {
        const qsizetype end = attributes.indexOf(attributes.at(from), from + 1);
        return attributes.mid(from + 1, end < 0 ? -1 : end - from - 1).trimmed();
    }
    qsizetype end = from;
    while (end < attributes.size() && !isBlankUnit(attributes.at(end)))
        ++end;
    return attributes.mid(from, end - from).trimmed();
}

QString UbbAttrValue(const QString &attributes, const QString &name)
{
    const RegexMatch match =
        RegexPattern(name + QStringLiteral("\\s*=\\s*"), RegexPattern::IgnoreCase).match(attributes);
    if (!match.hasMatch())
        return QString();
    const qsizetype from = match.capturedEnd();
    if (from < attributes.size() && isQuote(attributes.at(from))) {
        const qsizetype end = attributes.indexOf(attributes.at(from), from + 1);
        return attributes.mid(from + 1, end < 0 ? -1 : end - from - 1);
    }
    qsizetype end = from;
    while (end < attributes.size() && !isBlankUnit(attributes.at(end)) && !isQuote(attributes.at(end)) &&
           attributes.at(end) != u'>')
        ++end;
    return attributes.mid(from, end - from);
}
