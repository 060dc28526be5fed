/*
 * Checks how the data items of a collected page get their values, using small JSON page documents
 * built in memory. AnalysePageItems comes first and cuts raw values from the HTML or fills them
 * from a fixed template. ProcessDataItems then sends the items of the chosen pass through a chain
 * of steps, and QuotePageItems does the same for items whose template names other items. These
 * calls change the document in place, so the tests read results back from it and from the recorded
 * log. The fixture supplies the job, the run state and empty hooks, and a test that needs a
 * working hook installs its own for its scope.
 */
#include "engine/data/settings.h"
#include "engine/platform/clock.h"
#include "engine/platform/runstate.h"
#include "engine/platform/services.h"
#include "engine/rules/cleaning.h"
#include "engine/text/random.h"
#include "pagedocumenttest.h"
#include "run/dataitems.h"
#include "run/hooks.h"
#include "support/installers.h"
#include "support/qtprinters.h"
#include "support/recording.h"

#include <gtest/gtest.h>

namespace {

// Stands between two cleaning group blocks when a test stores more than one group in the same
// text.
const QString CrLf = QStringLiteral("\r\n");

QString text(const Json &object, const char *key)
{
    return JsonText::readText(object, key);
}

// A clean run state, empty hooks, the log recorded, and a job with a list row.
class DataItemsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fixed seed makes the random draws, such as the keyword count for segmentation, repeat
        // from run to run.
        seedRandomGenerator(7);
        // The Stop test at the end relies on this: it expects the flag to have gone back to false,
        // which proves something only if it starts as true.
        runState().Working = true;
        job.listtitle = QStringLiteral("列表里的标题");
        job.link = QStringLiteral("http://site.test/a/1.html");
        job.listlink = QStringLiteral("http://site.test/list.html");
    }
    // BaseSettings is global and none of the guard members below covers it, so switches such as
    // wsisvalid would otherwise leak into the next test.
    void TearDown() override { BaseSettings = TRDATABASE(); }

    // A one-page document whose items are the given JSON members.
    static Json page(const QString &items, const QString &url = QStringLiteral("http://site.test/a/1.html"))
    {
        // Both arguments go in with a single arg call, which replaces the two places at once. A
        // percent sequence inside the items is therefore not taken for a placeholder. The items
        // are pasted in as raw JSON, so quotes and backslashes in them must already be escaped.
        return parsedDocument(
            QStringLiteral(
                R"({"内容页":{"url":"%1","rule":"","urlrule":"","isspparent":false,"items":{%2}}})")
                .arg(url, items));
    }
    // Returns a reference into the document, so a test can overwrite a member before a pass as
    // well as read it afterwards.
    static Json &itemOf(Json &document, const char *name, const char *pageName = "内容页")
    {
        return document[pageName]["items"][name];
    }
    int processMain(Json &document, const char *pageName = "内容页")
    {
        return ProcessDataItems(job, document[pageName], {.main = true});
    }

    // The blue step lines of the analysis view, in order.
    QStringList steps() const { return log.texts(WorkView::codeview_fx, LogColour::Blue); }
    QStringList infoLines(quint32 colour) const { return log.texts(WorkView::Info, colour); }

    // Members are built before SetUp and destroyed after TearDown, so the changes SetUp makes to
    // the run state fall within the lifetime of this guard.
    RunStateGuard state;
    ServicesGuard saved;
    RecordingLogSink log;
    // With the four hooks empty, a step that is fully switched on refuses its item. A test that
    // turns on rewriting, translation, pinyin or segmentation and expects success must install a
    // hook first.
    Installed<RewriteHook> noRewrite{rewriteHook(), RewriteHook()};
    Installed<TranslateHook> noTranslation{translateHook(), TranslateHook()};
    Installed<PinyinHook> noPinyin{pinyinHook(), PinyinHook()};
    Installed<SegmentWordsHook> noSegmentation{segmentWordsHook(), SegmentWordsHook()};
    TRDataFile job;
};

