/*
 * Keeps the segmentation words and their weights in one character tree whose nodes are numbered in
 * the order they are added. Edges from the root lie in a direct table, all others in one hash
 * table keyed by parent and character. loadBase reads the words, then the weights, and last builds
 * a bit filter that lets baseChild turn down most absent edges without probing the hash table.
 * User words are laid over the same nodes and can be taken off again, while nodes numbered from
 * m_baseNodes up stay hidden from baseChild.
 */
#include "run/wordsegdict.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <utility>

namespace {
// The edge table starts with 1024 slots and grows through reserveNodes().
constexpr int InitialSlotBits = 10;

// Only ASCII blanks count, so an ideographic space stays part of its field.
bool isAsciiBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

// Gives a view into the caller's text, empty for a blank line; this also takes off the "\r" of a
// CRLF line end.
QStringView stripped(QStringView line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && isAsciiBlank(line[begin]))
        ++begin;
    while (end > begin && isAsciiBlank(line[end - 1]))
        --end;
    return line.sliced(begin, end - begin);
}

// The fields of a line split at single blanks, as the data is written; two blanks in a row give an empty
// field, which no line of the data may have. Only a line of exactly `count` fields gives any.
template <size_t count> std::optional<std::array<QStringView, count>> fields(QStringView line)
{
    std::array<QStringView, count> parts;
    size_t found = 0;
    qsizetype start = 0;
    // Runs one step past the last character to close the last field: "ab 3 n" is cut at 2, 4 and
    // the end 6. The check before each store keeps a line with too many fields from writing past
    // the array.
    for (qsizetype i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == u' ') {
            if (found == count)
                return std::nullopt;
            parts[found++] = line.sliced(start, i - start);
            start = i + 1;
        }
    }
    if (found != count)
        return std::nullopt;
    return parts;
}

std::optional<qint32> parseFrequency(QStringView text)
{
    // Nine digits give at most 999,999,999, which fits in 32 bits; ten might not. Signs are
    // refused with every other character that is no digit.
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    qint32 value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

std::optional<double> parseWeight(QStringView text)
{
    if (text.isEmpty() || text.size() > 64)
        return std::nullopt;
    char buffer[65];
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].unicode() > 0x7F)
            return std::nullopt;
        buffer[i] = char(text[i].unicode());
    }
    double value = 0;
    // from_chars does not depend on the locale, so "." is the decimal point everywhere. It stops
    // at the first character it cannot use, hence the test that all was read: "1.5x" is refused.
    const auto [end, ec] = std::from_chars(buffer, buffer + text.size(), value);
    if (ec != std::errc() || end != buffer + text.size())
        return std::nullopt;
    return value;
}

// The data is UTF-8; anything else (a damaged or truncated multi-byte sequence) is refused rather than
// guessed, since a wrong word would segment silently wrong.
std::optional<QString> readUtf8File(const QString &fileName, QString *error)
{
    QFile file(fileName);
    if (!QFileInfo::exists(fileName)) {
        *error = QStringLiteral("分词数据文件不存在：") + fileName;
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("分词数据文件无法读取：") + fileName;
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    // readAll() returns what it got before an error, so only this check tells a partly read file
    // from a whole one.
    if (file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("分词数据文件无法读取：") + fileName;
        return std::nullopt;
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Stateless: a sequence cut off at the end of the file is an error, not a wait for more bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        *error = QStringLiteral("分词数据文件不是有效的 UTF-8 文本：") + fileName;
        return std::nullopt;
    }
    return text;
}

QString badLine(const QString &fileName, int lineNumber)
{
    return QStringLiteral("分词数据文件第 %1 行无效：").arg(lineNumber) + fileName;
}

// Calls f(line, number) for every line that is not blank.
template <typename F> bool forEachLine(const QString &text, F &&f)
{
    const QStringView all(text);
    qsizetype start = 0;
    int number = 0;
    while (start < all.size()) {
        qsizetype end = all.indexOf(u'\n', start);
        if (end < 0)
            end = all.size();
        // Blank lines are counted too, so the number in an error message is the line's place in
        // the file. Text without any filled line gives true, and the callers check for that
        // themselves.
        ++number;
        const QStringView line = stripped(all.sliced(start, end - start));
        start = end + 1;
        if (!line.isEmpty() && !f(line, number))
            return false;
    }
    return true;
}
} // namespace

WordSegDictionary::WordSegDictionary() : m_rootChildren(0x10000, NoNode)
{
    // Takes number 0 before any edge exists, so no edge ever leads to 0 and child == 0 can mark a
    // free slot. Tag id 0 is likewise taken by the empty name, and tagId() gives ids from 1.
    m_nodes.push_back(Entry{});
    m_tagNames.push_back(QString());
    resizeSlots(InitialSlotBits);
}

