#pragma once

#include "windows/ruletest/frm_info.h"
#include "windows/ruletest/ruletester.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;
class TFrm_pz_cj;

// The rule tester in the collection-rule editor: its test buttons wired, the tester's host (the rule as the
// editor shows it, the input window, the two columns it may write) and its log window.
//
// While a test runs (its fetches dispatch events) the test buttons, "应用", "确定" and the rule tree are
// disabled, so nothing saves, switches or starts a second test under it; the editor, asked to close, stops
// the test and closes once the test has returned.
class CjRuleTest : public QObject, public RuleTestHost
{
    Q_OBJECT
public:
    explicit CjRuleTest(TFrm_pz_cj &window);
    ~CjRuleTest() override;

    RuleTester &tester() { return m_tester; }
    bool running() const { return m_tester.running(); }
    // The log window of the last test, while it is open.
    TFrm_info *logWindow() const { return m_log.window(); }

    std::optional<TRDataCj> testRecord() override;
    int shownRuleId() override;
    int selectedLevel() override;
    std::optional<QString> askTestInput(const TestInputRequest &request) override;
    void writeTestUrl(const QString &url) override;
    void writeCookies(const QString &cookies) override;
    void hourglass(bool on) override;
    void testRunning(bool running) override;
    void selectCleaningRule(int row) override;

private:
    QWidget *button(const char *name) const;
    void wire(const char *name, std::function<void()> test);
    void listTest(int step);
    void levelTest(int step);
    // The inputs of the page, paging, item and cleaning tests as the controls hold them now.
    QString text(const char *name) const;
    LowerPageTest lowerPage() const;
    PagingTest paging(const char *pageBox) const;
    ItemTest item() const;
    CleaningTest cleaning() const;

    TFrm_pz_cj &m_window;
    InfoWindowLog m_log;
    RuleTester m_tester;
    QList<QPointer<QWidget>> m_testButtons;
    QList<std::pair<QPointer<QWidget>, bool>> m_heldDisabled; // what a running test disabled, as it was
    bool m_hourglass = false;
};
