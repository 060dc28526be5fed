// The plan columns the plan editor composes from several controls, read and written without the window.
#include "windows/plan/planvalues.h"

#include "engine/text/json.h"

#include <gtest/gtest.h>

namespace {

// A fixed fallback keeps the results independent of the clock. 14:07 appears in none of the stored
// blocks below, so a fallback cannot be mistaken for a time that was read.
const QTime Now(14, 7);

// The text between the tags is split at the semicolons into start, end and days. A wrong number of
// parts discards the whole block, while a bad time is replaced by itself and leaves the other
// parts in use.
TEST(PlanTimeWindowTest, ReadsTheStoredBlockAndFallsBackToNowAndEveryDay)
{
    // An end before the start, such as 23:00 to 01:00, is kept as it stands. Empty parts do not
    // count, so "23:00;;;" has one part and even its valid start is dropped. A day is ticked only
    // if its digit stands between two commas, so ",17," ticks neither 1 nor 7.
    const struct
    {
        const char *autotime;
        QTime start, end;
        const char *ticked; // days 1-7, "x" ticked
    } cases[] = {
        {"<@autotime@>23:00;01:00;,1,7,<@/autotime@>", QTime(23, 0), QTime(1, 0), "x-----x"},
        {"<@autotime@>8:05;17:30;,2,3,4,5,6,<@/autotime@>", QTime(8, 5), QTime(17, 30), "-xxxxx-"},
        {"<@autotime@>25:00;17:30;,3,<@/autotime@>", Now, QTime(17, 30), "--x----"}, // a time that is none
        {"<@autotime@>23:00;;;<@/autotime@>", Now, Now, "xxxxxxx"},          // one part after splitting
        {"<@autotime@>23:00;01:00;,1,;x<@/autotime@>", Now, Now, "xxxxxxx"}, // four parts
        {"garbage", Now, Now, "xxxxxxx"},
        {"", Now, Now, "xxxxxxx"},
        {"<@autotime@>23:00;01:00;,17,<@/autotime@>", QTime(23, 0), QTime(1, 0),
         "-------"}, // no ",1," nor ",7,"
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.autotime);
        const PlanTimeWindow window = ReadPlanTimeWindow(QString::fromUtf8(c.autotime), Now);
        EXPECT_EQ(window.start, c.start);
        EXPECT_EQ(window.end, c.end);
        // The array counts from 0 and the stored days from 1: days[0] is day 1.
        for (int day = 0; day < 7; ++day)
            EXPECT_EQ(window.days[day], c.ticked[day] == 'x') << "day " << day + 1;
    }
}

TEST(PlanTimeWindowTest, WritesTheTicketDaysEachBetweenCommas)
{
    // The days must be cleared explicitly, since a window that leaves them out has all seven
    // ticked, as the next one shows.
    PlanTimeWindow mondays{.start = QTime(9, 5), .end = QTime(18, 0), .days = {}};
    mondays.days[1] = true; // 星期一
    // Index 1 is written as day 2, so the stored week begins on Sunday. Hours are padded to 09:05,
    // though the reader also accepts 8:05.
    EXPECT_EQ(WritePlanTimeWindow(mondays), QStringLiteral("<@autotime@>09:05;18:00;,2,<@/autotime@>"));
    const PlanTimeWindow every{.start = QTime(0, 0), .end = QTime(23, 59)};
    const QString all = WritePlanTimeWindow(every);
    EXPECT_EQ(all, QStringLiteral("<@autotime@>00:00;23:59;,1,2,3,4,5,6,7,<@/autotime@>"));
    const PlanTimeWindow back = ReadPlanTimeWindow(all, Now);
    EXPECT_EQ(back.start, every.start);
    EXPECT_EQ(back.end, every.end);
    EXPECT_EQ(back.days, every.days);
    PlanTimeWindow none = every;
    none.days = {};
    // The lone comma keeps the third part from being empty. Without it the block would no longer
    // have three parts, and blocks with a wrong count are read as every day.
    EXPECT_EQ(WritePlanTimeWindow(none), QStringLiteral("<@autotime@>00:00;23:59;,<@/autotime@>"));
}

