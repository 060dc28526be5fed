#pragma once

#include <QMargins>
#include <QRect>
#include <QWidget>

class QLabel;
class QPlainTextEdit;

// Where the help window goes beside the form that asked for it: the frame rectangles of both.
struct HelpPlacement
{
    QRect form;
    QRect help;
};

// The help window goes to the right of the form, as tall as the form, top edges level. When that runs past
// the right edge of the work area (the usable part of the screen at the help window's top-left corner), the
// help window moves left until it fits, and the form moves left by as much so the two stay side by side; a
// form that cannot move that far goes to the work area's left edge and the help window overlaps it.
// helpSize is the size of the help window's frame.
HelpPlacement DockBesideForm(const QRect &formFrame, const QSize &helpSize, const QRect &workArea);
// The same for a help window whose client area is helpClientWidth wide inside a frame of those margins: its
// frame, not only its client area, ends up within the work area.
HelpPlacement DockHelpFrame(const QRect &formFrame, int helpClientWidth, const QMargins &helpFrame,
                            const QRect &workArea);

// The floating help window: a title and a help text beside the window that asked for them. It is modeless
// and stays on top, so the user keeps working in the asking window while reading, and it takes input beside
// a modal editor; one window serves every request while it is open and is freed when the user closes it.
class TFrm_help : public QWidget
{
    Q_OBJECT
public:
    // A new help window placed beside parentform (or in the middle of the screen without one). It belongs to
    // no other window: it is freed when it is closed.
    static TFrm_help *MyCreate(QWidget *parentform);
    // The open help window, or nullptr.
    static TFrm_help *current();

    void setHelp(const QString &title, const QString &text);
    QString title() const;
    QString text() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    TFrm_help();
    ~TFrm_help() override;
    void FormCreate();
    void FormClose();

    QLabel *headp = nullptr;
    QPlainTextEdit *info = nullptr;
};

// Shows the text under its title in the help window, creating the window beside parentform when none is
// open; an open window keeps its place and only changes its texts. Then the window comes to the front, a
// minimised one back from the taskbar.
void ShowHelp(const QString &title, const QString &text, QWidget *parentform);
// Closes the help window when one is open (the editors do so when they close).
void CloseHelp();
