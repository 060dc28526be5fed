#include "engine/rules/valuetemplate.h"

#include "engine/platform/idle.h"
#include "engine/rules/regexhelpers.h"
#include "engine/text/random.h"
#include "engine/text/text.h"

#include <QTimeZone>

#include <array>
#include <limits>
#include <optional>

namespace {

const QString stepTagPattern = QStringLiteral("<%s=(.*?)%>");
const QString subLoopTagPattern = QStringLiteral("<%l=(.*?)%>");

// A random string longer than this is a typing error in a template, not something to build in memory.
constexpr qint64 longestRandomString = 100000;

const std::array<QString, 70> &numberWords()
{
    static const std::array<QString, 70> words = [] {
        const char16_t *const digitWords[] = {u"零", u"一", u"二", u"三", u"四",
                                              u"五", u"六", u"七", u"八", u"九"};
        QString digits[10];
        for (int d = 0; d < 10; ++d)
            digits[d] = QString::fromUtf16(digitWords[d]);
        const QString ten = QStringLiteral("十");
        std::array<QString, 70> table;
        for (int n = 0; n < 60; ++n) {
            if (n < 10)
                table[n] = digits[n];
            else
                table[n] =
                    (n >= 20 ? digits[n / 10] : QString()) + ten + (n % 10 ? digits[n % 10] : QString());
        }
        for (int d = 0; d < 10; ++d)
            table[60 + d] = digits[d];
        return table;
    }();
    return words;
}

QString twoDigits(int n)
{
    return ZeroPad(2, n);
}

QString expandAllTimeTags(const QString &text, const QDateTime &time)
{
    return ExpandTimeMarker(ExpandTimeFieldMarker(text, time), time);
}

// One tag found in a text: where it stands, its whole text and its value (the pattern's first group).
struct FoundTag
{
    qsizetype start = 0;
    qsizetype length = 0;
    QString text;
    QString value;
};

// Every tag of one kind (or the first), in order; the tag name is matched ignoring case.
QList<FoundTag> findTags(const QString &pattern, const QString &text, bool all = true)
{
    QList<FoundTag> tags;
    RegexMatchIterator it = RegexPattern(pattern, RegexPattern::IgnoreCase).globalMatch(text);
    while (it.hasNext()) {
        const RegexMatch match = it.next();
        runIdle();
        tags.append({match.capturedStart(), match.capturedLength(), match.captured(0), match.captured(1)});
        if (!all)
            break;
    }
    return tags;
}

// What replaces each found tag; no value leaves the tag as it stands.
using TagValues = QList<std::optional<QString>>;

// True when replacing the tags where they were found can differ from replacing every occurrence of their
// texts in turn: a tag's text may then also stand inside another tag (one holds the two characters that open
// a tag again), or a replacement may complete a tag with the text after it (one holds "<").
bool tagTextsMayRecur(const QList<FoundTag> &tags, const TagValues &values)
{
    for (qsizetype i = 0; i < tags.size(); ++i) {
        if (tags[i].text.indexOf(QStringView(tags[i].text).left(2), 1) >= 0 ||
            (values[i] && values[i]->contains(u'<')))
            return true;
    }
    return false;
}

// How a list of tags is replaced. The routines were first written as chains of plain replacements, one
// per tag in order: every occurrence of the tag's text (so the first tag of a text decides for all its
// occurrences), or its first occurrence (so each tag gets its own value). replaceTags gives the chain's
// result in one pass over the found tags, so the time does not grow with the number of tags times the text;
// where texts may recur (above) the chain itself runs. InPlace replaces every found tag by the value of the
// first tag of its text and never lets one replacement feed the next.
enum class TagReplace
{
    ChainEvery,
    ChainFirst,
    InPlace
};

QString replaceTagsByChain(const QString &text, const QList<FoundTag> &tags, const TagValues &values,
                           Qt::CaseSensitivity cs, TagReplace mode)
{
    QString result = text;
    for (qsizetype i = 0; i < tags.size(); ++i) {
        if (!values[i])
            continue;
        if (mode == TagReplace::ChainFirst) {
            const qsizetype at = result.indexOf(tags[i].text, 0, cs);
            if (at >= 0)
                result.replace(at, tags[i].text.size(), *values[i]);
        } else {
            result = cs == Qt::CaseSensitive ? ReplaceAllText(result, tags[i].text, *values[i])
                                             : ReplaceAllNoCase(result, tags[i].text, *values[i]);
        }
    }
    return result;
}

QString replaceTags(const QString &text, const QList<FoundTag> &tags, const TagValues &values,
                    Qt::CaseSensitivity cs, TagReplace mode = TagReplace::ChainEvery)
{
    if (mode != TagReplace::InPlace && tagTextsMayRecur(tags, values))
        return replaceTagsByChain(text, tags, values, cs, mode);
    // Tags of one text share the value of the first of them that has one.
    QList<qsizetype> valueFrom(tags.size());
    QHash<QString, qsizetype> firstWithValue;
    for (qsizetype i = 0; i < tags.size(); ++i) {
        if (mode == TagReplace::ChainFirst) {
            valueFrom[i] = i;
            continue;
        }
        const QString key = cs == Qt::CaseSensitive ? tags[i].text : foldCase(tags[i].text);
        auto found = firstWithValue.find(key);
        if (found == firstWithValue.end() && values[i])
            found = firstWithValue.insert(key, i);
        valueFrom[i] = found == firstWithValue.end() ? -1 : *found;
    }
    QString result;
    result.reserve(text.size());
    qsizetype copied = 0;
    for (qsizetype i = 0; i < tags.size(); ++i) {
        const qsizetype from = valueFrom[i];
        if (from < 0 || !values[from])
            continue;
        result += QStringView(text).mid(copied, tags[i].start - copied);
        result += *values[from];
        copied = tags[i].start + tags[i].length;
    }
    result += QStringView(text).mid(copied);
    return result;
}

QString expandTimeTags(const QString &text, const QString &opener, const QString &pattern,
                       const QDateTime &time)
{
    if (FindText(opener, text, false) == 0)
        return text;
    const QList<FoundTag> tags = findTags(pattern, text);
    TagValues formatted;
    formatted.reserve(tags.size());
    for (const FoundTag &tag : tags)
        formatted.append(FormatTimePattern(TrimAll(tag.value), time));
    return replaceTags(text, tags, formatted, Qt::CaseSensitive);
}

// The characters of a list, a surrogate pair counting as one.
QStringList characterList(const QString &text)
{
    QStringList characters;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        characters << text.mid(i, length);
        i += length;
    }
    return characters;
}

