/*
 * Puts the collection-rule editor together and routes the loading, saving and closing of a rule
 * through it. The constructor lays out the tab pages, then creates the topic objects, each given
 * this window. On loading, the working state is reset and filled from the stored rule before the
 * topics refresh their pages. On saving, the checks run first, then the working state is written
 * into the configs field and the row is posted. The flag behind saveOk() links these steps: once
 * it is cleared, the later ones are skipped.
 */
#include "windows/rulecj/frm_pz_cj.h"

#include "engine/data/loaders.h"
#include "engine/data/tdm.h"
#include "engine/net/xclhttp.h"
#include "engine/platform/prompts.h"
#include "engine/platform/runstate.h"
#include "engine/rules/pageconfig.h"
#include "gui/rowfields.h"
#include "windows/editorconsole.h"
#include "windows/rulecj/cjaccess.h"
#include "windows/rulecj/cjcleaning.h"
#include "windows/rulecj/cjcollectpages.h"
#include "windows/rulecj/cjdataitems.h"
#include "windows/rulecj/cjdownload.h"
#include "windows/rulecj/cjlistpages.h"
#include "windows/rulecj/cjlistsettings.h"
#include "windows/rulecj/cjpaging.h"
#include "windows/rulecj/cjrequestoptions.h"
#include "windows/rulecj/cjtagmenus.h"
#include "windows/ruletest/cjruletest.h"
#include "windows/ruletext/ruletextwindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>

bool CjSaveOk = false;

namespace {
const QString DownloadHint =
    QStringLiteral("通过下方设置可以下载各种类型文件，但使用动态下载会导致系统稳定性和速度降低");

RuleEditorSpec cjSpec()
{
    return withConsoleRows({.kind = QStringLiteral("cj"),
                            .caption = QStringLiteral("采集配置"),
                            .itemWord = QStringLiteral("规则"),
                            .treeName = QStringLiteral("T_cj"),
                            .menuName = QStringLiteral("PM_Tcj"),
                            .newButtonName = QStringLiteral("btn_addcj")});
}

// Makes an empty named area with a margin-free vertical layout. buildPages relies on that layout
// being a QVBoxLayout, and addPage widens its margins for a tab page.
QWidget *pageArea(QWidget *parent, const char *name)
{
    auto *area = new QWidget(parent);
    area->setObjectName(QString::fromLatin1(name));
    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    return area;
}
} // namespace

TFrm_pz_cj::TFrm_pz_cj(QWidget *owner) : RuleEditorFrame(cjSpec(), CjSaveOk, owner)
{
    setObjectName(QStringLiteral("TFrm_pz_cj"));
    // The rule tester marks its runs as work; the editor opens only while nothing runs.
    runState().Working = false;
    // The pages must exist first: page() gives nullptr until buildPages has filled the map, and
    // the topics created below place their fields on those pages.
    buildPages();
    m_listSettings = new CjListSettings(*this);
    m_listLevels = new CjListPagesEditor(*this);
    WireRuleTextActions(*this, QStringLiteral("请选择规则"));
    // Comes after CjListSettings, since both fill the right column of the base page and the
    // request options stand below the list counts.
    m_requestOptions = new CjRequestOptions(*this);
    m_paging = new CjPaging(*this);
    m_download = new CjDownload(*this);
    m_access = new CjAccess(*this);
    m_collectPages = new CjCollectPages(*this);
    m_dataItems = new CjDataItems(*this);
    m_cleaning = new CjCleaningGroups(*this);
    // The two topics need each other, so the links are set once both exist.
    m_collectPages->setDataItems(m_dataItems);
    m_dataItems->setCollectPages(m_collectPages);
    m_dataItems->setShowGroup([this](const QString &group) { m_cleaning->showGroup(group); });
    m_ruleTest = new CjRuleTest(*this);
    WireCleaningTextActions(this, *m_cleaning);
    // Last: the tag menus serve the rule fields every page has placed.
    m_tagMenus = new CjTagMenus(*this);
}

TFrm_pz_cj::~TFrm_pz_cj() = default;

int TFrm_pz_cj::showEditor(QWidget *owner)
{
    return execRuleEditor<TFrm_pz_cj>(owner);
}

TFrm_pz_cj *TFrm_pz_cj::current()
{
    return globalWindow<TFrm_pz_cj>();
}

QWidget *TFrm_pz_cj::addPage(QTabWidget *tabs, const QString &caption, const char *name)
{
    QWidget *page = pageArea(tabs, name);
    page->layout()->setContentsMargins(6, 6, 6, 6);
    tabs->addTab(page, caption);
    return page;
}

