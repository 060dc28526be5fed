/*
 * Joins the collection-rule editor and the rule tester in both directions. Buttons found by object
 * name start the tests, with their inputs read from the controls at the moment of the click. While
 * a test runs, the tester calls back through the host methods for the rule, the selected level and
 * the input window, and to write columns, switch the cursor and lock controls. testRunning(true)
 * and testRunning(false) belong together, as the second restores what the first recorded.
 */
#include "windows/ruletest/cjruletest.h"

#include "engine/data/loaders.h"
#include "gui/rowfields.h"
#include "gui/ruletree.h"
#include "windows/rulecj/cjcleaning.h"
#include "windows/rulecj/cjitemfields.h"
#include "windows/rulecj/cjpaging.h"
#include "windows/rulecj/frm_pz_cj.h"
#include "windows/ruletest/frm_testin.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTableView>

// The log is declared before the tester, so it exists when the tester takes its reference and is
// destroyed after it.
CjRuleTest::CjRuleTest(TFrm_pz_cj &window)
    : QObject(&window), m_window(window), m_log(&window), m_tester(*this, m_log)
{
    // The number is where teststep() stops: 2 after the list area, 3 after the entries, 4 after
    // the composed addresses.
    wire("TB2_1", [this] { listTest(2); });
    wire("TB3_1", [this] { listTest(3); });
    wire("TB4_1", [this] { listTest(4); });
    // Steps 5 to 7 walk down to the selected level and stop there: 5 after its area, 6 after its
    // entries, 7 after the addresses for the next level.
    wire("btn_TestMrange", [this] { levelTest(5); });
    wire("btn_TestMlistfx", [this] { levelTest(6); });
    wire("btn_TestMlisturl", [this] { levelTest(7); });
    wire("TB11_1", [this] { m_tester.lowerPageTest(lowerPage(), false); });
    wire("TB12_1", [this] { m_tester.lowerPageTest(lowerPage(), true); });
    // The paging tests share all fields but the page name: these three take it from spfrompage1,
    // the next two from spfrompage2.
    wire("TB8_1", [this] { m_tester.pagingAreaTest(paging("spfrompage1")); });
    wire("TB9_1", [this] { m_tester.pagingLinksTest(paging("spfrompage1")); });
    wire("TB10_1", [this] { m_tester.pagingUrlTest(paging("spfrompage1")); });
    wire("TB6_1", [this] { m_tester.pagingDecompositionTest(paging("spfrompage2")); });
    wire("TB7_1", [this] { m_tester.pagingNumbersTest(paging("spfrompage2")); });
    wire("TB5_1", [this] { m_tester.itemRuleTest(item()); });
    wire("btn_regextest", [this] { m_tester.itemRegexTest(item()); });
    wire("TB13_1", [this] { m_tester.cleaningTest(cleaning()); });
}

CjRuleTest::~CjRuleTest()
{
    // Override cursors belong to the whole application, so a wait cursor left set would outlive
    // the editor.
    hourglass(false);
}

QWidget *CjRuleTest::button(const char *name) const
{
    return m_window.findChild<QWidget *>(QString::fromLatin1(name));
}

void CjRuleTest::wire(const char *name, std::function<void()> test)
{
    // The cast turns a missing widget and one that is no button alike into null, so a wrong name
    // is skipped without a message.
    auto *place = qobject_cast<QAbstractButton *>(button(name));
    if (!place)
        return;
    place->setEnabled(true);
    m_testButtons.append(place);
    // The check comes before test(), so a click during a run neither reads the controls nor saves
    // the level fields.
    connect(place, &QAbstractButton::clicked, this, [this, test = std::move(test)] {
        if (!m_tester.running())
            test();
    });
}

void CjRuleTest::listTest(int step)
{
    m_tester.teststep(step);
}

// The selection is tested first, so listpages_save() is not called without a level; if it returns
// false, no test starts.
void CjRuleTest::levelTest(int step)
{
    // Only with a level selected; the level's fields as they stand are what is tested.
    if (m_window.selectedListLevel() < 0 || !m_window.listpages_save())
        return;
    m_tester.teststep(step);
}

// Type and object name must both match. An unknown name gives an empty string, which the tester
// cannot tell from an empty control.
QString CjRuleTest::text(const char *name) const
{
    const QString objectName = QString::fromLatin1(name);
    if (const auto *memo = m_window.findChild<QPlainTextEdit *>(objectName))
        return RowFieldDelegate::storedText(memo->toPlainText());
    if (const auto *box = m_window.findChild<PageNameBox *>(objectName))
        return box->pageName();
    if (const auto *edit = m_window.findChild<QLineEdit *>(objectName))
        return edit->text();
    return {};
}