TEST_F(DataItemsTest, RawValuesOfTheThreeModes)
{
    // The line break puts the second paragraph at the start of a line. The multi-line pattern
    // finds it there, while the same pattern without regexmline sees only the start of the page,
    // which is a heading, and gives nothing. The lone # in the span must come through unchanged,
    // as it is not a separator.
    const QString html = QStringLiteral("<h1>标题一</h1><p>Para A</p>\r\n<p>para b</p><span>x#y</span>");
    struct Case
    {
        const char *item;
        // Several matches are joined with "#-0-#". With regexgroup the groups are listed instead
        // of the whole matches, match after match: Para, A, para, b. The random templates have one
        // possible result each, since a length of 3 to 3 gives zzz and a choice of one gives that
        // one. A mode the analysis does not know, here 7, leaves the stored value alone.
        QString expected;
    } cases[] = {
        {R"("mod":0,"rule":"<h1><%content%></h1>")", QStringLiteral("标题一")},
        {R"("mod":0,"rule":"<p><%content%></p>","isglobal":true)", QStringLiteral("Para A#-0-#para b")},
        {R"("mod":0,"rule":"<p><%content%></p>")", QStringLiteral("Para A")},
        {R"("mod":0,"rule":"<div><%content%></div>")", QString()}, // the literal is not on the page
        {R"("mod":0,"rule":"<%var%>固定文字")", QStringLiteral("固定文字")},
        {R"("mod":0,"rule":"")", QString()},
        {R"("mod":1,"rulefix":"来自 <[列表标题]> <%junk%>")", QStringLiteral("来自 列表里的标题 ")},
        {R"("mod":1,"rulefix":"<%rs=3-3,z%>-<%r=only%>")", QStringLiteral("zzz-only")},
        {R"("mod":1,"rulefix":"<%t=yyyy%>")", QString::number(currentDateTime().date().year())},
        {R"("mod":1,"rulefix":"")", QString()},
        {R"("mod":2,"ruleregex":"<p>(para) (\\w)</p>")", QStringLiteral("<p>para b</p>")}, // case matters
        {R"("mod":2,"ruleregex":"<p>(para) (\\w)</p>","regexcase":true)", QStringLiteral("<p>Para A</p>")},
        {R"("mod":2,"ruleregex":"<p>(para) (\\w)</p>","regexcase":true,"regexglobal":true,"regexgroup":true)",
         QStringLiteral("Para#-0-#A#-0-#para#-0-#b")},
        {R"("mod":2,"ruleregex":"^<p>.*$","regexmline":true)",
         QStringLiteral("<p>para b</p><span>x#y</span>")},
        {R"("mod":2,"ruleregex":"^<p>.*$")", QString()},
        {R"("mod":2,"ruleregex":"(unbalanced")", QString()},
        {R"("mod":7,"rule":"<h1><%content%></h1>","value":"kept")", QStringLiteral("kept")},
    };
    for (const Case &c : cases) {
        Json document = page(QStringLiteral("\"项\":{%1}").arg(QString::fromUtf8(c.item)));
        // The last argument is the position of the page in the document, counted from 0.
        AnalysePageItems(job, document, html, 0);
        EXPECT_EQ(text(itemOf(document, "项"), "value"), c.expected) << c.item;
    }
}

TEST_F(DataItemsTest, FixedValuesThatQuoteItemsWaitForTheQuotingPass)
{
    Json document = page(QStringLiteral(R"("正文":{"mod":0,"rule":"<p><%content%></p>"},)"
                                        R"("摘要":{"mod":1,"rulefix":"<[列表标题]>：<[正文]>"},)"
                                        R"("时间":{"mod":1,"rulefix":"<[time=yyyy]>"})"));
    AnalysePageItems(job, document, QStringLiteral("<p>内容</p>"), 0);
    // The list row's values are in the stored template; the item reference waits, and so does a
    // "<[time=" tag, which only the quoting pass removes as a leftover.
    EXPECT_EQ(text(itemOf(document, "摘要"), "rulefix"), QStringLiteral("列表里的标题：<[正文]>"));
    // Still empty although half of the template is already filled in: a template that names an
    // item gets no value at all in the raw pass.
    EXPECT_EQ(text(itemOf(document, "摘要"), "value"), QString());
    EXPECT_EQ(text(itemOf(document, "时间"), "rulefix"), QStringLiteral("<[time=yyyy]>"));

    ASSERT_EQ(ProcessDataItems(job, document["内容页"], {.main = true}), ItemsAccepted);
    EXPECT_EQ(text(itemOf(document, "摘要"), "value"), QString()) << "not taken by the main pass";
    ASSERT_EQ(QuotePageItems(job, document, 0, QStringLiteral("http://site.test/a/1.html")), ItemsAccepted);
    // The two halves come from different calls. The list title was written into the template by
    // AnalysePageItems, and the quoting pass added the body's value, which the cutting rule took
    // from the paragraph.
    EXPECT_EQ(text(itemOf(document, "摘要"), "value"), QStringLiteral("列表里的标题：内容"));
    EXPECT_EQ(text(itemOf(document, "时间"), "value"), QString());
}

TEST_F(DataItemsTest, QuotingItemsReadEarlierPagesOnceAndNeverLoop)
{
    // The item 前 has six parts between five bars. The author on page 1 loses its separator and
    // becomes 张三, and 后 gives 后值. The other four, a missing name, an item of page 3, a random
    // string and a time tag, leave nothing, so the value ends in four bars.
    Json document = parsedDocument(QStringLiteral(
        R"({"第一页":{"url":"","items":{"作者":{"mod":0,"value":"张#-0-#三"}}},)"
        R"("第二页":{"url":"","items":{)"
        R"("自己":{"mod":1,"rulefix":"[<[自己]>]"},)"
        R"("前":{"mod":1,"rulefix":"<[作者]>|<[后]>|<[没有]>|<[第三页项]>|<%rs=2-2,q%>|<[time=y]>"},)"
        R"("后":{"mod":0,"value":"后值"}}},)"
        R"("第三页":{"url":"","items":{"第三页项":{"mod":0,"value":"不可见"}}}})"));
    // Position 1 is the second page, so pages count in the order they are written. This call has
    // to come before the value of 后 is set, because it would overwrite it.
    AnalysePageItems(job, document, QString(), 1);
    // The raw pass of page 2 cut nothing for "后": give it its value again as a page would.
    document["第二页"]["items"]["后"]["value"] = "后值";
    // The item 后 stands below 前 on the same page and is still found, so quoting is not limited to
    // items further up. The limit is the page: later pages are not read.
    ASSERT_EQ(QuotePageItems(job, document, 1, QString()), ItemsAccepted);
    const Json &items = document["第二页"]["items"];
    // An item that names itself reads an empty value instead of expanding again, which leaves just
    // the two plain brackets of its template.
    EXPECT_EQ(text(items["自己"], "value"), QStringLiteral("[]"));
    // Separators of quoted values go; a later page and a missing name are no values and are removed, and so
    // are random strings, which a quoting template does not expand.
    EXPECT_EQ(text(items["前"], "value"), QStringLiteral("张三|后值||||"));
}

TEST_F(DataItemsTest, PassesSelectTheirItems)
{
    struct Kind
    {
        const char *name;
        const char *item;
        // The pass follows from the mode and its flag. Mode 0 with issp and mode 2 with regexsp
        // move from main to paging, and mode 1 moves to quoting when its template names an item.
        // The unknown mode 5 is taken by each of the three passes.
        bool main, paging, quoting;
    } kinds[] = {
        {"采集", R"("mod":0)", true, false, false},
        {"采集分页", R"("mod":0,"issp":true)", false, true, false},
        {"正则", R"("mod":2)", true, false, false},
        {"正则分页", R"("mod":2,"regexsp":true)", false, true, false},
        {"指定", R"("mod":1,"rulefix":"x")", true, false, false},
        {"引用", R"("mod":1,"rulefix":"<[采集]>")", false, false, true},
        {"其他", R"("mod":5)", true, true, true},
        // The paging flags belong to their own modes only.
        {"采集带正则分页", R"("mod":0,"regexsp":true)", true, false, false},
        {"正则带采集分页", R"("mod":2,"issp":true)", true, false, false},
    };
    QStringList members;
    for (const Kind &kind : kinds)
        members.append(
            QStringLiteral("\"%1\":{%2}").arg(QString::fromUtf8(kind.name), QString::fromUtf8(kind.item)));
    const Json document = page(members.join(QLatin1Char(',')));
    for (const ItemPasses passes :
         {ItemPasses{.main = true}, ItemPasses{.paging = true}, ItemPasses{.quoting = true}}) {
        // Each pass starts from an untouched copy, because processing writes into the document.
        Json copy = document;
        // Without this the step lines of the pass before would still be there and count as shown.
        log.lines.clear();
        ASSERT_EQ(ProcessDataItems(job, copy["内容页"], passes), ItemsAccepted);
        const QStringList shown = steps();
        for (const Kind &kind : kinds) {
            // Works because each pass in the loop sets a single flag, so the first one found
            // decides which column applies.
            const bool expected = passes.main ? kind.main : passes.paging ? kind.paging : kind.quoting;
            // This is the first label of the chain, so its presence shows that the pass took the
            // item. The list is searched for the whole line, which keeps 采集 from matching the line
            // of 采集分页.
            const QString line =
                QStringLiteral(">>") + QString::fromUtf8(kind.name) + QStringLiteral("数据项分析结果：");
            EXPECT_EQ(shown.contains(line), expected)
                << kind.name << " main " << passes.main << " paging " << passes.paging;
        }
    }
}

TEST_F(DataItemsTest, EveryStepShowsItsLabelInChainOrder)
{
    // Needed for the segmentation step, which is skipped while this is false even if the item has
    // isws.
    BaseSettings.wsisvalid = true;
    // Each rule is a text to find and its replacement. The first group deletes 旧 and turns 甲 into
    // 乙, the second turns BING into 冰. The capitals matter for the proof: the hook returns Bing,
    // and the letter case step has to run before the last group for the rule to be seen at work in
    // capitals.
    job.datacj.zhengliitem =
        CleaningGroupBlock(QStringLiteral("前"), QStringLiteral("<%~%>旧<%=%><%~%><%~%>甲<%=%>乙<%~%>")) +
        CrLf + CleaningGroupBlock(QStringLiteral("后"), QStringLiteral("<%~%>BING<%=%>冰<%~%>"));
    job.datacj.urlattr = QStringLiteral("src");
    job.datakey.synword = QStringLiteral("甲→丙");
    job.datapost.TransLang_s = QStringLiteral("zh-CN");
    job.datapost.TransLang_d = QStringLiteral("en");
    // One list for all four hooks, so it also records the order between them. It is declared
    // before the hooks that capture it by reference and so outlives them.
    QStringList calls;
    Installed rewrite(rewriteHook(), [&](const QString &value, const QString &, const QString &, int) {
        calls << QStringLiteral("rewrite:") + value;
        return HookResult{QString(value).replace(QStringLiteral("甲"), QStringLiteral("丙")), true};
    });
    // Returns a fixed text whatever it is given, so that the later steps start from known blanks,
    // Latin letters, digits and a tag.
    Installed translate(translateHook(), [&](int, const QString &, const QString &, const QString &value, int,
                                             int, const QString &) {
        calls << QStringLiteral("translate:") + value;
        return HookResult{QStringLiteral("  Bing 12 <img>"), true};
    });
    Installed pinyin(pinyinHook(), [&](const QString &value, int flags, bool upper) {
        calls << QStringLiteral("pinyin:%1:%2:").arg(flags).arg(upper) + value;
        return HookResult{value + QStringLiteral("Zh"), true};
    });
    Installed segment(segmentWordsHook(), [&](const SegmentWordsRequest &request) {
        calls << QStringLiteral("segment:") + request.text;
        return HookResult{QStringLiteral("词一,词二"), true};
    });
    // After pinyin the value is the translation with Zh at the end. Its first 10 characters are
    // two blanks, Bing, a blank, 12 and a blank, so the tag and Zh are cut off. Upper case gives
    // BING, the last group makes it 冰, and dropping the digits leaves two blanks, 冰 and two blanks
    // for segmentation.
    Json document = page(QStringLiteral(
        R"("正文":{"mod":0,"value":"  %u7532 旧<img src=\"p.png\">#-^-#  ","zlgroup":"前","hzlgroup":"后",)"
        R"("isdecode":true,"isreviseurl":true,"isfake":true,"istotrim":true,"istrans":true,"istopy":true,)"
        R"("cutlen":10,"charcase":2,"isws":true})"));
    ASSERT_EQ(processMain(document), ItemsAccepted);
    const QStringList labels = {
        QStringLiteral("数据项分析结果："),   QStringLiteral("数据项前置整理结果："),
        QStringLiteral("数据项解码结果："),   QStringLiteral("数据项修正结果："),
        QStringLiteral("数据项伪原创结果："), QStringLiteral("数据项去首尾空白结果："),
        QStringLiteral("数据项翻译结果："),   QStringLiteral("数据项汉字转拼音："),
        QStringLiteral("数据项截取结果："),   QStringLiteral("数据项后置整理结果："),
        QStringLiteral("数据项分词结果：")};
    QStringList expected;
    for (const QString &label : labels)
        expected << QStringLiteral(">>正文") + label;
    // Compares whole lists, so an extra, missing or repeated step fails as well as a wrong order.
    EXPECT_EQ(steps(), expected);
    // Each step works on what the one before gave: the first group ran before "%u7532" was decoded (no 乙),
    // the picture's address is absolute, the value is trimmed before translation; pinyin gets the
    // translation, the cut keeps 10 characters and upper-cases them, the last group works on that, and
    // segmentation sees no tags, Latin letters or digits.
    EXPECT_EQ(calls.value(0), QStringLiteral("rewrite:  甲 <img src=\"http://site.test/a/p.png\">  "));
    // Reading with value() gives an empty string when a hook was not called, so the comparison
    // fails instead of the list being read past its end.
    EXPECT_EQ(calls.value(1), QStringLiteral("translate:丙 <img src=\"http://site.test/a/p.png\">"));
    EXPECT_EQ(calls.value(2), QStringLiteral("pinyin:5:0:  Bing 12 <img>"));
    EXPECT_EQ(calls.value(3), QStringLiteral("segment:  冰  "));
    EXPECT_EQ(text(itemOf(document, "正文"), "value"), QStringLiteral("词一,词二"));
}

