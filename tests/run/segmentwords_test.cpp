// SegmentWords as a data item uses it: the filters of the settings over the real data, and what happens on
// bad data, bad settings and a stop.
#include "engine/data/settings.h"
#include "engine/text/codepage.h"
#include "run/wordseg.h"
#include "run/wordsegmenter.h"
#include "support/programfolder.h"
#include "support/recording.h"

#include <QDir>
#include <gtest/gtest.h>

#include <functional>

namespace {
// The cases look for particular words of this sentence, among them 北京, 客人, 技术, 研究 and Python, so a
// change here means going through their expectations again.
const QString Text = QStringLiteral(
    "我们热烈欢迎美丽的北京客人，大家一起认真学习新技术、研究新方法。Python很好用！2024年见。");

// A wide baseline: up to 100 keywords of 1 to 100 characters, so that a case narrows one setting
// and the others cannot hide its effect.
SegmentWordsRequest request(const QString &excludedTags = QStringLiteral("x,w,"))
{
    return SegmentWordsRequest{.text = Text,
                               .excludedTags = excludedTags,
                               .separator = QStringLiteral(","),
                               .keywordCount = 100,
                               .minimumLength = 1,
                               .maximumLength = 100,
                               .useUserDictionary = true};
}

class SegmentWordsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        BaseSettings.wsisvalid = true;
        BaseSettings.wsbaddict = folder.file(QStringLiteral("Data/bad.txt"));
        QDir().mkpath(folder.file(QStringLiteral("Data")));
    }

    // The result starts as "old", so a call that leaves it untouched shows up as a word instead of
    // passing for an empty result. An empty string is handled apart because split() would turn it
    // into a list with one empty entry. The request has to keep the comma as its separator.
    QStringList segment(const SegmentWordsRequest &r, bool expectSuccess = true)
    {
        QString result = QStringLiteral("old");
        EXPECT_EQ(SegmentWords(r, result), expectSuccess);
        return result.isEmpty() ? QStringList() : result.split(u',');
    }

    // The folded tag of each word of the text.
    QString tagOf(const QString &word)
    {
        // Cuts the whole text again and takes the first match, so the segmenter must already be
        // loaded; here the preceding SegmentWords call sees to that. A word the cut does not
        // contain gives an empty tag.
        for (const WordSegToken &token : wordSegmenter().cut(Text, true))
            if (token.word == word)
                return token.tag;
        return QString();
    }

    // This member hides the global function of the same name inside the fixture, which is why the
    // stop test writes ::runState().
    RunStateGuard runState;
    Installed<TRDATABASE> settings{BaseSettings, TRDATABASE(BaseSettings)};
    RecordingLogSink log;
    TestProgramFolder folder{TestProgramFolder::WithWordSegData};
};

