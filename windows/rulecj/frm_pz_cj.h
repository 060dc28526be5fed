#pragma once

#include "engine/data/records.h"
#include "engine/text/json.h"
#include "gui/ruleeditorframe.h"
#include "windows/rulecj/cjsaving.h"

#include <optional>

class CjAccess;
class CjDownload;
class CjCleaningGroups;
class CjCollectPages;
class CjDataItems;
class CjListPagesEditor;
class CjListSettings;
class CjPaging;
class CjRequestOptions;
class CjRuleTest;
class CjTagMenus;
class HiddenTextField;
class QTabWidget;

// Whether the last check of a collection rule passed. It keeps its value between openings of the editor
// (false when the program starts): closing with the close box posts the pending field edits only when set.
extern bool CjSaveOk;

// The pages of the collection-rule editor, each a widget with a QVBoxLayout that its topic file fills.
enum class CjPage
{
    BaseLeft,      // "基本设置", left column: address attributes and exceptions
    BaseRight,     // "基本设置", right column: list counts and order, then the request options
    ListMain,      // "列表设置" / "主列表页"
    ListLevels,    // "列表设置" / "多层列表"
    Pages,         // "采集页"
    Items,         // "数据项"
    PagingLogic,   // "数据分页" / "逻辑方式"
    PagingCollect, // "数据分页" / "采集方式"
    Download,      // "文件下载" (its maroon hint at the top)
    Cleaning,      // "数据整理"
    Access,        // "访问设置"
};

// The collection-rule editor "采集配置": the rule tree T_cj and the pages of the shown collection rule (a row
// of rule_c), on the rule-editor frame. Each page group lives in its own file and class and reaches the
// shown rule through this window: its fields bound with bind(), its working state in the members below.
//
// Loading (Cj_Init) and saving (Cj_End) call the page groups' routines in this order:
//   Cj_Init: base_init, usercodepage_init, listpages_init, pages_init, paralist_init, subpage_init,
//            zhengli_init, login_init, spfrompage_init
//   Cj_End:  the checks of "下载文件扩展名", "有效网址HTML属性名", "动态下载Url", "文件网址HTML属性名",
//            paras_itemsave, pages_save, usercodepage_save, then configs_save
// each step only while CjSaveOk holds. A page group that comes later adds its calls at its place.
class TFrm_pz_cj : public RuleEditorFrame
{
    Q_OBJECT
public:
    explicit TFrm_pz_cj(QWidget *owner = nullptr);
    ~TFrm_pz_cj() override;

    // The menu item "采集配置" (N1) and the plan editor's button: the editor on the remembered rule
    // (BaseSettings.reccj), modal; when it closes, reccj holds the rule selected last.
    static int showEditor(QWidget *owner);
    // The open editor, or nullptr.
    static TFrm_pz_cj *current();

    // Loads the shown rule into the pages (a frame's selection does it).
    void Cj_Init();
    // Checks and saves the shown rule; the result is CjSaveOk.
    bool Cj_End();
    // Writes the configs column (page configuration, list pages, user agents, the two switches) and posts
    // the row; false, after the message, when the database refused it.
    bool configs_save();
    // The configs column as configs_save would write it now (nothing is written).
    QString currentConfigs();
    // "指定数量" enabled exactly while "全部" is unchecked.
    void base_init();
    void listpages_init();
    bool listpages_save();
    void usercodepage_init();
    bool usercodepage_save();
    void subpage_init();
    void login_init();
    void spfrompage_init();
    // The level selected in the multi-level list, -1 when none.
    int selectedListLevel() const;

    // The rule tester of the window.
    CjRuleTest *ruleTest() const { return m_ruleTest; }
    // A test has returned: a close asked for meanwhile takes place now.
    void testEnded();

    // Pages "采集页" and "数据项": the collection pages and their data items
    // (windows/rulecj/cjcollectpages.h, cjdataitems.h); the messages of the two saves are empty when they
    // stored.
    void pages_init();
    QString pages_save();
    void paralist_init();
    void paralistshowitem(bool NeedSave);
    QString paras_itemsave();
    // The reference check of the named page's items: the message of the last fault, or empty.
    QString paras_chkquote(const QString &pagename);
    CjCollectPages *collectPages() const { return m_collectPages; }
    CjDataItems *dataItems() const { return m_dataItems; }

    // Page "数据整理": the rule's cleaning groups (windows/rulecj/cjcleaning.h). The rule text window imports
    // and exports through cleaningGroups(), the rule tester reads the group shown there.
    void zhengli_init();
    bool zhenglisave();
    bool zhengliallsave();
    CjCleaningGroups *cleaningGroups() const { return m_cleaning; }
    // The rule's cleaning groups as zhengliname holds them (unsaved edits of the row included).
    QStringList cleaningGroupNames();

    // Posts the row with its pending edits; false, after the message, when the database refused it.
    bool postRow();

    // The collection pages of the page configuration being edited, in processing order.
    QStringList pageNames() const;
    // The collection page selected on "采集页", or -1.
    int selectedPage() const;
    // The names an item at position itemidx of page pageidx may reference, one a line
    // (CjPageConfigModel::quotableNames with the list analysis rule as the row holds it, unsaved edits
    // included). A URL template of a page offers every item of its page (itemidx = its item count), a
    // paging template the same with issubp.
    QString itemcanquoted(int pageidx, int itemidx, bool issubp);

    QWidget *page(CjPage which) const;
    QTabWidget *pageControl() const { return m_pageControl; }

    // A user change of a field that decides which links the list round finds ("列表网址", the list rules,
    // "网址合成", the order, the multi-level rules, paging, downloads, cookies).
    void markListChanged();
    // Such a field written at once (captured cookies).
    void markListChangedSaved();
    const CjListChanges &listChanges() const { return m_listChanges; }

    // The working state of the shown rule (empty when none is shown).
    TRDataCj CjRule;     // as loaded when shown
    Json CjPageConfig;   // the page configuration being edited
    QString CjListPages; // the multi-level list pages being edited (mlistpages)
    bool syncookies = false;
    bool containheader = false;
    QString useragents; // the user-agent lines

protected:
    void ruleInit() override;
    void ruleEnd() override;
    void afterOkEnd() override;
    // Closing while a test runs stops the test; the window closes after the test has returned.
    void done(int result) override;

private:
    void buildPages();
    QWidget *addPage(QTabWidget *tabs, const QString &caption, const char *name);

    QTabWidget *m_pageControl = nullptr;
    QMap<CjPage, QWidget *> m_pages;
    HiddenTextField *configs = nullptr;
    CjListSettings *m_listSettings = nullptr;
    CjListPagesEditor *m_listLevels = nullptr;
    CjRequestOptions *m_requestOptions = nullptr;
    CjPaging *m_paging = nullptr;
    CjDownload *m_download = nullptr;
    CjAccess *m_access = nullptr;
    CjCollectPages *m_collectPages = nullptr;
    CjDataItems *m_dataItems = nullptr;
    CjCleaningGroups *m_cleaning = nullptr;
    CjTagMenus *m_tagMenus = nullptr;
    CjListChanges m_listChanges;
    CjRuleTest *m_ruleTest = nullptr;
    std::optional<int> m_closeAfterTest;
};
