/*
 * Supplies the building blocks the rule editor's pages are made of. One group of functions creates
 * widgets with a given object name under a given parent, and fieldHeader lines them up in a row.
 * The other group attaches behaviour to a field: it refuses characters while the user types, or
 * registers work with the frame's exit checks that runs when a memo is left. Texts rewritten by
 * such a check go through tidyMemo, which guards the change as made by the program.
 */
#include "windows/rulecj/cjpagekit.h"

#include "engine/platform/prompts.h"
#include "gui/editorwindows.h"
#include "gui/exitchecks.h"
#include "gui/ruleeditorframe.h"
#include "gui/tagediting.h"
#include "windows/rulecj/cjsaving.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include <memory>

namespace CjPageKit {

QToolButton *helpIcon(QWidget *parent, const QString &name, const CjHelp &help)
{
    return makeHelpIcon(parent, name, help.title, help.text);
}

QPlainTextEdit *ruleMemo(QWidget *parent, const QString &name)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves on to the next field, so no tab character gets into a rule by typing, and the
    // keyboard can leave the memo.
    memo->setTabChangesFocus(true);
    return memo;
}

QPlainTextEdit *lineMemo(QWidget *parent, const QString &name)
{
    QPlainTextEdit *memo = ruleMemo(parent, name);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Document margin and frame count twice, for top and bottom. With a margin of 4, a frame of 1
    // and a line spacing of 16, the height is 16 + 10 + 2 = 28. The font is measured once, here,
    // so a later font change does not resize the memo.
    const int margins = int(memo->document()->documentMargin() * 2) + memo->frameWidth() * 2;
    memo->setFixedHeight(QFontMetrics(memo->font()).lineSpacing() + margins + 2);
    return memo;
}

QLabel *fieldCaption(QWidget *parent, const QString &caption, bool required)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    // The label is rich text, so the caption is escaped to show characters such as "<" literally.
    // The red star is added after that, as real markup.
    label->setText(caption.toHtmlEscaped() +
                   (required ? QStringLiteral("<span style=\"color:#ff0000\">*</span>") : QString()));
    return label;
}

QToolButton *tagButton(QWidget *parent, const QString &name, const QString &caption, bool coloured)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    // Without focus of its own, the button can be clicked while the memo keeps the focus and its
    // caret, and the click does not count as leaving the field.
    button->setFocusPolicy(Qt::NoFocus);
    if (coloured) {
        QPalette palette = button->palette();
        // The disabled group is coloured too, since the button starts disabled and would otherwise
        // show its caption in the usual grey.
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, QPalette::ButtonText, TagCaptionColour);
        button->setPalette(palette);
    }
    button->setEnabled(false);
    return button;
}

QPushButton *pushButton(QWidget *parent, const QString &name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // In a dialog, Enter would otherwise press this button when it has the focus or comes first.
    button->setAutoDefault(false);
    return button;
}

void refuseCharacters(QLineEdit *field, const QString &characters, const QString &message, bool refocus)
{
    // The field is also the context object, so the connection ends with it. Clearing the field
    // does not emit textEdited, so the handler does not call itself.
    QObject::connect(field, &QLineEdit::textEdited, field,
                     [field, characters, message, refocus](const QString &text) {
                         // A single listed character is enough to discard the whole text, not just
                         // that character.
                         if (std::none_of(text.begin(), text.end(),
                                          [&characters](QChar c) { return characters.contains(c); }))
                             return;
                         prompts().information(message);
                         field->clear();
                         if (refocus)
                             field->setFocus(Qt::OtherFocusReason);
                     });
}

QToolButton *testButton(QWidget *parent, const QString &name, const QString &hint)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    // The icon comes from the parent's style, so parent must not be null here.
    button->setIcon(parent->style()->standardIcon(QStyle::SP_MediaPlay));
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setEnabled(false);
    return button;
}

QHBoxLayout *fieldHeader(QLabel *caption, QToolButton *help, const QList<QWidget *> &trailing, QWidget *field)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(2);
    row->addWidget(caption);
    // The help button may be null and is then left out.
    if (help)
        row->addWidget(help);
    // A field takes the free width itself; without one, a stretch pushes the trailing widgets to
    // the right edge.
    if (field)
        row->addWidget(field, 1);
    else
        row->addStretch(1);
    for (QWidget *widget : trailing)
        row->addWidget(widget);
    return row;
}

void tidyMemo(RuleEditorFrame &frame, QPlainTextEdit *memo, const QString &text)
{
    // setPlainText resets the caret and the undo history, so text that is already right is left
    // alone.
    if (memo->toPlainText() == text)
        return;
    RuleEditorFrame::ProgrammaticChange tidy(frame);
    memo->setPlainText(text);
}

void checkTagsOnExit(RuleEditorFrame &frame, QPlainTextEdit *memo, int kind, const QString &message,
                     bool trim)
{
    // A misuse is told once: leaving the memo again with the same text lets the user go on (and save).
    auto reported = std::make_shared<QString>();
    // reported is held by a shared pointer, so copies of the check see the same memory of the last
    // fault. frame is captured by reference and must outlive the check.
    frame.exitChecks()->add(memo, [&frame, memo, kind, message, trim, reported]() -> std::optional<TagFault> {
        const QString text = memo->toPlainText();
        if (std::optional<TagFault> fault = TagFaultOf(text, kind, message)) {
            // Suppose faulty text A is left: it is reported and remembered. Leaving A again
            // passes, while changing it to another faulty text B is reported anew.
            if (*reported == text)
                return std::nullopt;
            *reported = text;
            return fault;
        }
        // Once the text is correct the memory is wiped, so the same mistake made later is told
        // again.
        reported->clear();
        // Trimming comes after the tag check, so a reported position still fits the text on
        // screen, and a faulty text is not altered.
        if (trim)
            tidyMemo(frame, memo, text.trimmed());
        return std::nullopt;
    });
}

void keepFirstLineOnExit(RuleEditorFrame &frame, QPlainTextEdit *memo)
{
    // The exit check serves here only as the moment the memo is left; it returns no fault, so it
    // does not hold the user back.
    frame.exitChecks()->add(memo, [&frame, memo]() -> std::optional<TagFault> {
        tidyMemo(frame, memo, FirstLineTrimmed(memo->toPlainText()));
        return std::nullopt;
    });
}

void showFieldFault(QWidget *field, const QString &message, int start, int length)
{
    if (auto *memo = qobject_cast<QPlainTextEdit *>(field)) {
        // A negative length stands for the size of the whole text, so with start 0 everything is
        // selected.
        showTagFault(memo, {message, start, length < 0 ? int(memo->toPlainText().size()) : length});
        return;
    }
    // The message comes first and the focus after it, so the field has the focus once the user has
    // answered.
    prompts().information(message);
    field->setFocus(Qt::OtherFocusReason);
    // start and a given length have no effect on a line edit; it is selected in full when length
    // is negative and otherwise just gets the focus.
    if (auto *line = qobject_cast<QLineEdit *>(field); line && length < 0)
        line->selectAll();
}

} // namespace CjPageKit
