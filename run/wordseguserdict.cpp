#include "run/wordseguserdict.h"

#include "engine/text/textfile.h"

namespace {
// Far above any frequency of the base data, and low enough that a million such words cannot overflow the
// dictionary's total.
constexpr int MaxFrequencyDigits = 12;
const QString DefaultTag = QStringLiteral("n");

bool isTagText(QStringView text)
{
    for (QChar c : text)
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    return !text.isEmpty();
}

std::optional<qint64> frequencyOf(QStringView text)
{
    if (text.isEmpty() || text.size() > MaxFrequencyDigits)
        return std::nullopt;
    qint64 value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

QList<QStringView> blankSeparatedFields(QStringView line)
{
    QList<QStringView> parts;
    qsizetype i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i].isSpace())
            ++i;
        const qsizetype start = i;
        while (i < line.size() && !line[i].isSpace())
            ++i;
        if (i > start)
            parts.append(line.sliced(start, i - start));
    }
    return parts;
}
} // namespace

QStringList DictionaryLines(const QString &text)
{
    QStringList lines = WithCrLf(text).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString UserWordLine::text() const
{
    QString line = word;
    if (frequency)
        line += u' ' + QString::number(*frequency);
    return line + u' ' + tag;
}

std::optional<UserWordLine> ParseUserWordLine(QStringView line)
{
    const QList<QStringView> parts = blankSeparatedFields(line);
    if (parts.isEmpty() || parts.size() > 3)
        return std::nullopt;
    UserWordLine entry{parts[0].toString(), std::nullopt, DefaultTag};
    if (parts.size() == 3) {
        entry.frequency = frequencyOf(parts[1]);
        if (!entry.frequency || !isTagText(parts[2]))
            return std::nullopt;
        entry.tag = parts[2].toString().toLower();
    } else if (parts.size() == 2) {
        if (isTagText(parts[1]))
            entry.tag = parts[1].toString().toLower();
        else if (!(entry.frequency = frequencyOf(parts[1])))
            return std::nullopt;
    }
    return entry;
}

size_t UserDictionary::WordHash::operator()(const QString &word) const noexcept
{
    quint64 hash = 0xcbf29ce484222325ull;
    for (const QChar c : word)
        hash = (hash ^ c.unicode()) * 0x100000001b3ull;
    return size_t(hash ^ (hash >> 29));
}

void UserDictionary::add(const UserWordLine &line)
{
    const auto [it, inserted] = m_index.try_emplace(line.word, m_lines.size());
    if (!inserted) {
        m_lines[it->second] = line;
        return;
    }
    m_lines.push_back(line);
    m_characters += line.word.size();
}

bool UserDictionary::remove(const QString &word)
{
    const auto it = m_index.find(word);
    if (it == m_index.end())
        return false;
    m_characters -= word.size();
    m_lines[it->second].reset();
    m_index.erase(it);
    return true;
}

std::vector<UserWordLine> UserDictionary::entries() const
{
    std::vector<UserWordLine> list;
    list.reserve(m_index.size());
    for (const auto &line : m_lines)
        if (line)
            list.push_back(*line);
    return list;
}

QString UserDictionary::text() const
{
    QString text;
    for (const auto &line : m_lines)
        if (line)
            text += line->text() + QStringLiteral("\r\n");
    return text;
}
