/*
 * Runs the plan editor on top of RuleEditorFrame, which holds the tree and the row being edited.
 * plan_init() spreads the row over the widgets, decoding the packed columns autotime, logs and
 * configs; plan_End() packs them again and posts the row. Two records gather work for later:
 * m_ruleSwitches notes plans that changed their collection rule, for afterOkEnd(), and
 * m_changedPlans notes changes in the tree, for closingExtras(). Nearly every handler first asks
 * hasRule(), since the window can be open with no plan shown. Setters that are no edit of the
 * user's run under a ProgrammaticChange.
 */
#include "windows/plan/frm_plan.h"

#include "engine/data/loaders.h"
#include "engine/data/settings.h"
#include "engine/data/tdm.h"
#include "engine/platform/clock.h"
#include "engine/platform/filechooser.h"
#include "engine/platform/programfolder.h"
#include "engine/platform/prompts.h"
#include "engine/platform/runstate.h"
#include "engine/platform/services.h"
#include "engine/rules/valuetemplate.h"
#include "engine/text/text.h"
#include "gui/dlg_inputmsg.h"
#include "gui/valuecombo.h"
#include "gui/widenumberedit.h"
#include "run/consoleservice.h"
#include "windows/editorconsole.h"
#include "windows/plan/rulepicker.h"
#include "windows/rulecj/frm_pz_cj.h"
#include "windows/rulekey/frm_pz_mg.h"
#include "windows/rulepost/frm_pz_post.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QUrl>

bool PlanSaveOk = false;

namespace {
RuleEditorSpec planSpec()
{
    return withConsoleRows({.kind = QStringLiteral("plan"),
                            .caption = QStringLiteral("方案设定"),
                            .itemWord = QStringLiteral("方案"),
                            .treeName = QStringLiteral("T_plan"),
                            .menuName = QStringLiteral("PM_Tplan"),
                            .newButtonName = QStringLiteral("btn_addplan"),
                            .ruleTextActions = false});
}

// The column of the plan's collection rule; reading, storing and the comparison of old and new
// rule all go through this name.
const QString Rulecj = QStringLiteral("rulecj");
} // namespace

// The pages are built before rulelist_init(), which dereferences the three pickers. The empty
// argument there fills all of them.
TFrm_plan::TFrm_plan(QWidget *owner) : RuleEditorFrame(planSpec(), PlanSaveOk, owner)
{
    setObjectName(QStringLiteral("TFrm_plan"));
    m_pageControl = new QTabWidget(this);
    m_pageControl->setObjectName(QStringLiteral("pagecontrol"));
    buildBasicPage();
    buildFilesPage();
    buildTimePage();
    buildLogPage();
    setPages(m_pageControl);
    connectTreeChanges();
    rulelist_init(QString());
}

TFrm_plan::~TFrm_plan() = default;

int TFrm_plan::showEditor(QWidget *owner)
{
    return execRuleEditor<TFrm_plan>(owner);
}

TFrm_plan *TFrm_plan::current()
{
    return globalWindow<TFrm_plan>();
}

// Notes which plans and groups the tree changed; closingExtras() rebuilds the console only if
// something was noted. A deletion goes to planDeleted(), because it has article rows to remove as
// well.
void TFrm_plan::connectTreeChanges()
{
    connect(this, &RuleEditorFrame::itemAdded, this, [this](const QString &id) { m_changedPlans.added(id); });
    connect(this, &RuleEditorFrame::itemRenamed, this,
            [this](const QString &id) { m_changedPlans.changed(id); });
    connect(this, &RuleEditorFrame::itemMoved, this,
            [this](const QString &id) { m_changedPlans.changed(id); });
    connect(this, &RuleEditorFrame::itemDeleted, this, &TFrm_plan::planDeleted);
    connect(this, &RuleEditorFrame::groupRenamed, this,
            [this](const QString &gid) { m_changedPlans.groupRenamed(gid); });
}

