// The logic of the segmentation settings window without the window: the stored settings and the boxes, the
// two dictionary files, and the update of the segmenter's user dictionary.
#include "engine/data/settings.h"
#include "engine/platform/services.h"
#include "engine/text/codepage.h"
#include "engine/text/json.h"
#include "run/wordseg.h"
#include "run/wordsegmenter.h"
#include "support/programfolder.h"
#include "support/recording.h"
#include "windows/admin/wordsegsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {
// A file that is missing or can't be opened gives the same empty array as an empty file, so
// comparing two results does not prove that the file exists.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives each test a program folder of its own, with a data module and segmenter data, and a
// settings logic that reports into recorded boxes. Members are destroyed in reverse order, so
// logic goes first and the guards last; a new member that logic depends on belongs above it.
class WordSegSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        LoadBaseSettings();
        ASSERT_TRUE(QDir().mkpath(folder.file(QStringLiteral("Data"))));
    }

    // Reads the column back from the database, not from BaseSettings, so a test can tell what was
    // saved from what is only in memory.
    QString storedConfigs() const
    {
        return folder.value(folder.baseDb(), QStringLiteral("select configs from base")).toString();
    }

    QString userFile() const { return folder.file(QStringLiteral("Data/user.txt")); }
    QString blockedFile() const { return folder.file(QStringLiteral("Data/bad.txt")); }
    QString segmenterFile() const { return folder.file(QStringLiteral("dll/wordseg/userdict.txt")); }

    // Joins the words with blanks, so that one string comparison checks every word boundary.
    std::string cut(const QString &text)
    {
        QStringList words;
        for (const WordSegToken &token : wordSegmenter().cut(text, true))
            words.append(token.word);
        return words.join(u' ').toStdString();
    }

    RunStateGuard runState;
    ServicesGuard services;
    TestProgramFolder folder{TestProgramFolder::WithDataModule | TestProgramFolder::WithWordSegData};
    Installed<TRDATABASE> settings{BaseSettings, TRDATABASE(BaseSettings)};
    RecordingPrompts boxes;
    WordSegSettings logic;
};

TEST_F(WordSegSettingsTest, BoxesComeFromTheStoredTagsAndGoBackIntoThem)
{
    struct Case
    {
        const char *name;
        const char *configs;
        // Indexes of the boxes expected to be off. A box goes off as soon as one tag of its group
        // is listed: "a" and "ad" are enough without "an" and "ag", and "t" turns off box 20. The
        // tags x and w turn off none.
        QList<int> cleared;
    } cases[] = {
        {"never saved", "", {}},
        {"not JSON", "{oops", {}},
        {"wordseg not an object", R"({"wordseg":3})", {}},
        {"groups, blanks and empty entries",
         R"({"wordseg":{"topattr":"  a,,ad ,v vg  t,x,w"}})",
         {10, 20, 22}},
        {"options",
         R"({"wordseg":{"useuserdict":false,"uselatin":true,"usenumer":true,"topattr":"n"}})",
         {0, 7}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BaseSettings.configs = QString::fromUtf8(c.configs);
        // The same object serves all cases, so init() must also undo what the previous case left
        // in the boxes.
        logic.init();
        QList<bool> expected(WordSegBoxCount, true);
        // These two are off unless the stored options turn them on; all other boxes start on, also
        // when the stored text can't be parsed.
        expected[LatinBox] = expected[DigitsBox] = QByteArray(c.name) == "options";
        for (int box : c.cleared)
            expected[box] = false;
        EXPECT_EQ(logic.boxes, expected);
    }

    // Neither "other" nor "extra" belongs to a box; saving has to change the stored object in
    // place and keep both.
    BaseSettings.configs = QStringLiteral(R"({"other":{"keep":1},"wordseg":{"extra":"stays"}})");
    logic.init();
    logic.boxes[10] = logic.boxes[22] = false;
    logic.boxes[LatinBox] = true;
    ASSERT_TRUE(logic.end());
    Json stored;
    ASSERT_TRUE(JsonText::parseObject(storedConfigs(), &stored));
    EXPECT_EQ(stored["other"]["keep"], 1);
    EXPECT_EQ(stored["wordseg"]["extra"], "stays");
    // Turning off two boxes stores their whole groups, tags parted by blanks and groups by commas.
    // The list also carries a leading comma and the tags x and w, for which no box was turned off.
    EXPECT_EQ(stored["wordseg"]["topattr"], ",a ad an ag,v vg vd vn,x,w");
    EXPECT_EQ(stored["wordseg"]["useuserdict"], true);
    EXPECT_EQ(stored["wordseg"]["uselatin"], true);
    EXPECT_EQ(stored["wordseg"]["usenumer"], false);
    // The program uses the saved choice at once.
    EXPECT_EQ(BaseSettings.configs, storedConfigs());
    // In memory the blanks have become commas and one more closes the list, so each tag stands
    // between two commas.
    EXPECT_EQ(BaseSettings.wstopattr, QStringLiteral(",a,ad,an,ag,v,vg,vd,vn,x,w,"));
    EXPECT_TRUE(BaseSettings.wsuselatin);
}

TEST_F(WordSegSettingsTest, MemosShowTheirFilesAndSaveOnlyWhatChanged)
{
    // The closing line break matters: the memo shows "\n" breaks and drops the last one, so
    // writing this file back from the memo would change its bytes.
    ASSERT_TRUE(writeTestFile(userFile(),
                              CodePage::encode(QStringLiteral("杭研 nz\r\n研大\r\n"), CodePage::Ansi, true)));
    logic.init();
    EXPECT_EQ(logic.userMemo.text, QStringLiteral("杭研 nz\n研大"));
    EXPECT_FALSE(logic.userMemo.readOnly);
    EXPECT_TRUE(logic.blockedMemo.text.isEmpty());
    // The blocked words file does not exist yet, which counts as an empty memo and not as an
    // error.
    EXPECT_TRUE(boxes.boxes.isEmpty());

    logic.blockedMemo.text = QStringLiteral("的\n了");
    // The flag is what makes end() write a memo; setting the text alone does not raise it here.
    logic.blockedMemo.changed = true;
    const QByteArray userBefore = readAll(userFile());
    ASSERT_TRUE(logic.end());
    EXPECT_FALSE(logic.blockedMemo.changed);
    EXPECT_EQ(readAll(blockedFile()), CodePage::encode(QStringLiteral("的\r\n了"), CodePage::Ansi, true));
    EXPECT_EQ(readAll(userFile()), userBefore);

    // A file that cannot be written leaves the memo changed and says so.
    QFile::remove(blockedFile());
    // A folder under the file's name makes the write fail.
    ASSERT_TRUE(QDir().mkpath(blockedFile()));
    logic.blockedMemo.changed = true;
    EXPECT_FALSE(logic.end());
    EXPECT_TRUE(logic.blockedMemo.changed);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes.first().text.startsWith(QStringLiteral("词库文件保存失败：")));
}

