/*
 * Runs PCRE2 searches over QString text and turns the results into matches, iterations and
 * replacements. A pattern is compiled once per text and option set, kept in a process-wide cache
 * and shared by the pattern objects and matches that use it. RegexMatcher does the searching:
 * match(), the iterator and forEachMatch() drive it, and replace() runs on the iterator. Each
 * thread has its own match context, into which changed limits are written before its next search.
 * A search that hits an error is kept apart from one that finds nothing, so callers can tell the
 * two cases.
 */
#include "engine/rules/regex.h"

#include "engine/platform/worklog.h"

#include <pcre2.h>

#include <QHash>
#include <QMutex>

#include <atomic>

// Filled in by compile() and then shared as const between threads; limitReported is the one member
// that still changes, which is why it is atomic.
struct RegexPattern::Compiled
{
    QString pattern;
    RegexPattern::Options options;
    // Null when the pattern did not compile; error then holds the message. Freed with the last
    // shared_ptr to this object.
    pcre2_code_16 *code = nullptr;
    QString error;
    int captureCount = 0;
    bool jitCompiled = false;
    QHash<QString, int> groupNumbers;
    // A pattern that keeps hitting a limit inside a loop over pages is reported once, not once per page.
    mutable std::atomic<bool> limitReported{false};

    ~Compiled() { pcre2_code_free_16(code); }
};

namespace {

std::atomic<quint32> g_matchLimit{RegexLimits().matchLimit};
std::atomic<quint32> g_depthLimit{RegexLimits().depthLimit};
std::atomic<quint32> g_heapLimitKiB{RegexLimits().heapLimitKiB};
// Raised after each change of the limits. A thread compares it with the generation it last applied
// and so rewrites its context only when something changed.
std::atomic<int> g_limitsGeneration{0};

// PCRE2 counts in 16-bit units here, as QString does, so its offsets serve directly as QString
// indices. The pointer holds only while the string lives unmodified.
PCRE2_SPTR16 subjectData(const QString &subject)
{
    return reinterpret_cast<PCRE2_SPTR16>(subject.utf16());
}

uint32_t libraryDefault(uint32_t what)
{
    uint32_t value = 0;
    pcre2_config_16(what, &value);
    return value;
}

// The match context and JIT stack of one thread. The context lives as long as the thread: a loop that is
// matching keeps its pointer while idle callbacks run, and those may change the limits, which are then
// written into the same context.
class MatchResources
{
public:
    ~MatchResources()
    {
        pcre2_match_context_free_16(m_context);
        pcre2_jit_stack_free_16(m_jitStack);
    }

    pcre2_match_context_16 *context()
    {
        if (!m_context) {
            m_context = pcre2_match_context_create_16(nullptr);
            // Starts at 64 KiB and may grow to 8 MiB. Creation gives null where JIT is not
            // available; the context then simply has no stack assigned.
            m_jitStack = pcre2_jit_stack_create_16(64 * 1024, 8 * 1024 * 1024, nullptr);
            if (m_jitStack)
                pcre2_jit_stack_assign_16(m_context, nullptr, m_jitStack);
        }
        // Read before the limits: if they change while being applied, the older number is
        // remembered and the next call applies them again.
        const int generation = g_limitsGeneration.load();
        if (generation != m_generation) {
            applyLimit(g_matchLimit.load(), &pcre2_set_match_limit_16,
                       libraryDefault(PCRE2_CONFIG_MATCHLIMIT));
            applyLimit(g_depthLimit.load(), &pcre2_set_depth_limit_16,
                       libraryDefault(PCRE2_CONFIG_DEPTHLIMIT));
            applyLimit(g_heapLimitKiB.load(), &pcre2_set_heap_limit_16,
                       libraryDefault(PCRE2_CONFIG_HEAPLIMIT));
            m_generation = generation;
        }
        return m_context;
    }

private:
    // 0 stands for the library's own default.
    void applyLimit(quint32 limit, int (*set)(pcre2_match_context_16 *, uint32_t), uint32_t libraryDefault)
    {
        set(m_context, limit ? limit : libraryDefault);
    }