bool WordSegDictionary::loadBase(const QString &dictFile, const QString &idfFile, QString *error)
{
    QString reason;
    const std::optional<QString> words = readUtf8File(dictFile, &reason);
    // The words come first and the weights join the same tree; the filter has to wait for both,
    // because it covers the nodes that exist when it is built.
    bool ok = words && loadWords(*words, &reason, dictFile);
    if (ok) {
        const std::optional<QString> weights = readUtf8File(idfFile, &reason);
        ok = weights && loadWeights(*weights, &reason, idfFile);
    }
    if (!ok && error)
        *error = reason;
    if (ok)
        buildBaseEdgeFilter();
    return ok;
}

void WordSegDictionary::buildBaseEdgeFilter()
{
    // Nodes added later get this number or a higher one, which is how baseChild() tells them from
    // the loaded data.
    m_baseNodes = Node(m_nodes.size());
    // Eight to sixteen bits per node: a few per cent of absent edges pass, and the filter stays small
    // enough for the cache. At least two words, so that a word number takes some bits of the hash.
    const size_t wanted = std::max<size_t>(size_t(m_baseNodes) * 8, 128);
    int bits = 7;
    while ((size_t(1) << bits) < wanted)
        ++bits;
    // Each filter word holds 64 bits, hence the 6: 100,000 nodes want 800,000 bits, which gives 20
    // bits and 2^14 words. The minimum of 128 gives 1 here, so the shift in baseEdgeBits() stays
    // below 64.
    m_baseEdgeFilterBits = bits - 6;
    m_baseEdgeFilter.assign(size_t(1) << m_baseEdgeFilterBits, 0);
    // Edges from the root are not in m_slots and need no filter, as baseChild() reads them
    // directly.
    for (const Slot &s : m_slots) {
        if (s.child == 0)
            continue;
        size_t word = 0;
        const quint64 mask = baseEdgeBits(s.parent, s.ch, &word);
        m_baseEdgeFilter[word] |= mask;
    }
}

quint64 WordSegDictionary::baseEdgeBits(quint32 parent, char16_t ch, size_t *word) const
{
    const quint64 hash = ((quint64(parent) << 16) | ch) * 0xD6E8FEB86659FD93ull;
    // The high bits of the product mix every bit of the key: the word, then both bit numbers from them.
    *word = size_t(hash >> (64 - m_baseEdgeFilterBits));
    // Shifts the word number out so that the bit numbers come from fresh bits: with 14 word bits,
    // the next 6 give the first bit and the 6 after them the second. Both may fall on the same
    // bit, leaving a mask of one.
    const quint64 rest = hash << m_baseEdgeFilterBits;
    return (quint64(1) << (rest >> 58)) | (quint64(1) << ((rest >> 52) & 63));
}

bool WordSegDictionary::loadWords(const QString &text, QString *error, const QString &fileName)
{
    // Most lines add one or two nodes: the data is sorted, so a word mostly extends the path of the one
    // before it.
    reserveNodes(size_t(text.count(u'\n')) * 2);
    int count = 0;
    std::vector<Node> path{Root}; // the nodes of the previous word, by length
    QStringView previous;
    const bool ok = forEachLine(text, [&](QStringView line, int number) {
        const auto parts = fields<3>(line);
        const std::optional<qint32> frequency = parts ? parseFrequency((*parts)[1]) : std::nullopt;
        if (!frequency || (*parts)[0].isEmpty() || (*parts)[2].isEmpty()) {
            *error = badLine(fileName, number);
            return false;
        }
        const QStringView word = (*parts)[0];
        // After "abcd", the word "abx" shares 2 characters: the path is cut to the root, "a" and
        // "ab", and one node is added for "x". Unsorted data would load as well, only with more
        // lookups.
        qsizetype common = 0;
        while (common < word.size() && common < previous.size() && word[common] == previous[common])
            ++common;
        path.resize(size_t(common) + 1);
        for (qsizetype i = common; i < word.size(); ++i)
            path.push_back(childOrInsert(path.back(), word[i].unicode()));
        previous = word;
        // Taken only after the inserts, since a growing m_nodes may move its entries.
        Entry &entry = m_nodes[path.back()];
        entry.frequency = *frequency;
        entry.tag = quint16(tagId((*parts)[2]));
        m_baseTotal += *frequency;
        ++count;
        return true;
    });
    if (ok && count == 0)
        *error = QStringLiteral("分词数据文件没有词条：") + fileName;
    return ok && count > 0;
}