TEST_F(WordSegSettingsTest, FilesTooLargeOrUnreadableAreNeverOverwritten)
{
    {
        // The inner block closes the file before init() looks at it.
        QFile big(userFile());
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(50000001));
    }
    ASSERT_TRUE(QDir().mkpath(blockedFile())); // a folder where the file should be: unreadable
    logic.init();
    // Only the large file brings up a box; the unreadable one just makes its memo read-only.
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes.first().text, QStringLiteral("用户自定义词库文件尺寸过大"));
    EXPECT_TRUE(logic.userMemo.readOnly);
    EXPECT_TRUE(logic.userMemo.text.isEmpty());
    EXPECT_TRUE(logic.blockedMemo.readOnly);

    // Even with the flag raised, a read-only memo is skipped, and end() still reports success.
    // Otherwise the empty memo would replace a file whose contents were never shown.
    logic.userMemo.changed = logic.blockedMemo.changed = true;
    EXPECT_TRUE(logic.end());
    EXPECT_EQ(QFileInfo(userFile()).size(), 50000001);
    EXPECT_TRUE(QFileInfo(blockedFile()).isDir());

    // The folder has to go before a file of the same name can be created.
    QDir(blockedFile()).removeRecursively();
    {
        QFile big(blockedFile());
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(10000001));
    }
    QFile::remove(userFile());
    boxes.boxes.clear();
    logic.init();
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes.first().text, QStringLiteral("用户禁用词库文件尺寸过大"));
    // init() also lifts the read-only state again: the user file is now missing, which leaves an
    // empty memo that can be edited.
    EXPECT_FALSE(logic.userMemo.readOnly);
}

TEST_F(WordSegSettingsTest, UpdateReplacesTheSegmentersUserDictionaryWhole)
{
    ASSERT_TRUE(LoadWordSegLib(WordSegLibraryFile));
    ASSERT_TRUE(wordSegmenter().installUserDictionary(UserDictionary()));
    ASSERT_TRUE(wordSegmenter().addUserWord(QStringLiteral("研大")));
    ASSERT_TRUE(wordSegmenter().addUserWord(QStringLiteral("网易杭")));
    logic.init();
    // Of the six lines, three are taken in: "杭研 nz", "研大" and the second "杭研". The two blank ones
    // and the last are passed over. The repeated word leaves two entries in the dictionary.
    logic.userMemo.text = QStringLiteral("杭研 nz\n\n  \n研大\n杭研\nnot a line at all");
    logic.userMemo.changed = true;

    QStringList titles, messages;
    QList<int> counts;
    // The callbacks hold references to locals of this test, while logic lives on until the fixture
    // is destroyed, so no update may run after the test body ends.
    logic.progress.title = [&](const QString &t) { titles.append(t); };
    logic.progress.count = [&](int n) { counts.append(n); };
    logic.progress.message = [&](const QString &m, bool) { messages.append(m); };
    ASSERT_TRUE(logic.updateUserDictionary());

    EXPECT_EQ(titles, QStringList({QStringLiteral("清理用户词"), QStringLiteral("导入用户词")}));
    EXPECT_EQ(messages, QStringList({QStringLiteral("清理用户词库结束 "), QStringLiteral("更新词汇结束")}));
    EXPECT_EQ(counts.last(), 3) << "lines taken in";
    EXPECT_TRUE(counts.contains(2)) << "words of the previous dictionary";
    EXPECT_EQ(wordSegmenter().userDictionary().size(), 2);
    // The old word 网易杭 is gone; had it stayed, it could still claim the 杭 that 杭研 needs.
    EXPECT_EQ(cut(QStringLiteral("网易杭研大厦")), "网易 杭研 大厦");
    // The segmenter's own file is UTF-8 and lists each word once. Both words end up with the tag
    // n: 研大 was given without a tag, and 杭研 last came without one.
    EXPECT_EQ(readAll(segmenterFile()), QByteArray("杭研 n\r\n研大 n\r\n"));
    EXPECT_FALSE(logic.userMemo.changed);
    // The user's file keeps the memo as typed, with its blank, repeated and unusable lines, and in
    // the ANSI code page.
    EXPECT_EQ(readAll(userFile()),
              CodePage::encode(QStringLiteral("杭研 nz\r\n\r\n  \r\n研大\r\n杭研\r\nnot a line at all"),
                               CodePage::Ansi, true));
}