TEST_F(DataItemsTest, ASwitchedOnStepThatCannotWorkRefusesTheItemInEveryPass)
{
    // The synonyms here and the source language below are what make rewriting and translation
    // count as switched on. Without them the steps would be skipped and the items accepted.
    job.datakey.synword = QStringLiteral("a→b");
    job.datapost.TransLang_s = QStringLiteral("zh-CN");
    // Takes any arguments, so one lambda serves all four hook types. It returns text together with
    // a failure, to prove that such text does not reach the item.
    const auto failing = [](auto...) { return HookResult{QStringLiteral("half done"), false}; };
    struct Case
    {
        const char *flags;
        const char *step;
        // False leaves the hook empty, true connects one that reports failure. Both must end in
        // the same refusal and the same message.
        bool connectFailingHook;
    } cases[] = {
        {R"("isfake":true)", "伪原创", false},     {R"("isfake":true)", "伪原创", true},
        {R"("istrans":true)", "翻译", false},      {R"("istrans":true)", "翻译", true},
        {R"("istopy":true)", "汉字转拼音", false}, {R"("istopy":true)", "汉字转拼音", true},
        {R"("isws":true)", "分词", false},         {R"("isws":true)", "分词", true},
    };
    BaseSettings.wsisvalid = true;
    for (const Case &c : cases) {
        Installed rewrite(rewriteHook(), c.connectFailingHook ? RewriteHook(failing) : RewriteHook());
        Installed translate(translateHook(), c.connectFailingHook ? TranslateHook(failing) : TranslateHook());
        Installed pinyin(pinyinHook(), c.connectFailingHook ? PinyinHook(failing) : PinyinHook());
        Installed segment(segmentWordsHook(),
                          c.connectFailingHook ? SegmentWordsHook(failing) : SegmentWordsHook());
        const QString flags = QString::fromUtf8(c.flags);
        const QString error =
            QStringLiteral("错误：数据项 [项] ") + QString::fromUtf8(c.step) + QStringLiteral("失败");

        // The second item is there to show where the chain stops. Items run in the order they are
        // written, so its step line would appear if processing went on past the refused one.
        Json document = page(
            QStringLiteral(R"("项":{"mod":0,"value":"原值",%1},"后":{"mod":0,"value":"后原值"})").arg(flags));
        log.lines.clear();
        EXPECT_EQ(processMain(document), ItemRefused) << c.flags;
        EXPECT_EQ(infoLines(LogColour::Red), QStringList{error});
        EXPECT_EQ(text(itemOf(document, "项"), "value"), QStringLiteral("原值"))
            << "the item keeps its value";
        EXPECT_FALSE(steps().contains(QStringLiteral(">>后数据项分析结果：")))
            << "the chain ends at the item";

        // The quoting pass, which otherwise refuses nothing but the body, refuses it too.
        Json quoting = page(QStringLiteral(R"("项":{"mod":1,"rulefix":"<[列表文章网址]><[后]>",%1},)"
                                           R"("后":{"mod":0,"value":"x"})")
                                .arg(flags));
        AnalysePageItems(job, quoting, QString(), 0);
        // The raw pass found no rule for this item and left it empty, so the value is set again
        // before it is quoted.
        quoting["内容页"]["items"]["后"]["value"] = "x";
        EXPECT_EQ(QuotePageItems(job, quoting, 0, QString()), ItemRefused) << c.flags;
    }
}

