#pragma once

#include <QString>

// The updater's regular expressions: PCRE2 through Qt's QRegularExpression (the updater links no engine
// code beyond ovcore), always ignoring case. An empty or invalid pattern matches nothing.
namespace ovrs {

// The first match, or every match with all, replaced. The replacement is literal text; with groupRefs "$n"
// (one or two digits) and "${n}" insert group n. An empty pattern or subject, or an invalid pattern, gives
// an empty text.
QString RegexReplace(const QString &subject, const QString &pattern, const QString &replacement,
                     bool groupRefs, bool all);

// Group 1 of the first match when the pattern has exactly one group, else empty. With anchor the pattern is
// first tied to the start and end of the subject where it begins or ends with "\s" or "." (AnchorPattern).
QString RegexFirstGroup(const QString &pattern, const QString &subject, bool anchor);

// The pattern with "$" appended when it ends with an unescaped "\s" or "." followed only by quantifier or
// closing characters, and "^" put in front when it begins, after any "(" or "[", with "\s" or ".".
QString AnchorPattern(const QString &pattern);

bool RegexIsMatch(const QString &pattern, const QString &subject);

} // namespace ovrs
