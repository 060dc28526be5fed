// A new user's first try, in the program as it is wired: on a fresh settings database every group, rule and
// the plan are made in the editors (the rules from the plan editor's buttons, as nested editors), with
// nothing typed but the list page's address, the list and item rules, the publishing address and the two
// parameter names. Then one list round and articles by hand from the console, against the loopback fixture
// site (a GBK list of 20 articles of two pages each), and the articles reach the loopback publishing
// endpoint.
#include "console/frm_work.h"
#include "engine/data/settings.h"
#include "engine/data/tdm.h"
#include "engine/platform/runstate.h"
#include "engine/platform/services.h"
#include "gui/grouptreeview.h"
#include "gui/ruleeditorframe.h"
#include "gui/ruletree.h"
#include "run/runcontrol.h"
#include "support/fixturesite.h"
#include "support/itemclicks.h"
#include "support/modaldialogs.h"
#include "support/programfolder.h"
#include "support/publishingendpoint.h"
#include "support/recording.h"
#include "support/workwindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr int Articles = 20;

// Shows the tab of that caption in whichever of the window's page controls has it.
void showTab(QWidget *window, const QString &caption)
{
    for (QTabWidget *tabs : window->findChildren<QTabWidget *>())
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == caption)
                tabs->setCurrentIndex(i);
}

// Replaces a field's text as a user does: a click into it, Ctrl+A, Delete, the text typed.
void typeInto(QWidget *window, const char *name, const QString &text)
{
    auto *field = child<QWidget>(window, name);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->isVisible()) << name;
    click(field);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    typeText(field, text);
}

// The in-place caption editor the tree opened for a new node, left with Escape: the proposed name stays.
void keepProposedName(QTreeWidget *tree)
{
    for (QLineEdit *editor : tree->findChildren<QLineEdit *>())
        if (editor->isVisible())
            QTest::keyClick(editor, Qt::Key_Escape);
    QCoreApplication::processEvents();
}

// In an editor without groups: "添加组" (Alt+G in the tree), then "新建规则" in it.
void addGroupAndItem(RuleEditorFrame *editor)
{
    QTreeWidget *tree = editor->tree();
    tree->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(tree, Qt::Key_G, Qt::AltModifier);
    keepProposedName(tree);
    click(child<QToolButton>(editor, editor->spec().newButtonName.toLatin1().constData()));
    keepProposedName(tree);
    ASSERT_FALSE(editor->shownId().isEmpty()) << "the new rule is shown";
    ASSERT_EQ(nodeData(tree->currentItem()).id, editor->shownId());
}

class FirstRunTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // No proxy of the environment comes between the program and the loopback servers.
        ASSERT_TRUE(folder.exec(folder.baseDb(), QStringLiteral("update base set isproxy=4")));
        endpoint.setCodePage(65001);
    }
    void TearDown() override
    {
        BaseSettings = TRDATABASE();
        DataConfig = TRdataconfig();
    }

    int rows(const QString &where) const
    {
        QSqlQuery query(DM->FconnData());
        return query.exec(QStringLiteral("select count(*) from list where ") + where) && query.next()
                   ? query.value(0).toInt()
                   : -1;
    }
    static bool idle() { return !runState().Working && !runControl().stepPendingOrRunning(); }

    void makeCollectionRule(RuleEditorFrame *editor)
    {
        EXPECT_FALSE(editor->applyButton()->isEnabled()) << "nothing edited yet";
        addGroupAndItem(editor);
        showTab(editor, QStringLiteral("列表设置"));
        // One list page a round, in turn; the first round takes the first.
        typeInto(editor, "Urllist",
                 withPaging ? site.pipelineListUrl(true, 1) + u'\n' + site.pipelineListUrl(true, 2)
                            : site.pipelineListUrl(true, 1));
        typeInto(editor, "RLlist", QStringLiteral("<ul class=\"list\"><%content%></ul>"));
        typeInto(editor, "RLlisttitle", QStringLiteral("<li><a href=\"<%fileid%>\"><%title%></a></li>"));
        showTab(editor, QStringLiteral("数据项"));
        auto *items = child<QListWidget>(editor, "Litems");
        const struct
        {
            const char *item;
            QString rule;
        } rules[] = {{"标题", QStringLiteral("<h1 class=\"title\"><%content%></h1>")},
                     {"正文", QStringLiteral("<div class=\"content\"><%content%></div>")}};
        for (const auto &r : rules) {
            const QList<QListWidgetItem *> found =
                items->findItems(QString::fromUtf8(r.item), Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << r.item;
            clickCell(items, items->indexFromItem(found.first()));
            typeInto(editor, "itemrule", r.rule);
            // The body goes on over the paging page.
            if (withPaging && QString::fromUtf8(r.item) == QStringLiteral("正文"))
                clickChild(editor, "itemsp");
            clickChild(editor, "btn_saveitem");
        }
        if (withPaging) {
            // Paging by the links of the article's paging area; "最大分页数" is left as a new rule has it.
            showTab(editor, QStringLiteral("数据分页"));
            showTab(editor, QStringLiteral("采集方式"));
            clickChild(editor, "subpageflag1");
            ASSERT_TRUE(chooseEntry(child<QComboBox>(editor, "spfrompage1"), 0));
            typeInto(editor, "RLpage", QStringLiteral("<div class=\"pages\"><%content%></div>"));
            typeInto(editor, "RLpageurl", QStringLiteral("<a href=\"<%fileid%>\">"));
        }
        clickChild(editor, "Btn_ok");
    }
    void makeIntermediateRule(RuleEditorFrame *editor)
    {
        addGroupAndItem(editor);
        clickChild(editor, "Btn_ok");
    }
    void makePublishingRule(RuleEditorFrame *editor)
    {
        addGroupAndItem(editor);
        showTab(editor, QStringLiteral("基本设置"));
        typeInto(editor, "URLpost", endpoint.postUrl());
        showTab(editor, QStringLiteral("发布项"));
        typeInto(editor, "ptitle", QStringLiteral("title"));
        typeInto(editor, "pcontent", QStringLiteral("content"));
        if (withPaging)
            typeInto(editor, "psurl", QStringLiteral("source"));
        clickChild(editor, "Btn_ok");
    }
    // A rule made in the editor that the plan editor's button beside the picker opens.
    void makeRuleFromPlan(QWidget *plan, const char *button, void (FirstRunTest::*make)(RuleEditorFrame *))
    {
        bool opened = false;
        {
            ModalAnswer nested([&](QWidget *dialog) {
                opened = true;
                auto *editor = qobject_cast<RuleEditorFrame *>(dialog);
                ASSERT_NE(editor, nullptr);
                (this->*make)(editor);
            });
            clickChild(plan, button);
        }
        EXPECT_TRUE(opened) << button;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The plan editor from the console's menu, with a group and a plan; its three rules each made in the
    // editor its button opens.
    void makePlanInEditors(WorkWindow &window)
    {
        {
            ModalAnswer planEditor([&](QWidget *dialog) {
                auto *plan = qobject_cast<RuleEditorFrame *>(dialog);
                ASSERT_NE(plan, nullptr);
                addGroupAndItem(plan);
                makeRuleFromPlan(dialog, "btn_cj", &FirstRunTest::makeCollectionRule);
                makeRuleFromPlan(dialog, "btn_mg", &FirstRunTest::makeIntermediateRule);
                makeRuleFromPlan(dialog, "btn_post", &FirstRunTest::makePublishingRule);
                clickChild(dialog, "Btn_ok");
            });
            window->findChild<QAction *>(QStringLiteral("N4"))->trigger();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList boxes;
        for (const RecordingPrompts::Box &box : prompts.boxes)
            boxes << box.text;
        EXPECT_EQ(boxes,
                  QStringList({QStringLiteral("使用新选择的采集规则"), QStringLiteral("使用新选择的中间规则"),
                               QStringLiteral("使用新选择的发布规则")}))
            << "no check refused anything";
        ASSERT_EQ(folder
                      .value(folder.baseDb(), QStringLiteral("select count(*) from plan where rulecj>0 and "
                                                             "rulemg>0 and rulepost>0"))
                      .toInt(),
                  1);
    }
    // The plan checked in the console's tree and one list round by hand, which stores every article of
    // the list.
    void collectTheList(WorkWindow &window)
    {
        auto *plans = window->findChild<QTreeWidget *>(QStringLiteral("CT_work"));
        const QString planId =
            folder.value(folder.baseDb(), QStringLiteral("select id from plan")).toString();
        QTreeWidgetItem *node = FindTreeNodeById(planId, plans);
        ASSERT_NE(node, nullptr);
        clickCheckBox(plans, plans->indexFromItem(node));
        ASSERT_EQ(window->recplansel(), QStringLiteral(",") + planId);

        click(window->findChild<QPushButton *>(QStringLiteral("Btn_dol")));
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return rows(QStringLiteral("1")) == Articles && idle(); }, 30000))
            << "every one of the list's articles is stored, not refused by a title limit";
    }
    // One article by hand from the console; its post.
    std::optional<PublishingEndpoint::Request> publishOne(WorkWindow &window)
    {
        const int before = rows(QStringLiteral("postflag=1"));
        click(window->findChild<QPushButton *>(QStringLiteral("btn_dof")));
        if (!QTest::qWaitFor([&] { return rows(QStringLiteral("postflag=1")) == before + 1 && idle(); },
                             30000))
            return std::nullopt;
        const QList<PublishingEndpoint::Request> posts = endpoint.requests(QStringLiteral("/post"));
        if (posts.size() != before + 1)
            return std::nullopt;
        return posts.last();
    }

    bool withPaging = false;
    RunStateGuard state;
    ServicesGuard saved;
    TestProgramFolder folder{TestProgramFolder::WithDataModule};
    RecordingPrompts prompts;
    FixtureSite site{FixtureSite::Options{.articles = Articles}};
    PublishingEndpoint endpoint;
    // Transfers keep the window alive, as the program's idle service does.
    Installed<std::function<void()>> keepAlive{
        services().idle, [] { QCoreApplication::processEvents(QEventLoop::AllEvents); }};
};

} // namespace