    pcre2_match_context_16 *m_context = nullptr;
    pcre2_jit_stack_16 *m_jitStack = nullptr;
    // Below the counter's starting value of 0, so a new context gets its limits on the first call.
    int m_generation = -1;
};

pcre2_match_context_16 *matchContext()
{
    // A context and its JIT stack must not serve two matches at once, so each thread has its own.
    // A visitor may still search from inside a loop, because the outer PCRE2 call has returned by
    // then.
    thread_local MatchResources resources;
    return resources.context();
}

// Other negative codes are failures too, but are not reported as an exceeded limit.
bool isLimitError(int rc)
{
    return rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT ||
           rc == PCRE2_ERROR_JIT_STACKLIMIT;
}

void reportLimit(const RegexPattern::Compiled &compiled)
{
    // exchange() returns the old value, so only the first of several threads gets past this. The
    // flag belongs to the cached entry: a pattern compiled again after the cache was emptied can
    // report once more.
    if (compiled.limitReported.exchange(true))
        return;
    constexpr int shownLength = 80;
    QString shown = compiled.pattern.left(shownLength);
    if (compiled.pattern.size() > shownLength)
        shown += QStringLiteral("...");
    AddWorkLog(WorkView::Info, QStringLiteral("警告：正则表达式超出匹配资源限制，按无匹配处理：") + shown,
               LogColour::Purple);
}

std::shared_ptr<const RegexPattern::Compiled> compile(const QString &pattern, RegexPattern::Options options)
{
    auto compiled = std::make_shared<RegexPattern::Compiled>();
    compiled->pattern = pattern;
    compiled->options = options;

    // UTF mode matches whole characters instead of surrogate halves. With invalid UTF allowed, a
    // lone surrogate in collected text does not turn the whole search into an error.
    uint32_t flags = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
    if (options & RegexPattern::IgnoreCase)
        flags |= PCRE2_CASELESS;
    if (options & RegexPattern::MultiLine)
        flags |= PCRE2_MULTILINE;

    pcre2_compile_context_16 *context = pcre2_compile_context_create_16(nullptr);
    // Any Unicode line ending counts as a newline, so with text from different systems "." stops
    // at CR as well as at LF, and a multi-line "^" matches after either.
    pcre2_set_newline_16(context, PCRE2_NEWLINE_ANY);
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    compiled->code = pcre2_compile_16(subjectData(pattern), PCRE2_SIZE(pattern.size()), flags, &errorCode,
                                      &errorOffset, context);
    pcre2_compile_context_free_16(context);

    if (!compiled->code) {
        PCRE2_UCHAR16 message[256];
        // The result is the message length, or negative on an error, which the line below turns
        // into an empty text.
        const int length = pcre2_get_error_message_16(errorCode, message, 256);
        compiled->error =
            QStringLiteral("%1 (offset %2)")
                .arg(QString::fromUtf16(reinterpret_cast<const char16_t *>(message), length > 0 ? length : 0))
                .arg(qulonglong(errorOffset));
        // A failed pattern is returned, and cached, like a good one, so using it again does not
        // compile it again.
        return compiled;
    }
    // Without JIT support the interpreter runs the same code.
    compiled->jitCompiled = pcre2_jit_compile_16(compiled->code, PCRE2_JIT_COMPLETE) == 0;

    uint32_t captureCount = 0;
    pcre2_pattern_info_16(compiled->code, PCRE2_INFO_CAPTURECOUNT, &captureCount);
    compiled->captureCount = int(captureCount);

    uint32_t nameCount = 0, entrySize = 0;
    PCRE2_SPTR16 table = nullptr;
    pcre2_pattern_info_16(compiled->code, PCRE2_INFO_NAMECOUNT, &nameCount);
    pcre2_pattern_info_16(compiled->code, PCRE2_INFO_NAMEENTRYSIZE, &entrySize);
    pcre2_pattern_info_16(compiled->code, PCRE2_INFO_NAMETABLE, &table);
    for (uint32_t i = 0; i < nameCount; ++i) {
        // Each table entry is the group number in one unit followed by the zero-terminated name;
        // entrySize is counted in 16-bit units, matching the pointer arithmetic.
        PCRE2_SPTR16 entry = table + i * entrySize;
        const auto name = QString::fromUtf16(reinterpret_cast<const char16_t *>(entry + 1));
        compiled->groupNumbers.insert(name, int(entry[0]));
    }
    return compiled;
}

std::shared_ptr<const RegexPattern::Compiled> cachedCompile(const QString &pattern,
                                                            RegexPattern::Options options)
{
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<const RegexPattern::Compiled>> cache;
    // Rules are finite, but patterns built from collected text are not: a full cache starts over.
    constexpr qsizetype maxEntries = 4096;

    // The options go in front as one character, so the same text with and without IgnoreCase gets
    // two entries.
    const QString key = QChar(u'0' + int(options)) + pattern;
    QMutexLocker locker(&mutex);
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    // Clearing drops only the cache's own references; patterns, matches and running loops keep
    // theirs alive.
    if (cache.size() >= maxEntries)
        cache.clear();
    // Compiled with the mutex held, so two threads never compile the same entry side by side;
    // other lookups wait meanwhile.
    auto compiled = compile(pattern, options);
    cache.insert(key, compiled);
    return compiled;
}

// Steps over a surrogate pair as one: with a pair at 3 and 4, offset 3 gives 5. In UTF mode a
// search must not start in the middle of a pair.
qsizetype nextCharacter(const QString &subject, qsizetype offset)
{
    if (offset + 1 < subject.size() && subject.at(offset).isHighSurrogate() &&
        subject.at(offset + 1).isLowSurrogate())
        return offset + 2;
    return offset + 1;
}

} // namespace

