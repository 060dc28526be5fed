// The lock settings window: its key filter, its checks and what it stores, with real keys and clicks.
#include "engine/data/lockpassword.h"
#include "engine/data/settings.h"
#include "engine/text/encoding.h"
#include "support/itemclicks.h"
#include "support/modaldialogs.h"
#include "support/programfolder.h"
#include "support/recording.h"
#include "windows/admin/lockregistration.h"
#include "windows/admin/win_lockreg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// The tests write straight to BaseSettings and DataConfig, which are globals of the program, so
// the fixture holds an object for each of them. The window is declared last and would therefore be
// destroyed ahead of the prompts, settings and folder it works with.
class LockWindowTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    // The window goes first, while the other members still stand. Deletions posted with
    // deleteLater wait for an event loop, and none runs here, so they are carried out by hand
    // before the next test.
    void TearDown() override
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // May be called again within a test: the new window is built first, then the assignment
    // deletes the old one. State the window should find, such as islock, has to be set beforehand.
    // A failed ASSERT leaves only this helper, not the calling test.
    void open()
    {
        window = std::make_unique<Tfrm_lockreg>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    QLineEdit *field(const char *name) { return child<QLineEdit>(window.get(), name); }
    // Types key by key; characters without a key of their own come through the input method.
    static void type(QWidget *widget, const QString &text)
    {
        for (const QChar c : text) {
            // Below 0x80 the cast to char loses nothing. A character such as 锁 (U+9501) takes the
            // other branch.
            if (c.unicode() < 0x80)
                QTest::keyClick(widget, char(c.unicode()));
            else
                typeText(widget, QString(c));
        }
    }
    // Reads the database and not BaseSettings, so that a test can compare the two. A NULL comes
    // out as an empty string, which Qt compares equal to QString().
    QString storedValue() const
    {
        return folder.value(folder.baseDb(), QStringLiteral("select lockpwd from base")).toString();
    }
    QStringList boxes() const
    {
        QStringList texts;
        for (const auto &box : prompts.boxes)
            texts.append(box.text);
        return texts;
    }

    RunStateGuard runState;
    TestProgramFolder folder{TestProgramFolder::WithDataModule};
    Installed<TRDATABASE> settings{BaseSettings, TRDATABASE()};
    Installed<TRdataconfig> config{DataConfig, TRdataconfig()};
    RecordingPrompts prompts;
    std::unique_ptr<Tfrm_lockreg> window;
};
} // namespace

TEST_F(LockWindowTest, OnlyDigitsLettersPercentAndQuoteGoInAndEnterSaves)
{
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("锁定设置"));
    EXPECT_EQ(child<QLabel>(window.get(), "lheading")->text(),
              QStringLiteral("在此设置锁定密码，用于解锁配置窗口"));
    EXPECT_EQ(child<QLabel>(window.get(), "lnote")->text(), QStringLiteral("(1-15位数字或字母)"));
    for (const char *name : {"Epwd1", "Epwd2"}) {
        EXPECT_EQ(field(name)->echoMode(), QLineEdit::Password) << name;
        EXPECT_EQ(field(name)->maxLength(), 15) << name;
    }
    field("Epwd1")->setFocus();
    // Ten characters are typed and seven stay: the hyphen, 锁 and the space are dropped.
    type(field("Epwd1"), QStringLiteral("Ab-1%锁' z9"));
    EXPECT_EQ(field("Epwd1")->text(), QStringLiteral("Ab1%'z9"));
    // The key filter has to let editing keys through, not just the permitted characters.
    QTest::keyClick(field("Epwd1"), Qt::Key_Backspace);
    EXPECT_EQ(field("Epwd1")->text(), QStringLiteral("Ab1%'z"));
    // Six characters are already there and sixteen more would make 22, so input has to stop at 15.
    type(field("Epwd1"), QStringLiteral("0123456789abcdef"));
    EXPECT_EQ(field("Epwd1")->text().size(), 15);
    field("Epwd1")->clear();
    type(field("Epwd1"), QStringLiteral("Ab1%'z"));

    field("Epwd2")->setFocus();
    type(field("Epwd2"), QStringLiteral("Ab1%'y"));
    QTest::keyClick(field("Epwd2"), Qt::Key_Return);
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("两次输入密码不一致")});
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(storedValue(), QString());

    // Mending just the last character, y to z, works only if the refused attempt left both fields
    // filled.
    QTest::keyClick(field("Epwd2"), Qt::Key_Backspace);
    type(field("Epwd2"), QStringLiteral("z"));
    // Key_Enter is the keypad key and Key_Return, used above, the main one; both must submit.
    QTest::keyClick(field("Epwd2"), Qt::Key_Enter);
    EXPECT_FALSE(window->isVisible());
    const QString stored = storedValue();
    EXPECT_TRUE(stored.startsWith(QStringLiteral("pbkdf2-sha256$")));
    // The copy in memory must be the very string in the database. That string is not the typed
    // text, so the password itself is checked through LockPasswordMatches.
    EXPECT_EQ(BaseSettings.lockpwd, stored);
    EXPECT_TRUE(LockPasswordMatches(QStringLiteral("Ab1%'z"), stored));
}

