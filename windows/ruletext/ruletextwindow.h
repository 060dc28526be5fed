#pragma once

#include "engine/rules/regexhelpers.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class CjCleaningGroups;
class QWidget;
class RuleEditorFrame;

// The ways into the import and export window (Tfrm_IO), one for each kind of text. Each creates the window
// into its one global reference (owned by owner), sets its mode and what its "导入" does, runs it modally and
// frees it after it closed. A call while the window is already showing only changes what it shows.

// Shows a text to copy or save: a cleaning group (mode 1), a collection, intermediate or publishing rule
// (3, 5, 7), parameter values (9).
void ShowExportText(QWidget *owner, int mode, const QString &text);

// The rule editors' "导入..." and "导出..." (collection, intermediate and publishing rules). Export shows the
// stored row of the selected rule as rule text (ExportRuleText, trimmed; a group selected does nothing).
// Import, with nothing selected in the tree, shows noSelection; otherwise the shown rule is first saved as
// a switch would (its End routine; when that fails the window does not open), then the window reads the
// pasted or opened text into the selected node's group: the same-name question, one transaction, and a
// refusal or failure shown once (the window stays open, the tree unchanged). A written rule is placed in
// the tree, selected and its caption opened for editing; an import over the rule the editor shows reloads
// it.
//
//     WireRuleTextActions(*this, QStringLiteral("请选择方案组"));   // in TFrm_pz_post's constructor
void WireRuleTextActions(RuleEditorFrame &editor, const QString &noSelection);
// The import alone, for a caller that did the checks itself.
void ShowRuleImport(RuleEditorFrame &editor);
// The export alone.
void ShowRuleExport(RuleEditorFrame &editor);

// A cleaning-group import (mode 2) into the collection rule being edited. The text must hold "<%=%>"
// (else "无效的规则数据，请重新输入" and the window stays open); its body goes to addGroup, which names the
// new group ("导入整理组", + the smallest free number), writes it and refreshes the page; false when it could
// not (the window then stays open).
void ShowCleaningImport(QWidget *owner, std::function<bool(const QString &body)> addGroup);
// The cleaning page's "导入" and "导出" of the collection-rule editor (owner): the import above into its
// groups, the export of the selected group's text (mode 1).
void WireCleaningTextActions(QWidget *owner, CjCleaningGroups &groups);

// A parameter-value import (mode 10): the entries of the text, in order, handed to appendRows (the
// publishing editor appends them to its parameter grid; equal names are not merged).
void ShowParameterImport(QWidget *owner, std::function<void(const QList<Tsubpara> &entries)> appendRows);
