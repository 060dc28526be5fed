/*
 * Builds the common window of the tag editors and moves text between the caller and its memo. The
 * constructor stacks toolbar, header, memo and button row in one vertical layout; subclasses then
 * extend the toolbar or put widgets in above the button row. Callers exchange CR LF text while the
 * memo works with LF, so setText and text convert in opposite directions. Both ways of placing a
 * tag edit through a text cursor and give the focus back to the memo.
 */
#include "gui/tagtextdialog.h"

#include "gui/editorwindows.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QToolBar>
#include <QVBoxLayout>

TagTextDialog::TagTextDialog(QWidget *owner, Names names, QSize size)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QString::fromLatin1(names.window));
    setWindowTitle(QStringLiteral("编辑窗"));
    applyDataFont(this);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    resize(size);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(4, 0, 4, 6);
    m_layout->setSpacing(4);

    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QString::fromLatin1(names.toolbar));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_layout->addWidget(m_toolbar);

    m_header = new QLabel(this);
    m_header->setObjectName(QString::fromLatin1(names.header));
    m_header->setWordWrap(true);
    m_layout->addWidget(m_header);

    content = new QPlainTextEdit(this);
    content->setObjectName(QStringLiteral("content"));
    content->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_layout->addWidget(content, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    btn_ok = new QPushButton(QStringLiteral("确定"), this);
    btn_ok->setObjectName(QStringLiteral("btn_ok"));
    btn_cancel = new QPushButton(QStringLiteral("取消"), this);
    btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
    for (QPushButton *button : {btn_ok, btn_cancel}) {
        // Push buttons in a QDialog are auto-default, so Enter in another field could press one of
        // them.
        button->setAutoDefault(false);
        bottom->addWidget(button);
    }
    m_layout->addLayout(bottom);

    // btn_okClick is still pure virtual while this constructor runs; the lambda calls it at the
    // click, when the subclass's override is in place. Closing the window on "确定" is left to that
    // override.
    connect(btn_ok, &QPushButton::clicked, this, [this] { btn_okClick(); });
    connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QAction *TagTextDialog::addToolButton(const char *name, const QString &caption, const QString &tooltip)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(QStringLiteral("act_") + QString::fromLatin1(name));
    action->setToolTip(tooltip);
    m_toolbar->addAction(action);
    // The toolbar creates the button in addAction, so widgetForAction has something to return only
    // after it.
    m_toolbar->widgetForAction(action)->setObjectName(QString::fromLatin1(name));
    return action;
}

void TagTextDialog::addBelowMemo(QWidget *widget, int stretch)
{
    // The button row stays the last item: with toolbar, header, memo and buttons, count() is 4 and
    // the widget goes in at index 3. A second widget lands below the first.
    m_layout->insertWidget(m_layout->count() - 1, widget, stretch);
}

void TagTextDialog::setText(const QString &text)
{
    content->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

QString TagTextDialog::text() const
{
    return content->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
}

void TagTextDialog::insertAtCaret(const QString &tag)
{
    if (tag.isEmpty())
        return;
    content->textCursor().insertText(tag);
    content->setFocus(Qt::OtherFocusReason);
}

void TagTextDialog::replaceWholeText(const QString &tag)
{
    if (tag.isEmpty())
        return;
    // textCursor() returns a copy, so selecting the document here does not touch the visible
    // cursor until setTextCursor puts the caret behind the inserted tag.
    QTextCursor cursor = content->textCursor();
    cursor.select(QTextCursor::Document);
    cursor.insertText(tag);
    content->setTextCursor(cursor);
    content->setFocus(Qt::OtherFocusReason);
}

void TagTextDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    content->setFocus(Qt::OtherFocusReason);
}
