#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QLineEdit;
class QWidget;

// The checks a window runs when the user leaves one of its fields. A check that finds the field wrong puts
// it right itself and returns the message to show; the window then gives the focus back to the field and
// shows the message through Prompts.
//
// The rules every editor window keeps with these checks:
// - A check runs on editingFinished (the user left the field or pressed Enter); the focus goes back and the
//   box is shown through a queued call, never inside the focus change that triggered the check.
// - While one field's failed check is being answered, the other fields' checks wait: handing the focus
//   back makes the field the user went to lose it again, and that never starts a second check, so two
//   wrong fields cannot bounce the focus between each other; one exit shows one box.
// - A window that is closed (cancelled, Escape, the close box) before the queued call runs shows nothing.
// - A button that acts on the fields (OK) asks pending() first: pressing it took the focus from a wrong
//   field, and as with the box of a native exit check, that press does nothing.
//
//     m_checks = new ExitChecks(this);
//     m_checks->add(Estart, [this] { return repairIntegerField(Estart); });
//     ...
//     void Btn_okClick() { if (m_checks->pending() || !m_checks->runAll()) return; ... accept(); }
class ExitChecks : public QObject
{
    Q_OBJECT
public:
    // Returns an empty text when the field is fine; else the message, after putting the field right.
    using Check = std::function<QString()>;

    explicit ExitChecks(QWidget *window);

    void add(QLineEdit *field, Check check);
    // A failed check waits for its queued call to give the focus back and show its message.
    bool pending() const { return m_pending != nullptr; }
    // Runs every check now, in the order added; the first that fails is answered as on leaving its field
    // and false is returned.
    bool runAll();

private:
    void fieldLeft(QLineEdit *field, const Check &check);
    void answer(QLineEdit *field, const QString &message);

    QWidget *m_window;
    QList<std::pair<QPointer<QLineEdit>, Check>> m_checks;
    QPointer<QLineEdit> m_pending;
    bool m_answering = false;
};
