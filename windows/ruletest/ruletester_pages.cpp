// The rule tester: the lower-level page, paging, data-item and cleaning tests, on text the user enters.
#include "engine/data/settings.h"
#include "engine/platform/prompts.h"
#include "engine/platform/runstate.h"
#include "engine/rules/regex.h"
#include "engine/rules/regexhelpers.h"
#include "engine/rules/rulepattern.h"
#include "engine/text/encoding.h"
#include "engine/text/text.h"
#include "run/collectpages.h"
#include "run/dataitems.h"
#include "run/itemtrim.h"
#include "run/paging.h"
#include "windows/ruletest/ruletester.h"

namespace {

// Joins the links that pagingLinks collects, so pagingUrlTest can split them back into one link
// per line.
const QString CrLf = QStringLiteral("\r\n");
const QString ContentTag = QStringLiteral("<%content%>");
const QString FileidTag = QStringLiteral("<%fileid%>");
const QString StepTag = QStringLiteral("<%step%>");
const QString NoData = QStringLiteral("无数据");
const QString NoPageSource = QStringLiteral("没有输入用于测试的网页源代码");
// Upper limit handed to PagingNumberTexts, so a range such as 1 to 1000000 previews 100 addresses
// at most instead of flooding the log.
constexpr qsizetype PreviewAddresses = 100;

// A FindText result of 0 means the tag is absent, so the test is for above 0, not for a
// non-negative index.
bool holds(const QString &text, const QString &tag)
{
    return FindText(tag, text, false) > 0;
}

// A rule the settings want trimmed before use.
QString asUsed(const QString &rule)
{
    // The setting is read at each call. The paging composition rules and the address decomposition
    // rule do not pass through here: they are trimmed whatever the setting says.
    return BaseSettings.istrimrule ? TrimAll(rule) : rule;
}

QString quotedName(const QString &name)
{
    return QStringLiteral("“") + name + QStringLiteral("”");
}

} // namespace

bool RuleTester::ruleReady(const QString &rule, const QString &tag, const QString &missing,
                           const QString &invalid)
{
    // The blank check has to come first: a blank rule also lacks its tag and would otherwise be
    // logged as invalid instead of being reported as not filled in. The trimmed text serves just
    // this check, and callers go on with their own copy of the rule.
    if (TrimAll(rule).isEmpty()) {
        prompts().information(missing);
        return false;
    }
    if (!holds(rule, tag)) {
        TestLog(invalid, TestColour::Red);
        return false;
    }
    return true;
}

// On success the text is left in m_input, which the calling test reads next. False covers both a
// window closed without "测试" and an empty box, but only the empty box brings up a message.
bool RuleTester::askInput(const QString &prompt, int mode, const QString &emptyMessage)
{
    if (!ShowTestInput(prompt, mode))
        return false;
    // The text is not trimmed for this check, so input made of spaces alone counts as input.
    if (m_input.isEmpty()) {
        prompts().information(emptyMessage);
        return false;
    }
    return true;
}

// ---- lower-level pages

