#pragma once

#include "engine/data/records.h"
#include "engine/rules/cleaning.h"
#include "engine/rules/pageconfig.h"
#include "windows/ruletest/testlog.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

struct ListLevelItem;

// What the test input window "规则测试" is asked to show.
struct TestInputRequest
{
    QString prompt;
    bool urlBar = false; // the URL bar with "采集源代码"
    QString url;         // in the URL box
    QString content;     // in the content box
    // What "采集源代码" does with the URL box's text: the page to put into the content box.
    std::function<QString(const QString &url)> fetch;
};

// What the tester needs of the collection-rule editor it tests.
class RuleTestHost
{
public:
    virtual ~RuleTestHost() = default;
    // The rule as the editor shows it: the row with the user's pending edits, the page configuration, list
    // levels and user agents being edited. nullopt when no rule is shown. Nothing is written.
    virtual std::optional<TRDataCj> testRecord() = 0;
    // The id of the shown rule, 0 when none.
    virtual int shownRuleId() = 0;
    // The level selected in the multi-level list ("Llistpages"), -1 when none.
    virtual int selectedLevel() = 0;
    // The test input window, modal; the text of its content box when "测试" was clicked, nullopt when it was
    // closed otherwise.
    virtual std::optional<QString> askTestInput(const TestInputRequest &request) = 0;
    // Write one column of the shown rule at once, by id, and show it (the user's other edits stay pending).
    virtual void writeTestUrl(const QString &url) = 0;
    virtual void writeCookies(const QString &cookies) = 0;
    // The hourglass while a list test fetches.
    virtual void hourglass(bool on) = 0;
    // A test begins or ends: the editor keeps its test buttons, "应用", "确定" and tree from being used
    // meanwhile.
    virtual void testRunning(bool running) = 0;
    // The cleaning test found an empty rule in this row (0-based): the editor selects its cell.
    virtual void selectCleaningRule(int row) = 0;
};

// The inputs of the page, paging, item and cleaning tests, as the editor's controls hold them when the
// button is clicked (unsaved edits included).
struct LowerPageTest
{
    QString pagesname{};
    QString pagesrule{}; // the lower-level page URL rule
    QString pagesurl{};  // its composition
};

struct PagingTest
{
    QString page{};      // the owning collection page: spfrompage2 (collection mode), spfrompage (logic mode)
    QString RLpage{};    // collection mode: area
    QString RLpageurl{}; // links
    QString URLpage{};   // composition
    QString subpageRL2{}; // logic mode: decomposition of the address
    QString subpagestart{};
    QString subpageend{};
    QString subpagestep{};
    QString subpageurl2{}; // composition with "<%step%>"
};

struct ItemTest
{
    QString name{}; // itemname
    TPageItem
        item{}; // rule or ruleregex with their options, and the chain's options as the controls hold them
    QString cleaningText{}; // the edited row's cleaning groups (zhengliitem)
};

struct CleaningTest
{
    QString group{};             // zlname
    QList<CleaningRule> rules{}; // the grid's rows in order, line breaks as typed
};

// The step-by-step rule tester of the collection-rule editor. Each test runs one stage of the collection work
// for the rule being edited and writes every intermediate result, in colour, to the sink. The list tests
// fetch real list pages with the rule's request options through the run pipeline's own routines (attempts,
// access delay, hijack rounds, area cut, list analysis, composition, the multi-level walk); the page,
// paging, item and cleaning tests work on text the user enters in the test input window.
//
// Runs use the shared run state: Working is on while a test runs, and a test ends early once it is cleared
// or a stop is requested (the log window closed, the editor closing). Only testurl and, for a rule that
// keeps cookies, lgcookies are written to the rule, each alone.
class RuleTester
{
public:
    RuleTester(RuleTestHost &host, TestLogSink &sink);

    bool running() const { return m_running; }

    // The list tests: 2 list URL, page and area; 3 up to the list analysis; 4 up to the article URL
    // composition; 5, 6 and 7 down the multi-level list to the area, analysis or composition of the selected
    // level.
    void teststep(int curstep);

    // The lower-level page test (TB11_1), and with its composition (TB12_1).
    void lowerPageTest(const LowerPageTest &page, bool compose);
    // The paging tests: collection mode (TB8_1 area, TB9_1 links, TB10_1 composition) and logic mode (TB6_1
    // decomposition, TB7_1 preview of up to 100 addresses).
    void pagingAreaTest(const PagingTest &paging);
    void pagingLinksTest(const PagingTest &paging);
    void pagingUrlTest(const PagingTest &paging);
    void pagingDecompositionTest(const PagingTest &paging);
    void pagingNumbersTest(const PagingTest &paging);
    // The data-item tests: the marker rule (TB5_1) and the regular expression (btn_regextest), each followed
    // by the item chain.
    void itemRuleTest(const ItemTest &test);
    void itemRegexTest(const ItemTest &test);
    // The cleaning test (TB13_1).
    void cleaningTest(const CleaningTest &test);

    // The test record (the process-wide one of the program: it keeps the last test address).
    const TRDataCj &record() const { return m_record; }

    // ---- the stages, as the tests run them (public for the tests of this class)
    QString F_getlisturl() const;
    QString F_listurl();
    // origin: where the address was found (empty for the rule's own address).
    QString F_listhtml(const QString &listurl, const QString &listrefer, bool showcode,
                       const QString &origin);
    QString F_listRange(const QString &listhtml);
    bool F_listfx(QList<ListLevelItem> &Jparas, const QString &listurl, const QString &listrange,
                  QString &fileids);
    void F_fileurl(const QString &listurl, const QString &fileids);
    void F_MlistRecursive(const QList<TListPage> &levels, const ListLevelItem &parent, int Pidx, int AStep,
                          const QString &listurl, const QString &Areferurl);
    void TestItemChain(const ItemTest &test, QString value);
    bool ShowTestInput(const QString &prompt, int mode);
    QString FetchTestPage(const QString &url);

private:
    // Runs one test: the last log closed, Working on, the editor told; Working off when it returns.
    void run(const std::function<void()> &body);
    void TestLog(const QString &text, QRgb colour);
    void endLine();
    bool loadRecord();
    bool recordIsShownRule();
    bool working() const;
    void showEntry(const QString &number, const QString &fileid, const QString &title,
                   const ListLevelItem &values);
    void showItemStep(const QString &item, const QString &label, const QString &value);
    std::optional<QString> pagingArea(const PagingTest &paging);
    std::optional<QString> pagingLinks(const PagingTest &paging);
    std::optional<QString> pagingDecomposition(const PagingTest &paging);
    bool askInput(const QString &prompt, int mode, const QString &emptyMessage);
    // A rule the test can use: not blank (else the box says what is missing) and holding its tag (else the
    // log says the rule is invalid).
    bool ruleReady(const QString &rule, const QString &tag, const QString &missing, const QString &invalid);

    RuleTestHost &m_host;
    TestLogSink &m_sink;
    TRDataCj m_record;
    QString m_input; // the text of the input window's content box, "测试" clicked
    bool m_running = false;
};
