#pragma once

#include "engine/data/grouptree.h"
#include "engine/data/ruletreeops.h"
#include "gui/editorwindows.h"

#include <QDialog>
#include <QList>
#include <QPointer>

#include <functional>

class ExitChecks;
class PasswordBinding;
class QAction;
class QDataWidgetMapper;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSqlRecord;
class QSqlTableModel;
class QToolButton;
class QTreeWidgetItem;
class QVBoxLayout;
class RuleTree;

// What distinguishes the editors that share the frame (collection, intermediate and publishing rules,
// plans). The control names follow the kind: tree "T_cj", its menu "PM_Tcj", button "btn_addcj".
struct RuleEditorSpec
{
    QString kind;     // "cj", "key", "post" or "plan": table, groups, remembered item
    QString caption;  // the window title ("采集配置")
    QString itemWord; // "规则" or "方案": "添加规则", "复制规则", "新建规则", "规则名称"
    QString treeName; // "T_cj"
    QString menuName; // "PM_Tcj"
    QString newButtonName;       // "btn_addcj"
    bool ruleTextActions = true; // the menu's "导入..." and "导出..." (plans have none)
    // The work console's pending-row grid: closed while the editor is open, reopened on the current plan
    // (runState().CurrentPlanId, when set) as it closes. The windows fill both through the console service
    // (windows/editorconsole.h); without them the console is left alone.
    std::function<void()> closePendingRows{};
    std::function<void(const QString &planId)> reopenPendingRows{};
};

// The frame of the rule editors: a modal window (client area 834 × 563, fixed, data font) with the kind's
// group tree on the left, "新建规则" under it, the shown rule's name (blue) above the kind's pages, and
// "确定" Btn_ok, "取消" Btn_cancel, "应用" Btn_do. The frame holds the shown rule's row and runs the
// protocol every editor keeps; a kind derives from it, builds its pages and plugs in its routines.
//
// The row: a QSqlTableModel on the kind's table holding the shown row, edited through a QDataWidgetMapper
// (manual submit) whose delegate (RowFieldDelegate, as PasswordBinding for the password columns) writes
// only what the user changed. Post = stage the
// fields' edits into the model and submit it; cancel = revert. A page binds its fields with bind() and
// reads or sets columns with value() / setValue() (pending edits), post(), revertEdits(), writeColumnNow().
//
// The protocol:
// - Opening (openRules): the console's pending-row grid is closed, the tree is filled with the kind's
//   remembered item selected, and that item is shown (ruleInit). A database that cannot be read shows
//   "数据初始失败，请确认没有其他应用程序打开数据库！" and the window does not open.
// - Showing: selecting an item of the tree shows it (its row is read, then ruleInit); selecting a group
//   changes nothing. Moving the selection to another item first runs the End routine (runEnd) and is
//   refused when it fails: the tree stays on the shown item. While a field's exit check is being answered,
//   the selection does not move either.
// - runEnd: sets the save-ok flag, then (with an item shown) the kind's ruleEnd, which clears the flag on
//   a fault and saves otherwise. The flag is the kind's own (kept between openings where its Part says so).
// - "应用": runEnd; disabled at first and after a successful one, enabled by every user edit (markChanged)
//   and every tree action. "确定": runEnd, then afterOkEnd, then closes when the flag is set. "取消": sets
//   the flag, drops the pending edits, closes.
// - Closing, any way: closingRow (by default the pending field edits are posted when the flag is set,
//   else dropped), the selected item becomes the kind's remembered one (BaseSettings and table base),
//   closingExtras, the console's pending rows are reopened on the current plan, the help window closes.
// - Tree: double click or "重命名" edits a caption in place (RuleTreeOps::checkName; an item's name is
//   written alone, by id, the label following; a group's g_name likewise); items are dragged onto a group
//   or onto an item of another group (RuleTreeOps::moveItem), groups never move; the menu "添加规则",
//   "复制规则", "添加组", "展开全部", "折叠全部", "重命名", "删除", "导入...", "导出..." with the enabling
//   of its Part. "导入..." and "导出..." stay disabled until the kind gives them a handler
//   (setRuleTextHandlers).
//
// A kind:
//
//     class TFrm_pz_mg : public RuleEditorFrame
//     {
//     public:
//         explicit TFrm_pz_mg(QWidget *owner)
//             : RuleEditorFrame({.kind = "key", .caption = "中间配置", .itemWord = "规则", .treeName =
//             "T_key",
//                                .menuName = "PM_Tkey", .newButtonName = "btn_addmg"},
//                               MgSaveOk, owner)
//         {
//             setPages(buildPages());          // fields bound with bind(field, column)
//         }
//     protected:
//         void ruleInit() override { mg_init(); }   // fill the unbound controls (hasRule() may be false)
//         void ruleEnd() override { Mg_End(); }     // checks (setSaveOk(false) on a fault), then post()
//     };
//     ...
//     execRuleEditor<TFrm_pz_mg>(mainWindow);
class RuleEditorFrame : public QDialog
{
    Q_OBJECT
public:
    ~RuleEditorFrame() override;