TEST_F(LockWindowTest, BothEmptyRemovesTheLockAndAnOlderValueIsReplaced)
{
    const QString older = Base64EncodeUtf8(QStringLiteral("old"));
    ASSERT_TRUE(StoreLockPassword(older));
    // The older value now stands in both places, so the save below has to replace it in both.
    BaseSettings.lockpwd = older;
    open();
    type(field("Epwd1"), QStringLiteral("new1"));
    type(field("Epwd2"), QStringLiteral("new1"));
    clickChild(window.get(), "btn_reg");
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(IsOlderLockPasswordForm(storedValue()));
    EXPECT_TRUE(LockPasswordMatches(QStringLiteral("new1"), storedValue()));

    open();
    // Both fields are left untouched. Two empty texts are equal, so this counts as a valid entry
    // that removes the lock and not as a mismatch.
    clickChild(window.get(), "btn_reg");
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(storedValue(), QString());
    EXPECT_EQ(BaseSettings.lockpwd, QString());
    EXPECT_FALSE(DataConfig.islock);

    // "取消" stores nothing.
    open();
    // The two texts match and would be accepted by btn_reg, so only the choice of button keeps
    // them from being stored.
    type(field("Epwd1"), QStringLiteral("x"));
    type(field("Epwd2"), QStringLiteral("x"));
    clickChild(window.get(), "btn_close");
    EXPECT_EQ(storedValue(), QString());
    // Covers the three windows opened in this test, as the list is not cleared in between.
    EXPECT_TRUE(prompts.boxes.isEmpty());
}

TEST_F(LockWindowTest, WhileLockedNothingCanBeChanged)
{
    BaseSettings.lockpwd = LockPasswordValue(QStringLiteral("secret"));
    DataConfig.islock = true;
    open();
    // findChild is asked directly because nullptr is the expected answer: a locked program gets a
    // window without the fields and the save button, not one with them disabled.
    EXPECT_EQ(window->findChild<QLineEdit *>(QStringLiteral("Epwd1")), nullptr);
    EXPECT_EQ(window->findChild<QPushButton *>(QStringLiteral("btn_reg")), nullptr);
    clickChild(window.get(), "btn_close");
    EXPECT_FALSE(window->isVisible());
}

TEST_F(LockWindowTest, AFailedSaveKeepsTheWindowAndTheProgramAsTheyWere)
{
    // With no row left in base there is nowhere to put the password, which makes the save fail.
    ASSERT_TRUE(folder.exec(folder.baseDb(), QStringLiteral("delete from base")));
    BaseSettings.lockpwd = QStringLiteral("kept");
    open();
    type(field("Epwd1"), QStringLiteral("abc"));
    type(field("Epwd2"), QStringLiteral("abc"));
    clickChild(window.get(), "btn_reg");
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("锁定密码保存失败")});
    EXPECT_TRUE(window->isVisible());
    // The copy in memory may change only after the database has taken the value; otherwise the two
    // would disagree after a failure.
    EXPECT_EQ(BaseSettings.lockpwd, QStringLiteral("kept"));
    window->close();

    // Too long (a text that did not come through the field's limit) stores nothing.
    prompts.boxes.clear();
    // Sixteen characters, one over the limit. The row in base is still missing, so an attempt to
    // save would bring up the other message; the length must be checked before that.
    EXPECT_EQ(LockRegistration::registerPassword(QStringLiteral("0123456789abcdef"),
                                                 QStringLiteral("0123456789abcdef")),
              LockRegistration::Outcome::TooLong);
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("密码不能超过15位")});
}
