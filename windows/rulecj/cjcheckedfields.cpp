/*
 * Runs a plain check over a memo and puts the checked text back into it, in two settings that
 * share the same steps: read, check, tidy, then report. When a field is left, the fault goes back
 * to the window's exit checks, which do the reporting. When the rule is saved, the fault is shown
 * here, after the tabs that hold the field have been brought forward.
 */
#include "windows/rulecj/cjcheckedfields.h"

#include "gui/editorwindows.h"
#include "gui/exitchecks.h"
#include "windows/rulecj/cjpagekit.h"
#include "windows/rulecj/frm_pz_cj.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>

namespace CjCheckedFields {

namespace {
TagFault wholeText(const QPlainTextEdit *memo, const QString &message)
{
    // Measured on the memo as it stands now, so both callers tidy it first; a length taken before
    // the tidy-up could reach past a shortened text.
    return TagFault{message, 0, int(memo->toPlainText().size())};
}
} // namespace

QHBoxLayout *switchHeader(QWidget *box, QToolButton *help)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(2);
    row->addWidget(box);
    row->addWidget(help);
    row->addStretch(1);
    return row;
}

void showFieldPage(QWidget *field)
{
    // A tab widget's pages sit in its stacked widget, whose parent is the tab widget.
    QList<std::pair<QTabWidget *, QWidget *>> tabs;
    // The walk goes outwards from the field, and prepending puts the outermost tab widget first.
    for (QWidget *page = field; page && page->parentWidget(); page = page->parentWidget()) {
        auto *tabWidget = qobject_cast<QTabWidget *>(page->parentWidget()->parentWidget());
        if (tabWidget && tabWidget->indexOf(page) >= 0)
            tabs.prepend({tabWidget, page});
    }
    for (const auto &[tabWidget, page] : tabs)
        tabWidget->setCurrentWidget(page);
}

void checkOnExit(TFrm_pz_cj &window, QPlainTextEdit *memo, std::function<FieldCheck(const QString &)> check,
                 ExitRequest request)
{
    window.exitChecks()->add(memo,
                             [&window, memo, check = std::move(check), request]() -> std::optional<TagFault> {
                                 // Set before the check runs, so that a marked failure further
                                 // down can still clear it.
                                 if (request.setsSaveOk)
                                     window.setSaveOk(true);
                                 const FieldCheck result = check(memo->toPlainText());
                                 CjPageKit::tidyMemo(window, memo, result.text);
                                 if (!result.failed())
                                     return std::nullopt;
                                 if (request.marked)
                                     window.setSaveOk(false);
                                 return wholeText(memo, result.message);
                             });
}

bool checkOnSave(TFrm_pz_cj &window, QPlainTextEdit *memo,
                 const std::function<FieldCheck(const QString &)> &check)
{
    const FieldCheck result = check(memo->toPlainText());
    CjPageKit::tidyMemo(window, memo, result.text);
    if (!result.failed())
        return true;
    window.setSaveOk(false);
    showFieldPage(memo);
    showTagFault(memo, wholeText(memo, result.message));
    return false;
}

} // namespace CjCheckedFields