bool WordSegDictionary::loadWeights(const QString &text, QString *error, const QString &fileName)
{
    reserveNodes(size_t(text.count(u'\n')));
    const bool ok = forEachLine(text, [&](QStringView line, int number) {
        const auto parts = fields<2>(line);
        const std::optional<double> weight = parts ? parseWeight((*parts)[1]) : std::nullopt;
        if (!weight || (*parts)[0].isEmpty()) {
            *error = badLine(fileName, number);
            return false;
        }
        // A word that only the weights know gets a path of its own here. The entry holds an index
        // into m_weights, with NoIdf for no weight.
        Entry &entry = m_nodes[insert((*parts)[0])];
        if (entry.idf == NoIdf) {
            entry.idf = quint32(m_weights.size());
            m_weights.push_back(*weight);
        } else {
            m_weights[entry.idf] = *weight; // a later line of the same word counts
        }
        return true;
    });
    if (!ok)
        return false;
    if (m_weights.empty()) {
        *error = QStringLiteral("分词数据文件没有词条：") + fileName;
        return false;
    }
    // A copy is needed because nth_element reorders it, while the entries index m_weights by
    // position. For the four weights 1, 2, 3 and 4 the middle is index 2, so the median taken is
    // 3.
    std::vector<double> sorted = m_weights;
    const auto middle = sorted.begin() + qsizetype(sorted.size() / 2);
    std::nth_element(sorted.begin(), middle, sorted.end());
    m_medianIdf = *middle;
    return true;
}

quint64 WordSegDictionary::slotOf(quint32 parent, char16_t ch) const
{
    const quint64 key = (quint64(parent) << 16) | ch;
    // The top m_slotBits bits are the slot, so 10 bits give 0 to 1023. A new table size changes
    // the slot of an edge, and resizeSlots() must therefore place them all again.
    return (key * 0x9E3779B97F4A7C15ull) >> (64 - m_slotBits);
}

WordSegDictionary::Node WordSegDictionary::child(Node node, char16_t ch) const
{
    if (node == Root)
        return m_rootChildren[ch];
    // Edges are never removed, so the first free slot proves the edge absent. The search ends
    // because reserveNodes() keeps at least half of the slots free; the mask wraps it from the
    // last slot to the first.
    for (quint64 slot = slotOf(node, ch);; slot = (slot + 1) & m_slotMask) {
        const Slot &s = m_slots[slot];
        if (s.child == 0)
            return NoNode;
        if (s.parent == node && s.ch == ch)
            return s.child;
    }
}

WordSegDictionary::Node WordSegDictionary::baseChild(Node node, char16_t ch) const
{
    Node next = NoNode;
    if (node == Root) {
        next = m_rootChildren[ch];
    } else if (node < m_baseNodes) {
        size_t word = 0;
        const quint64 mask = baseEdgeBits(node, ch, &word);
        // A missing bit proves that the edge is not in the loaded data; set bits may belong to
        // other edges, so child() has to confirm.
        if ((m_baseEdgeFilter[word] & mask) == mask)
            next = child(node, ch);
    }
    // The root table and a chance filter match can both give a node added later; the number check
    // hides it.
    return next < m_baseNodes ? next : NoNode;
}

// The node found may be just the beginning of longer words, so the caller must look at its entry.
// An empty word gives the root.
WordSegDictionary::Node WordSegDictionary::find(QStringView word) const
{
    Node node = Root;
    for (QChar c : word) {
        node = child(node, c.unicode());
        if (node == NoNode)
            return NoNode;
    }
    return node;
}

WordSegDictionary::Node WordSegDictionary::insert(QStringView word)
{
    Node node = Root;
    qsizetype i = 0;
    for (; i < word.size(); ++i) {
        const Node next = child(node, word[i].unicode());
        if (next == NoNode)
            break;
        node = next;
    }
    if (i == word.size())
        return node;
    // The rest of the path is new and its nodes take the next numbers, so where each edge goes is known
    // before any of them is written: ask for all those places at once rather than one after another.
    reserveNodes(size_t(word.size() - i));
    const Node first = Node(m_nodes.size());
    // With "ab" present, "abcd" gives "c" the number first, so the edge of "d" starts at that
    // number. The edge of "c" is left out, as child() has just looked for it. The prefetches are
    // hints that do not affect the result.
    for (qsizetype k = i + 1; k < word.size(); ++k)
        __builtin_prefetch(&m_slots[slotOf(first + Node(k - i - 1), word[k].unicode())], 1);
    for (; i < word.size(); ++i)
        node = childOrInsert(node, word[i].unicode());
    return node;
}

