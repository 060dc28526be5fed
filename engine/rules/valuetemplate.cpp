#include "engine/rules/valuetemplate.h"

#include "engine/rules/regexhelpers.h"
#include "engine/text/random.h"
#include "engine/text/text.h"

#include <QTimeZone>

#include <array>
#include <limits>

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

// Every tag of one kind: the whole tag text and its value.
Tregarray findTags(const QString &pattern, const QString &text, bool all = true)
{
    return RegexMatchArray(pattern, text, all);
}

QString expandTimeTags(const QString &text, const QString &opener, const QString &pattern,
                       const QDateTime &time)
{
    if (FindText(opener, text, false) == 0)
        return text;
    QString result = text;
    for (const QStringList &tag : findTags(pattern, text))
        result = ReplaceAllText(result, tag.value(0), FormatTimePattern(TrimAll(tag.value(1)), time));
    return result;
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
    QString result = text;
    for (const QStringList &tag : findTags(QStringLiteral("<%rs=([\\s\\S]*?)%>"), text)) {
        QString drawn;
        // A tag that cannot be read stays as written; the others are still expanded.
        if (drawRandomString(tag.value(1), &drawn))
            result = ReplaceAllText(result, tag.value(0), drawn);
    }
    return result;
}

QString ExpandRandomPick(const QString &text)
{
    if (FindText(QStringLiteral("<%r="), text, false) == 0)
        return text;
    QString result = text;
    for (const QStringList &tag : findTags(QStringLiteral("<%r=([\\s\\S]*?)%>"), text)) {
        const qsizetype at = result.indexOf(tag.value(0));
        if (at >= 0)
            result.replace(at, tag.value(0).size(), drawRandomPick(tag.value(1)));
    }
    return result;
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
    const Tregarray workSteps = findTags(stepTagPattern, work);
    const Tregarray templateSteps = findTags(stepTagPattern, valueTemplate);
    const Tregarray templateLoops = findTags(subLoopTagPattern, valueTemplate, false);
    Counter subLoop = templateLoops.isEmpty() ? Counter() : Counter(templateLoops[0].value(1), now);
    if (workSteps.size() != templateSteps.size() || (!subLoop.isValid() && workSteps.isEmpty()))
        return;

    // Step counters move on when there is no sub-loop, or when the sub-loop has run through its range.
    const bool advanceSteps = !subLoop.isValid() || subLoop.isAtEnd();
    QString nextTemplate = valueTemplate;
    for (qsizetype i = 0; i < templateSteps.size(); ++i) {
        const QString oldValue = templateSteps[i].value(1);
        Counter step(oldValue, now);
        const QString number = step.isValid() ? step.take(false) : QString();
        work = ReplaceAllNoCase(work, workSteps[i].value(0), number);
        if (advanceSteps && step.isValid())
            nextTemplate = ReplaceAllNoCase(nextTemplate, templateSteps[i].value(0),
                                            MarkerText(step.valueText(oldValue), QStringLiteral("step")));
    }
    const Tregarray workLoops = findTags(subLoopTagPattern, work, false);
    const QString workLoopTag = workLoops.isEmpty() ? QString() : workLoops[0].value(0);
    if (subLoop.isValid()) {
        const QString number = subLoop.take(true);
        work = ReplaceAllNoCase(work, workLoopTag, number);
        nextTemplate = ReplaceAllNoCase(
            nextTemplate, templateLoops[0].value(0),
            MarkerText(subLoop.valueText(templateLoops[0].value(1)), QStringLiteral("steploop")));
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

    const Tregarray steps = findTags(stepTagPattern, work);
    const Tregarray loops = findTags(subLoopTagPattern, work, false);
    const Counter first = steps.isEmpty() ? Counter() : Counter(steps[0].value(1), now);
    Counter subLoop = loops.isEmpty() ? Counter() : Counter(loops[0].value(1), now);
    const QString loopTag = loops.isEmpty() ? QString() : loops[0].value(0);
    QList<Counter> others;
    for (qsizetype i = 1; i < steps.size(); ++i)
        others << Counter(steps[i].value(1), now);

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
        QString line = work;
        for (const QStringList &step : steps)
            line = ReplaceAllNoCase(line, step.value(0), QString());
        addLines(line);
        return lines;
    }
    for (const qint64 stepNumber : first.remaining(qMax(maxCount, 0))) {
        if (count >= maxCount)
            break;
        QString line = ReplaceAllNoCase(work, steps[0].value(0), first.numberText(stepNumber));
        for (qsizetype i = 0; i < others.size(); ++i)
            line = ReplaceAllNoCase(line, steps[i + 1].value(0),
                                    others[i].isValid() ? others[i].take(false) : QString());
        addLines(line);
    }
    return lines;
}
