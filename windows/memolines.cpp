#include "windows/memolines.h"

#include "engine/text/text.h"
#include "windows/rulecj/cjpagekit.h"

#include <QPlainTextEdit>
#include <QStringList>

QString TidiedLines(const QString &memoText)
{
    QStringList kept;
    for (const QString &line : SplitLines(memoText)) {
        QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            kept.append(std::move(trimmed));
    }
    return kept.join(u'\n');
}

void tidyMemoLines(RuleEditorFrame &frame, QPlainTextEdit *memo)
{
    CjPageKit::tidyMemo(frame, memo, TidiedLines(memo->toPlainText()));
}
