// The segmentation settings window on the offscreen platform, used with clicks and keys.
#include "engine/data/settings.h"
#include "engine/platform/services.h"
#include "engine/text/codepage.h"
#include "engine/text/json.h"
#include "run/wordseg.h"
#include "run/wordsegmenter.h"
#include "support/programfolder.h"
#include "support/recording.h"
#include "windows/admin/frm_wordseg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace {
// Drives the segmentation settings window with simulated clicks and keys, then looks for the
// effect in its controls, in the settings database and in two word files. The fixture gives each
// test its own program folder and loads the base settings before a window opens; the tests that
// import words also load the segmentation library first. Saved results are read past the window,
// from the configs column or as raw file bytes, so encoding and line breaks count too.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty bytes, just like an empty file, so the test of a
    // stopped update asks QFileInfo::exists about the user file instead.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class FrmWordSegTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, but TearDown still runs.
        ASSERT_TRUE(folder.isValid());
        LoadBaseSettings();
        // QFile creates no missing directories, so Data must exist before a test writes user.txt
        // itself. mkpath also succeeds when the directory is already there.
        ASSERT_TRUE(QDir().mkpath(folder.file(QStringLiteral("Data"))));
    }

    void TearDown() override
    {
        // Help windows are top-level, so they do not go away with the settings window that a test
        // holds.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->objectName() == u"TFrm_help")
                widget->close();
        // Delivers pending deleteLater calls now, while the folder, settings and prompts still
        // exist; they are destroyed only after TearDown.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A new window, shown and loaded as on its first activation.
    std::unique_ptr<Tfrm_wordseg> open()
    {
        auto window = std::make_unique<Tfrm_wordseg>();
        window->show();
        // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return
        // void.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QCoreApplication::processEvents();
        return window;
    }

    template <typename T> T *child(QWidget *window, const QString &name)
    {
        // The search goes through all levels of children. A missing name is recorded as a failure,
        // yet null still goes back to the caller.
        T *widget = window->findChild<T *>(name);
        EXPECT_NE(widget, nullptr) << qPrintable(name);
        return widget;
    }

    // Types the text key by key; characters without a key of their own come as the text of a key event, as
    // an input method delivers them.
    static void type(QWidget *widget, const QString &text)
    {
        // Walks UTF-16 units, so a character made of two units would arrive as two halves. The
        // words typed here have one unit per character.
        for (const QChar c : text) {
            if (c.unicode() < 0x80)
                QTest::keyClick(widget, char(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }

    QCheckBox *box(QWidget *window, int index)
    {
        return child<QCheckBox>(window, QStringLiteral("cgwsattr_%1").arg(index));
    }

    // Which overload runs depends on the static type: buttons come here, while a QCheckBox pointer
    // takes the one below. A check box passed as a plain QWidget would be clicked in its centre.
    void click(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }
    // On the box's indicator: a box is as wide as its column, and beyond its caption a click does nothing.
    void click(QCheckBox *box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }

    QString storedTopAttr() const
    {
        Json configs;
        JsonText::parseObject(
            folder.value(folder.baseDb(), QStringLiteral("select configs from base")).toString(), &configs);
        // Without a wordseg member an empty object stands in, so the lookup of topattr still has
        // an object to work on.
        return JsonText::readText(configs.value("wordseg", Json::object()), "topattr");
    }

    QString userFile() const { return folder.file(QStringLiteral("Data/user.txt")); }
    QString segmenterFile() const { return folder.file(QStringLiteral("dll/wordseg/userdict.txt")); }

    // Members are built in this order and destroyed in reverse, so both guards outlive the folder,
    // the installed settings and the prompts.
    RunStateGuard runState;
    ServicesGuard services;
    TestProgramFolder folder{TestProgramFolder::WithDataModule | TestProgramFolder::WithWordSegData};
    Installed<TRDATABASE> settings{BaseSettings, TRDATABASE(BaseSettings)};
    RecordingPrompts prompts;
};

TEST_F(FrmWordSegTest, ShowsTheTagTableTheMemosAndTheButtons)
{
    const auto window = open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("中文分词设置"));
    EXPECT_EQ(window->size(), QSize(834, 563));
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    auto *group = child<QGroupBox>(window.get(), QStringLiteral("cgwsattr"));
    EXPECT_EQ(group->title(), QStringLiteral("分词词性选择"));
    auto *grid = qobject_cast<QGridLayout *>(group->layout());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->columnCount(), 7);
    // The position in this list is the number in the box's object name: 形容词 is 10 and 动词 is 22.
    // The blank after 人名 belongs to the caption.
    const QStringList captions = {"用户自定义", "简称略语", "机构团体", "人名 ",     "地名",   "成语",
                                  "专名",       "名词",     "习用语",   "处所词",    "形容词", "区别词",
                                  "连词",       "叹词",     "方位词",   "数词",      "拟声词", "介词",
                                  "量词",       "代词",     "时间词",   "助词",      "动词",   "副词",
                                  "语气词",     "状态词",   "英文字词", "阿拉伯数字"};
    for (int i = 0; i < captions.size(); ++i) {
        EXPECT_EQ(box(window.get(), i)->text(), captions.at(i));
        // Never saved: everything on but the Latin letters and the digits.
        EXPECT_EQ(box(window.get(), i)->isChecked(), i < 26) << i;
    }
    for (const char *name : {"ltitle", "lwcount", "lmsg"})
        EXPECT_FALSE(child<QLabel>(window.get(), QString::fromLatin1(name))->isVisible()) << name;
    EXPECT_EQ(child<QLabel>(window.get(), QStringLiteral("ltitle"))->text(), QStringLiteral("用户词更新:"));
    EXPECT_EQ(child<QPushButton>(window.get(), QStringLiteral("Btn_ok"))->text(), QStringLiteral("保存设置"));
    EXPECT_EQ(child<QPushButton>(window.get(), QStringLiteral("Btn_do"))->text(),
              QStringLiteral("更新用户词库"));
}

TEST_F(FrmWordSegTest, ClearedBoxesAreSavedAndComeBackCleared)
{
    {
        // The inner scope destroys this window before the next one opens, so the cleared boxes can
        // only come back from what was stored.
        const auto window = open();
        click(box(window.get(), 10));
        click(box(window.get(), 22));
        click(child<QPushButton>(window.get(), QStringLiteral("Btn_ok")));
        EXPECT_TRUE(window->isVisible()) << "the window stays open";
        window->close();
    }
    // The stored text lists what is off, not what is on, so clearing two boxes gives a short list.
    // The leading comma and the closing x and w are part of the expected value.
    EXPECT_EQ(storedTopAttr(), QStringLiteral(",a ad an ag,v vg vd vn,x,w"));
    const auto window = open();
    for (int i = 0; i < 26; ++i)
        EXPECT_EQ(box(window.get(), i)->isChecked(), i != 10 && i != 22) << i;
}

TEST_F(FrmWordSegTest, TypedWordsAreUpdatedIntoTheSegmenterAndSaved)
{
    ASSERT_TRUE(LoadWordSegLib(WordSegLibraryFile));
    const auto window = open();
    auto *memo = child<QPlainTextEdit>(window.get(), QStringLiteral("muserdict"));
    auto *update = child<QPushButton>(window.get(), QStringLiteral("Btn_do"));
    memo->setFocus();
    type(memo, QStringLiteral("杭研"));
    // Return makes a line break in the memo; the saved file must have it as a carriage return and
    // line feed.
    QTest::keyClick(memo, Qt::Key_Return);
    type(memo, QStringLiteral("研大 nz"));
    // The whole update runs inside this click, so the checks below need no waiting.
    click(update);

    // After a completed update the button stays disabled until the text changes.
    EXPECT_FALSE(update->isEnabled());
    EXPECT_EQ(update->text(), QStringLiteral("更新词库"));
    EXPECT_EQ(child<QLabel>(window.get(), QStringLiteral("lmsg"))->text(), QStringLiteral("更新词汇结束"));
    EXPECT_EQ(child<QLabel>(window.get(), QStringLiteral("lwcount"))->text(), QStringLiteral("2"));
    EXPECT_TRUE(child<QLabel>(window.get(), QStringLiteral("ltitle"))->isVisible());
    EXPECT_EQ(wordSegmenter().userDictionary().size(), 2);
    EXPECT_EQ(readAll(userFile()), CodePage::encode(QStringLiteral("杭研\r\n研大 nz"), CodePage::Ansi, true));

    // Typing again makes the button available again.
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_TRUE(update->isEnabled());
}

TEST_F(FrmWordSegTest, SecondClickStopsTheUpdateAndNothingIsSaved)
{
    ASSERT_TRUE(LoadWordSegLib(WordSegLibraryFile));
    UserDictionary previous;
    previous.add(*ParseUserWordLine(u"研大"));
    // Gives the segmenter a known dictionary with a word other than the one typed below, so
    // keeping the old one and installing the new one can be told apart.
    ASSERT_TRUE(wordSegmenter().installUserDictionary(previous));
    const QByteArray segmenterBefore = readAll(segmenterFile());
    const auto window = open();
    auto *memo = child<QPlainTextEdit>(window.get(), QStringLiteral("muserdict"));
    auto *update = child<QPushButton>(window.get(), QStringLiteral("Btn_do"));
    auto *title = child<QLabel>(window.get(), QStringLiteral("ltitle"));
    memo->setFocus();
    type(memo, QStringLiteral("杭研"));

    // The update lets events through while it runs; the user clicks the button once the import has begun.
    QString captionWhileRunning;
    bool clicked = false;
    Installed idle(::services().idle, [&] {
        QCoreApplication::processEvents();
        if (!clicked && title->text() == QStringLiteral("导入用户词")) {
            // Set before the click, because handling the click may let idle run again, and a
            // second click must not follow.
            clicked = true;
            // Read before the click, since the caption changes back once the update has stopped.
            captionWhileRunning = update->text();
            click(update);
        }
    });
    click(update);

    // Without this check the test could pass its later steps for an update that was never
    // interrupted.
    EXPECT_TRUE(clicked);
    EXPECT_EQ(captionWhileRunning, QStringLiteral("停止更新"));
    // Unlike after a completed update, the button stays enabled, so the user can start again.
    EXPECT_TRUE(update->isEnabled());
    EXPECT_EQ(update->text(), QStringLiteral("更新词库"));
    EXPECT_FALSE(QFileInfo::exists(userFile()));
    EXPECT_EQ(readAll(segmenterFile()), segmenterBefore);
    // The size alone proves little: the typed list also holds one word. The check for 研大 below
    // shows that the old dictionary survived.
    EXPECT_EQ(wordSegmenter().userDictionary().size(), 1);
    EXPECT_TRUE(wordSegmenter().userDictionary().contains(QStringLiteral("研大")));
}

TEST_F(FrmWordSegTest, AFileTooLargeToShowStaysUntouched)
{
    {
        QFile big(userFile());
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // resize sets the length without any content being written here. The block then closes the
        // file before the window looks at it.
        ASSERT_TRUE(big.resize(50000001));
    }
    const auto window = open();
    ASSERT_EQ(prompts.boxes.size(), 1);
    EXPECT_EQ(prompts.boxes.first().text, QStringLiteral("用户自定义词库文件尺寸过大"));
    auto *memo = child<QPlainTextEdit>(window.get(), QStringLiteral("muserdict"));
    EXPECT_TRUE(memo->isReadOnly());
    memo->setFocus();
    type(memo, QStringLiteral("x"));
    EXPECT_TRUE(memo->toPlainText().isEmpty());
    // The memo is empty because the file was not loaded, so saving must not write that emptiness
    // over the user's list.
    click(child<QPushButton>(window.get(), QStringLiteral("Btn_ok")));
    EXPECT_EQ(QFileInfo(userFile()).size(), 50000001);
}

TEST_F(FrmWordSegTest, HelpImagesShowTheirHelp)
{
    const auto window = open();
    struct Case
    {
        const char *image;
        QString title;
        QString text;
    } cases[] = {
        {"imguserhelp", QStringLiteral("帮助：分词-用户词库"),
         QStringLiteral("用户自定义分词词库\r\n　　当词性勾选[用户自定义]后生效，以换行分隔词条；")},
        {"imgbadhelp", QStringLiteral("帮助：分词-禁用词库"),
         QStringLiteral("用户禁用分词词库\r\n　　当词性勾选[用户自定义]后生效，以换行分隔词条；")},
    };
    for (const Case &c : cases) {
        click(child<QToolButton>(window.get(), QString::fromLatin1(c.image)));
        // The help is a window of its own and no child of the settings window, so it is looked up
        // among the top-level widgets.
        QWidget *help = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->objectName() == u"TFrm_help" && widget->isVisible())
                help = widget;
        ASSERT_NE(help, nullptr) << c.image;
        EXPECT_EQ(help->findChild<QLabel *>(QStringLiteral("headp"))->text(), c.title);
        // Brings both kinds of line break to one form: a plain line feed gets its carriage return,
        // and one that already had it is briefly doubled and then reduced again. The string is a
        // copy because replace changes it in place.
        QString shown = help->findChild<QPlainTextEdit *>(QStringLiteral("info"))->toPlainText();
        EXPECT_EQ(shown.replace(u'\n', QStringLiteral("\r\n"))
                      .replace(QStringLiteral("\r\r\n"), QStringLiteral("\r\n")),
                  c.text);
    }
}
} // namespace