    const RuleEditorSpec &spec() const { return m_spec; }
    RuleTreeOps &treeOps() { return m_ops; }

    // The creation steps after the kind built its pages: closes the console's pending rows, opens the
    // table, fills the tree and shows the remembered item. False after the message when the database
    // cannot be read; the window is then not to be shown.
    bool openRules();

    // The shown item: its id ("" when none) and whether its row is there.
    QString shownId() const { return m_shownId; }
    bool hasRule() const;

    // The row of the shown item.
    QSqlTableModel *model() const { return m_model; }
    QDataWidgetMapper *mapper() const { return m_mapper; }
    int column(const QString &name) const;
    // A column's value with the pending edits (the fields' too).
    QVariant value(const QString &column);
    // The shown row with its pending edits (the fields' too), as it would be posted; empty when none is
    // shown.
    QSqlRecord currentRecord();
    // A pending edit of a column, posted with the row.
    void setValue(const QString &column, const QVariant &value);
    // Writes the row with its pending edits (the fields' too); false when the database refused it (the edits
    // stay pending). A row that another program deleted meanwhile leaves no item shown.
    bool post();
    // Drops the pending edits of the row; the fields show the stored values.
    void revertEdits();
    // Writes one column at once, by id, keeping the other pending edits (a captured cookie, a test address).
    bool writeColumnNow(const QString &column, const QVariant &value);
    // As writeColumnNow for the column a field is bound to; the field then shows the stored value as loaded.
    bool writeFieldNow(QWidget *field, const QString &column, const QVariant &value);
    // The database's message of the last failed post or write.
    QString lastError() const;

    // Binds a field to a column of the row: the row's value is shown, the user's edits are posted with the
    // row and enable "应用".
    void bind(QWidget *field, const QString &column);
    // Binds a password field (PasswordBinding): the clear text is shown, the protected form stored; a post
    // whose passwords cannot be protected is refused as a whole, after the message, with lastError() empty.
    void bindPassword(QLineEdit *field, const QString &column);
    void bindPassword(QPlainTextEdit *field, const QString &column);
    // Puts back what the last load showed in a bound field (a refused entry returns to the stored value).
    void restoreField(QWidget *field);
    // Calls changed after every user edit of the field; loads and programmatic changes inside a
    // ProgrammaticChange do not count. Line edits, memos, check boxes, radio groups and combo boxes.
    void onUserEdit(QWidget *field, std::function<void()> changed);
    // True while the window fills fields itself (a load, a tidy-up).
    bool isLoading() const;
    // Fields changed within its lifetime count as loaded, not as edited by the user.
    class ProgrammaticChange
    {
    public:
        explicit ProgrammaticChange(RuleEditorFrame &frame) : m_frame(frame) { ++m_frame.m_loading; }
        ~ProgrammaticChange() { --m_frame.m_loading; }
        ProgrammaticChange(const ProgrammaticChange &) = delete;
        ProgrammaticChange &operator=(const ProgrammaticChange &) = delete;

    private:
        RuleEditorFrame &m_frame;
    };

    // Enables "应用".
    void markChanged();
    ExitChecks *exitChecks() const { return m_exitChecks; }

    // The kind's save-ok flag.
    bool saveOk() const { return m_saveOk; }
    void setSaveOk(bool ok) { m_saveOk = ok; }
    // The End routine as a switch, "应用" and "确定" run it; returns the save-ok flag.
    bool runEnd();

    RuleTree *tree() const { return m_tree; }
    QPushButton *okButton() const { return Btn_ok; }
    QPushButton *cancelButton() const { return Btn_cancel; }
    QPushButton *applyButton() const { return Btn_do; }
    QAction *treeAction(const char *name) const;
    // Enables "导入..." and "导出..." with what they do (the rule text window).
    void setRuleTextHandlers(std::function<void()> importRule, std::function<void()> exportRule);

