/*
 * Computes the tidied lines and leaves putting them into the memo to CjPageKit::tidyMemo.
 */
#include "windows/memolines.h"

#include "windows/rulecj/cjfieldchecks.h"
#include "windows/rulecj/cjpagekit.h"

#include <QPlainTextEdit>

void tidyMemoLines(RuleEditorFrame &frame, QPlainTextEdit *memo)
{
    CjPageKit::tidyMemo(frame, memo, TidyLines(memo->toPlainText()));
}
