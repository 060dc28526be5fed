/*
 * Turns rule texts into regular expressions and runs them over page text. Some routines only
 * rewrite strings (escaping, wildcards, line breaks, anchors); the others build a RegexPattern on
 * every call, which the pattern cache keeps cheap, and return a joined string, rows or the changed
 * text. compileForRule() serves the two routines that take an anchor flag and return group 1. No
 * results are kept between calls.
 */
#include "engine/rules/regexhelpers.h"

#include "engine/platform/idle.h"
#include "engine/text/text.h"

namespace {

// AnchorPattern() recognises a lazy run by exactly this spelling, so ".*?" stays unanchored.
// rulepattern.cpp builds its patterns from the same text; if the two differed, its rules would
// lose their anchors.
const QString lazyAny = QStringLiteral("[\\s\\S]*?");

// Empty text is blank too, and so are control characters; the ideographic space U+3000 is not.
bool isBlank(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0x20)
            return false;
    }
    return true;
}

// Joins values the way every collecting routine does: the separator only once something was gathered.
void appendJoined(QString &gathered, const QString &value, const QString &separator)
{
    // Empty values before the first non-empty one leave no trace, later ones do: "", "a", "", "b"
    // joined by "," give "a,,b".
    if (gathered.isEmpty())
        gathered = value;
    else
        gathered += separator + value;
}

RegexPattern compileForRule(const QString &pattern, bool anchor)
{
    return RegexPattern(anchor ? AnchorPattern(pattern) : pattern, RegexPattern::IgnoreCase);
}

} // namespace

QString AnchorPattern(const QString &pattern)
{
    QString anchored = pattern;
    // A lazy run with nothing after it would settle for no characters at all; "$" drives it on to
    // the end of the text.
    if (pattern.endsWith(lazyAny) || pattern.endsWith(lazyAny + u')'))
        anchored += u'$';
    // Without MultiLine "^" holds only at the very start of the text, so the leading run cannot
    // begin another match further on.
    if (pattern.startsWith(lazyAny) || pattern.startsWith(u'(' + lazyAny + u')') ||
        pattern.startsWith(QStringLiteral("(?<")))
        anchored.prepend(u'^');
    return anchored;
}

QString EscapePattern(const QString &text, bool wildcards)
{
    static const QString metacharacters = QStringLiteral("\\[]^$.|?*+(){}");
    QString escaped;
    escaped.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        if (metacharacters.contains(c))
            escaped += u'\\';
        escaped += c;
    }
    if (!wildcards)
        return escaped;
    // Works on the escaped form, so the order matters: single wildcards become groups first, then
    // two adjacent groups fold back into the literal. "a*b" gives "a(.*)b", while "**" passes
    // through "(.*)(.*)" to "\*". Each wildcard left adds a capture group.
    escaped = ReplaceAllText(escaped, QStringLiteral("\\*"), QStringLiteral("(.*)"));
    escaped = ReplaceAllText(escaped, QStringLiteral("\\?"), QStringLiteral("(.)"));
    escaped = ReplaceAllText(escaped, QStringLiteral("(.*)(.*)"), QStringLiteral("\\*"));
    return ReplaceAllText(escaped, QStringLiteral("(.)(.)"), QStringLiteral("\\?"));
}

QString LiteralToPattern(const QString &text)
{
    const QString escaped = EscapePattern(text, false);
    QString pattern;
    pattern.reserve(escaped.size());
    bool inBreakRun = false;
    // Runs after escaping, which would otherwise break the inserted "\s+". Spaces are not part of
    // a run: CR LF CR LF becomes one "\s+", but LF, space, LF becomes two with the space between.
    for (const QChar c : escaped) {
        const bool lineBreak = c == u'\f' || c == u'\n' || c == u'\r' || c == u'\v';
        if (lineBreak && !inBreakRun)
            pattern += QStringLiteral("\\s+");
        else if (!lineBreak)
            pattern += c;
        inBreakRun = lineBreak;
    }
    return pattern;
}

bool RegexIsMatch(const QString &pattern, const QString &text, bool ignoreCase)
{
    // An empty pattern would otherwise match every text.
    if (isBlank(pattern) || isBlank(text))
        return false;
    return RegexPattern(pattern, ignoreCase ? RegexPattern::IgnoreCase : RegexPattern::NoOption)
        .match(text)
        .hasMatch();
}

QString RegexFirst(const QString &pattern, const QString &text, bool anchor)
{
    // Text of white space alone is still searched here, unlike in RegexCollectGroups().
    if (pattern.isEmpty() || text.isEmpty())
        return QString();
    const RegexPattern compiled = compileForRule(pattern, anchor);
    if (compiled.captureCount() < 1)
        return QString();
    return compiled.match(text).captured(1);
}

QString RegexCollectGroups(const QString &pattern, const QString &text, const QString &separator, bool anchor)
{
    QString gathered;
    if (pattern.isEmpty() || isBlank(text))
        return gathered;
    const RegexPattern compiled = compileForRule(pattern, anchor);
    if (compiled.captureCount() < 1)
        return gathered;
    RegexMatchIterator it = compiled.globalMatch(text);
    while (it.hasNext()) {
        const RegexMatch match = it.next();
        runIdle();
        appendJoined(gathered, match.captured(1), separator);
    }
    return gathered;
}

QString RegexJoinMatches(const QString &pattern, const QString &text, RegexPattern::Options options,
                         const QString &separator, bool allMatches, bool groups)
{
    QString gathered;
    if (pattern.isEmpty() || isBlank(text))
        return gathered;
    const RegexPattern compiled(pattern, options);
    RegexMatchIterator it = compiled.globalMatch(text);
    while (it.hasNext()) {
        const RegexMatch match = it.next();
        runIdle();
        if (!groups)
            appendJoined(gathered, match.captured(), separator);
        // groupCount() includes the whole match: with two groups it is 3, and groups 1 and 2 are
        // visited. A pattern without groups adds nothing.
        for (int group = 1; groups && group < match.groupCount(); ++group)
            appendJoined(gathered, match.captured(group), separator);
        if (!allMatches)
            break;
    }
    return gathered;
}

Tregarray RegexMatchArray(const QString &pattern, const QString &text, bool allMatches)
{
    Tregarray rows;
    if (pattern.isEmpty() || isBlank(text))
        return rows;
    RegexMatchIterator it = RegexPattern(pattern, RegexPattern::IgnoreCase).globalMatch(text);
    while (it.hasNext()) {
        const RegexMatch match = it.next();
        runIdle();
        QStringList row;
        row.reserve(match.groupCount());
        // A group that took no part still fills its place, so an index in the row is the group
        // number.
        for (int group = 0; group < match.groupCount(); ++group)
            row << match.captured(group);
        rows << row;
        if (!allMatches)
            break;
    }
    return rows;
}

QString RegexReplaceText(const QString &text, const QString &pattern, const QString &replacement,
                         bool replaceAll, bool ignoreCase, bool groupRefs)
{
    if (isBlank(pattern) || isBlank(text))
        return text;
    const RegexPattern compiled(pattern, ignoreCase ? RegexPattern::IgnoreCase : RegexPattern::NoOption);
    // When the engine hits a limit the text comes back unchanged, which the caller cannot tell
    // from finding no match.
    return compiled.replace(text, replacement, replaceAll, groupRefs);
}

QString ReplaceByGroupRef(const QString &marker, int index, const QString &text)
{
    if (index < 0 || index > 8)
        return text;
    // The index counts from 0 and groups from 1, so index 2 gives "$3".
    return ReplaceAllNoCase(text, marker, u'$' + QString::number(index + 1));
}
