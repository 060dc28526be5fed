#pragma once

#include <QColor>
#include <QList>
#include <QString>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QWidget;
class RuleEditorFrame;

// The title and text a help icon shows in the help window.
struct CjHelp
{
    QString title;
    QString text;
};

// The pieces the pages of the collection-rule editor are made of, so every page looks and behaves alike.
namespace CjPageKit {

// The caption colour of the tag buttons beside the rule fields (stored as 14955013).
inline const QColor TagCaptionColour = QColor(5, 50, 228);
inline const QString TestHint = QStringLiteral("单击测试本规则");
// The message of a misused tag in a list or paging rule.
inline const QString RuleTagFault = QStringLiteral("规则标记使用错误，请修改");

// A help icon beside a field.
QToolButton *helpIcon(QWidget *parent, const QString &name, const CjHelp &help);

// A rule memo: no word wrap, Tab moves on (so leaving it runs its exit check).
QPlainTextEdit *ruleMemo(QWidget *parent, const QString &name);
// A memo of one line (a URL template): as tall as a line edit, no scroll bars; pasted lines stay until the
// field's exit keeps the first.
QPlainTextEdit *lineMemo(QWidget *parent, const QString &name);
// The caption of a field, with the red "*" of a required one.
QLabel *fieldCaption(QWidget *parent, const QString &caption, bool required = false);
// A tag button beside a rule field: a click inserts the field's main tag, the arrow opens the shared tag
// menu (wired by the tag menus). Placed disabled until then.
QToolButton *tagButton(QWidget *parent, const QString &name, const QString &caption, bool coloured = true);
// A push button of a page (list and item buttons, "保存"): Enter in a field does not press it.
QPushButton *pushButton(QWidget *parent, const QString &name, const QString &caption);
// A name field's typing filter: a user edit that holds one of the characters shows message and empties
// the field (and gives it the focus back, with refocus).
void refuseCharacters(QLineEdit *field, const QString &characters, const QString &message, bool refocus);
// A test button beside a rule field (wired by the rule tester). Placed disabled until then.
QToolButton *testButton(QWidget *parent, const QString &name, const QString &hint = TestHint);
// A header row: the caption, its help icon, then the trailing widgets at the right. With a field (a
// single-line memo) the field fills the row between them.
QHBoxLayout *fieldHeader(QLabel *caption, QToolButton *help, const QList<QWidget *> &trailing = {},
                         QWidget *field = nullptr);

// Leaving the memo checks its tags (CheckTemplateMarkers of kind): a misuse shows message and selects the
// faulty span, once for a text (the fault does not stop saving the rule: leaving again with the same text
// goes on); otherwise, with trim, a text with white space at either end is trimmed.
void checkTagsOnExit(RuleEditorFrame &frame, QPlainTextEdit *memo, int kind, const QString &message,
                     bool trim = false);
// Leaving a single-line memo keeps only its first line, trimmed.
void keepFirstLineOnExit(RuleEditorFrame &frame, QPlainTextEdit *memo);
// Puts text into the memo as the window's own tidy-up: it is posted with the row but is no user edit.
void tidyMemo(RuleEditorFrame &frame, QPlainTextEdit *memo, const QString &text);

// A refused save told at its field: the message, then the field (a line edit or a memo) focused with the
// span from start selected (length -1: the whole text, 0: the caret at start).
void showFieldFault(QWidget *field, const QString &message, int start, int length);

} // namespace CjPageKit
