// The segmenter over the real dictionary data of the built program: its words and tags against the data's
// reference segmenter, the tag folding, the keyword ranking and the user dictionary.
#include "run/wordseg.h"
#include "run/wordsegmenter.h"
#include "support/programfolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

namespace {
const QString SampleFile = QStringLiteral(OV_FIXTURES_DIR "/wordseg/sample.txt");

// Writes each token as "word/tag" with one space between tokens, so a whole cut compares as a
// single string. A token that is itself a blank appears as " /x" after the separating space, which
// is why some expected strings hold two spaces in a row.
std::string joined(const QList<WordSegToken> &tokens, bool rawTags = false)
{
    QStringList parts;
    for (const WordSegToken &token : tokens)
        parts.append(token.word + u'/' + (rawTags ? token.rawTag : token.tag));
    return parts.join(u' ').toStdString();
}

// Brings a UTF-16 literal to the same UTF-8 std::string form that joined gives, so that both sides
// of a comparison have one type and print readably on failure.
std::string text(const char16_t *literal)
{
    return QString::fromUtf16(literal).toStdString();
}

class WordSegmenterTest : public ::testing::Test
{
protected:
    // A failed ASSERT here keeps the test body from running, so no test goes on without the
    // dictionary data. The folder member is constructed before SetUp and is therefore already in
    // place when the library loads.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(LoadWordSegLib(WordSegLibraryFile)) << qPrintable(wordSegmenter().lastError());
    }

    std::string cut(const QString &text, bool withUser = true, bool rawTags = false)
    {
        return joined(segmenter.cut(text, withUser), rawTags);
    }

    TestProgramFolder folder{TestProgramFolder::WithWordSegData};
    // A reference to the segmenter that LoadWordSegLib fills, not a copy: what a test adds to it
    // lives outside the fixture object, while the folder is new for each test.
    WordSegmenter &segmenter = wordSegmenter();
};

TEST_F(WordSegmenterTest, GivesTheWordsAndTagsOfTheReferenceSegmenterLineByLine)
{
    QTemporaryDir cache;
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(OV_SOURCE_DIR "/tests/support/jiebacut.py"), SampleFile, cache.path()});
    // Also false when the interpreter could not be started, not only after the 60 seconds have run
    // out.
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QList<QByteArray> expected = python.readAllStandardOutput().split('\n');

    QFile sample(SampleFile);
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(sample.readAll()).split(u'\n');
    // Guards against a script that ends with 0 but prints next to nothing.
    ASSERT_GE(expected.size(), 30);
    // The piece after the last line break is left out: "a\nb\n" splits into "a", "b" and "", and
    // the loop visits the first two. Output line i of the script belongs to sample line i.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        QStringList reference;
        for (const auto &pair : nlohmann::json::parse(expected.at(i).toStdString()))
            reference.append(QString::fromStdString(pair[0].get<std::string>()) + u'/' +
                             QString::fromStdString(pair[1].get<std::string>()));
        // The reference knows neither user words nor folded tags, so the cut runs without the user
        // dictionary and with raw tags.
        EXPECT_EQ(cut(lines.at(i), false, true), reference.join(u' ').toStdString()) << "line " << i + 1;
    }
}