TEST_F(DataItemsTest, StepsThatAreNotFullySwitchedOnAreSkipped)
{
    // Rewriting without synonyms or shuffling, translation without a source language, segmentation while
    // the segmenter is not usable: nothing to do, nothing refused, no hook asked.
    job.datakey.synword.clear();
    job.datakey.psortlevel = 0;
    job.datapost.TransLang_s.clear();
    BaseSettings.wsisvalid = false;
    Json document =
        page(QStringLiteral(R"("项":{"mod":0,"value":"值","isfake":true,"istrans":true,"isws":true})"));
    // The fixture's hooks are empty, and a step that asked one would refuse the item. Acceptance
    // therefore also shows that none was asked.
    EXPECT_EQ(processMain(document), ItemsAccepted);
    // A skipped step writes no line, so just the first label of the chain remains.
    EXPECT_EQ(steps(), QStringList{QStringLiteral(">>项数据项分析结果：")});
    EXPECT_EQ(text(itemOf(document, "项"), "value"), QStringLiteral("值"));
}

TEST_F(DataItemsTest, KeywordTestsOfTheBody)
{
    struct Case
    {
        // One word to a line, with blank lines ignored, so a list of blank lines counts as no
        // list. One keyword found in the body is enough to accept it, and one sensitive word is
        // enough to refuse it. Letter case does not matter: ABC is found in xabcx.
        QString keywords;
        QString sensitive;
        QString body;
        int result;
        QString green;
    } cases[] = {
        {QString(), QString(), QStringLiteral("任何正文"), ItemsAccepted, QString()},
        {QStringLiteral("\r\n  \r\n\r\n"), QString(), QStringLiteral("任何正文"), ItemsAccepted, QString()},
        {QStringLiteral("足球\r\n篮球"), QString(), QStringLiteral("今天的篮球赛"), ItemsAccepted, QString()},
        {QStringLiteral("足球\r\n篮球"), QString(), QStringLiteral("今天下雨"), BodyRefused,
         QStringLiteral("状态：正文数据项无关键词")},
        {QString(), QStringLiteral("\r\n赌博\r\n"), QStringLiteral("网上赌博广告"), BodyRefused,
         QStringLiteral("状态：正文数据项有敏感词 “赌博”")},
        {QStringLiteral("ABC"), QString(), QStringLiteral("xabcx"), ItemsAccepted, QString()},
        // The tests look at a body with something in it only.
        {QStringLiteral("足球"), QStringLiteral("赌博"), QStringLiteral("  "), ItemsAccepted, QString()},
    };
    for (const Case &c : cases) {
        job.datakey.key_content = c.keywords;
        job.datakey.mg_content = c.sensitive;
        Json document =
            page(QStringLiteral(R"("正文":{"mod":0,"value":"%1"},"其他":{"mod":0,"value":"y"})").arg(c.body));
        log.lines.clear();
        EXPECT_EQ(processMain(document), c.result) << c.body.toStdString();
        // Joining an empty list gives an empty string, which is how the accepted cases state that
        // no green line was written.
        EXPECT_EQ(infoLines(LogColour::Green).join(QLatin1Char('|')), c.green);
        // An item of another name is never tested.
        Json other = page(QStringLiteral(R"("标题":{"mod":0,"value":"%1"})").arg(c.body));
        EXPECT_EQ(processMain(other), ItemsAccepted);
    }
}

