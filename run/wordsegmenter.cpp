#include "run/wordsegmenter.h"

#include "engine/text/textfile.h"
#include "run/wordsegdict.h"

#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {
const QString UserDictionaryName = QStringLiteral("userdict.txt");
const QString WeightsName = QStringLiteral("idf.txt");

// The tags of the settings' tag table, longest first so that the first prefix found is the longest.
const QStringList &tableTagsLongestFirst()
{
    static const QStringList tags = [] {
        QStringList list = {"n",  "nr", "ns", "nt", "nz", "j", "i",  "l", "s", "a", "ad", "an",
                            "ag", "b",  "c",  "e",  "f",  "m", "o",  "p", "q", "r", "t",  "tg",
                            "u",  "v",  "vg", "vd", "vn", "d", "dg", "y", "z", "x", "w"};
        std::stable_sort(list.begin(), list.end(),
                         [](const QString &a, const QString &b) { return a.size() > b.size(); });
        return list;
    }();
    return tags;
}

bool isAsciiAlnum(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Characters that may belong to a dictionary word: the common CJK ideographs, ASCII letters and digits, and
// the signs that appear inside words such as "C++", "C#", "AT&T" or "3.5".
bool isWordCharacter(char16_t c)
{
    return (c >= 0x4E00 && c <= 0x9FD5) || isAsciiAlnum(c) || c == u'+' || c == u'#' || c == u'&' ||
           c == u'.' || c == u'_';
}

// The route takes the logarithm of the frequency of every word it tries, and most frequencies are small: a
// table of their logarithms, filled by the same function, gives the same values for far less work.
double logOfFrequency(qint64 frequency)
{
    static const std::array<double, 4096> table = [] {
        std::array<double, 4096> logs{};
        for (size_t i = 0; i < logs.size(); ++i)
            logs[i] = std::log(double(i));
        return logs;
    }();
    return frequency >= 0 && frequency < qint64(table.size()) ? table[size_t(frequency)]
                                                              : std::log(double(frequency));
}

// Every block of a text and every word of a user-dictionary update asks for the same total.
double logOfTotal(qint64 total)
{
    thread_local qint64 lastTotal = -1;
    thread_local double lastLog = 0;
    if (total != lastTotal) {
        lastLog = std::log(double(total));
        lastTotal = total;
    }
    return lastLog;
}

bool isDigits(QStringView word)
{
    return std::all_of(word.begin(), word.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}
} // namespace

QString FoldWordTag(const QString &rawTag, QStringView word)
{
    if (rawTag == u"eng")
        return isDigits(word) ? QStringLiteral("m") : rawTag;
    for (const QString &tag : tableTagsLongestFirst())
        if (rawTag.startsWith(tag))
            return tag;
    return rawTag;
}

struct WordSegmenter::Span
{
    qsizetype start;
    qsizetype length;
    int tag;
    quint32 node = 0; // the word's node, when the dictionary has one
};

WordSegmenter::WordSegmenter() = default;
WordSegmenter::~WordSegmenter() = default;

bool WordSegmenter::fail(const QString &reason)
{
    m_lastError = reason;
    return false;
}

QString WordSegmenter::userDictionaryFile() const
{
    return QFileInfo(m_dictFile).absolutePath() + u'/' + UserDictionaryName;
}

bool WordSegmenter::load(const QString &dictFile)
{
    const QString folder = QFileInfo(dictFile).absolutePath();
    const QString weightsFile = folder + u'/' + WeightsName;
    const QString baseKey =
        QFileInfo(dictFile).canonicalFilePath() + u'\n' + QFileInfo(weightsFile).canonicalFilePath();
    if (!m_dict || baseKey != m_baseKey || baseKey == u"\n") {
        unload();
        auto dict = std::make_unique<WordSegDictionary>();
        QString reason;
        if (!dict->loadBase(dictFile, weightsFile, &reason))
            return fail(reason);
        m_tagX = dict->tagId(u"x");
        m_tagEng = dict->tagId(u"eng");
        m_dict = std::move(dict);
        m_baseKey = baseKey;
    }
    m_dictFile = dictFile;
    if (!loadUserDictionary()) {
        unload();
        return false;
    }
    return true;
}

void WordSegmenter::unload()
{
    m_dict.reset();
    m_baseKey.clear();
    m_userWords = UserDictionary();
}

bool WordSegmenter::loadUserDictionary()
{
    UserDictionary words;
    const QString fileName = userDictionaryFile();
    if (QFileInfo::exists(fileName)) {
        const std::optional<QString> text = ReadUserTextFile(fileName);
        if (!text)
            return fail(QStringLiteral("分词用户词库无法读取：") + fileName);
        for (const QString &line : DictionaryLines(*text))
            if (std::optional<UserWordLine> entry = ParseUserWordLine(line))
                words.add(std::move(*entry));
    }
    putUserDictionaryInForce(std::move(words));
    return true;
}

bool WordSegmenter::beginUse()
{
    return isLoaded() || fail(QStringLiteral("分词数据没有加载"));
}

void WordSegmenter::cutSpans(QStringView text, bool withUser, QList<Span> &spans) const
{
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        const char16_t c = text[i].unicode();
        if (isWordCharacter(c)) {
            qsizetype end = i + 1;
            while (end < size && isWordCharacter(text[end].unicode()))
                ++end;
            cutBlock(text.sliced(i, end - i), i, withUser, spans);
            i = end;
            continue;
        }
        // Everything else stands alone as "x": a line break CR LF as one, a character outside the basic
        // plane as one.
        qsizetype length = 1;
        if (i + 1 < size && ((c == u'\r' && text[i + 1] == u'\n') ||
                             (QChar::isHighSurrogate(c) && text[i + 1].isLowSurrogate())))
            length = 2;
        spans.append(Span{i, length, m_tagX, WordSegDictionary::NoNode});
        i += length;
    }
}