void TFrm_pz_cj::buildPages()
{
    m_pageControl = new QTabWidget(this);
    m_pageControl->setObjectName(QStringLiteral("pagecontrol"));

    QWidget *base = new QWidget(m_pageControl);
    base->setObjectName(QStringLiteral("tsbase"));
    // This page holds two areas side by side, so it is built by hand instead of by addPage; the
    // equal stretch of 1 further down splits the width in halves.
    auto *baseColumns = new QHBoxLayout(base);
    baseColumns->setContentsMargins(6, 6, 6, 6);
    m_pages[CjPage::BaseLeft] = pageArea(base, "tsbase_left");
    m_pages[CjPage::BaseRight] = pageArea(base, "tsbase_right");
    // The columns fill from the top, whatever each topic adds to them.
    m_pages[CjPage::BaseLeft]->layout()->setAlignment(Qt::AlignTop);
    m_pages[CjPage::BaseRight]->layout()->setAlignment(Qt::AlignTop);
    baseColumns->addWidget(m_pages[CjPage::BaseLeft], 1);
    baseColumns->addWidget(m_pages[CjPage::BaseRight], 1);
    m_pageControl->addTab(base, QStringLiteral("基本设置"));

    auto *lists = new QTabWidget(m_pageControl);
    lists->setObjectName(QStringLiteral("pclist"));
    m_pages[CjPage::ListMain] = addPage(lists, QStringLiteral("主列表页"), "tslistmain");
    m_pages[CjPage::ListLevels] = addPage(lists, QStringLiteral("多层列表"), "tsmlist");
    m_pageControl->addTab(lists, QStringLiteral("列表设置"));

    m_pages[CjPage::Pages] = addPage(m_pageControl, QStringLiteral("采集页"), "tspages");
    m_pages[CjPage::Items] = addPage(m_pageControl, QStringLiteral("数据项"), "tsitems");

    auto *paging = new QTabWidget(m_pageControl);
    paging->setObjectName(QStringLiteral("pcsubpage"));
    m_pages[CjPage::PagingLogic] = addPage(paging, QStringLiteral("逻辑方式"), "tssubpage2");
    m_pages[CjPage::PagingCollect] = addPage(paging, QStringLiteral("采集方式"), "tssubpage1");
    m_pageControl->addTab(paging, QStringLiteral("数据分页"));

    m_pages[CjPage::Download] = addPage(m_pageControl, QStringLiteral("文件下载"), "tsdown");
    auto *hint = new QLabel(DownloadHint, m_pages[CjPage::Download]);
    hint->setObjectName(QStringLiteral("lbdownhint"));
    QPalette maroon = hint->palette();
    maroon.setColor(QPalette::WindowText, QColor(0x80, 0, 0));
    hint->setPalette(maroon);
    // The cast holds because pageArea gives its widget a QVBoxLayout. The hint goes in before
    // CjDownload is created, so that it stands above the fields added later.
    static_cast<QVBoxLayout *>(m_pages[CjPage::Download]->layout())->addWidget(hint, 0, Qt::AlignTop);

    m_pages[CjPage::Cleaning] = addPage(m_pageControl, QStringLiteral("数据整理"), "tszhengli");
    m_pages[CjPage::Access] = addPage(m_pageControl, QStringLiteral("访问设置"), "tsaccess");

    // configs is written whole by configs_save; the hidden field carries it like the other columns.
    configs = new HiddenTextField(this);
    configs->setObjectName(QStringLiteral("configs"));
    bind(configs, QStringLiteral("configs"));

    setPages(m_pageControl);
}

QWidget *TFrm_pz_cj::page(CjPage which) const
{
    // Gives nullptr for a page that is not in the map.
    return m_pages.value(which);
}

void TFrm_pz_cj::ruleInit()
{
    Cj_Init();
}

void TFrm_pz_cj::Cj_Init()
{
    // Lives until the function returns, so it spans the reset as well as the page routines called
    // at the end.
    ProgrammaticChange loading(*this);
    m_listChanges.ruleShown();
    // The working state of the rule shown before is cleared first, so that with no rule selected
    // the pages below start from empty values.
    CjRule = TRDataCj();
    CjPageConfig = Json();
    CjListPages.clear();
    useragents.clear();
    syncookies = false;
    containheader = false;
    if (hasRule()) {
        LoadCjRule(CjRule, shownId());
        syncookies = CjRule.syncookies;
        containheader = CjRule.containheader;
        CjListPages = CjRule.mlistpages;
        useragents = CjRule.useragents;
        // A text that does not parse as an object is replaced by the default page configuration,
        // so the page routines below still get a document to work on.
        if (!JsonText::parseObject(CjRule.pageconfig, &CjPageConfig))
            CjPageConfig = PageConfig::DefaultDocument();
        // An older rule was converted by the load; its cleaning groups now name the list values anew.
        if (CjRule.isupdatejson && value(QStringLiteral("zhengliitem")).toString() != CjRule.zhengliitem)
            writeColumnNow(QStringLiteral("zhengliitem"), CjRule.zhengliitem);
    }
    // The topics refresh last, when the working state is complete. They are called without a
    // selected rule too.
    m_requestOptions->load();
    m_access->load();
    base_init();
    usercodepage_init();
    listpages_init();
    subpage_init();
    login_init();
    spfrompage_init();
    pages_init();
    paralist_init();
    zhengli_init();
}

bool TFrm_pz_cj::Cj_End()
{
    return runEnd();
}