// Reloads the rule lists of the pickers: all three for an empty rtype, else the one of that kind,
// so "mg" refreshes tc_mg alone. Without DM an invalid database is passed to the reader.
void TFrm_plan::rulelist_init(const QString &rtype)
{
    const QSqlDatabase db = DM ? DM->FConnbase() : QSqlDatabase();
    const QList<QPair<QString, RulePicker *>> pickers{
        {QStringLiteral("cj"), tc_cj}, {QStringLiteral("post"), tc_post}, {QStringLiteral("mg"), tc_mg}};
    for (const auto &[kind, picker] : pickers) {
        if (!rtype.isEmpty() && rtype != kind)
            continue;
        const std::optional<QList<PickerGroup>> groups = ReadPickerGroups(db, kind);
        if (!groups)
            return; // this picker and the ones after it keep their lists
        picker->setGroups(*groups);
    }
}

void TFrm_plan::ruleInit()
{
    plan_init();
}

// Shows the current row, or empties the extra settings and the pickers when there is none. It
// reads the row only; nothing is written back here.
void TFrm_plan::plan_init()
{
    // Lives to the end of the method, so all the setters below count as loading and not as edits.
    ProgrammaticChange loading(*this);
    if (!hasRule()) {
        m_shownRulecj = 0;
        showExtraSettings({});
        for (RulePicker *picker : {tc_cj, tc_post, tc_mg})
            picker->selectId(QString());
        return;
    }
    // Remembers the rule as stored, so that plan_End() can tell a switch from a plain save.
    m_shownRulecj = value(Rulecj).toLongLong();
    PlanExtraSettings extra =
        ReadPlanExtraSettings(value(QStringLiteral("configs")).toString(),
                              value(QStringLiteral("ymdir")).toInt(), BaseSettings.delaytime);
    // A maximum below the minimum would never be drawn: the run uses the minimum, and so does the window.
    extra.plandelaymax = std::max<qint64>(extra.plandelaymax, plandelaymin->value());
    // With a minimum of 30 and a stored maximum of 10 the window shows 30, and the next save
    // stores 30. The minimum is read from its widget, which therefore has to show this plan's
    // value by now.
    showExtraSettings(extra);
    autotime_read();
    log_init();
    tc_cj->selectId(value(Rulecj).toString());
    tc_post->selectId(value(QStringLiteral("rulepost")).toString());
    tc_mg->selectId(value(QStringLiteral("rulemg")).toString());
}

// Also called with default settings when no plan is shown. It opens its own ProgrammaticChange
// inside the one of plan_init(), so these have to nest.
void TFrm_plan::showExtraSettings(const PlanExtraSettings &settings)
{
    ProgrammaticChange loading(*this);
    CBnosaveclist->setChecked(settings.nosaveclist);
    CBrepost->setChecked(settings.autorepost);
    filesubpath->setText(settings.filesubpath);
    plandelaymax->setValue(settings.plandelaymax);
    nextplandelay->setValue(settings.nextplandelay);
}

void TFrm_plan::ruleEnd()
{
    plan_End();
}

// Saves the shown plan if the apply button says there is something to save. The three packed
// columns are written into the row first, since post() stores what the row holds at that moment.
void TFrm_plan::plan_End()
{
    if (!hasRule() || !applyButton()->isEnabled())
        return;
    autotime_save();
    log_save();
    configs_save();
    const qint64 newRule = value(Rulecj).toLongLong();
    if (!post()) {
        // The edits stay in the window: a switch or "确定" must not drop them silently.
        setSaveOk(false);
        // A failure that gives no text is not announced here, but setSaveOk(false) has marked it
        // all the same.
        if (!lastError().isEmpty())
            prompts().error(QStringLiteral("方案保存失败：") + lastError());
        return;
    }
    // Recorded only after a successful post. Going from rule 3 to 5 notes the pair 3 and 5 and
    // then remembers 5, so another save without a new pick passes 5 and 5.
    m_ruleSwitches.saved(shownId().toLongLong(), m_shownRulecj, newRule);
    m_shownRulecj = newRule;
}

