/*
 * Opens the one import and export window for each kind of text and supplies what its import button
 * does. The Show functions give runWindow a step that sets the callback and the mode; the window
 * later passes the memo's text to that callback and closes only when it returns true. The Wire
 * functions store such calls as handlers in an editor or page. Handlers and callbacks may run
 * after their target is gone, so editors and pages are held in QPointer and checked at the call.
 */
#include "windows/ruletext/ruletextwindow.h"

#include "engine/data/grouptree.h"
#include "engine/data/rowreader.h"
#include "engine/data/tdm.h"
#include "engine/platform/prompts.h"
#include "engine/rules/ruleparttext.h"
#include "engine/rules/ruletext.h"
#include "gui/editorwindows.h"
#include "gui/grouptreeview.h"
#include "gui/ruleeditorframe.h"
#include "gui/ruletree.h"
#include "windows/rulecj/cjcleaning.h"
#include "windows/ruletext/frm_io.h"
#include "windows/ruletext/iomodes.h"

#include <QPointer>
#include <QSqlRecord>

namespace {

// Runs the window in its mode; a window already showing only takes the new mode.
template <typename Prepare> void runWindow(QWidget *owner, Prepare &&prepare)
{
    // For a visible window the call returns at once instead of after closing, so whatever prepare
    // stores in the window must not refer to the caller's locals.
    QPointer<Tfrm_IO> &window = globalWindow<Tfrm_IO>();
    if (window && window->isVisible()) {
        prepare(*window);
        return;
    }
    execModalWindow(window, owner, prepare);
}

QSqlDatabase settingsDatabase()
{
    // Without DM this is a default-constructed, invalid connection, which spares the callers a
    // null check of their own.
    return DM ? DM->FConnbase() : QSqlDatabase();
}

// The import of a rule text into the group selected when "导入" is clicked.
bool importRule(const QPointer<RuleEditorFrame> &editor, const QString &text)
{
    if (!editor)
        return false; // the editor is gone: nothing to import into
    QTreeWidgetItem *selected = editor->tree()->currentItem();
    if (!selected)
        return false;
    // One copy serves both the write and the later placing in the tree, so the two name the same
    // group.
    const QString groupGid = nodeData(selected).Gid;
    const RuleTextImportResult result =
        ImportRuleText(settingsDatabase(), {.text = text, .kind = editor->spec().kind, .groupId = groupGid});
    // Only Written goes on to the tree. The other outcomes return false, which keeps the window
    // open with the text still in the memo; NotARuleText does so without a message.
    switch (result.outcome) {
    case RuleTextImportResult::NotARuleText:
        return false;
    case RuleTextImportResult::Invalid:
        prompts().information(result.message());
        return false;
    case RuleTextImportResult::Failed:
        prompts().error(result.message());
        return false;
    case RuleTextImportResult::Written:
        break;
    }
    editor->showImportedItem(result.id, result.name, groupGid);
    return true;
}

bool importCleaningGroup(const std::function<bool(const QString &)> &addGroup, const QString &text)
{
    const std::optional<QString> body = CleaningGroupBodyFromText(text);
    if (!body) {
        prompts().information(QStringLiteral("无效的规则数据，请重新输入"));
        return false;
    }
    // An empty addGroup counts as a failed import, so the window stays open.
    return addGroup && addGroup(*body);
}

} // namespace

void ShowExportText(QWidget *owner, int mode, const QString &text)
{
    runWindow(owner, [&](Tfrm_IO &window) {
        // Drops the callback of an earlier import when a visible window is reused, and with it
        // whatever that callback captured.
        window.setImport({});
        window.IOshow(mode, text);
    });
}

void ShowRuleImport(RuleEditorFrame &editor)
{
    const int mode = IOModes::importModeOf(editor.spec().kind);
    if (!mode)
        return;
    QPointer<RuleEditorFrame> target(&editor);
    runWindow(&editor, [&](Tfrm_IO &window) {
        window.setImport([target](const QString &text) { return importRule(target, text); });
        // IOshow2 leaves the memo alone, so a window already showing keeps its text when it
        // changes to this mode.
        window.IOshow2(mode);
    });
}

void ShowRuleExport(RuleEditorFrame &editor)
{
    const int mode = IOModes::exportModeOf(editor.spec().kind);
    QTreeWidgetItem *selected = editor.tree()->currentItem();
    if (!mode || !selected || isGroupItem(selected))
        return;
    // The row as stored: what another installation will import.
    QSqlRecord row;
    // Kept in a local because constData points into this array, which must live through the read.
    const QByteArray table = groupKindTable(editor.spec().kind).toLatin1();
    if (ReadRowById(settingsDatabase(), table.constData(), nodeData(selected).id, &row) != RowLookup::Found)
        return;
    QString refusal;
    const QString text = ExportRuleText(row, editor.spec().kind, &refusal);
    // An empty text means the export was refused, and refusal then holds the reason to show.
    if (text.isEmpty()) {
        prompts().information(refusal);
        return;
    }
    ShowExportText(&editor, mode, text.trimmed());
}

void WireRuleTextActions(RuleEditorFrame &editor, const QString &noSelection)
{
    QPointer<RuleEditorFrame> frame(&editor);
    editor.setRuleTextHandlers(
        [frame, noSelection] {
            if (!frame)
                return;
            if (!frame->tree()->currentItem()) {
                prompts().information(noSelection);
                return;
            }
            // The import may write the shown rule or select another: the shown one is saved first, as a
            // switch would, and a rule that does not pass its checks keeps the window from opening.
            if (!frame->runEnd())
                return;
            ShowRuleImport(*frame);
        },
        [frame] {
            if (frame)
                ShowRuleExport(*frame);
        });
}

void ShowCleaningImport(QWidget *owner, std::function<bool(const QString &body)> addGroup)
{
    runWindow(owner, [&](Tfrm_IO &window) {
        // addGroup is captured by value: when the window is already visible, runWindow returns at
        // once and this function's parameter is gone before the button is clicked.
        window.setImport([addGroup](const QString &text) { return importCleaningGroup(addGroup, text); });
        window.IOshow2(IOModes::CleaningImport);
    });
}

void WireCleaningTextActions(QWidget *owner, CjCleaningGroups &groups)
{
    QPointer<QWidget> editor(owner);
    QPointer<CjCleaningGroups> page(&groups);
    groups.setRuleTextHandlers(
        [editor, page] {
            if (!editor || !page)
                return;
            // The page is checked again at the click, as it may have gone while the window was
            // open. An empty result from importGroup means no group was added, and the window
            // stays open.
            ShowCleaningImport(
                editor, [page](const QString &body) { return page && !page->importGroup(body).isEmpty(); });
        },
        [editor](const QString &text) {
            if (editor)
                ShowExportText(editor, IOModes::CleaningExport, text);
        });
}

void ShowParameterImport(QWidget *owner, std::function<void(const QList<Tsubpara> &entries)> appendRows)
{
    runWindow(owner, [&](Tfrm_IO &window) {
        window.setImport([appendRows](const QString &text) {
            if (appendRows)
                appendRows(ParameterValuesFromText(text));
            // Closes the window whatever the text held, even when it yields no entries or
            // appendRows is empty.
            return true;
        });
        window.IOshow2(IOModes::ParameterImport);
    });
}