void TFrm_pz_cj::ruleEnd()
{
    // Each step only while the rule is still fine: a failed check shows its field and nothing is posted.
    for (const auto &step : std::initializer_list<std::function<bool()>>{
             [this] { return m_download->filetypeSaveCheck(); },
             [this] { return m_requestOptions->urlattrSaveCheck(); },
             [this] { return m_download->filedownurlSaveCheck(); },
             [this] { return m_download->filedownsignSaveCheck(); },
             [this] { return usercodepage_save(); },
         }) {
        // The flag is tested before each step, so no further check runs after a failure. The
        // blocks below test the flag alone, so a failing step has to clear it to hold them back.
        if (!saveOk() || !step())
            break;
    }
    // Items and pages come before configs_save, because that call turns the working state into the
    // stored text: a change made to CjPageConfig after it would miss this post.
    if (saveOk())
        m_dataItems->saveForEnd();
    if (saveOk())
        m_collectPages->saveForEnd();
    if (saveOk())
        configs_save();
    // postRow clears the flag when the database refuses the row, so a refused save is not reported
    // as saved here.
    if (saveOk())
        m_listChanges.ruleSaved(shownId().toLongLong());
}

bool TFrm_pz_cj::configs_save()
{
    if (!hasRule())
        return false;
    // Marks the working document itself, so that it agrees with what is stored. currentConfigs
    // marks again, but on its own copy.
    PageConfig::MarkPagingPage(CjPageConfig, value(QStringLiteral("spfrompage")).toString());
    setValue(QStringLiteral("configs"), currentConfigs());
    return postRow();
}

bool TFrm_pz_cj::postRow()
{
    if (post())
        return true;
    // The flag goes down before the message, so code reached while the message is open already
    // sees the save as failed.
    setSaveOk(false);
    prompts().error(QStringLiteral("采集规则保存失败：") + lastError());
    return false;
}

QString TFrm_pz_cj::currentConfigs()
{
    // Works on a copy, so asking for the text leaves CjPageConfig unchanged. The paging mark is
    // taken from the bound field as it stands now.
    Json pages = CjPageConfig;
    PageConfig::MarkPagingPage(pages, value(QStringLiteral("spfrompage")).toString());
    return PageConfig::WriteRuleConfigs(syncookies, containheader, CjListPages, useragents,
                                        JsonText::write(pages));
}

void TFrm_pz_cj::base_init()
{
    m_listSettings->base_init();
}

void TFrm_pz_cj::listpages_init()
{
    m_listLevels->listpages_init();
}

bool TFrm_pz_cj::listpages_save()
{
    return m_listLevels->listpages_save();
}

int TFrm_pz_cj::selectedListLevel() const
{
    return m_listLevels->selectedLevel();
}

// Closing is deferred while a test runs: the result is kept, the test is told to stop, and
// testEnded has this method called again with the kept result. A second close request in the
// meantime just replaces that result. The null check covers a call before the tester has been
// created.
void TFrm_pz_cj::done(int result)
{
    if (m_ruleTest && m_ruleTest->running()) {
        // The test stops at its next check; its log stays quiet meanwhile.
        m_closeAfterTest = result;
        // Both flags are set before AbortHttp, so that a request ended by it meets a run already
        // marked as stopping.
        runState().Working = false;
        runState().StopRequested = true;
        AbortHttp();
        return;
    }
    RuleEditorFrame::done(result);
}

void TFrm_pz_cj::testEnded()
{
    // Empty unless done() was held back, so a test that ends by itself leaves the window open.
    if (!m_closeAfterTest)
        return;
    const int result = *m_closeAfterTest;
    // Cleared before the close is queued, so that the end of a later test does not close the
    // window with an old result. If a new test is running when the queued call arrives, done()
    // defers once more.
    m_closeAfterTest.reset();
    // Queued: the test's handler returns first, then the window closes.
    QMetaObject::invokeMethod(
        this, [this, result] { done(result); }, Qt::QueuedConnection);
}

void TFrm_pz_cj::usercodepage_init()
{
    m_requestOptions->usercodepage_init();
}

bool TFrm_pz_cj::usercodepage_save()
{
    return m_requestOptions->usercodepage_save();
}

void TFrm_pz_cj::subpage_init()
{
    m_paging->subpage_init();
}

void TFrm_pz_cj::login_init()
{
    m_access->login_init();
}

void TFrm_pz_cj::spfrompage_init()
{
    m_paging->spfrompage_init();
}

// Records the change without a rule id; ruleEnd passes the id when it reports the save.
void TFrm_pz_cj::markListChanged()
{
    m_listChanges.fieldChanged();
}

// For a change that is already stored: it is recorded under the rule's id straight away instead of
// waiting for ruleEnd, and is passed over when no rule is shown.
void TFrm_pz_cj::markListChangedSaved()
{
    if (hasRule())
        m_listChanges.savedAtOnce(shownId().toLongLong());
}

// Works on the two connections of the data module and does nothing while DM is null.
void TFrm_pz_cj::afterOkEnd()
{
    // The rows collected under the old rules go, published ones stay; errors leave them (the window closes).
    if (DM)
        m_listChanges.deleteStaleRows(DM->FConnbase(), DM->FconnData());
}
