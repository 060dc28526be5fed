#pragma once

#include <QDialog>
#include <QPointer>

class QPlainTextEdit;
class QToolButton;
class QWidget;
struct TagFault;

// What every editor window shares. An editor window here:
// - keeps its established class name and gives its controls their names as object names (tests find
//   them so); checks, conversions, JSON, column composition and database writes live in a plain class
//   beside it (windows/<family>/<topic>.*) that tests drive without widgets;
// - edits its row through QDataWidgetMapper over a QSqlTableModel with manual submit (post = submit,
//   cancel = revert); passwords through PasswordBinding (gui/passwordbinding.h), numbers wider than 32
//   bits through WideNumberEdit (gui/widenumberedit.h), a column written outside the save sequence
//   through WriteColumnNow (gui/columnwrite.h);
// - checks a field on leaving it through ExitChecks (gui/exitchecks.h);
// - shows boxes through Prompts and file dialogs through FileChooser, never itself, so tests never wait;
// - shows outside text (page source, server answers) as plain text, never as HTML;
// - reads and writes the user's text files through engine/text/textfile.h;
// - lives in one global reference, is run modally through execModalWindow and freed after its exec().

// Gives a window the program's data font (DataFontName from Orvinta.ini), the font of every editor window
// and its fields; without a font name the window keeps the application's font.
void applyDataFont(QWidget *window);

// The one global reference of a window class: set when the window is made on first use, empty again
// once it is gone.
template <typename Window> QPointer<Window> &globalWindow()
{
    static QPointer<Window> window;
    return window;
}

// Shows a modal window kept in one global reference, as every caller of an editor window does: creates it
// (owned by owner) when the reference is empty, lets prepare set it up, runs exec(), then clears the
// reference and frees the window with deleteLater() — once exec() has returned, never inside it, so the
// handler that closed it has long returned. The next call creates a new window. Returns exec()'s result.
//
//     const int result = execModalWindow(globalWindow<Tfrm_editor>(), owner, [&](Tfrm_editor &window) {
//         window.btn_init(mode);
//     });
template <typename Window, typename Prepare>
int execModalWindow(QPointer<Window> &reference, QWidget *owner, Prepare &&prepare)
{
    if (!reference)
        reference = new Window(owner);
    QPointer<Window> window = reference;
    prepare(*window);
    const int result = window->exec();
    if (window) {
        if (reference == window)
            reference = nullptr;
        window->deleteLater();
    }
    return result;
}

// Tells the user about a misuse of tags (through Prompts) and selects the faulty span in the memo, when
// the memo can take the focus.
void showTagFault(QPlainTextEdit *memo, const TagFault &fault);

// A help icon beside a field: a click shows the title and text in the help window, beside the icon's window.
QToolButton *makeHelpIcon(QWidget *parent, const QString &name, const QString &title, const QString &text);