void RuleTester::lowerPageTest(const LowerPageTest &page, bool compose)
{
    // The early returns below leave just the lambda, so run still gets control back and can switch
    // Working off. Capturing by reference is fine because the body is executed before run returns.
    run([&] {
        const QString name = TrimAll(page.pagesname);
        if (name.isEmpty()) {
            prompts().information(QStringLiteral("请选择需要测试的页面"));
            return;
        }
        const QString rule = asUsed(page.pagesrule);
        // The rule is checked before the input window opens, so nobody has to paste a page for a
        // rule that cannot be used.
        if (!ruleReady(rule, FileidTag, quotedName(name) + QStringLiteral("无下级页面网址规则"),
                       QStringLiteral(">>错误：") + quotedName(name) +
                           QStringLiteral("的下级页面网址规则无页面地址标记，规则无效")))
            return;
        if (!askInput(QStringLiteral("请在下栏粘贴") + quotedName(name) + QStringLiteral("的网页源代码"), 3,
                      NoPageSource))
            return;
        const Tregpara matches = MatchMarkerRule(rule, m_input, false);
        TestLog(QStringLiteral(">>") + quotedName(name) + QStringLiteral("的下级页面网址分析结果"),
                TestColour::Blue);
        if (matches.isEmpty())
            TestLog(NoData, TestColour::Black);
        // Just the first match is listed. value(0) yields an empty list when nothing matched, so
        // the loop is skipped without a separate check. In each pair, [0] is the label and [1] the
        // text found for it.
        for (const Tsubpara &pair : matches.value(0)) {
            if (pair[0].isEmpty())
                continue;
            TestLog(pair[0] + QStringLiteral("："), TestColour::Teal);
            TestLog(pair[1] + CrLf, TestColour::Black);
        }
        endLine();
        // The isEmpty check also protects matches.first() below, which must not be called on an
        // empty list.
        if (!compose || matches.isEmpty())
            return;
        // The run's own composition of the next page's address ("#" kept as "%23"); it is not made absolute
        // here, as the page's own address is not known.
        const QString url = FillLowerPageTemplate(TrimAll(page.pagesurl), matches.first());
        TestLog(QStringLiteral(">>") + quotedName(name) + QStringLiteral("的下级页面网址合成结果："),
                TestColour::Blue);
        TestLog(url, TestColour::Black);
        endLine();
    });
}

// ---- paging, collection mode

std::optional<QString> RuleTester::pagingArea(const PagingTest &paging)
{
    // First stage of the collection-mode chain: area, then links, then composition. nullopt means
    // the stage could not run and ends the chain. An empty string is a valid result, logged as
    // NoData, and the next stage still goes on with it.
    const QString page = TrimAll(paging.page);
    if (page.isEmpty()) {
        prompts().information(QStringLiteral("未选择所属采集页"));
        return std::nullopt;
    }
    const QString rule = asUsed(paging.RLpage);
    if (!ruleReady(rule, ContentTag, QStringLiteral("未填写分页区域规则"),
                   QStringLiteral(">>错误：分页区域规则无区域标记，规则无效")))
        return std::nullopt;
    if (!askInput(QStringLiteral("请在下栏输入网页") + page + QStringLiteral("的源代码"), 1, NoPageSource))
        return std::nullopt;
    const QString area = RegexFirst(PagingRulePattern(rule, ContentTag), m_input, true);
    TestLog(QStringLiteral(">>分页区域（<%content%>）："), TestColour::Blue);
    TestLog(area.isEmpty() ? NoData : area, TestColour::Black);
    endLine();
    return area;
}

std::optional<QString> RuleTester::pagingLinks(const PagingTest &paging)
{
    // Running the area stage from here means the page source is asked for once and the area is
    // logged before the link rule is even looked at. A bad link rule therefore still leaves the
    // area result in the log.
    const std::optional<QString> area = pagingArea(paging);
    // The first check is for nullopt, not for an empty area. The second ends the chain if the test
    // was stopped during the area stage.
    if (!area || !working())
        return std::nullopt;
    const QString rule = asUsed(paging.RLpageurl);
    if (!ruleReady(rule, FileidTag, QStringLiteral("未填写分页链接规则"),
                   QStringLiteral(">>错误：分页链接规则无分页地址标记，规则无效")))
        return std::nullopt;
    // Links are searched for in the area, not in the whole page, and are returned as one text with
    // a line break between them.
    const QString links = RegexCollectGroups(PagingRulePattern(rule, FileidTag), *area, CrLf, true);
    TestLog(QStringLiteral(">>分页地址（<%fileid%>）："), TestColour::Blue);
    TestLog(links.isEmpty() ? NoData : links, TestColour::Black);
    endLine();
    return links;
}

void RuleTester::pagingAreaTest(const PagingTest &paging)
{
    // The returned area can be dropped, as pagingArea has already logged it.
    run([&] { pagingArea(paging); });
}