// Draws the string of one "min-max,characters" value; false when the value cannot be read.
bool drawRandomString(const QString &value, QString *drawn)
{
    const QString trimmed = TrimAll(value);
    const qsizetype comma = trimmed.indexOf(u',');
    if (comma < 0)
        return false;
    const QStringList characters = characterList(trimmed.mid(comma + 1));
    const QStringList bounds = trimmed.left(comma).split(u'-', Qt::SkipEmptyParts);
    if (characters.isEmpty() || bounds.size() < 2)
        return false;
    bool lowOk = false, highOk = false;
    const qint64 low = TrimAll(bounds.at(0)).toLongLong(&lowOk);
    const qint64 high = TrimAll(bounds.at(1)).toLongLong(&highOk);
    if (!lowOk || !highOk || low < 0 || high < 0)
        return false;
    const qint64 length = qMin(randomBetween(low, high), longestRandomString);
    drawn->clear();
    for (qint64 i = 0; i < length; ++i)
        *drawn += characters.at(RandomBelow(int(characters.size())));
    return true;
}

// A character whose code lies between the two, both included; half of a surrogate pair is never drawn.
QString randomCharacterBetween(char16_t first, char16_t last)
{
    const char16_t low = qMin(first, last);
    const char16_t high = qMax(first, last);
    constexpr char16_t surrogatesBegin = 0xD800;
    constexpr char16_t surrogatesEnd = 0xDFFF;
    const qint64 skipped =
        low < surrogatesBegin && high > surrogatesEnd ? surrogatesEnd - surrogatesBegin + 1 : 0;
    qint64 code = randomBetween(low, high - skipped);
    if (skipped > 0 && code >= surrogatesBegin)
        code += skipped;
    return QString(QChar(char16_t(code)));
}

