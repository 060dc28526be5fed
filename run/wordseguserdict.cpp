/*
 * Turns the text of a user dictionary into word lines and back, and keeps the words in the order
 * they were first added. Parsing yields one entry per valid line. The dictionary stores entries in
 * a list and finds them through a hash table whose slots hold an entry's number in that list,
 * counted from 1, with 0 for an empty slot. Removing a word empties its list place without
 * shifting the others, so the numbers in the table stay valid and anything walking the list must
 * skip empty places.
 */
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
    // The limit counts characters, leading zeros included, so thirteen digits are refused whatever
    // their value; twelve always fit in 64 bits.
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
    // Text that ends in a line break splits into one extra empty piece, dropped below; empty lines
    // elsewhere stay. Empty text gives no lines.
    QStringList lines = WithCrLf(text).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString UserWordLine::text() const
{
    QString line = word;
    // A missing frequency stays missing in the text, so the segmenter works it out afresh after
    // the next load.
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
        // With two fields the second decides its own meaning: letters are a tag, digits a
        // frequency. The test below asks whether a number was read, so a frequency of 0 passes.
        if (isTagText(parts[1]))
            entry.tag = parts[1].toString().toLower();
        else if (!(entry.frequency = frequencyOf(parts[1])))
            return std::nullopt;
    }
    return entry;
}

UserDictionary &UserDictionary::operator=(UserDictionary &&other) noexcept
{
    // Sizes and slot bits are reset along with the containers, leaving the source a valid empty
    // dictionary instead of one with counts but no slots.
    m_lines = std::exchange(other.m_lines, {});
    m_slots = std::exchange(other.m_slots, {});
    m_slotBits = std::exchange(other.m_slotBits, 0);
    m_size = std::exchange(other.m_size, 0);
    m_characters = std::exchange(other.m_characters, 0);
    return *this;
}

quint32 UserDictionary::hashOf(QStringView word)
{
    quint64 hash = 0xcbf29ce484222325ull;
    for (const QChar c : word)
        hash = (hash ^ c.unicode()) * 0x100000001b3ull;
    return quint32(hash ^ (hash >> 32));
}

size_t UserDictionary::homeOf(quint32 hash) const
{
    // Takes the top m_slotBits bits of the product, so the table must exist: with zero bits the
    // shift by 64 would be undefined.
    return size_t((hash * 0x9E3779B97F4A7C15ull) >> (64 - m_slotBits));
}

std::pair<size_t, quint32> UserDictionary::findSlot(QStringView word, quint32 hash) const
{
    if (m_slots.empty())
        return {0, 0};
    const size_t mask = m_slots.size() - 1;
    // Ends at the word or at the empty slot where it would go. At most half the slots are filled,
    // so an empty one is always met.
    for (size_t slot = homeOf(hash);; slot = (slot + 1) & mask) {
        const Slot &s = m_slots[slot];
        if (s.line == 0 || (s.hash == hash && m_lines[s.line - 1]->word == word))
            return {slot, s.line};
    }
}

void UserDictionary::reserve(qsizetype size)
{
    m_lines.reserve(size_t(size));
    // The size is a total, not an addition: up to that many words then fit without another rehash.
    if (size_t(size) * 2 > m_slots.size())
        rehash(size_t(size) * 2);
}

void UserDictionary::rehash(size_t wanted)
{
    // The slot count is a power of two, at least 16, because probing wraps with a mask.
    int bits = 4;
    while ((size_t(1) << bits) < wanted)
        ++bits;
    const std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(size_t(1) << bits));
    m_slotBits = bits;
    const size_t mask = m_slots.size() - 1;
    for (const Slot &s : old) {
        if (s.line == 0)
            continue;
        // Stored words are distinct and carry their hash, so the first free slot will do and no
        // word is compared.
        size_t slot = homeOf(s.hash);
        while (m_slots[slot].line != 0)
            slot = (slot + 1) & mask;
        m_slots[slot] = s;
    }
}

void UserDictionary::add(UserWordLine line)
{
    // Growth comes before the search, since a rehash would invalidate the slot found. With 16
    // slots the ninth word asks for 36 and gets 64.
    if (size_t(m_size + 1) * 2 > m_slots.size())
        rehash(size_t(m_size + 1) * 4);
    const quint32 hash = hashOf(line.word);
    const auto [slot, found] = findSlot(line.word, hash);
    if (found != 0) {
        // A repeated word takes the new frequency and tag but keeps its old place; the character
        // count stays, as the spelling is equal.
        m_lines[found - 1] = std::move(line);
        return;
    }
    m_characters += line.word.size();
    m_lines.push_back(std::move(line));
    m_slots[slot] = Slot{hash, quint32(m_lines.size())};
    ++m_size;
}

bool UserDictionary::remove(const QString &word)
{
    auto [hole, found] = findSlot(word, hashOf(word));
    if (found == 0)
        return false;
    m_characters -= word.size();
    m_lines[found - 1].reset();
    --m_size;
    // Linear probing keeps no tombstones: each later slot of the run moves into the hole when its home
    // does not lie between the hole and itself, so that every word stays reachable from its home.
    const size_t mask = m_slots.size() - 1;
    for (size_t slot = (hole + 1) & mask; m_slots[slot].line != 0; slot = (slot + 1) & mask) {
        const size_t home = homeOf(m_slots[slot].hash);
        // The second case is a run that wrapped past the table's end. With 16 slots, hole 14 and
        // slot 1, a word with home 15 stays, while one with home 12 moves into the hole.
        const bool reachable = hole <= slot ? (home > hole && home <= slot) : (home > hole || home <= slot);
        if (!reachable) {
            m_slots[hole] = m_slots[slot];
            hole = slot;
        }
    }
    m_slots[hole] = Slot{};
    return true;
}

std::vector<UserWordLine> UserDictionary::entries() const
{
    std::vector<UserWordLine> list;
    list.reserve(size_t(m_size));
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