void RuleTester::pagingLinksTest(const PagingTest &paging)
{
    run([&] { pagingLinks(paging); });
}

void RuleTester::pagingUrlTest(const PagingTest &paging)
{
    run([&] {
        const std::optional<QString> links = pagingLinks(paging);
        if (!links || !working())
            return;
        const QString rule = TrimAll(paging.URLpage);
        if (!ruleReady(rule, FileidTag, QStringLiteral("未填写分页网址合成规则"),
                       QStringLiteral(">>错误：分页网址合成规则无分页地址标记，规则无效")))
            return;
        QStringList urls;
        // Blank lines yield no address, so an empty link text ends as NoData. With the rule
        // "list/<%fileid%>", the links "p2.html" and "p3.html" become "list/p2.html" and
        // "list/p3.html".
        for (const QString &link : SplitLines(*links)) {
            if (!TrimAll(link).isEmpty())
                urls.append(ReplaceAllNoCase(rule, FileidTag, link));
        }
        TestLog(QStringLiteral(">>分页网址合成结果："), TestColour::Blue);
        TestLog(urls.isEmpty() ? NoData : urls.join(CrLf), TestColour::Black);
        endLine();
    });
}

// ---- paging, logic mode

std::optional<QString> RuleTester::pagingDecomposition(const PagingTest &paging)
{
    // Logic mode starts from a page address instead of page source, so here m_input holds the
    // address that the rule takes apart. As in pagingArea, nullopt stops the caller while an empty
    // part does not.
    const QString page = TrimAll(paging.page);
    if (page.isEmpty()) {
        prompts().information(QStringLiteral("未选择所属采集页"));
        return std::nullopt;
    }
    const QString rule = TrimAll(paging.subpageRL2);
    if (!ruleReady(rule, FileidTag, QStringLiteral("未填写网址分解规则"),
                   QStringLiteral(">>错误：网址分解规则无分页地址标记，规则无效")))
        return std::nullopt;
    if (!askInput(QStringLiteral("请在下栏输入网页") + page + QStringLiteral("的网址"), 2,
                  QStringLiteral("没有输入用于测试的网址")))
        return std::nullopt;
    const QString part = RegexFirst(PagingRulePattern(rule, FileidTag), m_input, true);
    TestLog(QStringLiteral(">>网址分解分页地址（<%fileid%>）："), TestColour::Blue);
    TestLog(part.isEmpty() ? NoData : part, TestColour::Black);
    endLine();
    return part;
}

void RuleTester::pagingDecompositionTest(const PagingTest &paging)
{
    run([&] { pagingDecomposition(paging); });
}

void RuleTester::pagingNumbersTest(const PagingTest &paging)
{
    run([&] {
        const std::optional<QString> part = pagingDecomposition(paging);
        if (!part || !working())
            return;
        // The order start, end, step matters: the rows are read back below as bounds[0], bounds[1]
        // and bounds[2].
        const struct
        {
            QString text;
            QString missing;
            QString notNumber;
        } bounds[] = {
            {TrimAll(paging.subpagestart), QStringLiteral("未填写分页增量起始编号"),
             QStringLiteral("分页增量起始编号必须为数字")},
            {TrimAll(paging.subpageend), QStringLiteral("未填写分页增量结束编号"),
             QStringLiteral("分页增量结束编号必须为数字")},
            {TrimAll(paging.subpagestep), QStringLiteral("未填写分页增量步长"),
             QStringLiteral("分页增量步长必须为数字")},
        };
        for (const auto &bound : bounds) {
            bool number = false;
            // toLongLong reports failure for text such as "abc" or "1.5", for numbers too large
            // for 64 bits and for empty text. The isEmpty check then picks which of the two
            // messages fits. Negative numbers pass.
            bound.text.toLongLong(&number);
            if (bound.text.isEmpty() || !number) {
                prompts().information(bound.text.isEmpty() ? bound.missing : bound.notNumber);
                return;
            }
        }
        const QString rule = TrimAll(paging.subpageurl2);
        if (!ruleReady(rule, FileidTag, QStringLiteral("未填写分页网址合成规则"),
                       QStringLiteral(">>错误：分页网址合成规则无分页地址标记，规则无效")))
            return;
        // The numbers the run walks, at most the first hundred of them.
        const QString url = ReplaceAllNoCase(rule, FileidTag, *part);
        QStringList urls;
        // Without a step tag each number would give the same address, so it is listed once. The
        // three bounds must be valid numbers even then.
        if (holds(url, StepTag)) {
            // Start and end are passed as typed, so "01" arrives as "01" and not as 1. Just the
            // step is converted.
            const QStringList numbers = PagingNumberTexts(
                {.startText = bounds[0].text, .endText = bounds[1].text, .step = bounds[2].text.toLongLong()},
                PreviewAddresses);
            for (const QString &number : numbers)
                urls.append(ReplaceAllNoCase(url, StepTag, number));
        } else {
            urls.append(url);
        }
        TestLog(QStringLiteral(">>分页网址合成结果部分预览："), TestColour::Blue);
        TestLog(urls.isEmpty() ? NoData : urls.join(CrLf), TestColour::Black);
        endLine();
    });
}