LowerPageTest CjRuleTest::lowerPage() const
{
    return {.pagesname = text("pagesname"), .pagesrule = text("pagesrule"), .pagesurl = text("pagesurl")};
}

PagingTest CjRuleTest::paging(const char *pageBox) const
{
    return {.page = text(pageBox),
            .RLpage = text("RLpage"),
            .RLpageurl = text("RLpageurl"),
            .URLpage = text("URLpage"),
            .subpageRL2 = text("subpageRL2"),
            .subpagestart = text("subpagestart"),
            .subpageend = text("subpageend"),
            .subpagestep = text("subpagestep"),
            .subpageurl2 = text("subpageurl2")};
}

ItemTest CjRuleTest::item() const
{
    // Without an item panel the test gets a default ItemTest.
    const auto *fields = m_window.findChild<CjItemFields *>();
    if (!fields)
        return {};
    // One read supplies both the name and the item, so the two agree; the cleaning text comes from
    // the window's column instead.
    const TPageItem shown = fields->read();
    return {.name = shown.name,
            .item = shown,
            .cleaningText = m_window.value(QStringLiteral("zhengliitem")).toString()};
}

CleaningTest CjRuleTest::cleaning() const
{
    const CjCleaningGroups *groups = m_window.cleaningGroups();
    return {.group = groups->shownName(), .rules = groups->shownRules()};
}

std::optional<TRDataCj> CjRuleTest::testRecord()
{
    if (!m_window.hasRule())
        return std::nullopt;
    // A copy of the row: putting the current configs into it changes what ReadCjRule() parses, not
    // the editor's record.
    QSqlRecord row = m_window.currentRecord();
    row.setValue(QStringLiteral("configs"), m_window.currentConfigs());
    TRDataCj rule;
    ReadCjRule(rule, row);
    return rule;
}

int CjRuleTest::shownRuleId()
{
    // 0 stands for no rule, and toInt() also gives 0 for an id that is not a number. The tester's
    // recordIsShownRule() rejects 0, so nothing is written back then.
    return m_window.hasRule() ? m_window.shownId().toInt() : 0;
}

int CjRuleTest::selectedLevel()
{
    return m_window.selectedListLevel();
}

std::optional<QString> CjRuleTest::askTestInput(const TestInputRequest &request)
{
    return AskTestInput(request);
}

void CjRuleTest::writeTestUrl(const QString &url)
{
    if (m_window.value(QStringLiteral("testurl")).toString() != url)
        m_window.writeColumnNow(QStringLiteral("testurl"), url);
}

void CjRuleTest::writeCookies(const QString &cookies)
{
    // With cookie syncing on, the tester calls this after every list page fetch, so the comparison
    // saves a write whenever the cookies did not change.
    if (m_window.value(QStringLiteral("lgcookies")).toString() != cookies)
        m_window.writeColumnNow(QStringLiteral("lgcookies"), cookies);
}

void CjRuleTest::hourglass(bool on)
{
    // Qt stacks override cursors, so each set needs exactly one restore. The tester calls
    // hourglass(false) at the end of every run, even one that never switched it on; the flag makes
    // that call do nothing.
    if (on == m_hourglass)
        return;
    m_hourglass = on;
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void CjRuleTest::testRunning(bool running)
{
    if (running) {
        // Works on a copy, so the three editor controls added next do not become part of
        // m_testButtons.
        QList<QPointer<QWidget>> held = m_testButtons;
        held << m_window.applyButton() << m_window.okButton() << m_window.tree();
        for (const QPointer<QWidget> &widget : held) {
            if (!widget)
                continue;
            // The widget's own state: one on a disabled page counts as disabled, yet is enabled itself.
            m_heldDisabled.append({widget, !widget->testAttribute(Qt::WA_ForceDisabled)});
            widget->setEnabled(false);
        }
        return;
    }
    // Gives back the recorded state instead of enabling everything: a control that was disabled
    // before the test stays so. Widgets destroyed meanwhile have become null and are skipped.
    for (const auto &[widget, enabled] : std::as_const(m_heldDisabled)) {
        if (widget)
            widget->setEnabled(enabled);
    }
    m_heldDisabled.clear();
    // Comes last, when the controls are restored and the tester has already cleared its running
    // flag, so the editor can act on a close asked for during the test.
    m_window.testEnded();
}

void CjRuleTest::selectCleaningRule(int row)
{
    auto *grid = m_window.findChild<QTableView *>(QStringLiteral("zlitems"));
    // Rows count from 0: with 3 rows, row 3 is already past the end and is ignored.
    if (!grid || row >= grid->model()->rowCount())
        return;
    const QModelIndex cell = grid->model()->index(row, 0);
    grid->setFocus(Qt::OtherFocusReason);
    grid->setCurrentIndex(cell);
    grid->scrollTo(cell);
}
