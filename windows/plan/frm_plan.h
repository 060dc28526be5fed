#pragma once

#include "gui/ruleeditorframe.h"
#include "windows/plan/planstore.h"
#include "windows/plan/planvalues.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QTimeEdit;
class QToolButton;
class RadioGroupField;
class RulePicker;
class ValueCombo;
class WideNumberEdit;

// Whether the last save of a plan passed. A plan's save has no check that refuses it.
extern bool PlanSaveOk;

// The plan editor "方案设定": the plan tree T_plan and four pages of the shown plan (a row of table plan) on
// the rule-editor frame: the three rules it runs with its delays and quotas ("基本"), its file options
// ("文件"), its time window ("定时") and its logging ("日志"). The columns autotime, logs and configs are
// composed from several controls (planvalues.h); the rules are chosen in pickers whose lists are trees of
// the rule groups, and each picker's button opens that rule's editor on top.
//
// While the window is open it remembers the plans added, copied, renamed, moved or deleted (the console
// refills its plan tree when it closes) and the plans whose collection rule was changed and saved: "确定"
// deletes their unpublished article rows, collected under the old rule.
class TFrm_plan : public RuleEditorFrame
{
    Q_OBJECT
public:
    explicit TFrm_plan(QWidget *owner = nullptr);
    ~TFrm_plan() override;

    // The menu item "制订方案" (N4): the editor on the remembered plan (BaseSettings.recplan), modal.
    static int showEditor(QWidget *owner);
    static TFrm_plan *current();

    // Refills one picker ("cj", "mg", "post") or, with an empty kind, all three; a failing query leaves
    // that picker and the ones after it as they were.
    void rulelist_init(const QString &rtype);
    // Shows the shown plan's composed columns in the unbound controls.
    void plan_init();
    // Saves the composed columns with the row when "应用" is enabled.
    void plan_End();
    void autotime_read();
    void autotime_save();
    void log_init();
    void log_save();
    void configs_save();

    const ChangedPlans &changedPlans() const { return m_changedPlans; }
    const CollectionRuleSwitches &ruleSwitches() const { return m_ruleSwitches; }
    QTabWidget *pageControl() const { return m_pageControl; }

protected:
    void ruleInit() override;
    void ruleEnd() override;
    void afterOkEnd() override;
    void closingExtras() override;

private:
    void buildBasicPage();
    void buildFilesPage();
    void buildTimePage();
    void buildLogPage();
    void connectTreeChanges();
    QToolButton *pickerButton(QWidget *page, const char *name);

    void pickerListClosed();
    void rulePicked(RulePicker *picker, const QString &column, const QString &id);
    void openRuleEditor(RulePicker *picker, const QString &rtype);
    void quotaChanged();
    void prenameChange();
    void filepathBrowse();
    void subPathTime(const QString &format);
    void btnsubpath_customClick();
    void btnsubpath_itemClick();
    void logPathBrowse();
    void openLogFolder();
    void planDeleted(const TNData &node);
    void showExtraSettings(const PlanExtraSettings &settings);
    QString logFolder() const;

    ChangedPlans m_changedPlans;
    CollectionRuleSwitches m_ruleSwitches;
    qint64 m_shownRulecj = 0; // the collection rule the shown plan has stored

    QTabWidget *m_pageControl = nullptr;

    RulePicker *tc_cj = nullptr;
    RulePicker *tc_mg = nullptr;
    RulePicker *tc_post = nullptr;
    WideNumberEdit *plandelaymin = nullptr;
    WideNumberEdit *plandelaymax = nullptr;
    WideNumberEdit *dayaction = nullptr;
    WideNumberEdit *postnum = nullptr;
    WideNumberEdit *nextplandelay = nullptr;
    ValueCombo *dbsort = nullptr;
    QCheckBox *selfchk = nullptr;
    RadioGroupField *RzDBRadioGroup1 = nullptr;
    QCheckBox *CBnosaveclist = nullptr;
    QCheckBox *CBrepost = nullptr;

    QCheckBox *forcepost = nullptr;
    QCheckBox *deldownfile = nullptr;
    QCheckBox *delerrfile = nullptr;
    QCheckBox *keepfilename = nullptr;
    QLineEdit *prename = nullptr;
    QLineEdit *filepath = nullptr;
    QLineEdit *filesubpath = nullptr;
    RadioGroupField *samefile = nullptr;

    QCheckBox *istime = nullptr;
    QTimeEdit *Timestart = nullptr;
    QTimeEdit *Timeend = nullptr;
    QList<QCheckBox *> m_weeks; // week1 (星期日) ... week7 (星期六)

    QCheckBox *log_use = nullptr;
    QComboBox *log_type = nullptr;
    QCheckBox *log_datainfo = nullptr;
    QCheckBox *log_datapost = nullptr;
    QCheckBox *log_dataresult = nullptr;
    QLineEdit *log_path = nullptr;
    QSpinBox *log_maxsize = nullptr;
    QComboBox *log_cycle = nullptr;
};
