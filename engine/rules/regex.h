#pragma once

#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include <functional>
#include <memory>

// The one regular-expression engine of the program: PCRE2's 16-bit library working directly on QString
// data. Every pattern is compiled in UTF mode with the newline convention that accepts any line break,
// without Unicode properties (so "\s" and "\w" stay ASCII), with duplicate group names refused, and JIT
// compiled where the platform allows (the interpreter takes over otherwise). Compiled patterns are cached
// per pattern text and options for the whole run.
//
// Matching never throws. A pattern that does not compile is invalid and matches nothing. Hitting the match,
// depth or heap limit counts as no match and is reported once per pattern as a warning in the work log.

struct pcre2_real_code_16;
struct RegexMatcher;

// Resource limits of one match call; 0 leaves the library's own default in force.
struct RegexLimits
{
    quint32 matchLimit = 10000000;
    quint32 depthLimit = 1000000;
    quint32 heapLimitKiB = 256 * 1024;
};

// Settings call this when they load or change; it applies to every later match on every thread.
void setRegexLimits(const RegexLimits &limits);
RegexLimits regexLimits();

class RegexMatch;
class RegexMatchIterator;

class RegexPattern
{
public:
    enum Option
    {
        NoOption = 0x0,
        IgnoreCase = 0x1,
        MultiLine = 0x2
    };
    Q_DECLARE_FLAGS(Options, Option)

    RegexPattern() = default;
    explicit RegexPattern(const QString &pattern, Options options = NoOption);

    bool isValid() const;
    QString pattern() const;
    Options options() const;
    // The compiler's message and offset when the pattern is invalid.
    QString errorString() const;

    // Number of capture groups, not counting the whole match.
    int captureCount() const;
    // The number of a named group, or -1.
    int groupNumber(const QString &name) const;

    // The first match at or after the offset (in UTF-16 units).
    RegexMatch match(const QString &subject, qsizetype offset = 0) const;
    // Every match from the start; after an empty match the search goes on one character further.
    RegexMatchIterator globalMatch(const QString &subject) const;

    // Calls visit for every match from the start, in order, with the start and end offsets of each group
    // (whole match first; -1 for a group that took no part) and without building match objects; visit returns
    // false to stop. Returns false when the engine gave up (a limit was hit). For hot loops over large pages.
    using MatchVisitor = std::function<bool(const qsizetype *offsets)>;
    bool forEachMatch(const QString &subject, const MatchVisitor &visit) const;

    // Replaces the first or every match. The replacement is literal text, except that with groupRefs "$n"
    // (one or two digits), "${n}" and "${name}" insert a group's value. *failed tells whether the engine gave
    // up (a limit was hit); the subject then comes back unchanged.
    QString replace(const QString &subject, const QString &replacement, bool all, bool groupRefs,
                    bool *failed = nullptr) const;

    // The compiled code, for code that must talk to PCRE2 directly (benchmarks); null when invalid.
    pcre2_real_code_16 *nativeCode() const;

    struct Compiled;

private:
    friend class RegexMatchIterator;
    std::shared_ptr<const Compiled> d;
};
Q_DECLARE_OPERATORS_FOR_FLAGS(RegexPattern::Options)

class RegexMatch
{
public:
    bool hasMatch() const { return m_matched; }
    // True when the engine stopped with an error (a limit, a broken subject) instead of finding no match.
    bool hasFailed() const { return m_failed; }

    // The whole match plus the capture groups of the pattern.
    int groupCount() const { return int(m_offsets.size() / 2); }
    bool isCaptured(int group) const;
    bool isCaptured(const QString &name) const;
    QString captured(int group = 0) const;
    QString captured(const QString &name) const;
    qsizetype capturedStart(int group = 0) const;
    qsizetype capturedEnd(int group = 0) const;
    qsizetype capturedLength(int group = 0) const { return capturedEnd(group) - capturedStart(group); }

private:
    friend class RegexPattern;
    friend class RegexMatchIterator;
    friend struct RegexMatcher;
    std::shared_ptr<const RegexPattern::Compiled> m_pattern;
    QString m_subject;
    // Start and end per group, -1 when the group took no part; rules rarely have more than a dozen groups.
    QVarLengthArray<qsizetype, 32> m_offsets;
    bool m_matched = false;
    bool m_failed = false;
};

class RegexMatchIterator
{
public:
    ~RegexMatchIterator();
    RegexMatchIterator(RegexMatchIterator &&other) noexcept;
    RegexMatchIterator &operator=(RegexMatchIterator &&other) noexcept;

    bool hasNext() const { return m_next.hasMatch(); }
    RegexMatch next();
    // True once the engine gave up (a limit was hit); the iteration then ends.
    bool hasFailed() const { return m_failed; }

private:
    friend class RegexPattern;
    RegexMatchIterator(const RegexPattern &pattern, const QString &subject);
    void advance(qsizetype offset);

    std::unique_ptr<RegexMatcher> m_matcher;
    RegexMatch m_next;
    bool m_failed = false;
};