TEST_F(DataItemsTest, ValuesThatMayNotBeEmpty)
{
    struct Case
    {
        const char *item;
        // Mode 0 obeys isnonull and mode 2 obeys regexnull, and the flag of the other mode has no
        // effect. The test for emptiness comes after the last cleaning group, so a group that
        // fills the value saves the item.
        int result;
    } cases[] = {
        {R"("mod":0,"rule":"<div><%content%></div>","isnonull":true)", ItemRefused},
        {R"("mod":2,"ruleregex":"<div>","regexnull":true)", ItemRefused},
        {R"("mod":2,"ruleregex":"<div>","isnonull":true)", ItemsAccepted}, // each mode has its own flag
        {R"("mod":0,"rule":"<div><%content%></div>","regexnull":true)", ItemsAccepted},
        {R"("mod":0,"rule":"<p><%content%></p>","isnonull":true)", ItemsAccepted},
        // The last cleaning group runs on an empty value too and may fill it.
        {R"("mod":0,"rule":"<div><%content%></div>","isnonull":true,"hzlgroup":"默认")", ItemsAccepted},
    };
    // The null mark as the text to find matches an empty value, and the rule puts 无 in its place.
    job.datacj.zhengliitem =
        CleaningGroupBlock(QStringLiteral("默认"), QStringLiteral("<%~%><%null%><%=%>无<%~%>"));
    for (const Case &c : cases) {
        Json document = page(QStringLiteral(R"("项":{%1})").arg(QString::fromUtf8(c.item)));
        // The page has a paragraph but no div, so the div rules give an empty value and the
        // paragraph rule does not.
        AnalysePageItems(job, document, QStringLiteral("<p>段落</p>"), 0);
        log.lines.clear();
        EXPECT_EQ(processMain(document), c.result) << c.item;
        if (c.result == ItemRefused) {
            EXPECT_EQ(infoLines(LogColour::Red),
                      QStringList{QStringLiteral("错误：有不允许空值的数据项 [项] 整理结果为空")});
        }
    }
    // The quoting pass accepts empty values.
    Json quoting = page(QStringLiteral(R"("项":{"mod":1,"rulefix":"<[无此项]>"})"));
    // The template names an item that does not exist, so quoting leaves the value empty.
    AnalysePageItems(job, quoting, QString(), 0);
    EXPECT_EQ(QuotePageItems(job, quoting, 0, QString()), ItemsAccepted);
}