    // Selects the item (through the move guard) or, when it is the shown one, reads its row again and shows
    // it (after an import wrote it). False when the tree has no such item or the move was refused.
    bool showItem(const QString &id);
    // A row an import wrote into the group: placed in the tree (an overwritten row's node moved into the
    // group, a new row's node added to it), sorted, selected (which shows it) and its caption opened for
    // editing. An import over the shown rule shows the row as written: the pages reload it.
    void showImportedItem(const QString &id, const QString &name, const QString &groupGid);

signals:
    // The tree changed the kind's rows (the plan editor keeps a list of changed plans).
    void itemAdded(const QString &id);
    void itemRenamed(const QString &id);
    void itemMoved(const QString &id);
    void itemDeleted(const TNData &node);
    // A group was given a new name (the console's plan tree shows the plans' groups).
    void groupRenamed(const QString &gid);

protected:
    RuleEditorFrame(const RuleEditorSpec &spec, bool &saveOk, QWidget *owner);

    // The kind's pages, right of the tree under the name.
    void setPages(QWidget *pages);

    // The kind's Init: fill the pages from the shown row (when hasRule(), else empty them).
    virtual void ruleInit() = 0;
    // The kind's End: check the shown rule, setSaveOk(false) and stop on a fault, else save it.
    virtual void ruleEnd() = 0;
    // "确定" after runEnd, whatever its outcome, before the window closes.
    virtual void afterOkEnd() {}
    // Closing step 1: by default posts the pending field edits when the save-ok flag is set, else drops them.
    virtual void closingRow();
    // Closing, after the remembered item was stored and before the pending rows are reopened.
    virtual void closingExtras() {}

    void done(int result) override;

private:
    void buildFrame();
    void buildTreeMenu();
    QAction *addTreeAction(const char *name, const QString &caption, const QKeySequence &shortcut);
    void showRule(const QString &id);
    void showNoRule();
    void refreshNameLabel();
    bool allowTreeMove(QTreeWidgetItem *target);
    void treeCurrentChanged(QTreeWidgetItem *current);
    void showTreeMenu(const QPoint &position);
    void renameTyped(QTreeWidgetItem *item, const QString &typed);
    void itemDropped(QTreeWidgetItem *item, QTreeWidgetItem *target);
    void startRename();
    void addItem();
    void copyItem();
    void addGroup();
    void deleteNode();
    void expandAll(bool expand);
    void Btn_okClick();
    void Btn_cancelClick();
    void Btn_doClick();
    // The tree's own changes (filling, re-sorting) neither run the End routine nor show an item.
    class QuietTree;

    RuleEditorSpec m_spec;
    RuleTreeOps m_ops;
    bool &m_saveOk;
    QSqlTableModel *m_model = nullptr;
    QDataWidgetMapper *m_mapper = nullptr;
    PasswordBinding *m_fields = nullptr;
    QList<QPointer<QWidget>> m_bound;
    ExitChecks *m_exitChecks = nullptr;
    QString m_shownId;
    bool m_treeReady = false;
    bool m_closing = false;
    int m_loading = 0;
    QString m_lastError;

    RuleTree *m_tree = nullptr;
    QMenu *m_treeMenu = nullptr;
    QToolButton *m_newButton = nullptr;
    QLabel *m_nameCaption = nullptr;
    QLabel *DBname = nullptr;
    QVBoxLayout *m_pagesLayout = nullptr;
    QWidget *m_pages = nullptr;
    QPushButton *Btn_ok = nullptr;
    QPushButton *Btn_cancel = nullptr;
    QPushButton *Btn_do = nullptr;
    std::function<void()> m_importRule;
    std::function<void()> m_exportRule;
};

// Opens a rule editor as its callers do: creates it into its one global reference (owned by owner), runs
// the creation steps and, when they succeed, shows it modally; then frees it (after exec() returned). A
// second call while one is open does nothing. Returns exec()'s result, QDialog::Rejected when it did not
// open.
template <typename Window> int execRuleEditor(QWidget *owner)
{
    QPointer<Window> &reference = globalWindow<Window>();
    if (reference)
        return QDialog::Rejected;
    reference = new Window(owner);
    QPointer<Window> window = reference;
    int result = QDialog::Rejected;
    if (window->openRules())
        result = window->exec();
    else
        window->reject(); // the closing steps, the window never shown
    if (window) {
        if (reference == window)
            reference = nullptr;
        window->deleteLater();
    }
    return result;
}
