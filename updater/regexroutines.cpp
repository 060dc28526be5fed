/*
 * Replaces and extracts text with case-insensitive patterns. The public functions turn away empty
 * input, compile the pattern on each call and give an empty or false result when it is invalid.
 * Replacement text is expanded match by match, and anchoring is a purely textual edit of the
 * pattern before it is compiled.
 */
#include "updater/regexroutines.h"

#include <QRegularExpression>

namespace ovrs {

namespace {

QRegularExpression compiled(const QString &pattern)
{
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
}

// The replacement for one match: literal text, with "$n" and "${n}" expanded when wanted.
QString expand(const QString &replacement, const QRegularExpressionMatch &match, bool groupRefs)
{
    if (!groupRefs)
        return replacement;
    QString result;
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement.at(i);
        // A "$" at the very end has nothing to refer to and stays literal.
        if (c != u'$' || i + 1 >= replacement.size()) {
            result += c;
            continue;
        }
        qsizetype end = i + 1;
        const bool braced = replacement.at(end) == u'{';
        if (braced)
            ++end;
        const qsizetype digitsStart = end;
        // At most two digits are taken: "$123" is group 12 followed by a literal 3.
        while (end < replacement.size() && end - digitsStart < 2 && replacement.at(end).isDigit())
            ++end;
        const bool closed = !braced || (end < replacement.size() && replacement.at(end) == u'}');
        // Without digits or without the closing brace, as in "$x" or "${1", only the "$" is copied
        // here; the characters after it follow as literal text in the next rounds.
        if (end == digitsStart || !closed) {
            result += c;
            continue;
        }
        // A group that the pattern lacks or that took no part in the match inserts nothing.
        result += match.captured(replacement.mid(digitsStart, end - digitsStart).toInt());
        // Leaves i on the last character used, since the loop adds one: the brace for "${1}", the
        // last digit for "$1".
        i = braced ? end : end - 1;
    }
    return result;
}

bool isQuantifierOrClosing(QChar c)
{
    return c == u']' || c == u'*' || c == u'+' || c == u'?' || c == u')';
}

// Whether the character at index is escaped by an odd run of backslashes before it.
bool isEscaped(const QString &text, qsizetype index)
{
    qsizetype backslashes = 0;
    for (qsizetype i = index - 1; i >= 0 && text.at(i) == u'\\'; --i)
        ++backslashes;
    // Two backslashes are an escaped backslash and leave the next character unescaped; three
    // escape it.
    return backslashes % 2 == 1;
}

bool endsWithSpaceOrAny(const QString &pattern)
{
    qsizetype end = pattern.size();
    // Skips back over what may follow the last item: "(\s*)" is cut to "(\s", which then ends with
    // "\s".
    while (end > 0 && isQuantifierOrClosing(pattern.at(end - 1)))
        --end;
    if (end == 0)
        return false;
    if (pattern.at(end - 1) == u'.')
        return !isEscaped(pattern, end - 1);
    // The backslash must itself be unescaped: in "\\s" it is a literal backslash followed by the
    // letter s.
    return end >= 2 && pattern.at(end - 1) == u's' && pattern.at(end - 2) == u'\\' &&
           !isEscaped(pattern, end - 2);
}

bool beginsWithSpaceOrAny(const QString &pattern)
{
    qsizetype start = 0;
    while (start < pattern.size() && (pattern.at(start) == u'(' || pattern.at(start) == u'['))
        ++start;
    const QStringView rest = QStringView(pattern).mid(start);
    return rest.startsWith(u'.') || rest.startsWith(u"\\s");
}

} // namespace

QString RegexReplace(const QString &subject, const QString &pattern, const QString &replacement,
                     bool groupRefs, bool all)
{
    if (pattern.isEmpty() || subject.isEmpty())
        return {};
    const QRegularExpression expression = compiled(pattern);
    if (!expression.isValid())
        return {};
    QString result;
    qsizetype from = 0;
    QRegularExpressionMatchIterator matches = expression.globalMatch(subject);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // from is the end of the previous match, so this copies the untouched text between two
        // matches. Replacing "x" by "-" in "axbxc" adds "a", "-", "b", "-", and the tail "c" after
        // the loop.
        result += QStringView(subject).mid(from, match.capturedStart() - from);
        result += expand(replacement, match, groupRefs);
        from = match.capturedEnd();
        if (!all)
            break;
    }
    result += QStringView(subject).mid(from);
    return result;
}

QString AnchorPattern(const QString &pattern)
{
    QString anchored = pattern;
    // Each end is judged on its own: "\s*(\d+)\s*" becomes "^\s*(\d+)\s*$", while "id=(.*)" only
    // gains the "$".
    if (endsWithSpaceOrAny(anchored))
        anchored += u'$';
    if (beginsWithSpaceOrAny(anchored))
        anchored.prepend(u'^');
    return anchored;
}

QString RegexFirstGroup(const QString &pattern, const QString &subject, bool anchor)
{
    if (pattern.isEmpty() || subject.isEmpty())
        return {};
    const QRegularExpression expression = compiled(anchor ? AnchorPattern(pattern) : pattern);
    // With no group or several it would be unclear which text is meant, so the result is empty,
    // just as for no match.
    if (!expression.isValid() || expression.captureCount() != 1)
        return {};
    return expression.match(subject).captured(1);
}

bool RegexIsMatch(const QString &pattern, const QString &subject)
{
    if (pattern.isEmpty())
        return false;
    const QRegularExpression expression = compiled(pattern);
    return expression.isValid() && expression.match(subject).hasMatch();
}

} // namespace ovrs