QString drawRandomPick(const QString &rawValue)
{
    QString value = TrimAll(rawValue);
    if (value.contains(u',')) {
        const QStringList choices = value.split(u',', Qt::SkipEmptyParts);
        value = choices.isEmpty() ? QString() : choices.at(RandomBelow(int(choices.size())));
    }
    if (!value.contains(u'-'))
        return value;
    const QStringList ends = value.split(u'-', Qt::SkipEmptyParts);
    if (ends.size() != 2)
        return value;
    const QString low = TrimAll(ends.at(0));
    const QString high = TrimAll(ends.at(1));
    bool lowOk = false, highOk = false;
    const qint64 lowNumber = low.toLongLong(&lowOk);
    const qint64 highNumber = high.toLongLong(&highOk);
    if (lowOk && highOk)
        return QString::number(randomBetween(lowNumber, highNumber));
    if (low.size() == 1 && high.size() == 1 && !low.at(0).isSurrogate() && !high.at(0).isSurrogate())
        return randomCharacterBetween(low.at(0).unicode(), high.at(0).unicode());
    return value;
}

// A step or sub-loop counter: "loop" or "noloop", start, end, step and current, each number possibly a time
// tag. Taking a number moves the counter on.
class Counter
{
public:
    Counter() = default;
    Counter(const QString &value, const QDateTime &now)
    {
        const QStringList fields = value.split(u',', Qt::SkipEmptyParts);
        if (fields.size() != 5)
            return;
        qint64 numbers[4] = {};
        QString expanded[4];
        for (int i = 0; i < 4; ++i) {
            expanded[i] = TrimAll(ExpandTimeFieldMarker(fields.at(i + 1), now));
            bool ok = false;
            numbers[i] = expanded[i].toLongLong(&ok);
            if (!ok)
                return;
        }
        m_start = numbers[0];
        m_end = numbers[1];
        m_step = numbers[2];
        // Counting needs a step forward; anything else would never reach the end.
        if (m_step <= 0)
            return;
        m_loop = TrimAll(fields.at(0)) == u"loop";
        m_width = int(qMin(expanded[0].size(), expanded[1].size()));
        for (int i = 0; i < 3; ++i)
            m_writtenFields[i] = TrimAll(fields.at(i + 1));
        m_currentIsTime = FindText(QStringLiteral("<[time="), fields.at(4), false) > 0;
        m_current = clamped(numbers[3]);
        m_valid = true;
    }

    bool isValid() const { return m_valid; }
    bool isAtEnd() const { return m_current == m_end; }
    bool isLooping() const { return m_loop; }

    // The current number, zero-padded; then the counter moves one step on.
    QString take(bool forceLoop)
    {
        const QString number = ZeroPad(m_width, m_current);
        if (forceLoop)
            m_loop = true;
        if (isAtEnd())
            m_current = m_loop ? m_start : m_end;
        else if (distanceToEnd() <= quint64(m_step))
            m_current = m_end;
        else
            m_current = countsUp() ? m_current + m_step : m_current - m_step;
        m_taken = true;
        return number;
    }

    // The numbers from the current one to the end, at most limit of them; the counter does not move.
    QList<qint64> remaining(int limit) const
    {
        QList<qint64> numbers;
        Counter copy = *this;
        while (numbers.size() < limit) {
            numbers << copy.m_current;
            if (copy.isAtEnd())
                break;
            copy.take(false);
        }
        return numbers;
    }

    void restart() { m_current = m_start; }
    QString numberText(qint64 number) const { return ZeroPad(m_width, number); }