void WordSegmenter::cutBlock(QStringView block, qsizetype offset, bool withUser, QList<Span> &spans) const
{
    const WordSegDictionary &dict = *m_dict;
    const qsizetype n = block.size();
    // The route from the end backwards: for each position the best probability of the rest of the block
    // and the end of the word that starts there. Equal probabilities go to the longer word.
    thread_local std::vector<double> best;
    thread_local std::vector<qsizetype> wordEnd;
    thread_local std::vector<WordSegDictionary::Node> wordNode;
    best.assign(size_t(n + 1), 0.0);
    wordEnd.assign(size_t(n), 0);
    wordNode.assign(size_t(n), WordSegDictionary::NoNode);
    const auto child = [&dict, withUser](WordSegDictionary::Node node, char16_t ch) {
        return withUser ? dict.child(node, ch) : dict.baseChild(node, ch);
    };
    const double logTotal = logOfTotal(dict.total(withUser));
    for (qsizetype start = n - 1; start >= 0; --start) {
        double top = -std::numeric_limits<double>::infinity();
        qsizetype topEnd = -1;
        WordSegDictionary::Node topNode = WordSegDictionary::NoNode;
        WordSegDictionary::Node node = WordSegDictionary::Root;
        for (qsizetype end = start; end < n; ++end) {
            node = child(node, block[end].unicode());
            if (node == WordSegDictionary::NoNode)
                break;
            const qint64 frequency = dict.frequency(node, withUser);
            if (frequency <= 0)
                continue;
            const double p = logOfFrequency(frequency) - logTotal + best[size_t(end + 1)];
            if (p >= top) {
                top = p;
                topEnd = end;
                topNode = node;
            }
        }
        if (topEnd < 0) {
            // No word starts here: the character alone, counted with frequency 1.
            top = 0.0 - logTotal + best[size_t(start + 1)];
            topEnd = start;
            topNode = child(WordSegDictionary::Root, block[start].unicode());
        }
        best[size_t(start)] = top;
        wordEnd[size_t(start)] = topEnd;
        wordNode[size_t(start)] = topNode;
    }

    qsizetype latinStart = -1;
    const auto endLatin = [&](qsizetype at) {
        if (latinStart >= 0)
            spans.append(Span{offset + latinStart, at - latinStart, m_tagEng, WordSegDictionary::NoNode});
        latinStart = -1;
    };
    for (qsizetype x = 0; x < n;) {
        const qsizetype y = wordEnd[size_t(x)] + 1;
        if (y - x == 1 && isAsciiAlnum(block[x].unicode())) {
            if (latinStart < 0)
                latinStart = x;
            x = y;
            continue;
        }
        endLatin(x);
        const WordSegDictionary::Node node = wordNode[size_t(x)];
        const int tag =
            node == WordSegDictionary::NoNode ? WordSegDictionary::NoTag : dict.tag(node, withUser);
        spans.append(Span{offset + x, y - x, tag == WordSegDictionary::NoTag ? m_tagX : tag, node});
        x = y;
    }
    endLatin(n);
}

QList<WordSegToken> WordSegmenter::cut(QStringView text, bool useUserDictionary) const
{
    QList<WordSegToken> tokens;
    if (!m_dict)
        return tokens;
    QList<Span> spans;
    cutSpans(text, useUserDictionary, spans);
    tokens.reserve(spans.size());
    // Folding depends on the tag alone, except for runs of letters and digits.
    std::vector<QString> folded;
    for (const Span &span : spans) {
        const QStringView word = text.sliced(span.start, span.length);
        const QString &rawTag = m_dict->tagName(span.tag);
        if (span.tag == m_tagEng) {
            tokens.append(WordSegToken{word.toString(), rawTag, FoldWordTag(rawTag, word)});
            continue;
        }
        if (size_t(span.tag) >= folded.size())
            folded.resize(size_t(span.tag) + 1);
        QString &tag = folded[size_t(span.tag)];
        if (tag.isNull())
            tag = FoldWordTag(rawTag, word);
        tokens.append(WordSegToken{word.toString(), rawTag, tag});
    }
    return tokens;
}

