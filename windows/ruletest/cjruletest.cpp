#include "windows/ruletest/cjruletest.h"

#include "engine/data/loaders.h"
#include "gui/ruletree.h"
#include "windows/rulecj/frm_pz_cj.h"
#include "windows/ruletest/frm_testin.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QSqlRecord>

CjRuleTest::CjRuleTest(TFrm_pz_cj &window)
    : QObject(&window), m_window(window), m_log(&window), m_tester(*this, m_log)
{
    wire("TB2_1", [this] { listTest(2); });
    wire("TB3_1", [this] { listTest(3); });
    wire("TB4_1", [this] { listTest(4); });
    wire("btn_TestMrange", [this] { levelTest(5); });
    wire("btn_TestMlistfx", [this] { levelTest(6); });
    wire("btn_TestMlisturl", [this] { levelTest(7); });
}

CjRuleTest::~CjRuleTest()
{
    hourglass(false);
}

QWidget *CjRuleTest::button(const char *name) const
{
    return m_window.findChild<QWidget *>(QString::fromLatin1(name));
}

void CjRuleTest::wire(const char *name, std::function<void()> test)
{
    auto *place = qobject_cast<QAbstractButton *>(button(name));
    if (!place)
        return;
    place->setEnabled(true);
    m_testButtons.append(place);
    connect(place, &QAbstractButton::clicked, this, [this, test = std::move(test)] {
        if (!m_tester.running())
            test();
    });
}

void CjRuleTest::listTest(int step)
{
    m_tester.teststep(step);
}

void CjRuleTest::levelTest(int step)
{
    // Only with a level selected; the level's fields as they stand are what is tested.
    if (m_window.selectedListLevel() < 0 || !m_window.listpages_save())
        return;
    m_tester.teststep(step);
}

std::optional<TRDataCj> CjRuleTest::testRecord()
{
    if (!m_window.hasRule())
        return std::nullopt;
    QSqlRecord row = m_window.currentRecord();
    row.setValue(QStringLiteral("configs"), m_window.currentConfigs());
    TRDataCj rule;
    ReadCjRule(rule, row);
    return rule;
}

int CjRuleTest::shownRuleId()
{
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
    if (m_window.value(QStringLiteral("lgcookies")).toString() != cookies)
        m_window.writeColumnNow(QStringLiteral("lgcookies"), cookies);
}

void CjRuleTest::hourglass(bool on)
{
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
        QList<QPointer<QWidget>> held = m_testButtons;
        held << m_window.applyButton() << m_window.okButton() << m_window.tree();
        for (const QPointer<QWidget> &widget : held) {
            if (!widget)
                continue;
            m_heldDisabled.append({widget, widget->isEnabled()});
            widget->setEnabled(false);
        }
        return;
    }
    for (const auto &[widget, enabled] : std::as_const(m_heldDisabled)) {
        if (widget)
            widget->setEnabled(enabled);
    }
    m_heldDisabled.clear();
    m_window.testEnded();
}

void CjRuleTest::selectCleaningRule(int row)
{
    Q_UNUSED(row)
}