// One search loop over a subject, reusing its match data between calls.
struct RegexMatcher
{
    RegexMatcher(std::shared_ptr<const RegexPattern::Compiled> compiled, const QString &subject)
        : compiled(std::move(compiled)), subject(subject)
    {
        // Sized for the pattern's own groups, so the offsets always fit. For an invalid pattern it
        // stays null and searchRaw() answers NoMatch.
        if (this->compiled && this->compiled->code)
            matchData = pcre2_match_data_create_from_pattern_16(this->compiled->code, nullptr);
    }
    ~RegexMatcher() { pcre2_match_data_free_16(matchData); }
    // matchData is freed by the destructor, so a copy would free it twice.
    RegexMatcher(const RegexMatcher &) = delete;
    RegexMatcher &operator=(const RegexMatcher &) = delete;

    enum class Outcome
    {
        Matched,
        NoMatch,
        Failed
    };

    // One search from the offset; on a match, `offsets` holds start and end of every group.
    Outcome searchRaw(qsizetype offset)
    {
        // pcre2_jit_match_16 skips the argument checks of pcre2_match_16, so the range is checked
        // here. An offset equal to the size is allowed, as an empty match can stand at the end;
        // one past it is how a loop ends.
        if (!matchData || offset < 0 || offset > subject.size())
            return Outcome::NoMatch;
        const PCRE2_SPTR16 data = subjectData(subject);
        const auto length = PCRE2_SIZE(subject.size());
        pcre2_match_context_16 *context = matchContext();
        int rc =
            compiled->jitCompiled
                ? pcre2_jit_match_16(compiled->code, data, length, PCRE2_SIZE(offset), 0, matchData, context)
                : pcre2_match_16(compiled->code, data, length, PCRE2_SIZE(offset), 0, matchData, context);
        // The JIT stack is bounded; the interpreter keeps its frames on the heap and may still finish.
        if (rc == PCRE2_ERROR_JIT_STACKLIMIT)
            rc = pcre2_match_16(compiled->code, data, length, PCRE2_SIZE(offset), PCRE2_NO_JIT, matchData,
                                context);
        if (rc == PCRE2_ERROR_NOMATCH)
            return Outcome::NoMatch;
        if (rc < 0) {
            if (isLimitError(rc))
                reportLimit(*compiled);
            return Outcome::Failed;
        }
        const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer_16(matchData);
        // Two values for the whole match and two for each group: a pattern with 2 groups gives 6.
        const int values = (compiled->captureCount + 1) * 2;
        offsets.resize(values);
        // A group that took no part becomes -1. "(a)|(b)" on "b" gives 0, 1, -1, -1, 0, 1.
        for (int i = 0; i < values; ++i)
            offsets[i] = ovector[i] == PCRE2_UNSET ? -1 : qsizetype(ovector[i]);
        return Outcome::Matched;
    }

    // Where the search goes on after the match in `offsets`.
    qsizetype resumeOffset() const
    {
        // After an empty match the search moves on one character, or it would find the same match
        // forever. "x*" on "ab" matches empty at 0, 1 and 2; the next offset, 3, is past the end
        // and stops the loop.
        return offsets[1] == offsets[0] ? nextCharacter(subject, offsets[1]) : offsets[1];
    }

    RegexMatch search(qsizetype offset)
    {
        RegexMatch result;
        // The match holds its own pattern and subject, so it stays usable after the matcher is
        // gone.
        result.m_pattern = compiled;
        result.m_subject = subject;
        const Outcome outcome = searchRaw(offset);
        result.m_failed = outcome == Outcome::Failed;
        result.m_matched = outcome == Outcome::Matched;
        if (result.m_matched)
            result.m_offsets = offsets;
        return result;
    }

    std::shared_ptr<const RegexPattern::Compiled> compiled;
    QString subject;
    pcre2_match_data_16 *matchData = nullptr;
    pcre2_match_context_16 *context = nullptr; // this thread's, taken at the first search
    QVarLengthArray<qsizetype, 32> offsets;
};