TEST(PlanLogSettingsTest, DefaultsForAnythingButAnObjectAndTheNineKeysWritten)
{
    // An empty object gives the same defaults as text that is no object. Of the three data
    // switches only dataInfo starts ticked.
    for (const char *logs : {"", "{}", "not json", "[1,2]", "\"text\""}) {
        SCOPED_TRACE(logs);
        const PlanLogSettings read = ReadPlanLogSettings(QString::fromUtf8(logs));
        EXPECT_FALSE(read.use);
        EXPECT_EQ(read.type, 0);
        EXPECT_EQ(read.maxsize, 100);
        EXPECT_EQ(read.cycle, 2);
        EXPECT_TRUE(read.dataInfo);
        EXPECT_FALSE(read.dataPost || read.dataResult);
    }
    // The numbers are stored as JSON strings and the switches as JSON booleans. Every value here
    // differs from its default, so a member that was not read would show.
    const PlanLogSettings full = ReadPlanLogSettings(QStringLiteral(
        R"({"use":true,"type":"2","path":"/var/log/ov","maxsize":"2048","cycle":"3","data_info":false,)"
        R"("data_post":true,"data_result":true})"));
    EXPECT_TRUE(full.use);
    EXPECT_EQ(full.type, 2);
    EXPECT_EQ(full.path, QStringLiteral("/var/log/ov"));
    EXPECT_EQ(full.maxsize, 2048);
    EXPECT_EQ(full.cycle, 3);
    EXPECT_FALSE(full.dataInfo);
    EXPECT_TRUE(full.dataPost && full.dataResult);

    // A number that does not read ends the reading there; what follows keeps its default.
    const PlanLogSettings broken = ReadPlanLogSettings(
        QStringLiteral(R"({"use":true,"type":"1","path":"p","maxsize":"big","cycle":"0"})"));
    EXPECT_EQ(broken.type, 1);
    EXPECT_EQ(broken.path, QStringLiteral("p"));
    // Reading stops at "big": maxsize stays 100, and cycle stays 2 although its "0" would read.
    // type and path come earlier and are kept.
    EXPECT_EQ(broken.maxsize, 100);
    EXPECT_EQ(broken.cycle, 2);

    Json written;
    ASSERT_TRUE(JsonText::parseObject(WritePlanLogSettings(full), &written));
    // Eight of the keys are those read above. The ninth is currfilename, which is written empty.
    EXPECT_EQ(written.size(), 9u);
    EXPECT_EQ(JsonText::readText(written, "currfilename"), QString());
    EXPECT_EQ(JsonText::readText(written, "type"), QStringLiteral("2"));
    EXPECT_EQ(JsonText::readText(written, "maxsize"), QStringLiteral("2048"));
    EXPECT_TRUE(written["use"].is_boolean() && written["data_post"].is_boolean());
    const PlanLogSettings again = ReadPlanLogSettings(WritePlanLogSettings(full));
    EXPECT_EQ(again.path, full.path);
    EXPECT_EQ(again.cycle, full.cycle);
}

TEST(PlanExtraSettingsTest, LegacySubFolderForAColumnThatIsNoObjectAndOtherKeysKept)
{
    // Text that is no object takes its subfolder from ymdir: 3 gives year, month and day, 1 gives
    // year and month, 9 gives none, and the delay is 0. With an object the third argument, 45, is
    // only the default for nextplandelay, so a stored 7 wins.
    const struct
    {
        const char *configs;
        int ymdir;
        const char *filesubpath;
        int nextplandelay;
    } cases[] = {
        {"", 3, "<[time=yyyy/mm/dd/]>", 0},
        {"not json", 1, "<[time=yyyy/mm/]>", 0},
        {"[]", 9, "", 0},
        {"{}", 3, "", 45}, // an object: ymdir is not looked at, nextplandelay defaults to delaytime
        {R"({"filesubpath":"<[time=yyyy]>","nextplandelay":7,"plandelaymax":3})", 0, "<[time=yyyy]>", 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.configs);
        const PlanExtraSettings read = ReadPlanExtraSettings(QString::fromUtf8(c.configs), c.ymdir, 45);
        EXPECT_EQ(read.filesubpath, QString::fromUtf8(c.filesubpath));
        EXPECT_EQ(read.nextplandelay, c.nextplandelay);
    }

    // The writer starts from the stored object and sets its own keys over it: keep survives, while
    // nosaveclist goes from true to the struct's false. The subfolder is trimmed on the way.
    const QString written = WritePlanExtraSettings(
        QStringLiteral(R"({"keep":"我的","nosaveclist":true})"),
        {.filesubpath = QStringLiteral("  <[time=yyyy/mm/]>  "), .autorepost = true, .plandelaymax = 90});
    Json object;
    ASSERT_TRUE(JsonText::parseObject(written, &object));
    EXPECT_EQ(JsonText::readText(object, "keep"), QStringLiteral("我的"));
    EXPECT_EQ(JsonText::readText(object, "filesubpath"), QStringLiteral("<[time=yyyy/mm/]>"));
    // The default is true here so that a missing key fails the check: false must really have been
    // written.
    EXPECT_FALSE(JsonText::readBool(object, "nosaveclist", true));
    EXPECT_TRUE(JsonText::readBool(object, "autorepost"));
    EXPECT_EQ(JsonText::readInt(object, "plandelaymax"), 90);
    EXPECT_TRUE(written.contains(QStringLiteral("我的"))) << "non-ASCII kept unescaped";
    ASSERT_TRUE(JsonText::parseObject(WritePlanExtraSettings(QStringLiteral("garbage"), {}), &object));
    // Nothing of the unreadable text is carried over, which leaves just the five keys the writer
    // sets.
    EXPECT_EQ(object.size(), 5u);
}

TEST(PlanPrefixTest, RefusesTheNineFileNameSymbolsOnly)
{
    // One symbol is enough, wherever it stands in the prefix.
    for (const char *prefix : {"a:b", "x*", "\"", "a/b", "<", ">", "?", "a\\b", "|"})
        EXPECT_TRUE(HasFileNameSymbol(QString::fromUtf8(prefix))) << prefix;
    // An empty prefix passes, and so does a dot. The full-width ： and ？ are characters of their
    // own, not the ASCII symbols, and pass too.
    for (const char *prefix : {"", "img_", "图片-", "a.b", "全角：？"})
        EXPECT_FALSE(HasFileNameSymbol(QString::fromUtf8(prefix))) << prefix;
}

} // namespace