// Folding is not a plain cut to the first letter: "vn" and "tg" stay whole while "ng" becomes "n"
// and "mq" becomes "m". The word itself counts for "eng", where "2023" turns into "m" but "A4",
// with a letter in it, stays "eng".
TEST_F(WordSegmenterTest, FoldsDictionaryTagsIntoTheSettingsTable)
{
    struct Case
    {
        const char *raw;
        const char16_t *word;
        const char *folded;
    } cases[] = {
        {"n", u"书", "n"},         {"vn", u"研究", "vn"},     {"tg", u"晨", "tg"},   {"nrt", u"李白", "nr"},
        {"nrfg", u"王安石", "nr"}, {"ng", u"甲", "n"},        {"mq", u"一个", "m"},  {"vq", u"一趟", "v"},
        {"rr", u"您", "r"},        {"uj", u"的", "u"},        {"ul", u"了", "u"},    {"zg", u"俏", "z"},
        {"df", u"不要", "d"},      {"g", u"巽", "g"},         {"k", u"们", "k"},     {"h", u"非", "h"},
        {"eng", u"2023", "m"},     {"eng", u"iPhone", "eng"}, {"eng", u"A4", "eng"}, {"x", u"，", "x"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FoldWordTag(QString::fromLatin1(c.raw), QStringView(c.word)), QString::fromLatin1(c.folded))
            << c.raw;
}

TEST_F(WordSegmenterTest, CutsUnknownNamesIntoCharactersAndLatinRunsIntoOneWord)
{
    EXPECT_EQ(cut(QStringLiteral("网易杭研大厦")), text(u"网易/n 杭/nr 研/vn 大厦/n"));
    // The digits directly after Latin letters stay in their word, "iPhone15/eng", while the
    // free-standing 2 is a word of its own with the number tag.
    EXPECT_EQ(cut(QStringLiteral("买了iPhone15和2块电池")),
              text(u"买/v 了/u iPhone15/eng 和/c 2/m 块/z 电池/n"));
    // Line breaks, blanks, punctuation and characters outside the basic plane are single "x" words.
    EXPECT_EQ(cut(QStringLiteral("好\r\n😀 。")), text(u"好/a \r\n/x 😀/x  /x 。/x"));
    EXPECT_TRUE(segmenter.cut(QString(), true).isEmpty());
}

TEST_F(WordSegmenterTest, RanksKeywordsByTermFrequencyAndWeight)
{
    // "经济" is everywhere in the weighting corpus, "劳动防护" rare: once each, the rare word leads; three
    // times the common word overtakes it.
    EXPECT_EQ(segmenter.keywords({QStringLiteral("经济"), QStringLiteral("劳动防护")}, 5),
              QStringList({QStringLiteral("劳动防护"), QStringLiteral("经济")}));
    // Four occurrences against one are enough to outweigh the higher weight of the rare word.
    EXPECT_EQ(segmenter
                  .keywords({QStringLiteral("经济"), QStringLiteral("劳动防护"), QStringLiteral("经济"),
                             QStringLiteral("经济"), QStringLiteral("经济")},
                            5)
                  .first(),
              QStringLiteral("经济"));
    // Words the weights do not know weigh the median: equal weights keep the order of first occurrence, and
    // each word comes once.
    const QStringList unknown = {QStringLiteral("甲乙丙丁"), QStringLiteral("子丑寅卯"),
                                 QStringLiteral("甲乙丙丁"), QStringLiteral("子丑寅卯"),
                                 QStringLiteral("戊己庚辛")};
    // The first two words occur twice each and tie, so their first occurrence decides; the third
    // occurs once and comes last.
    EXPECT_EQ(
        segmenter.keywords(unknown, 10),
        QStringList({QStringLiteral("甲乙丙丁"), QStringLiteral("子丑寅卯"), QStringLiteral("戊己庚辛")}));
    // The limit cuts the ranked list, so 1 leaves the earlier of the two tied words.
    EXPECT_EQ(segmenter.keywords(unknown, 1), QStringList({QStringLiteral("甲乙丙丁")}));
    EXPECT_TRUE(segmenter.keywords(unknown, 0).isEmpty());
    EXPECT_TRUE(segmenter.keywords(unknown, -3).isEmpty());
    // A word that is not made of letters alone is still counted and returned unchanged.
    EXPECT_EQ(segmenter.keywords({QStringLiteral("C#"), QStringLiteral("C#")}, 3),
              QStringList({QStringLiteral("C#")}));
}

TEST_F(WordSegmenterTest, UserWordsStayWholeOnlyWhileTheUserDictionaryIsAsked)
{
    ASSERT_TRUE(segmenter.addUserWord(QStringLiteral("杭研")));
    // A user word given without a tag gets "n".
    EXPECT_EQ(cut(QStringLiteral("网易杭研大厦")), text(u"网易/n 杭研/n 大厦/n"));
    // The entry is still in the user dictionary here; passing false only leaves it out of this
    // cut.
    EXPECT_EQ(cut(QStringLiteral("网易杭研大厦"), false), text(u"网易/n 杭/nr 研/vn 大厦/n"));

    // "word tag" and "word frequency tag" lines; the same word again is one entry.
    ASSERT_TRUE(segmenter.addUserWord(QStringLiteral("杭研 nt")));
    // Blanks and tabs around and between the fields do not matter, and the later line's tag "nz"
    // replaces "nt".
    ASSERT_TRUE(segmenter.addUserWord(QStringLiteral("  杭研\t 20  nz ")));
    EXPECT_EQ(cut(QStringLiteral("网易杭研大厦")), text(u"网易/n 杭研/nz 大厦/n"));
    EXPECT_EQ(segmenter.userDictionary().size(), 1);

    // A user word of a base word's spelling hides the base entry until it is deleted.
    ASSERT_TRUE(segmenter.addUserWord(QStringLiteral("大厦 v")));
    EXPECT_EQ(cut(QStringLiteral("大厦")), text(u"大厦/v"));
    ASSERT_TRUE(segmenter.deleteUserWord(QStringLiteral("大厦 v")));
    EXPECT_EQ(cut(QStringLiteral("大厦")), text(u"大厦/n"));
    // The user entry went with the delete above and the base entry does not count as a user word,
    // so this delete fails and leaves an error text.
    EXPECT_FALSE(segmenter.deleteUserWord(QStringLiteral("大厦")));
    EXPECT_FALSE(segmenter.lastError().isEmpty());

    // Refused in turn: no word at all, only blanks, a tag where the frequency belongs, a fourth
    // field, and a second field that is neither a number nor a tag.
    for (const QString &line : {QStringLiteral(""), QStringLiteral("   "), QStringLiteral("词 abc 3"),
                                QStringLiteral("词 1 n 多"), QStringLiteral("词 1x")})
        EXPECT_FALSE(segmenter.addUserWord(line)) << qPrintable(line);

    // A word of 10,000 characters is one word like any other.
    QString longWord;
    // Runs from U+4E00 to U+750F, so the 10,000 characters all differ and each takes one UTF-16
    // unit.
    for (int i = 0; i < 10000; ++i)
        longWord += QChar(0x4E00 + i);
    ASSERT_TRUE(segmenter.addUserWord(longWord));
    const QList<WordSegToken> tokens = segmenter.cut(longWord, true);
    // Must stop the test on failure, since first() below needs a token to be there.
    ASSERT_EQ(tokens.size(), 1);
    EXPECT_EQ(tokens.first().word, longWord);
}

TEST_F(WordSegmenterTest, BaseWordsAloneSegmentAlikeWhateverTheUserDictionaryHolds)
{
    QFile sample(SampleFile);
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(sample.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // Taken before any user word is installed; the cuts further down are measured against these
    // strings.
    std::vector<std::string> before;
    for (const QString &line : lines)
        before.push_back(cut(line, false, true));

    // Every piece of two to four characters of the sample: base words given again, paths that go on below
    // base words and paths of their own.
    UserDictionary words;
    // A line of four characters "abcd" gives six pieces: ab, abc, abcd, bc, bcd and cd. Pieces
    // that do not parse as a user word line are skipped.
    for (const QString &line : lines)
        for (qsizetype start = 0; start < line.size(); ++start)
            for (qsizetype length = 2; length <= 4 && start + length <= line.size(); ++length)
                if (const auto entry = ParseUserWordLine(QStringView(line).sliced(start, length)))
                    words.add(*entry);
    // Without a large dictionary the comparisons below would prove little.
    ASSERT_GT(words.size(), 1000);
    ASSERT_TRUE(segmenter.installUserDictionary(words));

    int changedWithUser = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(cut(lines.at(i), false, true), before.at(size_t(i))) << "line " << i + 1;
        // Adds 1 for each line whose cut differs once user words are asked. The final check needs
        // at least one, as otherwise the equal base cuts could simply mean that the installed
        // words have no effect.
        changedWithUser += cut(lines.at(i), true, true) != before.at(size_t(i));
    }
    EXPECT_GT(changedWithUser, 0);
}

TEST(UserDictionaryTest, KeepsOrderAndFindsEveryWordThroughAddsReplacementsAndRemovals)
{
    // Many more steps than words, so that words leave and come back and the index grows several times.
    UserDictionary dictionary;
    // A plain list serves as the model: each step is applied to it and to the dictionary, and the
    // two must agree at the end.
    std::vector<std::pair<QString, QString>> expected; // word and tag, in the order first given
    // The fixed seed repeats the same steps in each run, so a reported step number can be
    // reproduced.
    QRandomGenerator random(5);
    for (int step = 0; step < 20000; ++step) {
        const QString word =
            QString(QChar(char16_t(0x4E00 + random.bounded(40)))) + QString::number(random.bounded(2000));
        const auto it = std::find_if(expected.begin(), expected.end(),
                                     [&](const auto &entry) { return entry.first == word; });
        if (random.bounded(3) == 0) {
            // The return value has to tell whether the word was present, so removing an absent
            // word is tested as well.
            ASSERT_EQ(dictionary.remove(word), it != expected.end()) << step;
            if (it != expected.end())
                expected.erase(it);
            continue;
        }
        // The tag changes with the step, for example "t2" at step 9, so a replacement that did not
        // take effect shows up.
        const QString tag = QStringLiteral("t") + QString::number(step % 7);
        dictionary.add(UserWordLine{word, std::nullopt, tag});
        // Adding a present word changes its tag but keeps its place; a word removed earlier comes
        // back at the end.
        if (it != expected.end())
            it->second = tag;
        else
            expected.emplace_back(word, tag);
    }

    ASSERT_EQ(dictionary.size(), qsizetype(expected.size()));
    const std::vector<UserWordLine> entries = dictionary.entries();
    ASSERT_EQ(entries.size(), expected.size());
    // Only the words count towards characters(), in UTF-16 units; the tags do not.
    qsizetype characters = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].word, expected[i].first) << i;
        EXPECT_EQ(entries[i].tag, expected[i].second) << i;
        EXPECT_TRUE(dictionary.contains(expected[i].first)) << i;
        characters += expected[i].first.size();
    }
    EXPECT_EQ(dictionary.characters(), characters);
    // The stored words begin with U+4E00 to U+4E27, so each of these lookups has to end in a miss.
    for (int n = 0; n < 2000; ++n) {
        const QString word = QString(QChar(char16_t(0x5000))) + QString::number(n); // a character not used
        EXPECT_FALSE(dictionary.contains(word));
        EXPECT_FALSE(dictionary.remove(word));
    }

    const UserDictionary moved = std::move(dictionary);
    EXPECT_EQ(moved.size(), qsizetype(expected.size()));
    EXPECT_TRUE(dictionary.isEmpty()); // NOLINT(bugprone-use-after-move): moved from means empty
    EXPECT_EQ(dictionary.characters(), 0);
}

