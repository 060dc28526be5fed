/*
 * Applies a list of cleaning rules to a value, each rule working on the text the one before it
 * left. Within a rule the time and random markers are expanded first, the find text becomes a
 * pattern, and the matches are gathered in full before any output is built. Tags still present are
 * cut after each rule that has a find text, not once at the end.
 */
#include "bench/previous/previous.h"

#include "engine/rules/regex.h"
#include "engine/rules/regexhelpers.h"
#include "engine/rules/rulepattern.h"
#include "engine/rules/valuetemplate.h"
#include "engine/text/text.h"

namespace previous {
namespace {

// An opening with no closing after it ends the scan and stays in the text: "a<%x%>b<%c" gives
// "ab<%c".
QString removeSpans(const QString &text, QStringView open, QStringView close)
{
    QString result;
    qsizetype from = 0;
    while (true) {
        const qsizetype start = text.indexOf(open, from);
        // The closing is searched past the opening, so "<%>" does not close itself by sharing the
        // "%".
        const qsizetype end = start < 0 ? -1 : text.indexOf(close, start + open.size());
        if (end < 0)
            break;
        result += QStringView(text).mid(from, start - from);
        from = end + close.size();
    }
    if (from == 0)
        return text;
    return result + QStringView(text).mid(from);
}

QString removeLeftoverTags(const QString &text)
{
    // The inner call runs first, so a "]>" inside a "<%" span is gone before the "<[" spans are
    // paired.
    return removeSpans(removeSpans(text, u"<%", u"%>"), u"<[", u"]>");
}

QString expandReplacement(const QString &replacement, const RegexMatch &match)
{
    if (!replacement.contains(QLatin1Char('$')))
        return replacement;
    QString result;
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QStringView rest = QStringView(replacement).mid(i);
        if (rest.startsWith(u"#$#")) {
            result += QLatin1Char('$');
            i += 2;
            continue;
        }
        if (rest.size() >= 4 && rest.startsWith(u"${") && rest[2] >= u'1' && rest[2] <= u'9' &&
            rest[3] == u'}') {
            // Only one digit from 1 to 9 is read. A group the match does not have leaves "${n}" in
            // the output as written.
            const int group = rest[2].unicode() - u'0';
            if (group < match.groupCount()) {
                result += match.captured(group);
                i += 3;
                continue;
            }
        }
        result += replacement[i];
    }
    return result;
}

// Every match replaced (the benchmark's rules hold no "<%p=" tag).
QString replaceAll(const QString &text, const QString &find, const QString &replacement)
{
    const RegexPattern compiled(find, RegexPattern::IgnoreCase);
    QList<RegexMatch> matches;
    RegexMatchIterator it = compiled.globalMatch(text);
    while (it.hasNext())
        matches.append(it.next());
    // A failure shows only once the iterator has run out, so matches are collected first and
    // dropped together here.
    if (it.hasFailed())
        return text;
    QString result;
    qsizetype copied = 0;
    for (const RegexMatch &match : matches) {
        result += QStringView(text).mid(copied, match.capturedStart() - copied);
        // The pick is drawn inside the loop, so two matches may receive different words.
        const QString drawn =
            replacement.contains(u"<%r=", Qt::CaseInsensitive) ? ExpandRandomPick(replacement) : replacement;
        result += expandReplacement(drawn, match);
        copied = match.capturedEnd();
    }
    // An empty match at the start leaves copied at 0, so result is tested as well; otherwise its
    // inserted text would be lost.
    if (copied == 0 && result.isEmpty())
        return text;
    return result + QStringView(text).mid(copied);
}

QString applyRule(const QString &value, const CleaningRule &rule, const CleaningContext &context)
{
    if (rule.find.isEmpty())
        return value;
    QString replacement = ExpandRandomString(ExpandTimeFieldMarker(rule.replacement, context.now));
    QString result = value;
    if (value.isEmpty()) {
        ApplyNullMarker(rule.find, ExpandRandomPick(replacement), result);
    } else {
        QString find = LiteralToPattern(ExpandTimeFieldMarker(rule.find, context.now));
        // These character classes go in after LiteralToPattern has run, so it never sees their
        // brackets and backslashes.
        find = ReplaceAllNoCase(find, QStringLiteral("<%crlf%>"), QStringLiteral("[\\f\\n\\r\\v]+"));
        find = ReplaceAllNoCase(find, QStringLiteral("<%blank%>"), QStringLiteral("[ \\t\u3000]+"));
        find = ExpandRandomPick(VarToLazyAny(find));
        ItemMarkersToGroups(find, replacement);
        result = replaceAll(value, AnchorPattern(find), replacement);
    }
    return removeLeftoverTags(result);
}

} // namespace

QString ApplyCleaningBody(const QString &value, const QString &body, const CleaningContext &context)
{
    QString result = value;
    for (const CleaningRule &rule : ReadCleaningRules(body))
        result = applyRule(result, rule, context);
    return result;
}

} // namespace previous