// ---- data items

void RuleTester::itemRuleTest(const ItemTest &test)
{
    run([&] {
        const QString name = TrimAll(test.name);
        if (name.isEmpty()) {
            prompts().information(QStringLiteral("请选择需要测试的数据项"));
            return;
        }
        if (!askInput(QStringLiteral("请在内容栏输入") + quotedName(name) +
                          QStringLiteral("数据项所在页面的源代码"),
                      1, QStringLiteral("没有可用于测试的信息")))
            return;
        // The test is const, so the trimmed rule goes into a copy used for the extraction. The
        // chain gets the original test.
        TPageItem item = test.item;
        item.rule = asUsed(item.rule);
        // The run's own value of a marker rule: with "<%content%>" what it cuts out of the page, without it
        // the rule's text as a fixed value.
        TestItemChain(test, MarkerRuleItemValue(item, m_input));
    });
}

void RuleTester::itemRegexTest(const ItemTest &test)
{
    run([&] {
        const QString name = TrimAll(test.name);
        if (name.isEmpty()) {
            prompts().information(QStringLiteral("请选择需要测试的数据项"));
            return;
        }
        TPageItem item = test.item;
        item.ruleregex = asUsed(item.ruleregex);
        const RegexPattern pattern(item.ruleregex);
        // A syntax error is reported before the input window opens, as no page text could make
        // such a pattern work.
        if (!pattern.isValid()) {
            prompts().information(QStringLiteral("正则表达式语法错误：") + pattern.errorString());
            return;
        }
        if (!askInput(QStringLiteral("请在内容栏输入") + quotedName(name) +
                          QStringLiteral("数据项所在页面的源代码"),
                      1, QStringLiteral("没有可用于测试的信息")))
            return;
        TestItemChain(test, RegexItemValue(item, m_input));
    });
}

void RuleTester::showItemStep(const QString &item, const QString &label, const QString &value)
{
    TestLog(QStringLiteral(">>") + quotedName(item) + label, TestColour::Blue);
    TestLog(value + CrLf, TestColour::Black);
}

