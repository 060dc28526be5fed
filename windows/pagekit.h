#pragma once

#include "gui/widenumberedit.h"

#include <QColor>
#include <QList>
#include <QString>

class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;
class QWidget;

// A help icon's title and text for the help window.
struct HelpText
{
    QString title;
    QString text;
};

// The pieces the pages of the publishing-rule and intermediate-rule editors are made of.
namespace PageKit {

inline const QColor Maroon = QColor(0x80, 0, 0);
inline const QColor Grey = QColor(0x80, 0x80, 0x80);
// The caption colour of the insertion buttons (the article title, the sub-path presets).
inline const QColor InsertCaptionColour = QColor(5, 50, 228);

// A page of the editor's page control, named, with a QVBoxLayout to fill.
QWidget *addPage(QTabWidget *pages, const QString &caption, const char *name);
QToolButton *helpIcon(QWidget *parent, const QString &name, const HelpText &help);
// A memo of one line (an address): Enter adds no line break, no wrap, no scroll bars.
QPlainTextEdit *oneLineMemo(QWidget *parent, const QString &name);
// A memo of one entry a line: both scroll bars, no wrap, Tab moves on.
QPlainTextEdit *listMemo(QWidget *parent, const QString &name);
// A tool button whose caption has the insertion colour.
QToolButton *insertButton(QWidget *parent, const QString &name, const QString &caption);
// A text label in a colour (the notes of the pages).
QLabel *note(QWidget *parent, const QString &text, const QColor &colour);
// The framed header line ("headp") over the text of the rule tester's and the rule text windows.
QLabel *headerPanel(QWidget *parent, const QString &text = QString());
// A caption row: the caption (with the red "*" of a required field), its help icon, and the trailing
// widgets at the right.
QHBoxLayout *captionRow(QWidget *parent, const QString &caption, QToolButton *help,
                        const QList<QWidget *> &trailing = {}, bool required = false);
WideNumberEdit *numberField(QWidget *parent, const QString &name, const WideNumberEdit::Range &range);
// "caption from 至 to 字", then a stretch.
QHBoxLayout *rangeRow(QWidget *parent, const QString &caption, QWidget *from, QWidget *to);

} // namespace PageKit