void setRegexLimits(const RegexLimits &limits)
{
    g_matchLimit = limits.matchLimit;
    g_depthLimit = limits.depthLimit;
    g_heapLimitKiB = limits.heapLimitKiB;
    // Must come after the three stores: a thread that sees the new generation then also reads the
    // new limits.
    ++g_limitsGeneration;
}

RegexLimits regexLimits()
{
    return {g_matchLimit.load(), g_depthLimit.load(), g_heapLimitKiB.load()};
}

RegexPattern::RegexPattern(const QString &pattern, Options options) : d(cachedCompile(pattern, options)) {}

bool RegexPattern::isValid() const
{
    // d may be set without code, when compiling failed; pattern() and errorString() still answer
    // in that case.
    return d && d->code;
}

QString RegexPattern::pattern() const
{
    return d ? d->pattern : QString();
}

RegexPattern::Options RegexPattern::options() const
{
    return d ? d->options : NoOption;
}

QString RegexPattern::errorString() const
{
    return d ? d->error : QString();
}

int RegexPattern::captureCount() const
{
    return isValid() ? d->captureCount : 0;
}

int RegexPattern::groupNumber(const QString &name) const
{
    // An unknown name gives -1, which isCaptured() rejects and a replacement leaves as written.
    return d ? d->groupNumbers.value(name, -1) : -1;
}

pcre2_real_code_16 *RegexPattern::nativeCode() const
{
    // Owned by the shared compiled pattern: the caller must not free it, nor keep it longer than
    // this object.
    return d ? d->code : nullptr;
}

RegexMatch RegexPattern::match(const QString &subject, qsizetype offset) const
{
    // Creates match data for this one search; loops are cheaper through globalMatch() or
    // forEachMatch(), which reuse it.
    RegexMatcher matcher(d, subject);
    return matcher.search(offset);
}

RegexMatchIterator RegexPattern::globalMatch(const QString &subject) const
{
    return RegexMatchIterator(*this, subject);
}

namespace {

// Appends the value of a "$" reference that starts at replacement[at] and returns the index after it, or
// returns `at` when the "$" starts no reference and stands for itself.
qsizetype appendGroupReference(const QString &replacement, qsizetype at, const RegexMatch &match,
                               const RegexPattern &pattern, QString &out)
{
    const qsizetype size = replacement.size();
    if (at + 1 >= size)
        return at;
    const QChar next = replacement.at(at + 1);
    // isDigit() also accepts digits of other scripts; the second test keeps only 0 to 9.
    if (next.isDigit() && next.unicode() < 128) {
        int group = next.digitValue();
        qsizetype end = at + 2;
        if (end < size && replacement.at(end).unicode() >= '0' && replacement.at(end).unicode() <= '9') {
            const int twoDigits = group * 10 + replacement.at(end).digitValue();
            // The second digit counts only if such a group exists. With 3 groups "$12" is group 1
            // followed by the text "2"; with 12 groups it is group 12.
            if (twoDigits <= pattern.captureCount()) {
                group = twoDigits;
                ++end;
            }
        }
        out += match.captured(group);
        return end;
    }
    if (next == u'{') {
        const qsizetype close = replacement.indexOf(u'}', at + 2);
        if (close < 0)
            return at;
        const QString name = replacement.mid(at + 2, close - at - 2);
        bool isNumber = false;
        const int number = name.toInt(&isNumber);
        // Braces end the number explicitly, as in "${1}2". An unknown name stays in the output as
        // text, while a number above the last group inserts nothing.
        const int group = isNumber ? number : pattern.groupNumber(name);
        if (group < 0)
            return at;
        out += match.captured(group);
        return close + 1;
    }
    return at;
}

void appendReplacement(const QString &replacement, bool groupRefs, const RegexMatch &match,
                       const RegexPattern &pattern, QString &out)
{
    if (!groupRefs || !replacement.contains(u'$')) {
        out += replacement;
        return;
    }
    for (qsizetype i = 0; i < replacement.size();) {
        if (replacement.at(i) == u'$') {
            const qsizetype after = appendGroupReference(replacement, i, match, pattern, out);
            // An unchanged index means the "$" is plain text and is copied below. So in "$$1" the
            // first "$" stays and "$1" is replaced.
            if (after != i) {
                i = after;
                continue;
            }
        }
        out += replacement.at(i++);
    }
}

} // namespace