TEST_F(DataItemsTest, TrimmingCuttingAndLetterCase)
{
    struct Case
    {
        // Trimming works on each entry of a list: blanks around a and b go, and the middle entry,
        // which holds only blanks, goes with its separator. The cut counts UTF-16 units but does
        // not split a pair. The emoji takes units 3 and 4, so a limit of 3 gives ab and a limit of
        // 4 keeps the emoji. The mark "#-^-#" is removed even with no flag set.
        QString flags;
        QString value;
        QString expected;
    } cases[] = {
        {QStringLiteral(R"("istotrim":true)"), QStringLiteral(" a #-^-##-0-# \u3000 #-^-##-0-# b "),
         QStringLiteral("a#-0-#b")},
        {QStringLiteral(R"("istotrim":true)"), QStringLiteral("\u3000 中文 \t"), QStringLiteral("中文")},
        {QStringLiteral(R"("cutlen":10)"), QStringLiteral("八个字的一个值啊"),
         QStringLiteral("八个字的一个值啊")},
        {QStringLiteral(R"("cutlen":3)"), QStringLiteral("ab😀c"), QStringLiteral("ab")},
        {QStringLiteral(R"("cutlen":4)"), QStringLiteral("ab😀c"), QStringLiteral("ab😀")},
        {QStringLiteral(R"("cutlen":2)"), QStringLiteral("甲𠀀乙"), QStringLiteral("甲")},
        {QStringLiteral(R"("charcase":1)"), QStringLiteral("ÄbC Ω"), QStringLiteral("äbc ω")},
        {QStringLiteral(R"("charcase":2)"), QStringLiteral("äbc ω"), QStringLiteral("ÄBC Ω")},
        {QStringLiteral(R"("isdecode":true)"), QStringLiteral("%u4E2D&amp;\\u6587"), QStringLiteral("中&文")},
        {QString(), QStringLiteral("a#-^-#b"), QStringLiteral("ab")},
    };
    for (const Case &c : cases) {
        Json document = page(QStringLiteral(R"("项":{"mod":0%1})")
                                 .arg(c.flags.isEmpty() ? QString() : QString(u',' + c.flags)));
        // Written straight into the document rather than through the JSON text, so backslashes and
        // quotes in the values need no JSON escaping.
        itemOf(document, "项")["value"] = c.value.toStdString();
        ASSERT_EQ(processMain(document), ItemsAccepted);
        EXPECT_EQ(text(itemOf(document, "项"), "value"), c.expected) << c.flags.toStdString();
    }
}

