/*
 * Checks how value templates are expanded, that is, texts whose tags stand for step counters,
 * sub-loops, random text and times. A template carries its own state: ExpandValueMarkers writes
 * the next number back into the string it is given, so most tests expand one string several times
 * through uses() and then compare the values and the rewritten template. ExpandValueMarkersTest
 * lists such a series up to a limit. The helpers for random text, times and number words are
 * called directly, the time patterns with fixed dates.
 */
#include "engine/rules/valuetemplate.h"
#include "engine/text/random.h"

#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// Successive values of a template, which is advanced in place.
QStringList uses(QString &valueTemplate, int count)
{
    QStringList values;
    for (int i = 0; i < count; ++i) {
        QString value;
        ExpandValueMarkers(valueTemplate, value);
        values << value;
    }
    return values;
}

const QDateTime saturday(QDate(2013, 5, 4), QTime(7, 8, 9));

} // namespace

TEST(ValueTemplate, StepCountersCountLoopAndStop)
{
    // After the mode come start, end, step and current number. A call gives out the current 002
    // and only then writes 003 back, keeping the three digits; the next two uses give 003 and,
    // past the end, the start 001.
    QString looping = QStringLiteral("p<%s=loop,001,003,1,002%>");
    QString value;
    ExpandValueMarkers(looping, value);
    EXPECT_EQ(value, QStringLiteral("p002"));
    EXPECT_EQ(looping, QStringLiteral("p<%s=loop,001,003,1,003%>"));
    EXPECT_EQ(uses(looping, 2), (QStringList{"p003", "p001"}));

    QString stopping = QStringLiteral("<%s=noloop,001,003,1,002%>");
    EXPECT_EQ(uses(stopping, 3), (QStringList{"002", "003", "003"}));
    // A start above the end counts down, though the step is still written as a positive number;
    // after 1 the counter stays there because of noloop.
    QString down = QStringLiteral("<%s=noloop,10,1,3,10%>");
    EXPECT_EQ(uses(down, 5), (QStringList{"10", "7", "4", "1", "1"}));
    // A current number outside the range is pulled to the nearer bound: 9 in 1 to 5 gives 5, and
    // the next step loops to 1.
    QString outside = QStringLiteral("<%s=loop,1,5,1,9%>");
    EXPECT_EQ(uses(outside, 2), (QStringList{"5", "1"}));
    // Two counters in one template move together; a tag written in upper case is taken too.
    QString pair = QStringLiteral("a<%s=loop,1,2,1,1%>b<%S=loop,10,30,10,10%>");
    EXPECT_EQ(uses(pair, 3), (QStringList{"a1b10", "a2b20", "a1b30"}));
}

TEST(ValueTemplate, EachCounterAdvancesOnceEvenWhenItsNewTagReadsLikeAnother)
{
    // The first counter's advanced tag is the second's current one; it must not advance again as the second.
    QString pages = QStringLiteral("a<%s=loop,1,3,1,1%>b<%s=loop,1,3,1,2%>");
    EXPECT_EQ(uses(pages, 4), (QStringList{"a1b2", "a2b3", "a3b1", "a1b2"}));
    EXPECT_EQ(pages, QStringLiteral("a<%s=loop,1,3,1,2%>b<%s=loop,1,3,1,3%>"));
}

TEST(ValueTemplate, SubLoopRunsThroughItsRangeForEveryStep)
{
    // The step counter moves on only when the sub-loop wraps. Two steps of three numbers make six
    // values, so the seventh is list_1_1 again.
    QString list = QStringLiteral("list_<%s=loop,1,2,1,1%>_<%l=loop,1,3,1,1%>");
    EXPECT_EQ(uses(list, 7), (QStringList{"list_1_1", "list_1_2", "list_1_3", "list_2_1", "list_2_2",
                                          "list_2_3", "list_1_1"}));
    // Alone, a sub-loop counts like a looping step counter, whatever its flag says.
    QString alone = QStringLiteral("p<%l=noloop,1,2,1,1%>");
    EXPECT_EQ(uses(alone, 3), (QStringList{"p1", "p2", "p1"}));
}