// Fetches ahead what a walk from each character touches first, and changes nothing. Only the first
// pair of characters also gets its hash slot; later pairs get the filter word, which often settles
// the lookup alone.
void WordSegDictionary::prefetch(QStringView word) const
{
    for (qsizetype i = 0; i < word.size(); ++i) {
        const Node node = m_rootChildren[word[i].unicode()];
        if (node == NoNode)
            continue;
        __builtin_prefetch(&m_nodes[node]);
        if (i + 1 == word.size())
            continue;
        const char16_t next = word[i + 1].unicode();
        if (i == 0)
            __builtin_prefetch(&m_slots[slotOf(node, next)]);
        if (node < m_baseNodes) {
            size_t filterWord = 0;
            baseEdgeBits(node, next, &filterWord);
            __builtin_prefetch(&m_baseEdgeFilter[filterWord]);
        }
    }
}

WordSegDictionary::Node WordSegDictionary::childOrInsert(Node node, char16_t ch)
{
    const Node existing = child(node, ch);
    if (existing != NoNode)
        return existing;
    const Node next = Node(m_nodes.size());
    m_nodes.push_back(Entry{});
    if (node == Root) {
        m_rootChildren[ch] = next;
        return next;
    }
    // Must come before slotOf(), because growing changes the slot. The new node is in m_nodes
    // already, so it is counted.
    reserveNodes(1);
    quint64 slot = slotOf(node, ch);
    while (m_slots[slot].child != 0)
        slot = (slot + 1) & m_slotMask;
    m_slots[slot] = Slot{node, next, ch};
    return next;
}

void WordSegDictionary::reserveNodes(size_t more)
{
    // Twice as many slots as nodes: 512 nodes still fit in 1024 slots, while 513 want 1026 and get
    // 2048.
    const size_t wanted = (m_nodes.size() + more) * 2;
    if (wanted <= m_slots.size())
        return;
    int bits = m_slotBits;
    while ((size_t(1) << bits) < wanted)
        ++bits;
    m_nodes.reserve(m_nodes.size() + more);
    resizeSlots(bits);
}

void WordSegDictionary::resizeSlots(int bits)
{
    std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(size_t(1) << bits));
    // Bits and mask must be set before the loop, as slotOf() uses the new size. The edges are all
    // different, so each can take the first free slot without comparing keys.
    m_slotBits = bits;
    m_slotMask = (quint64(1) << bits) - 1;
    for (const Slot &s : old) {
        if (s.child == 0)
            continue;
        quint64 slot = slotOf(s.parent, s.ch);
        while (m_slots[slot].child != 0)
            slot = (slot + 1) & m_slotMask;
        m_slots[slot] = s;
    }
}

qint64 WordSegDictionary::frequency(Node node, bool withUser) const
{
    const Entry &entry = m_nodes[node];
    // A user word hides the loaded frequency without overwriting it, so the loaded value is back
    // once the flag is cleared.
    if (withUser && entry.user)
        return entry.userFrequency;
    return entry.frequency;
}

int WordSegDictionary::tag(Node node, bool withUser) const
{
    const Entry &entry = m_nodes[node];
    if (withUser && entry.user)
        return entry.userTag;
    return entry.tag;
}

int WordSegDictionary::tagId(QStringView name)
{
    // A few dozen tags: a scan beats hashing a new string for every line of the data.
    for (size_t id = 1; id < m_tagNames.size(); ++id)
        if (m_tagNames[id] == name)
            return int(id);
    m_tagNames.push_back(name.toString());
    return int(m_tagNames.size() - 1);
}

double WordSegDictionary::idf(QStringView word) const
{
    const Node node = find(word);
    // A word that is unknown or has no weight counts as average instead of as very rare or very
    // common.
    if (node == NoNode || m_nodes[node].idf == NoIdf)
        return m_medianIdf;
    return m_weights[m_nodes[node].idf];
}

void WordSegDictionary::setUserWord(Node node, qint64 frequency, int tag)
{
    // Takes an earlier user frequency out of the total first: a word changed from 5 to 8 adds 3,
    // not 8. The node may then stand in m_userNodes twice, which clearUserWords() tolerates.
    clearUserWord(node);
    Entry &entry = m_nodes[node];
    entry.user = true;
    entry.userFrequency = frequency;
    entry.userTag = quint16(tag);
    m_userTotal += frequency;
    m_userNodes.push_back(node);
}

void WordSegDictionary::clearUserWord(Node node)
{
    Entry &entry = m_nodes[node];
    if (!entry.user)
        return;
    m_userTotal -= entry.userFrequency;
    entry.user = false;
}

void WordSegDictionary::clearUserWords()
{
    // Only the flags go; nodes and edges added for user words stay in the tree and are reused if
    // the words return.
    for (const Node node : m_userNodes)
        m_nodes[node].user = false;
    m_userNodes.clear();
    m_userTotal = 0;
}