TEST_F(DataItemsTest, LinksMadeAbsolute)
{
    // Names the attributes whose addresses are rewritten in HTML, separated by a bar.
    job.datacj.urlattr = QStringLiteral("src|href");
    // An address that contains this text is left as it is, which is why keep.me/z.jpg stays
    // relative in the first case.
    job.datacj.ljxzlw = QStringLiteral("keep.me");
    struct Case
    {
        // With isurl the value is a list of addresses, without it the value is HTML and the
        // addresses are in its attributes. A plain name resolves against the page's folder, a
        // leading slash against the site root, and a leading double slash takes over the page's
        // scheme, here https.
        QString flags;
        QString pageUrl;
        QString value;
        QString expected;
    } cases[] = {
        {QStringLiteral(R"("isreviseurl":true,"isurl":true)"), QStringLiteral("http://site.test/a/1.html"),
         QStringLiteral("x.jpg#-0-#/y.jpg#-0-#keep.me/z.jpg"),
         QStringLiteral("http://site.test/a/x.jpg#-0-#http://site.test/y.jpg#-0-#keep.me/z.jpg")},
        // Without a page address the list keeps its separators.
        {QStringLiteral(R"("isreviseurl":true,"isurl":true)"), QString(), QStringLiteral("x.jpg#-0-#y.jpg"),
         QStringLiteral("x.jpg#-0-#y.jpg")},
        {QStringLiteral(R"("isreviseurl":true)"), QStringLiteral("https://site.test/a/1.html"),
         QStringLiteral("<img src=\"p.png\"><a href=\"//cdn.test/f\">f</a>"),
         QStringLiteral("<img src=\"https://site.test/a/p.png\"><a href=\"https://cdn.test/f\">f</a>")},
        // A local file named on a web page is no link of the article.
        {QStringLiteral(R"("isreviseurl":true,"isurl":true)"), QStringLiteral("http://site.test/a/1.html"),
         QStringLiteral("file:///etc/passwd#-0-#ok.jpg"), QStringLiteral("http://site.test/a/ok.jpg")},
    };
    for (const Case &c : cases) {
        Json document = page(QStringLiteral(R"("项":{"mod":0,%1})").arg(c.flags), c.pageUrl);
        itemOf(document, "项")["value"] = c.value.toStdString();
        ASSERT_EQ(processMain(document), ItemsAccepted);
        EXPECT_EQ(text(itemOf(document, "项"), "value"), c.expected) << c.value.toStdString();
    }
}

TEST_F(DataItemsTest, SegmentationGetsTheItemsSettings)
{
    BaseSettings.wsisvalid = true;
    BaseSettings.wstopattr = QStringLiteral("x,w,");
    BaseSettings.wsuseuser = false;
    // Keeps the latest request for the checks below, and is declared before the hook that writes
    // to it by reference.
    SegmentWordsRequest seen;
    Installed segment(segmentWordsHook(), [&](const SegmentWordsRequest &request) {
        seen = request;
        return HookResult{QStringLiteral("关键词"), true};
    });
    struct Case
    {
        QString members;
        // The first case gives the lengths the wrong way round, 6 to 3, and the request must still
        // carry 3 as the shortest and 6 as the longest. Its word count has equal ends, so each
        // draw must give 4.
        int shortest, longest, fewest, most;
    } cases[] = {
        {QStringLiteral(R"("wsslen":6,"wselen":3,"wssnum":4,"wsenum":4,"wschar":"|")"), 3, 6, 4, 4},
        // Missing members: 2 to 5 characters, 3 to 5 words (the pipeline's own default for wsenum).
        {QString(), 2, 5, 3, 4},
    };
    // Sized to put the emoji across the limit. Without tags, letters and digits, one blank and
    // 1998 characters remain, 1999 in all. The emoji needs two more units and would end at 2001,
    // so the text has to stop before it.
    const QString longValue = QStringLiteral("<b>abc 123</b>") + QString(1998, u'中') + QStringLiteral("😀尾");
    for (const Case &c : cases) {
        Json document = page(QStringLiteral(R"("项":{"mod":0,"isws":true%1})")
                                 .arg(c.members.isEmpty() ? QString() : QString(u',' + c.members)));
        // Letters, digits and tags never reach the segmenter; it sees at most 2,000 whole characters.
        itemOf(document, "项")["value"] = longValue.toStdString();
        // The word count is drawn at random within its range, so a single run could hide a draw
        // that falls outside it.
        for (int draw = 0; draw < 20; ++draw) {
            ASSERT_EQ(processMain(document), ItemsAccepted);
            EXPECT_EQ(seen.minimumLength, c.shortest);
            EXPECT_EQ(seen.maximumLength, c.longest);
            EXPECT_GE(seen.keywordCount, c.fewest);
            EXPECT_LE(seen.keywordCount, c.most);
            // Segmentation has replaced the value with its keywords, so the long text is put back
            // for the next draw.
            itemOf(document, "项")["value"] = longValue.toStdString();
        }
        EXPECT_EQ(seen.text, QStringLiteral(" ") + QString(1998, u'中')) << "the cut ends before the emoji";
        EXPECT_EQ(seen.excludedTags, QStringLiteral("x,w,"));
        EXPECT_FALSE(seen.useUserDictionary);
    }
    // Checked after the loop, when the last request seen is that of the case without any members.
    EXPECT_EQ(seen.separator, QString()) << "wschar is empty in the pipeline when missing";
    // With both switches on, Latin letters and digits stay in the text, and only the tags are
    // taken out.
    BaseSettings.wsuselatin = BaseSettings.wsusenumer = true;
    Json document = page(QStringLiteral(R"("项":{"mod":0,"isws":true,"value":"<i>ab 12</i>"})"));
    ASSERT_EQ(processMain(document), ItemsAccepted);
    EXPECT_EQ(seen.text, QStringLiteral("ab 12"));
}