TEST_F(WordSegSettingsTest, StoppedUpdateChangesAndSavesNothing)
{
    ASSERT_TRUE(LoadWordSegLib(WordSegLibraryFile));
    ASSERT_TRUE(wordSegmenter().installUserDictionary(UserDictionary()));
    ASSERT_TRUE(wordSegmenter().addUserWord(QStringLiteral("研大")));
    // Saving gives the segmenter's file known contents to compare with after the stop.
    ASSERT_TRUE(wordSegmenter().saveUserDictionary());
    const QByteArray segmenterBefore = readAll(segmenterFile());
    logic.init();
    logic.userMemo.text = QStringLiteral("杭研");
    logic.userMemo.changed = true;
    QString title;
    logic.progress.title = [&](const QString &t) { title = t; };
    // The stop comes while the words are taken in, as a click would during the event pumping.
    Installed idle(::services().idle, [&] {
        // The title changes to this one only after the clearing stage, so the stop comes when the
        // old words have already been dealt with and must still be there afterwards.
        if (title == QStringLiteral("导入用户词"))
            logic.requestStop();
    });
    EXPECT_FALSE(logic.updateUserDictionary());
    EXPECT_FALSE(logic.isUpdating());
    EXPECT_EQ(readAll(segmenterFile()), segmenterBefore);
    // The memo is not saved either: its file was never there and must not appear.
    EXPECT_FALSE(QFileInfo::exists(userFile()));
    EXPECT_TRUE(logic.userMemo.changed);
    EXPECT_EQ(wordSegmenter().userDictionary().size(), 1);
    EXPECT_TRUE(wordSegmenter().userDictionary().contains(QStringLiteral("研大")));
}

TEST_F(WordSegSettingsTest, UpdateOfAFileTooLargeToShowTakesTheFilesLines)
{
    ASSERT_TRUE(LoadWordSegLib(WordSegLibraryFile));
    QByteArray bytes = QStringLiteral("杭研\r\n").toUtf8();
    // The run of blanks puts the second word beyond 50,000,000 bytes, so finding both words shows
    // that the update reads the file to its end and not the empty memo.
    bytes += QByteArray(50000001, ' ');
    bytes += QStringLiteral("\r\n研大 nz\r\n").toUtf8();
    ASSERT_TRUE(writeTestFile(userFile(), bytes));
    logic.init();
    ASSERT_TRUE(logic.userMemo.readOnly);
    ASSERT_TRUE(logic.updateUserDictionary());
    EXPECT_EQ(wordSegmenter().userDictionary().size(), 2);
    // An unchanged size shows that the read-only memo was not written over the file.
    EXPECT_EQ(QFileInfo(userFile()).size(), bytes.size());
}

TEST_F(WordSegSettingsTest, UpdateFailuresSayWhy)
{
    ASSERT_TRUE(LoadWordSegLib(WordSegLibraryFile));
    // Nothing can replace the segmenter's user dictionary: the update stops before taking a word in.
    QFile::remove(segmenterFile());
    ASSERT_TRUE(QDir().mkpath(segmenterFile()));
    QString message;
    bool red = false;
    logic.progress.message = [&](const QString &m, bool error) {
        message = m;
        red = error;
    };
    logic.init();
    EXPECT_FALSE(logic.updateUserDictionary());
    EXPECT_TRUE(message.startsWith(QStringLiteral("清理用户词库失败 "))) << qPrintable(message);
    EXPECT_TRUE(red);

    // Data that does not load.
    UnloadWordSegLib();
    // This folder is made without the segmenter data, and the library was unloaded before, so the
    // update has to load it anew and fails.
    TestProgramFolder empty;
    EXPECT_FALSE(logic.updateUserDictionary());
    ASSERT_FALSE(boxes.boxes.isEmpty());
    EXPECT_EQ(boxes.boxes.last().text, QStringLiteral("分词模块加载失败"));
}
} // namespace