// The current time is handed to the reader along with the stored text. Day i of the window belongs
// to check box i of m_weeks, and autotime_save() relies on the same order.
void TFrm_plan::autotime_read()
{
    ProgrammaticChange loading(*this);
    const PlanTimeWindow window =
        ReadPlanTimeWindow(value(QStringLiteral("autotime")).toString(), currentDateTime().time());
    Timestart->setTime(window.start);
    Timeend->setTime(window.end);
    for (int day = 0; day < 7; ++day)
        m_weeks.at(day)->setChecked(window.days[day]);
}

// Writes start, end and the seven days as one text into the row; it reaches the database only with
// post().
void TFrm_plan::autotime_save()
{
    PlanTimeWindow window{.start = Timestart->time(), .end = Timeend->time()};
    for (int day = 0; day < 7; ++day)
        window.days[day] = m_weeks.at(day)->isChecked();
    setValue(QStringLiteral("autotime"), WritePlanTimeWindow(window));
}

void TFrm_plan::log_init()
{
    ProgrammaticChange loading(*this);
    const PlanLogSettings settings = ReadPlanLogSettings(value(QStringLiteral("logs")).toString());
    log_use->setChecked(settings.use);
    log_type->setCurrentIndex(settings.type);
    log_path->setText(settings.path);
    log_maxsize->setValue(settings.maxsize);
    log_cycle->setCurrentIndex(settings.cycle);
    log_datainfo->setChecked(settings.dataInfo);
    log_datapost->setChecked(settings.dataPost);
    log_dataresult->setChecked(settings.dataResult);
}

// Type and cycle are stored as positions in their combo boxes, so reordering those entries would
// change the meaning of plans already saved.
void TFrm_plan::log_save()
{
    setValue(QStringLiteral("logs"), WritePlanLogSettings({.use = log_use->isChecked(),
                                                           .type = log_type->currentIndex(),
                                                           .path = log_path->text(),
                                                           .maxsize = log_maxsize->value(),
                                                           .cycle = log_cycle->currentIndex(),
                                                           .dataInfo = log_datainfo->isChecked(),
                                                           .dataPost = log_datapost->isChecked(),
                                                           .dataResult = log_dataresult->isChecked()}));
}

// The present text of configs is passed along with the new values. The casts need the ranges of
// both delay fields to stay within int.
void TFrm_plan::configs_save()
{
    const QString configs = value(QStringLiteral("configs")).toString();
    setValue(QStringLiteral("configs"),
             WritePlanExtraSettings(configs, {.filesubpath = filesubpath->text(),
                                              .nosaveclist = CBnosaveclist->isChecked(),
                                              .autorepost = CBrepost->isChecked(),
                                              .plandelaymax = int(plandelaymax->value()),
                                              .nextplandelay = int(nextplandelay->value())}));
}

// Works from the switches plan_End() recorded after successful posts; plans deleted since then
// have been taken out by planDeleted().
void TFrm_plan::afterOkEnd()
{
    // The unpublished rows that plans collected under a collection rule they no longer run; an error
    // leaves them, and the lists can still delete them.
    if (DM)
        m_ruleSwitches.deleteStaleRows(DM->FconnData());
}

// Last steps on closing: hide open picker lists, take over the console's selection, rebuild the
// console if the tree changed, then reopen the base database.
void TFrm_plan::closingExtras()
{
    for (RulePicker *picker : {tc_cj, tc_mg, tc_post})
        picker->hidePopup();
    ConsoleService &console = consoleService();
    // Read before the console is set up again below, while it still has the selection made before.
    BaseSettings.recplansel = console.recplansel();
    if (!m_changedPlans.isEmpty()) {
        console.CT_work_init();
        console.init_work(true);
    }
    // The settings are read afresh on a new connection: the run reads plans and rules from it next. The row
    // kept for this window goes with the old connection; a failed reconnect leaves the connection to be
    // opened again on its next use.
    if (DM) {
        // The order counts: the old connection is closed first, and the settings are loaded only
        // once the new one is open.
        DM->closeBase();
        DM->ConnectBaseDb();
        LoadBaseSettings();
    }
}