    // The tag value after the numbers taken; a current field written as a time tag is kept as it was.
    QString valueText(const QString &oldValue) const
    {
        if (!m_valid || !m_taken || m_currentIsTime)
            return oldValue;
        return (m_loop ? QStringLiteral("loop") : QStringLiteral("noloop")) + u',' + m_writtenFields[0] +
               u',' + m_writtenFields[1] + u',' + m_writtenFields[2] + u',' + ZeroPad(m_width, m_current);
    }

private:
    bool countsUp() const { return m_start <= m_end; }
    quint64 distanceToEnd() const
    {
        return countsUp() ? quint64(m_end) - quint64(m_current) : quint64(m_current) - quint64(m_end);
    }
    qint64 clamped(qint64 current) const
    {
        const qint64 low = qMin(m_start, m_end);
        const qint64 high = qMax(m_start, m_end);
        return qBound(low, current, high);
    }

    bool m_valid = false;
    bool m_loop = false;
    bool m_currentIsTime = false;
    bool m_taken = false;
    qint64 m_start = 0;
    qint64 m_end = 0;
    qint64 m_step = 1;
    qint64 m_current = 0;
    int m_width = 0;
    QString m_writtenFields[3];
};

} // namespace

QString ExpandRandomString(const QString &text)
{
    if (FindText(QStringLiteral("<%rs="), text, false) == 0)
        return text;
    const QList<FoundTag> tags = findTags(QStringLiteral("<%rs=([\\s\\S]*?)%>"), text);
    TagValues drawnStrings;
    drawnStrings.reserve(tags.size());
    for (const FoundTag &tag : tags) {
        QString drawn;
        // A tag that cannot be read stays as written; the others are still expanded.
        drawnStrings.append(drawRandomString(tag.value, &drawn) ? std::optional<QString>(drawn)
                                                                : std::nullopt);
    }
    return replaceTags(text, tags, drawnStrings, Qt::CaseSensitive);
}

QString ExpandRandomPick(const QString &text)
{
    if (FindText(QStringLiteral("<%r="), text, false) == 0)
        return text;
    const QList<FoundTag> tags = findTags(QStringLiteral("<%r=([\\s\\S]*?)%>"), text);
    TagValues picks;
    picks.reserve(tags.size());
    for (const FoundTag &tag : tags)
        picks.append(drawRandomPick(tag.value));
    return replaceTags(text, tags, picks, Qt::CaseSensitive, TagReplace::ChainFirst);
}

QString ExpandTimeFieldMarker(const QString &text, const QDateTime &time)
{
    return expandTimeTags(text, QStringLiteral("<[time="), QStringLiteral("<\\[time=([\\s\\S]*?)\\]>"), time);
}

QString ExpandTimeMarker(const QString &text, const QDateTime &time)
{
    return expandTimeTags(text, QStringLiteral("<%t="), QStringLiteral("<%t=([\\s\\S]*?)%>"), time);
}

QString FormatTimePattern(const QString &format, const QDateTime &time)
{
    const QDate date = time.date();
    const QTime clock = time.time();
    const QString year = QString::number(date.year());
    // Local wall-clock time counted as if it were UTC, as stored values expect.
    const qint64 seconds = QDateTime(date, clock, QTimeZone::utc()).toSecsSinceEpoch();
    const std::pair<const char16_t *, QString> codes[] = {
        {u"u", QString::number(seconds)},
        {u"yyyy", ZeroPad(4, date.year())},
        {u"yy", twoDigits(date.year() % 100)},
        {u"y", year},
        {u"mm", twoDigits(date.month())},
        {u"m", QString::number(date.month())},
        {u"dd", twoDigits(date.day())},
        {u"d", QString::number(date.day())},
        {u"hh", twoDigits(clock.hour())},
        {u"h", QString::number(clock.hour())},
        {u"ii", twoDigits(clock.minute())},
        {u"i", QString::number(clock.minute())},
        {u"ss", twoDigits(clock.second())},
        {u"s", QString::number(clock.second())},
        {u"YYYY", DigitsAsWords(year, 4)},
        // The last two digits, like "yy".
        {u"YY", DigitsAsWords(twoDigits(date.year() % 100), 2)},
        {u"Y", DigitsAsWords(year, 4)},
        {u"M", TimeWordByIndex(date.month())},
        {u"D", TimeWordByIndex(date.day())},
        {u"H", TimeWordByIndex(clock.hour())},
        {u"I", TimeWordByIndex(clock.minute())},
        {u"S", TimeWordByIndex(clock.second())},
        {u"W", DayOfWeekText(QStringLiteral("zh"), time)},
        {u"w", DayOfWeekText(QStringLiteral("en"), time)},
    };
    QString result = format;
    for (const auto &[code, value] : codes)
        result = ReplaceAllText(result, QString::fromUtf16(code), value);
    return result;
}

