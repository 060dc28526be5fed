#pragma once

#include <QString>

class QPlainTextEdit;
class RuleEditorFrame;

// Line lists of the rule editors (accounts, parameter names, keywords): one entry a line, without the blanks
// around it, and no empty lines (TidyLines).

// Tidies the memo's lines as the window's own tidy-up: the change is posted with the row but is no edit of
// the user's. A memo already tidy is left alone (its cursor and undo history stay).
void tidyMemoLines(RuleEditorFrame &frame, QPlainTextEdit *memo);
