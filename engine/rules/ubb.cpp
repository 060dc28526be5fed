// HTML to UBB: the rewrites in their fixed order. Each step works on the whole text; the order matters
// (tables before cells, images before the tag walker, the walker before the final tag removal).
#include "engine/rules/ubb.h"

#include "engine/platform/idle.h"
#include "engine/rules/regex.h"
#include "engine/rules/regexhelpers.h"

#include <optional>

namespace {

const QString CrLf = QStringLiteral("\r\n");

// Every match (ignoring case) replaced by what make gives for it, or kept when it gives nothing. Each
// occurrence is rewritten where it stands, in one pass. When the engine gives up (a limit), the text comes
// back unchanged, as with every other rewrite.
template <typename Make> QString rewriteEach(const QString &text, const QString &pattern, Make make)
{
    const RegexPattern compiled(pattern, RegexPattern::IgnoreCase);
    QString out;
    qsizetype copied = 0;
    bool changed = false;
    const bool finished = compiled.forEachMatch(text, [&](const qsizetype *offsets) {
        const auto group = [&](int n) {
            const qsizetype start = offsets[2 * n];
            return start < 0 ? QString() : text.mid(start, offsets[2 * n + 1] - start);
        };
        const std::optional<QString> replacement = make(group);
        if (replacement) {
            out += QStringView(text).sliced(copied, offsets[0] - copied);
            out += *replacement;
            copied = offsets[1];
            changed = true;
        }
        return true;
    });
    if (!finished || !changed)
        return text;
    out += QStringView(text).sliced(copied);
    return out;
}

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

QString removeScriptsAndStyles(QString text)
{
    static const char *const spans[] = {
        "<style[\\s\\S]*?<\\/style>",   "<script[\\s\\S]*?<\\/script>", "<noscript[\\s\\S]*?<\\/noscript>",
        "<select[\\s\\S]*?<\\/select>", "<object[\\s\\S]*?<\\/object>", "<!--[\\s\\S]*?-->",
        "\\son[a-z]{3,16}=\"[^\"]*\"",  "\\sstyle=\"[^\"]*\"",          "\\sclass=\"[^\"]*\""};
    for (const char *span : spans)
        text = replaceAll(text, QLatin1StringView(span), QString());
    return text;
}

QString convertTables(const QString &text)
{
    const QString sized =
        rewriteEach(text, QStringLiteral("<table\\b([^>]*(?:width|background|bgcolor)[^>]*)>"),
                    [](const auto &group) -> std::optional<QString> {
                        runIdle();
                        return UbbTableAttrs(group(1));
                    });
    return replaceAll(sized, QStringLiteral("<table\\b[^>]*>"), QStringLiteral("[table]"));
}

QString convertRows(const QString &text)
{
    const QString coloured = replaceAll(
        text,
        QStringLiteral(
            "<tr\\b[^>]*?(?:background-color|background|bgcolor)\\s*[:=]\\s*[\"']?([\\w()%,#]+)[^>]*>"),
        QStringLiteral("[tr=$1]"), true);
    return replaceAll(coloured, QStringLiteral("<tr\\b[^>]*>"), QStringLiteral("[tr]"));
}

QString convertCells(const QString &text)
{
    const QString aligned = rewriteEach(
        text, QStringLiteral("<(t[dh])\\b([^>]*?(left|center|right)[^>]*)>\\s*([\\s\\S]*?)\\s*</\\1\\s*>"),
        [](const auto &group) -> std::optional<QString> {
            const QString tag = group(1);
            return u'<' + tag + group(2) + QStringLiteral(">[align=") + group(3).toLower() + u']' + group(4) +
                   QStringLiteral("[/align]</") + tag + u'>';
        });
    QString cells = rewriteEach(aligned, QStringLiteral("<t[dh]\\b([^>]*(?:width|colspan|rowspan)[^>]*)>"),
                                [](const auto &group) -> std::optional<QString> {
                                    runIdle();
                                    return UbbCellAttrs(group(1));
                                });
    cells = replaceAll(cells, QStringLiteral("<t[dh]\\b[^>]*>"), QStringLiteral("[td]"));
    cells = replaceAll(cells, QStringLiteral("</t[dh]\\s*>"), QStringLiteral("[/td]"));
    cells = replaceAll(cells, QStringLiteral("</tr\\s*>"), QStringLiteral("[/tr]"));
    return replaceAll(cells, QStringLiteral("</table\\s*>"), QStringLiteral("[/table]"));
}

QString convertImages(const QString &text)
{
    return rewriteEach(text, QStringLiteral("<img\\b[^>]*src[^>]*>"),
                       [](const auto &group) -> std::optional<QString> {
                           runIdle();
                           const QString ubb = UbbImageTag(group(0));
                           return ubb.isEmpty() ? std::nullopt : std::optional<QString>(ubb);
                       });
}

QString convertBlocks(QString text)
{
    // Each heading ends at its own closing tag.
    text = replaceAll(text, QStringLiteral("<h(\\d+)\\b[^>]*>([\\s\\S]*?)</h\\1\\s*>"),
                      QStringLiteral("[size=$1]$2[/size]\r\n"), true);
    text = replaceAll(text, QStringLiteral("<hr\\b[^>]*>"), QStringLiteral("[hr]"));
    text = convertImages(text);
    text = replaceAll(text, QStringLiteral("<a\\s+name\\s*=[^>]*>([\\s\\S]*?)</a\\s*>"), QStringLiteral("$1"),
                      true);
    // A quote box: the div around exactly one blockquote (or blockcode) element.
    text = replaceAll(text,
                      QStringLiteral("<div\\b[^>]*quote[^>]*>\\s*<blockquote\\b[^>]*>"
                                     "((?:(?!</?blockquote\\b)[\\s\\S])*)</blockquote\\s*>\\s*</div\\s*>"),
                      QStringLiteral("[quote]$1[/quote]"), true);
    text = replaceAll(text,
                      QStringLiteral("<div\\b[^>]*code[^>]*>\\s*<blockcode\\b[^>]*>"
                                     "((?:(?!</?blockcode\\b)[\\s\\S])*)</blockcode\\s*>\\s*</div\\s*>"),
                      QStringLiteral("[code]$1[/code]"), true);
    text = replaceAll(text, QStringLiteral("<(ol|ul)\\b[^>]*>([\\s\\S]*?)</\\1\\s*>"),
                      QStringLiteral("[list]$2[/list]"), true);
    return replaceAll(text, QStringLiteral("<li\\b[^>]*>([\\s\\S]*?)</li\\s*>"), QStringLiteral("[*]$1"),
                      true);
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

} // namespace

QString HtmlToUbb(const QString &html)
{
    if (html.size() <= 2 || !html.contains(u'<'))
        return html;
    QString text = removeScriptsAndStyles(html);
    text =
        trimBlanks(replaceAll(text, QStringLiteral("&((#(32|127|160|173))|shy|nbsp);"), QStringLiteral(" ")));
    text = replaceAll(text, QStringLiteral("<br\\b[^>]*>"), CrLf);
    text = replaceAll(text, QStringLiteral("(<p)"), QStringLiteral("\r\n$1"), true);
    text = convertTables(text);
    text = convertRows(text);
    text = convertCells(text);
    text = convertBlocks(text);
    text = convertTagPairs(text);
    text = replaceAll(text, QStringLiteral("<[/!]?[^<>]*>"), QString());
    return decodeBasicEntities(text);
}