TEST_F(FirstRunTest, RulesAndAPlanMadeInTheEditorsCollectAndPublishOnTheFirstTry)
{
    WorkWindow window;
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&*window));
    makePlanInEditors(window);
    collectTheList(window);

    const std::optional<PublishingEndpoint::Request> post = publishOne(window);
    ASSERT_TRUE(post);
    const QString title = post->value(QStringLiteral("title"));
    bool known = false;
    for (int i = 1; i <= Articles && !known; ++i) {
        if (title != FixtureSite::pipelineTitle(true, 1, i))
            continue;
        known = true;
        EXPECT_TRUE(post->value(QStringLiteral("content")).contains(FixtureSite::pipelineBody(true, 1, i)))
            << qPrintable(post->value(QStringLiteral("content")));
    }
    EXPECT_TRUE(known) << qPrintable(title);
    EXPECT_EQ(rows(QStringLiteral("errflag<>0")), 0);
}

// The same first try with paging: two list addresses, the body marked "有分页", the paging area and link
// rules typed, the owning page picked, "最大分页数" as a new rule has it; the publishing rule names a third
// parameter. Every article of the GBK list reaches the site with both pages of its body.
TEST_F(FirstRunTest, ANewRuleWithPagingPublishesEveryPageOfEveryArticle)
{
    withPaging = true;
    WorkWindow window;
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&*window));
    makePlanInEditors(window);
    EXPECT_EQ(folder.value(folder.baseDb(), QStringLiteral("select subpageflag||','||subpagemax from rule_c"))
                  .toString(),
              QStringLiteral("1,100"));
    collectTheList(window);

    QStringList published;
    for (int n = 1; n <= Articles; ++n) {
        SCOPED_TRACE(n);
        const std::optional<PublishingEndpoint::Request> post = publishOne(window);
        ASSERT_TRUE(post);
        const QString title = post->value(QStringLiteral("title"));
        const QString content = post->value(QStringLiteral("content"));
        int article = 0;
        for (int i = 1; i <= Articles && !article; ++i)
            if (title == FixtureSite::pipelineTitle(true, 1, i))
                article = i;
        ASSERT_NE(article, 0) << qPrintable(title);
        EXPECT_TRUE(content.contains(FixtureSite::pipelineBody(true, 1, article))) << qPrintable(content);
        EXPECT_TRUE(content.contains(FixtureSite::pipelinePagingPart(true, 1, article)))
            << qPrintable(content);
        EXPECT_EQ(post->value(QStringLiteral("source")), site.pipelineArticleUrl(true, 1, article));
        published.append(title);
    }
    published.removeDuplicates();
    EXPECT_EQ(published.size(), Articles);
    EXPECT_EQ(rows(QStringLiteral("errflag<>0")), 0);
}