TEST_F(DataItemsTest, CleaningGroups)
{
    const QString groups =
        CleaningGroupBlock(QStringLiteral("标题组"),
                           QStringLiteral("<%~%>旧<%=%>新 <[列表标题]><%~%><%~%>x<%=%>y<%~%>")) +
        CrLf + CleaningGroupBlock(QStringLiteral("空组"), QString());
    struct Case
    {
        // Blanks around the name are ignored. An unknown name, an empty name, a group without
        // rules and a name with extra characters all leave the value as it was.
        QString group;
        QString withJob;
        QString withoutJob;
    } cases[] = {
        {QStringLiteral("标题组"), QStringLiteral("新 列表里的标题 y"), QStringLiteral("新  y")},
        {QStringLiteral("  标题组  "), QStringLiteral("新 列表里的标题 y"), QStringLiteral("新  y")},
        {QStringLiteral("没有的组"), QStringLiteral("旧 x"), QStringLiteral("旧 x")},
        {QStringLiteral("空组"), QStringLiteral("旧 x"), QStringLiteral("旧 x")},
        {QString(), QStringLiteral("旧 x"), QStringLiteral("旧 x")},
        {QStringLiteral("标题组<@x"), QStringLiteral("旧 x"), QStringLiteral("旧 x")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ApplyCleaningRules(groups, QStringLiteral("旧 x"), c.group, job), c.withJob)
            << c.group.toStdString();
        // This variant gets no job, so the list title tag in the replacement becomes nothing and
        // two blanks stay next to each other.
        EXPECT_EQ(ApplyCleaningRulesText(groups, QStringLiteral("旧 x"), c.group), c.withoutJob);
    }
}

TEST_F(DataItemsTest, ACatastrophicPatternOnALargePageGivesNothingOnce)
{
    // The pattern needs a character other than a after a run of a, and the page has none. The run
    // can be split into single and double letters in a huge number of ways, so the search ends at
    // the matching limits instead of with an answer.
    const QString html = QString(1024 * 1024, u'a');
    // The layer warns once per pattern in a process: a comment makes this one new at every run.
    static int runs = 0;
    // The raw string has its own delimiter because the pattern contains a closing bracket followed
    // by a quote, which would end a plain raw string early.
    Json document = page(
        QStringLiteral(R"x("项":{"mod":2,"ruleregex":"(a|aa)+[^a](?#%1)","regexglobal":true})x").arg(++runs));
    AnalysePageItems(job, document, html, 0);
    EXPECT_EQ(text(itemOf(document, "项"), "value"), QString());
    // Counted rather than just looked for, since a second warning for the same pattern must fail
    // the test.
    int warnings = 0;
    for (const RecordingLogSink::Line &line : log.lines)
        warnings += line.text.startsWith(QStringLiteral("警告：正则表达式超出匹配资源限制")) ? 1 : 0;
    EXPECT_EQ(warnings, 1);
}

TEST_F(DataItemsTest, ALongBodyKeepsStopLiveBetweenItems)
{
    // 20 rules over a 10 MB body, then one more item: a Stop given while the body is cleaned ends the
    // chain before the next item.
    QString rules;
    for (int i = 0; i < 20; ++i)
        rules += QStringLiteral("<%~%>word%1<%=%>w%1<%~%>").arg(i);
    job.datacj.zhengliitem = CleaningGroupBlock(QStringLiteral("长"), rules);
    QString body;
    body.reserve(10 * 1024 * 1024);
    // The size is counted in characters of the string. The number after each word changes with the
    // current length, from 0 to 22, so the rules find many different words to replace.
    while (body.size() < 10 * 1024 * 1024)
        body += QStringLiteral("word%1 正文 ").arg(body.size() % 23);
    Json document = page(QStringLiteral(R"("正文":{"mod":0,"zlgroup":"长"},"之后":{"mod":0,"value":"x"})"));
    itemOf(document, "正文")["value"] = body.toStdString();
    int idleCalls = 0;
    // Gives the Stop from inside the run, on the fifth call. The cleaning of the body is not
    // broken off by it, which is why at least 20 calls are expected below.
    Installed idle(services().idle, [&] {
        if (++idleCalls == 5)
            runState().StopRequested = true;
    });
    // A Stop comes back as the same result as a refused item, so a caller has to look at the run
    // state to tell the two apart.
    EXPECT_EQ(processMain(document), ItemRefused);
    EXPECT_GE(idleCalls, 20) << "events are dispatched while the rules run";
    EXPECT_FALSE(steps().contains(QStringLiteral(">>之后数据项分析结果：")));
    EXPECT_FALSE(runState().Working);
}

} // namespace