QString DayOfWeekText(const QString &language, const QDateTime &time)
{
    static const char16_t *const chinese[] = {u"星期日", u"星期一", u"星期二", u"星期三",
                                              u"星期四", u"星期五", u"星期六"};
    static const char16_t *const english[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                              u"Thursday", u"Friday", u"Saturday"};
    const int day = time.date().dayOfWeek() % 7; // Qt counts Monday 1 to Sunday 7
    if (day < 0)
        return QString();
    return QString::fromUtf16(language == u"zh" ? chinese[day] : english[day]);
}

QString TimeWordByIndex(int n)
{
    if (n < 0 || n >= int(numberWords().size()))
        return QString();
    return numberWords()[n];
}

QString DigitsAsWords(const QString &number, int count)
{
    const QString digits = TrimAll(number);
    if (digits.isEmpty())
        return QString();
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return QString();
    }
    QString words;
    const qsizetype taken = qMin<qsizetype>(qMax(count, 1), digits.size());
    for (qsizetype i = 0; i < taken; ++i)
        words += TimeWordByIndex(60 + digits.at(i).digitValue());
    return words;
}

QString PadNumberText(qint64 number, int width, bool pad)
{
    const QString text = QString::number(number);
    if (width <= 0)
        return text;
    if (text.size() > width)
        return text.right(width);
    return pad ? text.rightJustified(width, u'0') : text;
}

QString ZeroPad(int width, qint64 number)
{
    if (number < 0)
        return number == std::numeric_limits<qint64>::min() ? QString::number(number)
                                                            : u'-' + ZeroPad(width - 1, -number);
    return QString::number(number).rightJustified(qMax(width, 0), u'0');
}

QString MarkerText(const QString &value, const QString &kind)
{
    static const QHash<QString, std::pair<QString, QString>> forms = {
        {QStringLiteral("data"), {QStringLiteral("<["), QStringLiteral("]>")}},
        {QStringLiteral("time"), {QStringLiteral("<[time="), QStringLiteral("]>")}},
        {QStringLiteral("newtime"), {QStringLiteral("<%t="), QStringLiteral("%>")}},
        {QStringLiteral("noeq"), {QStringLiteral("<%eq!="), QStringLiteral("%>")}},
        {QStringLiteral("varnoin"), {QStringLiteral("<%var!="), QStringLiteral("%>")}},
        {QStringLiteral("random"), {QStringLiteral("<%r="), QStringLiteral("%>")}},
        {QStringLiteral("randompos"), {QStringLiteral("<%p="), QStringLiteral("%>")}},
        {QStringLiteral("rndstr"), {QStringLiteral("<%rs="), QStringLiteral("%>")}},
        {QStringLiteral("step"), {QStringLiteral("<%s="), QStringLiteral("%>")}},
        {QStringLiteral("steploop"), {QStringLiteral("<%l="), QStringLiteral("%>")}},
    };
    const QString trimmed = TrimAll(value);
    const auto form = forms.constFind(kind);
    if (trimmed.isEmpty() || form == forms.constEnd())
        return QString();
    return form->first + trimmed + form->second;
}