QString RegexPattern::replace(const QString &subject, const QString &replacement, bool all, bool groupRefs,
                              bool *failed) const
{
    if (failed)
        *failed = false;
    if (!isValid())
        return subject;
    QString out;
    qsizetype copiedUpTo = 0;
    RegexMatchIterator it = globalMatch(subject);
    while (it.hasNext()) {
        const RegexMatch match = it.next();
        // Copies the text between the previous match and this one. "a*" replaced by "x" in "baa"
        // matches at 0-0, 1-3 and 3-3 and gives "xbxx".
        out += QStringView(subject).mid(copiedUpTo, match.capturedStart() - copiedUpTo);
        appendReplacement(replacement, groupRefs, match, *this, out);
        copiedUpTo = match.capturedEnd();
        if (!all)
            break;
    }
    // A failed search discards everything built so far, so the caller gets the subject unchanged
    // and not a half-replaced text.
    if (it.hasFailed()) {
        if (failed)
            *failed = true;
        return subject;
    }
    if (copiedUpTo == 0 && out.isEmpty())
        return subject;
    out += QStringView(subject).mid(copiedUpTo);
    return out;
}

bool RegexMatch::isCaptured(int group) const
{
    // The order matters: offsets are filled only for a match, and the group must be in range
    // before its start is read.
    return m_matched && group >= 0 && group < groupCount() && m_offsets.at(group * 2) >= 0;
}

bool RegexMatch::isCaptured(const QString &name) const
{
    return m_pattern && isCaptured(m_pattern->groupNumbers.value(name, -1));
}

QString RegexMatch::captured(int group) const
{
    if (!isCaptured(group))
        return QString();
    const qsizetype start = m_offsets.at(group * 2);
    const qsizetype end = m_offsets.at(group * 2 + 1);
    // An empty group and one that took no part both give a null string; isCaptured() tells them
    // apart.
    return end > start ? m_subject.mid(start, end - start) : QString();
}

QString RegexMatch::captured(const QString &name) const
{
    return m_pattern ? captured(m_pattern->groupNumbers.value(name, -1)) : QString();
}

qsizetype RegexMatch::capturedStart(int group) const
{
    return isCaptured(group) ? m_offsets.at(group * 2) : -1;
}

qsizetype RegexMatch::capturedEnd(int group) const
{
    return isCaptured(group) ? m_offsets.at(group * 2 + 1) : -1;
}

RegexMatchIterator::RegexMatchIterator(const RegexPattern &pattern, const QString &subject)
{
    // Without a matcher m_next stays unmatched, and next() then never reaches for the null
    // pointer.
    if (!pattern.isValid())
        return;
    m_matcher = std::make_unique<RegexMatcher>(pattern.d, subject);
    // The iterator is always one match ahead: the first search runs here, the later ones inside
    // next().
    advance(0);
}

// Defined here and not in the header because destroying or moving the unique_ptr needs the full
// RegexMatcher.
RegexMatchIterator::~RegexMatchIterator() = default;
RegexMatchIterator::RegexMatchIterator(RegexMatchIterator &&other) noexcept = default;
RegexMatchIterator &RegexMatchIterator::operator=(RegexMatchIterator &&other) noexcept = default;

void RegexMatchIterator::advance(qsizetype offset)
{
    m_next = m_matcher->search(offset);
    // Kept separately because next() replaces m_next, and the failure must still be known after
    // the loop.
    if (m_next.hasFailed())
        m_failed = true;
}

RegexMatch RegexMatchIterator::next()
{
    RegexMatch current = std::move(m_next);
    m_next = RegexMatch();
    // resumeOffset() reads the matcher's offsets, which still belong to the match being returned
    // since no search has run in between. After a miss or a failure there is nothing to resume
    // from, and the iteration ends.
    if (current.hasMatch())
        advance(m_matcher->resumeOffset());
    return current;
}

// Visits the matches without building a RegexMatch for each. The visitor gets the raw start and
// end pairs, -1 for a group that took no part; the next search overwrites them, so it must not
// keep the pointer.
bool RegexPattern::forEachMatch(const QString &subject, const MatchVisitor &visit) const
{
    // An invalid pattern counts as having no matches, not as a failure; false is returned only
    // when a search fails.
    if (!isValid())
        return true;
    RegexMatcher matcher(d, subject);
    qsizetype offset = 0;
    for (;;) {
        const RegexMatcher::Outcome outcome = matcher.searchRaw(offset);
        if (outcome == RegexMatcher::Outcome::Failed)
            return false;
        // The visitor is not called after a miss, and its returning false ends the loop early,
        // still with true as the result.
        if (outcome == RegexMatcher::Outcome::NoMatch || !visit(matcher.offsets.constData()))
            return true;
        offset = matcher.resumeOffset();
    }
}