TEST_F(WordSegmenterTest, SavedUserDictionaryComesBackWithTheDataAndReplacesWhole)
{
    ASSERT_TRUE(segmenter.addUserWord(QStringLiteral("杭研 nt")));
    ASSERT_TRUE(segmenter.saveUserDictionary());
    UnloadWordSegLib();
    // Loading reads the saved file again, so the entry survives the unload with its tag.
    ASSERT_TRUE(LoadWordSegLib(WordSegLibraryFile));
    EXPECT_EQ(cut(QStringLiteral("网易杭研大厦")), text(u"网易/n 杭研/nt 大厦/n"));

    UserDictionary replacement;
    replacement.add(*ParseUserWordLine(u"研大"));
    ASSERT_TRUE(segmenter.installUserDictionary(replacement));
    // The old entry is gone, so its characters fall apart again, and only the replacement's word
    // stays whole.
    EXPECT_EQ(cut(QStringLiteral("杭研 研大")), text(u"杭/nr 研/vn  /x 研大/n"));
    QFile file(folder.file(QStringLiteral("dll/wordseg/userdict.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Installing also writes the file: UTF-8, one "word tag" line ended by CR LF, with the default
    // tag spelled out and no frequency when none was given.
    EXPECT_EQ(file.readAll(), QByteArray("研大 n\r\n"));
}

TEST_F(WordSegmenterTest, UserDictionaryThatCannotBeWrittenChangesNothing)
{
    ASSERT_TRUE(segmenter.addUserWord(QStringLiteral("杭研")));
    // A folder in the file's place: the save fails whoever runs the test.
    ASSERT_TRUE(QDir().mkpath(folder.file(QStringLiteral("dll/wordseg/userdict.txt"))));
    UserDictionary replacement;
    replacement.add(*ParseUserWordLine(u"研大"));
    EXPECT_FALSE(segmenter.installUserDictionary(replacement));
    EXPECT_FALSE(segmenter.lastError().isEmpty());
    // The earlier word is still whole, so a failed save leaves the dictionary in use as it was.
    EXPECT_EQ(cut(QStringLiteral("杭研大厦")), text(u"杭研/n 大厦/n"));
}
} // namespace