// For each case "allowed" judges every returned word and "whole" judges the list. Both are needed:
// on an empty list "allowed" is never called, so only "whole" can notice that too much was
// filtered out.
TEST_F(SegmentWordsTest, FiltersTheWordsBeforeTheKeywords)
{
    struct Case
    {
        const char *name;
        SegmentWordsRequest request;
        // Bytes for the blocked list; empty means that no file is written. The GBK case also
        // covers letter case (PYTHON blocks Python), an empty line and blanks around 客人.
        QByteArray blocked;
        std::function<bool(const QString &word)> allowed;
        std::function<bool(const QStringList &words)> whole;
    } cases[] = {
        {"default tags drop punctuation and blanks",
         request(),
         {},
         [&](const QString &w) { return tagOf(w) != u"x"; },
         [](const QStringList &w) { return w.contains(u"北京"); }},
        {"box 22 cleared: no verb",
         request(QStringLiteral(",v vg vd vn,x,w")),
         {},
         [&](const QString &w) { return !tagOf(w).startsWith(u'v'); },
         [](const QStringList &w) {
             // 见 and 研究 must go with the verb tags, while 技术 shows that the filter does not take
             // other words along.
             return !w.contains(u"见") && !w.contains(u"研究") && w.contains(u"技术");
         }},
        {"blanks and empty entries",
         request(QStringLiteral("  a,,ad ")),
         {},
         [&](const QString &w) { return tagOf(w) != u"a" && tagOf(w) != u"ad" && tagOf(w) != u"x"; },
         [](const QStringList &w) {
             // The setting names only a and ad, with stray blanks and an empty entry between the
             // commas. The check above still refuses x, so punctuation has to stay out even when
             // the setting does not list it.
             return !w.contains(u"新") && !w.contains(u"好") && w.contains(u"北京");
         }},
        {"minimum length 2",
         [] {
             auto r = request();
             r.minimumLength = 2;
             return r;
         }(),
         {},
         [](const QString &w) { return w.size() >= 2; },
         [](const QStringList &w) { return w.contains(u"北京"); }},
        {"maximum length 1",
         [] {
             auto r = request();
             r.maximumLength = 1;
             return r;
         }(),
         {},
         [](const QString &w) { return w.size() == 1; },
         [](const QStringList &w) { return w.contains(u"的"); }},
        {"minimum above maximum",
         [] {
             // No length is both at least 3 and at most 2, so the result is empty, yet the call
             // still counts as a success.
             auto r = request();
             r.minimumLength = 3;
             r.maximumLength = 2;
             return r;
         }(),
         {},
         [](const QString &) { return false; },
         [](const QStringList &w) { return w.isEmpty(); }},
        {"blocked words in any case, GBK with CR LF", request(),
         CodePage::encode(QStringLiteral("PYTHON\r\n北京\r\n\r\n  客人  \r\n"), CodePage::Ansi, true),
         [](const QString &w) { return w != u"Python" && w != u"北京" && w != u"客人"; },
         [](const QStringList &w) { return w.contains(u"技术"); }},
        {"keyword count",
         [] {
             auto r = request();
             r.keywordCount = 3;
             return r;
         }(),
         {},
         [](const QString &) { return true; },
         [](const QStringList &w) { return w.size() == 3; }},
        {"keyword count 0",
         [] {
             // Zero means no keywords at all, not an unlimited number.
             auto r = request();
             r.keywordCount = 0;
             return r;
         }(),
         {},
         [](const QString &) { return false; },
         [](const QStringList &w) { return w.isEmpty(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A list left by the case before would go on blocking its words in this one.
        QFile::remove(BaseSettings.wsbaddict);
        if (!c.blocked.isEmpty()) {
            ASSERT_TRUE(writeTestFile(BaseSettings.wsbaddict, c.blocked));
        }
        const QStringList words = segment(c.request);
        // A set drops duplicates, so equal sizes mean that no keyword was returned twice.
        EXPECT_EQ(QSet<QString>(words.begin(), words.end()).size(), words.size()) << "each keyword once";
        for (const QString &word : words)
            EXPECT_TRUE(c.allowed(word)) << qPrintable(word);
        EXPECT_TRUE(c.whole(words)) << qPrintable(words.join(u' '));
    }
}

TEST_F(SegmentWordsTest, JoinsKeywordsWithTheSeparatorOrABlank)
{
    SegmentWordsRequest r = request();
    r.keywordCount = 4;
    QString withComma;
    ASSERT_TRUE(SegmentWords(r, withComma));
    r.separator.clear();
    QString withBlank;
    ASSERT_TRUE(SegmentWords(r, withBlank));
    // Four keywords need three separators, none at either end. An empty separator must give the
    // same words in the same order, joined by blanks.
    EXPECT_EQ(withComma.count(u','), 3);
    EXPECT_EQ(withBlank, QString(withComma).replace(u',', u' '));
    // "#" belongs to words such as "C#" and stays in them.
    r.text = QStringLiteral("C#和C#");
    r.separator = QStringLiteral("|");
    ASSERT_TRUE(SegmentWords(r, withBlank));
    // The repeated C# is returned once, so two keywords remain although up to four were allowed.
    EXPECT_EQ(withBlank, QStringLiteral("C#|和"));
}

TEST_F(SegmentWordsTest, BlockedListIsReadAgainOnlyWhenTheFileChanges)
{
    SegmentWordsRequest r = request();
    ASSERT_TRUE(writeTestFile(BaseSettings.wsbaddict, "北京\n"));
    EXPECT_FALSE(segment(r).contains(u"北京"));
    // The new list no longer names 北京, so its return proves that the list was replaced and not
    // merely extended. The line ends differ as well: LF before, CR LF now.
    ASSERT_TRUE(writeTestFile(BaseSettings.wsbaddict, "客人\r\n大家\r\n"));
    const QStringList words = segment(r);
    EXPECT_TRUE(words.contains(u"北京"));
    EXPECT_FALSE(words.contains(u"客人"));
    EXPECT_FALSE(words.contains(u"大家"));

    // A blocked list that cannot be read blocks nothing.
    QFile::remove(BaseSettings.wsbaddict);
    // A directory in the place of the file makes a path that exists but cannot be read as a list.
    // The file has to be removed first, since mkpath cannot create a directory over it.
    ASSERT_TRUE(QDir().mkpath(BaseSettings.wsbaddict));
    EXPECT_TRUE(segment(r).contains(u"客人"));
}

TEST_F(SegmentWordsTest, UsesTheUserDictionaryOnlyWhenAsked)
{
    // The library is loaded by hand because the user word is added before any SegmentWords call
    // could load it.
    ASSERT_TRUE(LoadWordSegLib(WordSegLibraryFile));
    ASSERT_TRUE(wordSegmenter().addUserWord(QStringLiteral("北京客人")));
    SegmentWordsRequest r = request();
    // 北京 and 客人 stand side by side in the text, so the user word can join them into one. These
    // checks use EXPECT so that a failure still reaches the deletion below; the segmenter is not
    // part of the fixture.
    EXPECT_TRUE(segment(r).contains(u"北京客人"));
    r.useUserDictionary = false;
    EXPECT_FALSE(segment(r).contains(u"北京客人"));
    ASSERT_TRUE(wordSegmenter().deleteUserWord(QStringLiteral("北京客人")));
}

TEST_F(SegmentWordsTest, NothingToDoGivesAnEmptyResult)
{
    SegmentWordsRequest r = request();
    // Punctuation and blanks only: there is something to cut, but no word survives the filters.
    // The second text holds nothing but blanks.
    r.text = QStringLiteral(" ，。！？\r\n\t…… ");
    EXPECT_TRUE(segment(r).isEmpty());
    r.text = QStringLiteral("   \r\n ");
    EXPECT_TRUE(segment(r).isEmpty());

    // Segmentation switched off: nothing is even loaded.
    UnloadWordSegLib();
    BaseSettings.wsisvalid = false;
    EXPECT_TRUE(segment(request()).isEmpty());
    EXPECT_FALSE(wordSegmenter().isLoaded());
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST_F(SegmentWordsTest, StopEndsAtTheNextWordWithAFailure)
{
    ::runState().StopRequested = true;
    // The stop is reported as a failure, and the old result must be cleared, not left for the
    // caller to use.
    EXPECT_TRUE(segment(request(), false).isEmpty());
    EXPECT_FALSE(::runState().NetBusy);
}

// Uses no fixture, since each case needs its own program folder with its own damaged files. Most
// cases put a good line before the bad one, so a single bad line must reject the whole library.
TEST(SegmentWordsBadDataTest, DataThatDoesNotLoadSwitchesSegmentationOff)
{
    struct Case
    {
        const char *name;
        // Empty bytes mean that the file is not created. The case named "empty" therefore writes
        // two line ends, which gives a file without entries. The truncated character is the first
        // two bytes of a three-byte UTF-8 sequence.
        QByteArray dict;
        QByteArray weights;
    } cases[] = {
        {"missing", {}, {}},
        {"truncated line", "北京 34488 ns\n上海 2", "北京 8.1\n"},
        {"truncated character", "北京 34488 ns\n上海 2 n\n" + QByteArray("\xE4\xB8", 2), "北京 8.1\n"},
        {"frequency not a number", "北京 34488 ns\n上海 many ns\n", "北京 8.1\n"},
        {"empty", "\n\n", "北京 8.1\n"},
        {"weights missing", "北京 34488 ns\n", {}},
        {"weight not a number", "北京 34488 ns\n", "北京 high\n"},
    };
    RunStateGuard runState;
    Installed settings(BaseSettings, TRDATABASE(BaseSettings));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Log and folder are created anew for each case, so the count of one line below belongs to
        // this case alone.
        RecordingLogSink log;
        TestProgramFolder folder;
        ASSERT_TRUE(QDir().mkpath(folder.file(QStringLiteral("dll/wordseg"))));
        if (!c.dict.isEmpty()) {
            ASSERT_TRUE(writeTestFile(folder.file(QStringLiteral("dll/wordseg/dict.txt")), c.dict));
        }
        if (!c.weights.isEmpty()) {
            ASSERT_TRUE(writeTestFile(folder.file(QStringLiteral("dll/wordseg/idf.txt")), c.weights));
        }
        // The case before has switched segmentation off, and with it off SegmentWords would
        // succeed without trying to load anything.
        BaseSettings.wsisvalid = true;
        QString result = QStringLiteral("old");
        EXPECT_FALSE(SegmentWords(request(), result));
        EXPECT_TRUE(result.isEmpty());
        EXPECT_FALSE(BaseSettings.wsisvalid);
        // ASSERT is used here because first() must not be called on an empty list.
        ASSERT_EQ(log.lines.size(), 1);
        EXPECT_EQ(log.lines.first().text, QStringLiteral("警告：分词模块DLL文件加载失败，无法启用分词"));
        EXPECT_EQ(log.lines.first().colour, LogColour::Purple);
        EXPECT_FALSE(wordSegmenter().isLoaded());
        EXPECT_FALSE(wordSegmenter().lastError().isEmpty());
    }
}
} // namespace