TEST(ValueTemplate, TimeTagsInCountersAreKeptWhenTheTemplateIsRewritten)
{
    const QString year = QString::number(QDate::currentDate().year());
    // Time tags are filled in before the numbers are read. In 2013 the range would be 201301 to
    // 201303; the current 1 lies below it and gives 201301, and then only the current field is
    // replaced, by 201302.
    QString yearly = QStringLiteral("<%s=noloop,<[time=yyyy]>01,<[time=yyyy]>03,1,1%>");
    QString value;
    ExpandValueMarkers(yearly, value);
    EXPECT_EQ(value, year + QStringLiteral("01"));
    EXPECT_EQ(yearly, QStringLiteral("<%s=noloop,<[time=yyyy]>01,<[time=yyyy]>03,1,") + year +
                          QStringLiteral("02%>"));
    // A current number written as a time tag is never rewritten.
    QString fixed = QStringLiteral("<%s=loop,1,999999,1,<[time=yyyy]>%>");
    const QString before = fixed;
    EXPECT_EQ(uses(fixed, 2), (QStringList{year, year}));
    EXPECT_EQ(fixed, before);
}

TEST(ValueTemplate, MalformedTemplatesGiveEmptyNumbersAndStayUnchanged)
{
    // In turn: a letter as start, a missing field, a step of zero, a negative step, a field too
    // many. The tag gives empty text and the x around it stays.
    const QString broken[] = {
        QStringLiteral("x<%s=loop,a,3,1,1%>"),   QStringLiteral("x<%s=loop,1,3,1%>"),
        QStringLiteral("x<%s=loop,1,3,0,1%>"),   QStringLiteral("x<%s=loop,1,3,-2,1%>"),
        QStringLiteral("x<%s=loop,1,3,1,1,1%>"),
    };
    for (const QString &original : broken) {
        QString valueTemplate = original;
        EXPECT_EQ(uses(valueTemplate, 2), (QStringList{"x", "x"})) << original.toStdString();
        EXPECT_EQ(valueTemplate, original);
    }
    QString badSubLoop = QStringLiteral("x<%s=loop,1,2,1,1%><%l=loop,1,x,1,1%>");
    EXPECT_EQ(uses(badSubLoop, 2), (QStringList{"x1", "x2"}));
    // Without a readable counter of either kind there is no value at all.
    for (QString nothing : {QStringLiteral("x<%l=loop,1,x,1,1%>"), QStringLiteral("x<%s=loop,1,2,1,1")}) {
        // Here the x is lost as well. An unreadable sub-loop or a step tag that is never closed
        // does not count as a step counter, whereas the closed step tags with bad fields above do,
        // and keep their x.
        const QString original = nothing;
        EXPECT_EQ(uses(nothing, 1), QStringList{QString()});
        EXPECT_EQ(nothing, original);
    }
    EXPECT_EQ(ExpandValueMarkersTest(QStringLiteral("x<%s=loop,a,3,1,1%>"), 5), QString());
}

TEST(ValueTemplate, PreviewListsValuesWithoutChangingTheTemplate)
{
    // The preview starts at the current numbers and stops at the end of the ranges instead of
    // looping: two values are left in step 1 and three in step 2, so five lines come out for a
    // limit of ten.
    EXPECT_EQ(ExpandValueMarkersTest(QStringLiteral("p_<%s=loop,1,2,1,1%>_<%l=loop,1,3,1,2%>"), 10),
              QStringLiteral("p_1_2\r\np_1_3\r\np_2_1\r\np_2_2\r\np_2_3\r\n"));
    EXPECT_EQ(ExpandValueMarkersTest(QStringLiteral("p_<%s=loop,1,2,1,1%>_<%l=loop,1,3,1,2%>"), 3),
              QStringLiteral("p_1_2\r\np_1_3\r\np_2_1\r\n"));
    EXPECT_EQ(ExpandValueMarkersTest(QStringLiteral("<%s=loop,05,1,2,5%>.<%s=loop,1,2,1,1%>"), 10),
              QStringLiteral("5.1\r\n3.2\r\n1.1\r\n"));
    EXPECT_EQ(ExpandValueMarkersTest(QStringLiteral("p<%l=loop,1,3,1,2%>"), 10),
              QStringLiteral("p2\r\np3\r\n"));
    EXPECT_EQ(ExpandValueMarkersTest(QStringLiteral("a<%rs=2-2,x%>"), 10), QStringLiteral("axx"));
    // The range holds a billion numbers, so the limit has to bound the work too; listing the whole
    // range before cutting it to two lines would take far too long.
    EXPECT_EQ(ExpandValueMarkersTest(QStringLiteral("<%s=loop,1,1000000000,1,1%>"), 2),
              QStringLiteral("1\r\n2\r\n"));
}