QStringList WordSegmenter::keywords(const QStringList &words, int count) const
{
    if (!m_dict || count <= 0 || words.isEmpty())
        return {};
    struct Weighed
    {
        QString word;
        double weight;
    };
    std::vector<Weighed> distinct;
    QHash<QString, size_t> index;
    for (const QString &word : words) {
        const auto it = index.constFind(word);
        if (it != index.constEnd()) {
            distinct[it.value()].weight += 1.0;
            continue;
        }
        index.insert(word, distinct.size());
        distinct.push_back(Weighed{word, 1.0});
    }
    const double total = double(words.size());
    for (Weighed &w : distinct)
        w.weight *= m_dict->idf(w.word) / total;
    std::stable_sort(distinct.begin(), distinct.end(),
                     [](const Weighed &a, const Weighed &b) { return a.weight > b.weight; });
    QStringList result;
    for (size_t i = 0; i < distinct.size() && result.size() < count; ++i)
        result.append(distinct[i].word);
    return result;
}

qint64 WordSegmenter::suggestedFrequency(const QString &word, quint32 node) const
{
    // The word must beat the best split of its own characters: its probability is made a little higher
    // than the product of the parts' probabilities, measured against the base words alone so that the
    // order of the user's lines does not matter.
    const double total = double(m_dict->total(false));
    double probability = 1.0;
    // Called for every word of an update: the list keeps its memory from one word to the next.
    thread_local QList<Span> spans;
    spans.clear();
    cutSpans(word, false, spans);
    for (const Span &span : std::as_const(spans)) {
        const qint64 frequency =
            span.node == WordSegDictionary::NoNode ? 0 : m_dict->frequency(span.node, false);
        probability *= double(frequency > 0 ? frequency : 1) / total;
    }
    const qint64 own = m_dict->frequency(node, false);
    return std::max(qint64(probability * total) + 1, own > 0 ? own : 1);
}

void WordSegmenter::applyUserWord(const UserWordLine &line)
{
    const WordSegDictionary::Node node = m_dict->insert(line.word);
    const qint64 frequency = line.frequency ? *line.frequency : suggestedFrequency(line.word, node);
    m_dict->setUserWord(node, frequency, m_dict->tagId(line.tag));
}

void WordSegmenter::putUserDictionaryInForce(UserDictionary dictionary)
{
    m_dict->clearUserWords();
    m_dict->reserveNodes(size_t(dictionary.characters()));
    // The words land at random places of a large tree: each is applied a few words after it was announced
    // to the dictionary, so that what it reads is on its way into the cache meanwhile.
    constexpr size_t Ahead = 8;
    std::array<const UserWordLine *, Ahead> pending{};
    size_t announced = 0;
    dictionary.forEach([&](const UserWordLine &line) {
        m_dict->prefetch(line.word);
        const UserWordLine *&slot = pending[announced++ % Ahead];
        if (slot)
            applyUserWord(*slot);
        slot = &line;
    });
    for (size_t i = 0; i < Ahead; ++i)
        if (const UserWordLine *line = pending[(announced + i) % Ahead])
            applyUserWord(*line);
    m_userWords = std::move(dictionary);
}

bool WordSegmenter::addUserWord(const QString &line)
{
    const std::optional<UserWordLine> entry = ParseUserWordLine(line);
    if (!m_dict)
        return fail(QStringLiteral("分词数据没有加载"));
    if (!entry)
        return fail(QStringLiteral("不是有效的用户词：") + line);
    m_userWords.add(*entry);
    applyUserWord(*entry);
    return true;
}

bool WordSegmenter::deleteUserWord(const QString &line)
{
    const std::optional<UserWordLine> entry = ParseUserWordLine(line);
    if (!m_dict)
        return fail(QStringLiteral("分词数据没有加载"));
    if (!entry || !m_userWords.remove(entry->word))
        return fail(QStringLiteral("用户词库中没有这个词：") + line);
    m_dict->clearUserWord(m_dict->find(entry->word));
    return true;
}

bool WordSegmenter::writeUserDictionary(const UserDictionary &dictionary)
{
    if (!m_dict)
        return fail(QStringLiteral("分词数据没有加载"));
    // The segmenter's own file: always UTF-8, replaced whole or not at all.
    QSaveFile file(userDictionaryFile());
    const QByteArray bytes = dictionary.text().toUtf8();
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    return fail(QStringLiteral("分词用户词库无法写入：") + userDictionaryFile() + QStringLiteral("（") +
                file.errorString() + QStringLiteral("）"));
}

bool WordSegmenter::canWriteUserDictionary()
{
    if (!m_dict)
        return fail(QStringLiteral("分词数据没有加载"));
    const QFileInfo file(userDictionaryFile());
    const QFileInfo folder(file.absolutePath());
    if ((file.exists() && !file.isFile()) || !folder.isDir() || !folder.isWritable())
        return fail(QStringLiteral("分词用户词库无法写入：") + userDictionaryFile());
    return true;
}

bool WordSegmenter::saveUserDictionary()
{
    return writeUserDictionary(m_userWords);
}

bool WordSegmenter::installUserDictionary(UserDictionary dictionary)
{
    if (!writeUserDictionary(dictionary))
        return false;
    putUserDictionaryInForce(std::move(dictionary));
    return true;
}
