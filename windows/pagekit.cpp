/*
 * Makes the small widgets and rows that editor pages are put together from. Memos, captions and
 * help icons come from CjPageKit and makeHelpIcon and are adjusted here; buttons, labels and
 * number fields are built directly. Widgets belong to the parent passed in, while the rows come
 * back without a parent, so the caller has to add them to a layout.
 */
#include "windows/pagekit.h"

#include "gui/editorwindows.h"
#include "windows/rulecj/cjpagekit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int NumberWidth = 90;

// Enter in a one-line memo is no line break (pasted text may still hold some; the stored text keeps them).
class NoLineBreaks : public QObject
{
public:
    using QObject::QObject;

protected:
    // Returning true swallows the key before the memo sees it. Return and the keypad's Enter are
    // separate keys in Qt, so both are tested; modifiers are not, so Shift+Enter is swallowed too.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    }
};

// Sets the colour for all three palette groups, so the caption keeps it in an inactive window and
// when the widget is disabled.
void setCaptionColour(QWidget *widget, const QColor &colour, QPalette::ColorRole role)
{
    QPalette palette = widget->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, role, colour);
    widget->setPalette(palette);
}
} // namespace

namespace PageKit {

QWidget *addPage(QTabWidget *pages, const QString &caption, const char *name)
{
    auto *page = new QWidget(pages);
    page->setObjectName(QString::fromLatin1(name));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);
    pages->addTab(page, caption);
    return page;
}

QToolButton *helpIcon(QWidget *parent, const QString &name, const HelpText &help)
{
    return makeHelpIcon(parent, name, help.title, help.text);
}

QPlainTextEdit *oneLineMemo(QWidget *parent, const QString &name)
{
    QPlainTextEdit *memo = CjPageKit::lineMemo(parent, name);
    // The filter is a child of the memo and is deleted with it.
    memo->installEventFilter(new NoLineBreaks(memo));
    return memo;
}

// Both scroll bars stay visible, so the text area keeps its size as entries come and go.
QPlainTextEdit *listMemo(QWidget *parent, const QString &name)
{
    QPlainTextEdit *memo = CjPageKit::ruleMemo(parent, name);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return memo;
}

QToolButton *insertButton(QWidget *parent, const QString &name, const QString &caption)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    // A click leaves the keyboard focus where it was, so the field being edited keeps its cursor.
    button->setFocusPolicy(Qt::NoFocus);
    setCaptionColour(button, InsertCaptionColour, QPalette::ButtonText);
    return button;
}

QLabel *note(QWidget *parent, const QString &text, const QColor &colour)
{
    auto *label = new QLabel(text, parent);
    // Without this QLabel guesses the format, and a note with tags in it could be rendered as rich
    // text instead of being shown literally.
    label->setTextFormat(Qt::PlainText);
    setCaptionColour(label, colour, QPalette::WindowText);
    return label;
}

// A note with a frame and word wrap; the object name is fixed, so two of them under one parent
// cannot be told apart by name.
QLabel *headerPanel(QWidget *parent, const QString &text)
{
    QLabel *label = note(parent, text, QColor(0, 77, 153));
    label->setObjectName(QStringLiteral("headp"));
    label->setFrameShape(QFrame::StyledPanel);
    label->setMargin(6);
    label->setWordWrap(true);
    return label;
}

QHBoxLayout *captionRow(QWidget *parent, const QString &caption, QToolButton *help,
                        const QList<QWidget *> &trailing, bool required)
{
    return CjPageKit::fieldHeader(CjPageKit::fieldCaption(parent, caption, required), help, trailing);
}

// The range goes to the field's constructor; the width is the same for every number field, so that
// they line up.
WideNumberEdit *numberField(QWidget *parent, const QString &name, const WideNumberEdit::Range &range)
{
    auto *field = new WideNumberEdit(range, parent);
    field->setObjectName(name);
    field->setFixedWidth(NumberWidth);
    return field;
}

// The stretch at the end takes the spare width and keeps the fields next to their words.
QHBoxLayout *rangeRow(QWidget *parent, const QString &caption, QWidget *from, QWidget *to)
{
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(caption, parent));
    row->addWidget(from);
    row->addWidget(new QLabel(QStringLiteral("至"), parent));
    row->addWidget(to);
    row->addWidget(new QLabel(QStringLiteral("字"), parent));
    row->addStretch(1);
    return row;
}

} // namespace PageKit