TEST(ValueTemplate, RandomPicksAndStrings)
{
    // Seeded before the first draw, because the checks on word coverage and on differing draws
    // below rest on chance.
    seedRandomGenerator(3);
    const QRegularExpression pickForm(QStringLiteral("^([1-9][0-9]?|[a-z]|[A-Z]|中国)$"));
    QSet<QString> words;
    for (int i = 0; i < 200; ++i) {
        const QString pick = ExpandRandomPick(QStringLiteral("<%r=1-99,a-z,A-Z,中国%>"));
        ASSERT_TRUE(pickForm.match(pick).hasMatch()) << pick.toStdString();
        words << ExpandRandomPick(QStringLiteral("<%R=abc,9527,中国%>"));
    }
    EXPECT_EQ(words, (QSet<QString>{"abc", "9527", QStringLiteral("中国")}));
    // A range needs two numbers or two single letters as its ends. Two hyphens, or ends of two
    // letters, make the item an ordinary word that is picked whole.
    EXPECT_EQ(ExpandRandomPick(QStringLiteral("<%r=5-5%>|<%r=x-y-z%>|<%r=ab-cd%>")),
              QStringLiteral("5|x-y-z|ab-cd"));
    // Of the 2081 code units in this range 2048 are surrogates, which are no characters on their
    // own. Only the 16 below and the 17 above that block may be drawn, so 200 unfiltered picks
    // would almost surely fail.
    for (int i = 0; i < 200; ++i)
        ASSERT_FALSE(ExpandRandomPick(QString::fromUtf16(u"<%r=\uD7F0-\uE010%>")).at(0).isSurrogate());
    QSet<QString> twice;
    for (int i = 0; i < 50; ++i) {
        const QStringList draws = ExpandRandomPick(QStringLiteral("<%r=1-9%>,<%r=1-9%>")).split(u',');
        twice << (draws[0] == draws[1] ? QStringLiteral("same") : QStringLiteral("different"));
    }
    EXPECT_TRUE(twice.contains(QStringLiteral("different"))); // each tag draws on its own

    // Unlike the picks above, random-string tags that are written alike share one drawn text: \1
    // demands the same eight digits again, which two separate draws would give once in a hundred
    // million.
    const QString digits = ExpandRandomString(QStringLiteral("<%rs=8-8,0123456789%>/<%rs=8-8,0123456789%>"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^(\\d{8})/\\1$")).match(digits).hasMatch())
        << digits.toStdString();
    for (int i = 0; i < 50; ++i) {
        const QString drawn = ExpandRandomString(QStringLiteral("<%RS=2-4,ab😀%>"));
        // Lengths count characters, not UTF-16 units: the emoji takes two units, so four drawn
        // characters can have a size() of eight.
        const qsizetype length = drawn.toUcs4().size();
        ASSERT_TRUE(length >= 2 && length <= 4 &&
                    QRegularExpression(QStringLiteral("^[ab😀]+$")).match(drawn).hasMatch());
    }
    // Unreadable tags stay as written and do not stop the others; a huge length is capped.
    EXPECT_EQ(ExpandRandomString(QStringLiteral("<%rs=a-b,xy%><%rs=3,xy%><%rs=1-1,%><%rs=1-1,z%>")),
              QStringLiteral("<%rs=a-b,xy%><%rs=3,xy%><%rs=1-1,%>z"));
    EXPECT_LE(ExpandRandomString(QStringLiteral("<%rs=999999999-999999999,a%>")).size(), 100000);
}

TEST(ValueTemplate, TimeFormats)
{
    struct Case
    {
        const char16_t *format;
        const char16_t *expected;
    };
    // Lower-case codes give digits and upper-case ones Chinese words; doubling a lower-case month,
    // day or clock code pads it to two digits. Codes are replaced inside words too: in "Today" the
    // d becomes 4 and the y becomes 2013, while T, o and a are no codes and stay. The number for u
    // is the date and time read as UTC: 15829 days of 86400 seconds plus 25689 seconds.
    const Case cases[] = {
        {u"y-mm-dd hh:ii:ss", u"2013-05-04 07:08:09"},
        {u"yyyy/yy m/d h:i:s", u"2013/13 5/4 7:8:9"},
        {u"Y年M月D日", u"二零一三年五月四日"},
        {u"YYYY YY H时I分S秒", u"二零一三 一三 七时八分九秒"},
        {u"W w", u"星期六 Saturday"},
        {u"u", u"1367651289"},
        {u"Today", u"To4a2013"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatTimePattern(QString::fromUtf16(c.format), saturday), QString::fromUtf16(c.expected));
    const QDateTime sunday = saturday.addDays(1);
    EXPECT_EQ(DayOfWeekText(QStringLiteral("zh"), sunday), QStringLiteral("星期日"));
    EXPECT_EQ(DayOfWeekText(QStringLiteral("en"), sunday), QStringLiteral("Sunday"));
    EXPECT_EQ(FormatTimePattern(QStringLiteral("H:I:S"), QDateTime(QDate(2013, 1, 1), QTime(23, 40, 0))),
              QStringLiteral("二十三:四十:零"));
    // Each of the two functions expands one spelling of the time tag, in either letter case, and
    // leaves the other spelling as text.
    EXPECT_EQ(ExpandTimeFieldMarker(QStringLiteral("a<[time= yyyy ]>b<[TIME=mm]><%t=dd%>"), saturday),
              QStringLiteral("a2013b05<%t=dd%>"));
    EXPECT_EQ(ExpandTimeMarker(QStringLiteral("<%t=dd%>/<%T=dd%>/<[time=dd]>"), saturday),
              QStringLiteral("04/04/<[time=dd]>"));
}

TEST(ValueTemplate, NumberHelpersAndMarkerText)
{
    EXPECT_EQ(TimeWordByIndex(0), QStringLiteral("零"));
    EXPECT_EQ(TimeWordByIndex(10), QStringLiteral("十"));
    EXPECT_EQ(TimeWordByIndex(11), QStringLiteral("十一"));
    EXPECT_EQ(TimeWordByIndex(20), QStringLiteral("二十"));
    EXPECT_EQ(TimeWordByIndex(59), QStringLiteral("五十九"));
    // From 60 on there is no word for the tens, so 65 leaves only its unit and 70 nothing.
    EXPECT_EQ(TimeWordByIndex(65), QStringLiteral("五"));
    EXPECT_EQ(TimeWordByIndex(70), QString());
    EXPECT_EQ(TimeWordByIndex(-1), QString());
    EXPECT_EQ(DigitsAsWords(QStringLiteral("2013"), 4), QStringLiteral("二零一三"));
    EXPECT_EQ(DigitsAsWords(QStringLiteral("2013"), 2), QStringLiteral("二零"));
    EXPECT_EQ(DigitsAsWords(QStringLiteral("2013"), 0), QStringLiteral("二"));
    EXPECT_EQ(DigitsAsWords(QStringLiteral("7"), 3), QStringLiteral("七"));
    EXPECT_EQ(DigitsAsWords(QStringLiteral("x1"), 2), QString());
    // PadNumberText cuts to the last digits when the number is longer than the width, with or
    // without padding. ZeroPad below does not cut, and counts the minus sign in its width.
    EXPECT_EQ(PadNumberText(12345, 3, false), QStringLiteral("345"));
    EXPECT_EQ(PadNumberText(5, 3, true), QStringLiteral("005"));
    EXPECT_EQ(PadNumberText(5, 3, false), QStringLiteral("5"));
    EXPECT_EQ(PadNumberText(5, -2, true), QStringLiteral("5"));
    EXPECT_EQ(ZeroPad(3, 5), QStringLiteral("005"));
    EXPECT_EQ(ZeroPad(1, 123), QStringLiteral("123"));
    EXPECT_EQ(ZeroPad(3, -5), QStringLiteral("-05"));
    EXPECT_EQ(ZeroPad(-4, 5), QStringLiteral("5"));

    // Kind names are matched with their letter case, so "Step" gives nothing although "step" is
    // known. The value is trimmed before it is put into the tag.
    const std::pair<const char *, const char *> kinds[] = {
        {"data", "<[v]>"},
        {"time", "<[time=v]>"},
        {"newtime", "<%t=v%>"},
        {"noeq", "<%eq!=v%>"},
        {"varnoin", "<%var!=v%>"},
        {"random", "<%r=v%>"},
        {"randompos", "<%p=v%>"},
        {"rndstr", "<%rs=v%>"},
        {"step", "<%s=v%>"},
        {"steploop", "<%l=v%>"},
        {"Step", ""},
        {"other", ""},
    };
    for (const auto &[kind, text] : kinds)
        EXPECT_EQ(MarkerText(QStringLiteral(" v "), QString::fromLatin1(kind)), QString::fromLatin1(text))
            << kind;
    EXPECT_EQ(MarkerText(QStringLiteral("  "), QStringLiteral("data")), QString());
}

namespace {

// "{Y}" in an expected text stands for the current year.
QString withYear(const char16_t *text)
{
    return QString::fromUtf16(text).replace(QStringLiteral("{Y}"),
                                            QString::number(QDate::currentDate().year()));
}

} // namespace

// Templates whose tags repeat, differ only in case, nest time tags, hold more than one sub-loop or hold tag
// openers inside tag values: successive values and the template after them.
TEST(ValueTemplate, TableOfTemplatesKeepsItsValuesAndAdvancedTemplates)
{
    struct Case
    {
        const char16_t *valueTemplate;
        // One entry for each use, so the length of this list also sets how often the template is
        // expanded before it is compared with advanced.
        std::vector<const char16_t *> values;
        const char16_t *advanced;
    };
    // Counters that differ only in letter case count as the same one: they step together and are
    // both written back as %s=loop. With several sub-loops, the first and those written like it
    // run, while a different one stays in the value as text. A noloop sub-loop is written back as
    // loop. In the fifth template the sub-loop has two numbers, so both step counters move at
    // every second use: x1y5z1, x1y5z2, x2y3z1.
    const Case cases[] = {
        {u"a<%s=loop,1,3,1,1%>b<%s=loop,1,3,1,1%>",
         {u"a1b1", u"a2b2", u"a3b3", u"a1b1"},
         u"a<%s=loop,1,3,1,2%>b<%s=loop,1,3,1,2%>"},
        {u"a<%s=loop,1,3,1,1%>b<%S=LOOP,1,3,1,1%>",
         {u"a1b1", u"a2b2"},
         u"a<%s=loop,1,3,1,3%>b<%s=loop,1,3,1,3%>"},
        {u"<%rs=2-2,x%>-<%s=noloop,01,10,3,01%>-<[time=yyyy]>-<%t=yyyy%>",
         {u"xx-01-{Y}-{Y}", u"xx-04-{Y}-{Y}", u"xx-07-{Y}-{Y}", u"xx-10-{Y}-{Y}", u"xx-10-{Y}-{Y}"},
         u"<%rs=2-2,x%>-<%s=noloop,01,10,3,10%>-<[time=yyyy]>-<%t=yyyy%>"},
        {u"p<%s=loop,1,<[time=yyyy]>,1,<[time=yyyy]>%>",
         {u"p{Y}", u"p{Y}"},
         u"p<%s=loop,1,<[time=yyyy]>,1,<[time=yyyy]>%>"},
        {u"x<%s=loop,1,2,1,1%>y<%s=loop,5,1,2,5%>z<%l=noloop,1,2,1,1%>",
         {u"x1y5z1", u"x1y5z2", u"x2y3z1", u"x2y3z2", u"x1y1z1", u"x1y1z2", u"x2y5z1"},
         u"x<%s=loop,1,2,1,2%>y<%s=loop,5,1,2,5%>z<%l=loop,1,2,1,2%>"},
        {u"<%l=loop,1,2,1,1%>-<%l=loop,1,2,1,1%>",
         {u"1-1", u"2-2", u"1-1"},
         u"<%l=loop,1,2,1,2%>-<%l=loop,1,2,1,2%>"},
        {u"<%l=loop,1,2,1,1%>-<%l=loop,7,9,1,7%>",
         {u"1-<%l=loop,7,9,1,7%>", u"2-<%l=loop,7,9,1,7%>"},
         u"<%l=loop,1,2,1,1%>-<%l=loop,7,9,1,7%>"},
        {u"a<%s=loop,1,\r\n3,1,1%>", {u"", u""}, u"a<%s=loop,1,\r\n3,1,1%>"},
        {u"<%rs=3-3,a%><%rs=3-3,a%><%RS=1-1,b%><%s=loop,1,2,1,1%>",
         {u"aaaaaab1", u"aaaaaab2"},
         u"<%rs=3-3,a%><%rs=3-3,a%><%RS=1-1,b%><%s=loop,1,2,1,1%>"},
        {u"<[time=yyyy]><[TIME=yyyy]><%t=yyyy%><%T=yyyy%>",
         {u"{Y}{Y}{Y}{Y}"},
         u"<[time=yyyy]><[TIME=yyyy]><%t=yyyy%><%T=yyyy%>"},
        // A drawn or formatted text that holds a tag's opening makes a tag of what follows it.
        {u"<%rs=1-1,<%>%rs=1-1,x%>|<%rs=1-1,x%>", {u"x|x"}, u"<%rs=1-1,<%>%rs=1-1,x%>|<%rs=1-1,x%>"},
        {u"<[time=<yyyy]>|<[time=yyyy]>", {u"<{Y}|{Y}"}, u"<[time=<yyyy]>|<[time=yyyy]>"},
        {u"a<%s=loop,1,2,1,1%>b<%s=bad%>c<%s=loop,1,3,1,1%>",
         {u"a1bc1", u"a2bc2", u"a1bc3"},
         u"a<%s=loop,1,2,1,2%>b<%s=bad%>c<%s=loop,1,3,1,1%>"},
    };
    for (const Case &c : cases) {
        QString valueTemplate = QString::fromUtf16(c.valueTemplate);
        QStringList expected;
        for (const char16_t *value : c.values)
            expected << withYear(value);
        const std::string name = QString::fromUtf16(c.valueTemplate).toStdString();
        EXPECT_EQ(uses(valueTemplate, int(expected.size())).join(u'|').toStdString(),
                  expected.join(u'|').toStdString())
            << name;
        EXPECT_EQ(valueTemplate.toStdString(), withYear(c.advanced).toStdString()) << name;
    }
}

TEST(ValueTemplate, PreviewOfRepeatedAndUnreadableTags)
{
    EXPECT_EQ(ExpandValueMarkersTest(
                  QStringLiteral("a<%s=loop,1,3,1,1%>b<%S=LOOP,1,3,1,1%>c<%s=loop,7,9,1,7%>"), 5),
              QStringLiteral("a1b1c7\r\na2b2c8\r\na3b3c9\r\n"));
    // Unreadable step tags turn into empty text and do not end the preview, whose two lines come
    // from the sub-loop alone.
    EXPECT_EQ(ExpandValueMarkersTest(QStringLiteral("<%s=x%>a<%l=loop,1,2,1,1%>b<%s=y%>"), 5),
              QStringLiteral("a1b\r\na2b\r\n"));
    EXPECT_EQ(ExpandValueMarkersTest(QStringLiteral("<%s=loop,1,2,1,1%>.<%s=bad%>.<%l=loop,1,2,1,2%>"), 5),
              QStringLiteral("1..2\r\n2..1\r\n2..2\r\n"));
}
