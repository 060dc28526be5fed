/*
 * Holds the small helpers editor windows share: the data font, the fault message with its
 * selection in the memo, and the help icon. They keep no state and act on the widgets handed in.
 */
#include "gui/editorwindows.h"

#include "engine/platform/prompts.h"
#include "engine/platform/runstate.h"
#include "gui/frm_help.h"
#include "gui/tagediting.h"

#include <QFont>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextCursor>
#include <QToolButton>

#include <algorithm>

void applyDataFont(QWidget *window)
{
    const QString name = iniOptions().DataFontName;
    if (name.isEmpty())
        return;
    QFont font = window->font();
    font.setFamily(name);
    window->setFont(font);
}

void showTagFault(QPlainTextEdit *memo, const TagFault &fault)
{
    prompts().information(fault.message);
    if (!memo->isVisible() || !memo->isEnabled())
        return;
    memo->setFocus(Qt::OtherFocusReason);
    QTextCursor cursor = memo->textCursor();
    // characterCount() includes the closing paragraph separator, so the last cursor position is
    // one less: for "abc" end is 3, and a fault at 2 with length 5 selects from 2 to 3.
    const int end = int(memo->document()->characterCount()) - 1;
    cursor.setPosition(std::clamp(fault.start, 0, end));
    cursor.setPosition(std::clamp(fault.start + fault.length, 0, end), QTextCursor::KeepAnchor);
    memo->setTextCursor(cursor);
}

QToolButton *makeHelpIcon(QWidget *parent, const QString &name, const QString &title, const QString &text)
{
    auto *icon = new QToolButton(parent);
    icon->setObjectName(name);
    icon->setIcon(parent->style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    icon->setAutoRaise(true);
    // A click must not take the focus from the field being edited, or it would count as leaving
    // it.
    icon->setFocusPolicy(Qt::NoFocus);
    icon->setToolTip(title);
    QObject::connect(icon, &QToolButton::clicked, icon,
                     [icon, title, text] { ShowHelp(title, text, icon->window()); });
    return icon;
}