// Closing the list marks the plan as changed whatever was picked; the pick itself is stored by
// rulePicked().
void TFrm_plan::pickerListClosed()
{
    if (hasRule())
        markChanged();
}

// Stores the picked rule in the plan's column and then checks it. An empty id turns into 0, which
// openRuleEditor() treats as no rule. With no plan shown the picker is emptied again, so it never
// displays a choice that belongs to nothing.
void TFrm_plan::rulePicked(RulePicker *picker, const QString &column, const QString &id)
{
    if (!hasRule()) {
        picker->selectId(QString());
        return;
    }
    setValue(column, id.toLongLong());
    markChanged();
    // The check only tells: the plan takes the rule whatever it finds.
    if (picker == tc_cj) {
        // Loaded into a local record, so the check leaves the plan's row untouched. A result above
        // 0 means there is something to tell, and the text is then in errmsg. Intermediate rules
        // have no such check.
        TRDataCj rule;
        LoadCjRule(rule, id);
        if (CheckCjRule(rule, value(QStringLiteral("name")).toString()) > 0)
            prompts().warning(rule.errmsg);
    } else if (picker == tc_post) {
        TRDataPost rule;
        LoadPostRule(rule, id);
        if (CheckPostRule(rule, value(QStringLiteral("name")).toString()) > 0)
            prompts().warning(rule.errmsg);
    }
}

// Opens the editor for the picker's kind of rule and offers the rule last selected there for the
// plan. The remembered number in BaseSettings carries the id both ways: into the editor before it
// opens and back out after it closes. Any rtype other than "cj" and "mg" is treated as a
// publishing rule.
void TFrm_plan::openRuleEditor(RulePicker *picker, const QString &rtype)
{
    struct Kind
    {
        int *remembered;
        int (*show)(QWidget *);
        QString column;
        QString question;
    };
    const Kind kind = rtype == QLatin1String("cj") ? Kind{&BaseSettings.reccj, &TFrm_pz_cj::showEditor,
                                                          Rulecj, QStringLiteral("使用新选择的采集规则")}
                      : rtype == QLatin1String("mg")
                          ? Kind{&BaseSettings.recmg, &TFrm_pz_mg::showEditor, QStringLiteral("rulemg"),
                                 QStringLiteral("使用新选择的中间规则")}
                          : Kind{&BaseSettings.recpost, &TFrm_pz_post::showEditor, QStringLiteral("rulepost"),
                                 QStringLiteral("使用新选择的发布规则")};
    // The editor opens on the picker's rule; the rule selected in it when it closes is offered back.
    *kind.remembered = picker->idOfText(picker->currentText()).toInt();
    kind.show(this);
    // The editor may have added, renamed or deleted rules, so the list is reloaded before
    // selectId() looks for one in it.
    rulelist_init(rtype);
    const int candidate = *kind.remembered;
    // 0 means that no rule was selected in the editor; without a plan there is nothing to assign
    // it to.
    if (candidate == 0 || !hasRule())
        return;
    // If the plan has rule 3 and the editor closed on 5, the user is asked; with 3 on both sides
    // the question is skipped.
    if (value(kind.column).toLongLong() != candidate &&
        prompts().question(kind.question, QStringLiteral("询问"), Prompts::Yes)) {
        setValue(kind.column, candidate);
        markChanged();
    }
    // Selects from the row and not from the candidate, so after a "no" the reloaded picker shows
    // the plan's old rule again.
    picker->selectId(value(kind.column).toString());
}

// Keeps the quota in two places: the plan is marked changed for the next save, and the ini file
// gets the number under the plan's id right away.
void TFrm_plan::quotaChanged()
{
    if (!hasRule())
        return;
    markChanged();
    // The scheduler counts today's runs from these keys: a new quota counts at once, saved or not.
    StorePlanDayQuota(DataConfig.inipathname, shownId(), int(dayaction->value()), currentDateTime());
}