void ExpandValueMarkers(QString &valueTemplate, QString &value)
{
    value.clear();
    const QDateTime now = QDateTime::currentDateTime();
    QString work = expandAllTimeTags(ExpandRandomString(valueTemplate), now);
    if (!work.contains(QStringLiteral("<%s=")) && !work.contains(QStringLiteral("<%l="))) {
        value = work;
        return;
    }
    const QList<FoundTag> workSteps = findTags(stepTagPattern, work);
    const QList<FoundTag> templateSteps = findTags(stepTagPattern, valueTemplate);
    const QList<FoundTag> templateLoops = findTags(subLoopTagPattern, valueTemplate, false);
    Counter subLoop = templateLoops.isEmpty() ? Counter() : Counter(templateLoops[0].value, now);
    if (workSteps.size() != templateSteps.size() || (!subLoop.isValid() && workSteps.isEmpty()))
        return;

    // Step counters move on when there is no sub-loop, or when the sub-loop has run through its range.
    const bool advanceSteps = !subLoop.isValid() || subLoop.isAtEnd();
    TagValues numbers;
    TagValues advancedTags;
    for (const FoundTag &tag : templateSteps) {
        Counter step(tag.value, now);
        numbers.append(step.isValid() ? step.take(false) : QString());
        advancedTags.append(
            advanceSteps && step.isValid()
                ? std::optional<QString>(MarkerText(step.valueText(tag.value), QStringLiteral("step")))
                : std::nullopt);
    }
    work = replaceTags(work, workSteps, numbers, Qt::CaseInsensitive);
    // Each counter's tag is rewritten where it stands: an advanced tag that reads like a later counter's old
    // tag must not advance again as that counter.
    QString nextTemplate =
        replaceTags(valueTemplate, templateSteps, advancedTags, Qt::CaseInsensitive, TagReplace::InPlace);
    const QList<FoundTag> workLoops = findTags(subLoopTagPattern, work, false);
    const QString workLoopTag = workLoops.isEmpty() ? QString() : workLoops[0].text;
    if (subLoop.isValid()) {
        const QString number = subLoop.take(true);
        work = ReplaceAllNoCase(work, workLoopTag, number);
        nextTemplate = ReplaceAllNoCase(
            nextTemplate, templateLoops[0].text,
            MarkerText(subLoop.valueText(templateLoops[0].value), QStringLiteral("steploop")));
    } else if (!workLoopTag.isEmpty()) {
        // An unreadable counter gives no number.
        work = ReplaceAllNoCase(work, workLoopTag, QString());
    }
    value = work;
    valueTemplate = nextTemplate;
}

QString ExpandValueMarkersTest(const QString &valueTemplate, int maxCount)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString work = ExpandRandomString(expandAllTimeTags(valueTemplate, now));
    if (!work.contains(QStringLiteral("<%s=")) && !work.contains(QStringLiteral("<%l=")))
        return work;

    const QList<FoundTag> steps = findTags(stepTagPattern, work);
    const QList<FoundTag> loops = findTags(subLoopTagPattern, work, false);
    const Counter first = steps.isEmpty() ? Counter() : Counter(steps[0].value, now);
    Counter subLoop = loops.isEmpty() ? Counter() : Counter(loops[0].value, now);
    const QString loopTag = loops.isEmpty() ? QString() : loops[0].text;
    QList<Counter> others;
    for (qsizetype i = 1; i < steps.size(); ++i)
        others << Counter(steps[i].value, now);

    QString lines;
    int count = 0;
    const auto addLines = [&](const QString &line) {
        if (!subLoop.isValid()) {
            lines += line + QStringLiteral("\r\n");
            ++count;
            return;
        }
        for (const qint64 number : subLoop.remaining(maxCount - count)) {
            lines += ReplaceAllNoCase(line, loopTag, subLoop.numberText(number)) + QStringLiteral("\r\n");
            ++count;
        }
        subLoop.restart();
    };

    if (!first.isValid()) {
        if (!subLoop.isValid() || maxCount <= 0)
            return QString();
        addLines(replaceTags(work, steps, TagValues(steps.size(), QString()), Qt::CaseInsensitive));
        return lines;
    }
    for (const qint64 stepNumber : first.remaining(qMax(maxCount, 0))) {
        if (count >= maxCount)
            break;
        TagValues numbers{first.numberText(stepNumber)};
        for (Counter &other : others)
            numbers.append(other.isValid() ? other.take(false) : QString());
        addLines(replaceTags(work, steps, numbers, Qt::CaseInsensitive));
    }
    return lines;
}