// Each stage takes the previous stage's output, so the order decides the result: trim, first
// cleaning, decoding, trim, pinyin, cut, letter case, second cleaning, segmentation. Stages
// switched off in the item write nothing to the log, and a failed pinyin or segmentation step ends
// the chain.
void RuleTester::TestItemChain(const ItemTest &test, QString value)
{
    const QString name = TrimAll(test.name);
    const TPageItem &item = test.item;
    const auto failed = [&](const QString &step) {
        TestLog(QStringLiteral("错误：数据项 [") + name + QStringLiteral("] ") + step +
                    QStringLiteral("失败"),
                TestColour::Red);
    };
    // Trimming comes before the first log entry, so the analysis result shown is already trimmed.
    if (item.istotrim)
        value = TrimItemValue(value);
    showItemStep(name, QStringLiteral("数据项分析结果："), value);
    if (!TrimAll(item.zlgroup).isEmpty()) {
        value = ApplyCleaningRulesText(test.cleaningText, value, item.zlgroup);
        showItemStep(name, QStringLiteral("数据项前置整理结果："), value);
    }
    // The first cleaning may have emptied the value. The conversions in this block are then
    // skipped, while the second cleaning and segmentation below still get the empty value.
    if (!value.isEmpty()) {
        if (item.isdecode) {
            value = DecodePercentU(value);
            showItemStep(name, QStringLiteral("数据项结果解码："), value);
        }
        // Trimmed again because cleaning and decoding can leave new blanks at the ends. This has
        // no log entry of its own and shows up in the next step that logs.
        if (item.istotrim)
            value = TrimItemValue(value);
        if (item.istopy) {
            const std::optional<QString> pinyin = PinyinItemValue(value);
            if (!pinyin) {
                failed(QStringLiteral("汉字转拼音"));
                return;
            }
            value = *pinyin;
            showItemStep(name, QStringLiteral("数据项汉字转拼音："), value);
        }
        // A length of 0 or less means no cut. With pinyin on, the cut applies to the pinyin text,
        // not to the original characters.
        if (item.cutlen > 0) {
            value = LeftWholeCharacters(value, item.cutlen);
            showItemStep(name, QStringLiteral("数据项截取值："), value);
        }
        // Values other than 1 and 2 leave the letter case as it is.
        if (item.charcase == 1 || item.charcase == 2) {
            value = ItemLetterCase(value, item.charcase);
            showItemStep(name, QStringLiteral("数据项大小写转换："), value);
        }
    }
    if (!TrimAll(item.hzlgroup).isEmpty()) {
        value = ApplyCleaningRulesText(test.cleaningText, value, item.hzlgroup);
        showItemStep(name, QStringLiteral("数据项后置整理结果："), value);
    }
    if (item.isws && working()) {
        // The input window asked for a stop as it closed; segmentation gives up on one.
        runState().StopRequested = false;
        const std::optional<QString> words = SegmentItemValue(item, value);
        if (!words) {
            failed(QStringLiteral("分词"));
            return;
        }
        showItemStep(name, QStringLiteral("数据项分词结果："), *words);
    }
}

// ---- cleaning groups

void RuleTester::cleaningTest(const CleaningTest &test)
{
    run([&] {
        const QString group = TrimAll(test.group);
        if (group.isEmpty()) {
            prompts().information(QStringLiteral("请选择整理组"));
            return;
        }
        // The whole grid is checked before the input window opens. The message counts rows from 1
        // and the host from 0, so an empty first rule is reported as 1 and selected as row 0.
        for (qsizetype i = 0; i < test.rules.size(); ++i) {
            if (test.rules[i].find.isEmpty()) {
                prompts().information(QStringLiteral("规则不能为空，请修改第") + QString::number(i + 1) +
                                      QStringLiteral("条替换规则"));
                m_host.selectCleaningRule(int(i));
                return;
            }
        }
        // Called directly instead of through askInput, so an empty box is accepted and the rules
        // run on empty text.
        if (!ShowTestInput(QStringLiteral("请在下栏粘贴需要进行整理的测试数据"), 0))
            return;
        // Each rule as a stored group applies it; the grid's cells hold real line breaks already.
        QString text = m_input;
        // Each rule works on the output of the one before, so the grid order matters: replacing
        // "a" by "b" and then "b" by "c" turns "a" into "c". With no rules the text is logged
        // unchanged.
        for (const CleaningRule &rule : test.rules)
            text = ApplyCleaningRule(text, rule, CleaningContext{});
        TestLog(QStringLiteral(">>") + quotedName(group) + QStringLiteral("整理结果："), TestColour::Blue);
        TestLog(text, TestColour::Black);
        endLine();
    });
}
