/*
 * Runs the publishing-rule window: it builds the six pages, loads the selected rule into the
 * controls that are not bound to columns, and checks and saves the rule. The frame calls
 * ruleInit() for loading, and Post_End() goes through runEnd() for saving, with ruleEnd() holding
 * this editor's own steps. The outcome is kept in PostSaveOk, which the constructor hands to the
 * frame and the checks change through setSaveOk(). Parameter rows also enter and leave here as
 * text, by way of the grid.
 */
#include "windows/rulepost/frm_pz_post.h"

#include "engine/platform/prompts.h"
#include "gui/editorwindows.h"
#include "gui/rowfields.h"
#include "windows/editorconsole.h"
#include "windows/memolines.h"
#include "windows/rulepost/paragrid.h"
#include "windows/ruletext/iomodes.h"
#include "windows/ruletext/ruletextwindow.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

bool PostSaveOk = false;

namespace {
RuleEditorSpec postSpec()
{
    return withConsoleRows({.kind = QStringLiteral("post"),
                            .caption = QStringLiteral("发布配置"),
                            .itemWord = QStringLiteral("规则"),
                            .treeName = QStringLiteral("T_post"),
                            .menuName = QStringLiteral("PM_Tpost"),
                            .newButtonName = QStringLiteral("btn_addpost")});
}
} // namespace

TFrm_pz_post::TFrm_pz_post(QWidget *owner) : RuleEditorFrame(postSpec(), PostSaveOk, owner)
{
    setObjectName(QStringLiteral("TFrm_pz_post"));
    m_pageControl = new QTabWidget(this);
    m_pageControl->setObjectName(QStringLiteral("pagecontrol"));
    buildBasicPage();
    buildParamsPage();
    buildAccountsPage();
    buildTransPage();
    buildFilesPage();
    buildLoginPostPage();
    // The pages are handed to the frame after all six are built, so it receives the complete tab
    // widget.
    setPages(m_pageControl);
    WireRuleTextActions(*this, QStringLiteral("请选择方案组"));
}

TFrm_pz_post::~TFrm_pz_post() = default;

int TFrm_pz_post::showEditor(QWidget *owner)
{
    return execRuleEditor<TFrm_pz_post>(owner);
}

TFrm_pz_post *TFrm_pz_post::current()
{
    return globalWindow<TFrm_pz_post>();
}

void TFrm_pz_post::showFieldPage(QWidget *field)
{
    for (int i = 0; i < m_pageControl->count(); ++i) {
        // isAncestorOf also finds a field nested in a group box or panel, so the field need not be
        // a direct child of the page.
        if (m_pageControl->widget(i)->isAncestorOf(field)) {
            m_pageControl->setCurrentIndex(i);
            break;
        }
    }
    // A disabled field cannot take the focus; its page is still brought to the front.
    if (field->isEnabled())
        field->setFocus(Qt::OtherFocusReason);
}

void TFrm_pz_post::ruleInit()
{
    post_init();
}

void TFrm_pz_post::post_init()
{
    // Lives until the function returns, so it covers the init calls at the end as well as the
    // setters here.
    ProgrammaticChange loading(*this);
    // Emptied before the rule is looked at, so that with no rule selected nothing of the previous
    // one stays on show.
    filesubpath->clear();
    for (QCheckBox *box : {cbsyncookies, cbuseftps, cbusesftp})
        box->setChecked(false);
    if (hasRule()) {
        const PostConfigs configs = ReadPostConfigs(value(QStringLiteral("configs")).toString(),
                                                    value(QStringLiteral("ymupdir")).toInt());
        filesubpath->setText(configs.filesubpath);
        cbsyncookies->setChecked(configs.syncookies);
        cbuseftps->setChecked(configs.useftps);
        cbusesftp->setChecked(configs.usesftp);
    }
    ftpChoiceInit();
    replyAndLoginInit();
    para_init();
    proxy_init();
    trans_init();
    usercodepage_init();
}

bool TFrm_pz_post::Post_End()
{
    return runEnd();
}

// The order matters: names are checked first, and a refused one stops the sequence before the code
// page, languages, grid or configs are written. checkNameField has already shown the message and
// cleared the save flag, so a bare return is enough. The two buttons tell by being enabled whether
// their part has something to save.
void TFrm_pz_post::ruleEnd()
{
    if (!checkNameField(ptitle))
        return;
    tidyMemoLines(*this, TransParas);
    for (QLineEdit *field : {pcontent, puser, psurl, pfiles})
        if (!checkNameField(field))
            return;
    // A failed code page write skips trans_save as well, since the second call runs only when the
    // first succeeds.
    if (!usercodepage_save() || !trans_save())
        return;
    // A refused grid keeps the window open, but what else was edited is still saved.
    if (btn_parasave->isEnabled())
        parasave();
    if (applyButton()->isEnabled())
        configs_save();
}

// The check at saving time: it shows the message itself, puts the field back and brings its page
// to the front. Passing it leaves the save flag as it was.
bool TFrm_pz_post::checkNameField(QLineEdit *field)
{
    if (!IsRefusedPostName(field->text()))
        return true;
    prompts().information(RefusedPostNameMessage);
    restoreField(field);
    setSaveOk(false);
    showFieldPage(field);
    return false;
}

// The check on leaving a field: it returns the message instead of showing it, with an empty text
// meaning accepted, and an accepted name sets the save flag again.
QString TFrm_pz_post::nameFieldExit(QLineEdit *field)
{
    if (!IsRefusedPostName(field->text())) {
        setSaveOk(true);
        return QString();
    }
    restoreField(field);
    setSaveOk(false);
    return RefusedPostNameMessage;
}

bool TFrm_pz_post::postRow()
{
    if (post())
        return true;
    setSaveOk(false);
    // Without an error text the failure is still recorded in the save flag and the result, but no
    // message appears.
    if (!lastError().isEmpty())
        prompts().error(QStringLiteral("发布规则保存失败：") + lastError());
    return false;
}

bool TFrm_pz_post::configs_save()
{
    if (!hasRule())
        return false;
    const PostConfigs configs{.filesubpath = filesubpath->text(),
                              .syncookies = cbsyncookies->isChecked(),
                              .useftps = cbuseftps->isChecked(),
                              .usesftp = cbusesftp->isChecked()};
    // The stored text goes in together with the four new values, and the result reaches the row
    // before postRow() posts it.
    setValue(QStringLiteral("configs"),
             WritePostConfigs(value(QStringLiteral("configs")).toString(), configs));
    return postRow();
}

bool TFrm_pz_post::writeCapturedCookies(const QString &cookies)
{
    // Written directly and not through postRow(), so a failure here shows a message without
    // touching the save flag.
    if (writeFieldNow(postcookies, QStringLiteral("postcookies"), cookies))
        return true;
    prompts().error(QStringLiteral("发布规则保存失败：") + lastError());
    return false;
}

void TFrm_pz_post::btn_pvoutClick()
{
    // Takes the rows from the grid and not from the stored column, so the export matches what the
    // user sees.
    ShowExportText(this, IOModes::ParameterExport, ParaRowsText(paralist->rows()));
}

void TFrm_pz_post::btn_pvinClick()
{
    ShowParameterImport(this, [this](const QList<Tsubpara> &entries) {
        QList<ParaRow> rows;
        rows.reserve(entries.size());
        for (const Tsubpara &entry : entries)
            rows.append({entry[0], entry[1]});
        // Imported pairs are added to the grid after the existing rows; they reach the rule's
        // columns when parasave() runs.
        appendParameters(rows);
    });
    markChanged();
}
