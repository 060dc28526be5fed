#pragma once

#include "windows/rulecj/cjfieldchecks.h"

#include <functional>

class QHBoxLayout;
class QPlainTextEdit;
class QToolButton;
class QWidget;
class TFrm_pz_cj;

// How the option pages of the collection-rule editor apply their plain field checks (cjfieldchecks.h) to
// their memos, on leaving a field and again when the rule is saved.
namespace CjCheckedFields {

// A switch (a check box) with its help icon, at the head of a page.
QHBoxLayout *switchHeader(QWidget *box, QToolButton *help);

// Brings the pages that hold the field to the front, outer tab first.
void showFieldPage(QWidget *field);

// Leaving the memo runs check on its text: the memo takes the checked text (a tidy-up, no user edit) and a
// failure selects the whole text under the message. marked: a check that the save runs again; its failure
// also clears CjSaveOk. setsSaveOk: the check first sets CjSaveOk (a passing check clears an older fault).
struct ExitRequest
{
    bool marked = false;
    bool setsSaveOk = false;
};
void checkOnExit(TFrm_pz_cj &window, QPlainTextEdit *memo, std::function<FieldCheck(const QString &)> check,
                 ExitRequest request = {});

// The same check as a step of saving the rule: the memo takes the checked text; a failure shows the field's
// page, tells the message, focuses the field with its text selected and clears CjSaveOk. False on failure.
bool checkOnSave(TFrm_pz_cj &window, QPlainTextEdit *memo,
                 const std::function<FieldCheck(const QString &)> &check);

} // namespace CjCheckedFields
