#pragma once

#include "gui/tagediting.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QWidget;

// The checks a window runs when the user leaves one of its fields. A check that finds the field wrong puts
// it right itself and returns the message to show; the window then gives the focus back to the field and
// shows the message through Prompts.
//
// The rules every editor window keeps with these checks:
// - A check runs on editingFinished (the user left the field or pressed Enter); the focus goes back and the
//   box is shown through a queued call, never inside the focus change that triggered the check.
// - A memo's check runs when the user takes the focus elsewhere in the window (a click, Tab); a box, a menu
//   or another window taking the focus is no exit. A memo that misuses tags gets the message and its faulty
//   span selected (showTagFault); a check may also tidy the memo (trim it, keep one line) and report nothing.
// - While one field's failed check is being answered, the other fields' checks wait: handing the focus
//   back makes the field the user went to lose it again, and that never starts a second check, so two
//   wrong fields cannot bounce the focus between each other; one exit shows one box.
// - A window that is closed (cancelled, Escape, the close box) before the queued call runs shows nothing.
// - A click into a free target (an editor's rule tree, whose moves check and save the whole rule anyway) is
//   no exit: a right click on the tree opens its menu, and deleting the shown rule is never held up by one
//   of its fields. Tab into it still is.
// - A button that acts on the fields (OK) asks pending() first: pressing it took the focus from a wrong
//   field, and as with the box of a native exit check, that press does nothing.
//
//     m_checks = new ExitChecks(this);
//     m_checks->add(Estart, [this] { return repairIntegerField(Estart); });
//     m_checks->add(RLlist, [this] { return TagFaultOf(RLlist->toPlainText(), 0, message); });
//     ...
//     void Btn_okClick() { if (m_checks->pending() || !m_checks->runAll()) return; ... accept(); }
class ExitChecks : public QObject
{
    Q_OBJECT
public:
    // Returns an empty text when the field is fine; else the message, after putting the field right.
    using Check = std::function<QString()>;
    // Returns the misuse to point at in the memo, or nothing when the memo is fine (after any tidying).
    using MemoCheck = std::function<std::optional<TagFault>()>;

    explicit ExitChecks(QWidget *window);

    void add(QLineEdit *field, Check check);
    void add(QPlainTextEdit *memo, MemoCheck check);
    // Leaving a field with a click into this widget or one of its children runs no check.
    void setFreeTarget(QWidget *target) { m_freeTarget = target; }
    // A failed check waits for its queued call to give the focus back and show its message.
    bool pending() const { return m_pending != nullptr; }
    // Drops the answer a failed check is waiting for (the field's rule is going): no box, focus untouched.
    void discard() { m_pending = nullptr; }
    // Runs every check now, in the order added; the first that fails is answered as on leaving its field
    // and false is returned.
    bool runAll();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry
    {
        QPointer<QWidget> field;
        MemoCheck check; // a line edit's check gives a fault without a span
        bool memo = false;
    };

    void fieldLeft(const Entry &entry);
    bool focusWentToFreeTarget() const;
    void answer(const Entry &entry, const TagFault &fault);

    QWidget *m_window;
    QList<Entry> m_checks;
    QPointer<QWidget> m_pending;
    QPointer<QWidget> m_freeTarget;
    bool m_answering = false;
};