// Refuses a prefix with a symbol that file names cannot have: the user is told, the former text
// comes back and the field gets the focus again.
void TFrm_plan::prenameChange()
{
    if (!HasFileNameSymbol(prename->text())) {
        markChanged();
        return;
    }
    prompts().information(FileNameSymbolMessage);
    {
        // The guard has a block of its own, so that only putting the old text back counts as
        // programmatic.
        ProgrammaticChange restore(*this);
        restoreField(prename);
    }
    prename->setFocus();
}

void TFrm_plan::filepathBrowse()
{
    const std::optional<QString> folder =
        fileChooser().chooseFolder({.caption = QStringLiteral("本地下载目录"), .proposal = filepath->text()});
    // A cancelled dialog, no shown plan or a path that is no existing folder leaves the field as
    // it was.
    if (folder && hasRule() && QFileInfo(*folder).isDir())
        filepath->setText(*folder);
}

// Replaces the whole sub-path with one time marker, whereas btnsubpath_itemClick() inserts its
// marker at the cursor and keeps the rest.
void TFrm_plan::subPathTime(const QString &format)
{
    if (!hasRule())
        return;
    filesubpath->setText(MarkerText(format, QStringLiteral("time")));
    markChanged();
}

// The question appears even without a plan; subPathTime() then drops the answer.
void TFrm_plan::btnsubpath_customClick()
{
    if (const std::optional<QString> format =
            AskInput(this, {.mode = 5, .prompt = QStringLiteral("请设置子目录格式：")}))
        subPathTime(*format);
}

void TFrm_plan::btnsubpath_itemClick()
{
    const std::optional<QString> item =
        AskInput(this, {.mode = 1, .prompt = QStringLiteral("请填写采集规则数据项名称：")});
    if (!item || !hasRule())
        return;
    filesubpath->insert(MarkerText(*item, QStringLiteral("data")));
    markChanged();
}

// The folder in effect for browsing and opening. A field of blanks counts as empty and gives the
// default. "log" is appended directly, so ProgramFolder() has to end with a separator: "/opt/app/"
// gives "/opt/app/log".
QString TFrm_plan::logFolder() const
{
    const QString path = log_path->text().trimmed();
    return path.isEmpty() ? ProgramFolder() + QStringLiteral("log") : path;
}

void TFrm_plan::logPathBrowse()
{
    const std::optional<QString> folder =
        fileChooser().chooseFolder({.caption = QStringLiteral("日志保存目录"), .proposal = logFolder()});
    if (folder && hasRule() && QFileInfo(*folder).isDir())
        log_path->setText(*folder);
}

// Tries to make sure the folder is there before it is opened, since a log folder may not exist
// before the first log. If that fails, the program's folder is shown instead.
void TFrm_plan::openLogFolder()
{
    QString folder = logFolder();
    if (!EnsureDir(folder))
        folder = ProgramFolder();
    // openUrl may be unset, and then nothing happens.
    if (services().openUrl)
        services().openUrl(QUrl::fromLocalFile(QDir::cleanPath(folder)));
}

// Clears up after a plan has left the tree: its article rows go, and so does every note of its id
// kept by the run state and by m_ruleSwitches.
void TFrm_plan::planDeleted(const TNData &node)
{
    if (node.id == QLatin1String("0"))
        return; // an empty group: no article rows
    // The plan's row is gone first: a failure here leaves rows of a missing plan, which the lists show and
    // can delete, never a plan without its history.
    if (DM)
        DeletePlanArticleRows(DM->FconnData(), node.id);
    if (runState().CurrentPlanId == node.id)
        runState().CurrentPlanId.clear();
    // Otherwise afterOkEnd() would still handle a rule switch of a plan that is gone.
    m_ruleSwitches.forget(node.id.toLongLong());
    m_changedPlans.deleted(node.id);
}
