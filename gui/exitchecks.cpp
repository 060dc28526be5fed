/*
 * Runs the stored checks when a field is left or when a caller asks for them all, and answers a
 * failure later from the event loop. Line edits report through editingFinished and memos through
 * an event filter; both end in fieldLeft(), while runAll() walks the same list. A failure goes to
 * answer(), where m_pending covers the wait and m_answering covers the box, and either one holds
 * back further exits.
 */
#include "gui/exitchecks.h"

#include "engine/platform/prompts.h"
#include "gui/editorwindows.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

ExitChecks::ExitChecks(QWidget *window) : QObject(window), m_window(window) {}

void ExitChecks::add(QLineEdit *field, Check check)
{
    Entry entry{field,
                [check]() -> std::optional<TagFault> {
                    const QString message = check();
                    if (message.isEmpty())
                        return std::nullopt;
                    return TagFault{message, 0, 0};
                },
                false};
    m_checks.append(entry);
    connect(field, &QLineEdit::editingFinished, this, [this, entry] { fieldLeft(entry); });
}

void ExitChecks::add(QPlainTextEdit *memo, MemoCheck check)
{
    m_checks.append(Entry{memo, std::move(check), true});
    memo->installEventFilter(this);
}

bool ExitChecks::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::FocusOut)
        return false;
    // Only the user leaving the memo for another field of the window is an exit.
    switch (static_cast<QFocusEvent *>(event)->reason()) {
    case Qt::MouseFocusReason:
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        break;
    default:
        return false;
    }
    for (const Entry &entry : std::as_const(m_checks)) {
        if (entry.field == watched) {
            fieldLeft(entry);
            break;
        }
    }
    return false;
}

bool ExitChecks::runAll()
{
    // m_pending has room for one field, so a failure still waiting for its box must not be
    // overwritten by a second one.
    if (pending())
        return false;
    for (const Entry &entry : std::as_const(m_checks)) {
        // The pointer turns null when the field is destroyed; its check may still refer to the
        // field, so it is not called.
        if (!entry.field)
            continue;
        if (const std::optional<TagFault> fault = entry.check()) {
            answer(entry, *fault);
            return false;
        }
    }
    return true;
}

bool ExitChecks::focusWentToFreeTarget() const
{
    // A click took it there (Tab still checks); the focus has already moved when the field hears it left.
    QWidget *now = QApplication::focusWidget();
    return m_freeTarget && now && QGuiApplication::mouseButtons() != Qt::NoButton &&
           (now == m_freeTarget || m_freeTarget->isAncestorOf(now));
}

void ExitChecks::fieldLeft(const Entry &entry)
{
    if (m_answering || pending() || !entry.field || focusWentToFreeTarget())
        return;
    if (const std::optional<TagFault> fault = entry.check())
        answer(entry, *fault);
}

void ExitChecks::answer(const Entry &entry, const TagFault &fault)
{
    // Set before the call is queued, so exits in between are held back. If discard() empties it
    // meanwhile, the queued call finds no field and ends.
    m_pending = entry.field;
    const bool memo = entry.memo;
    QTimer::singleShot(0, this, [this, fault, memo] {
        const QPointer<QWidget> field = m_pending;
        // Emptied before the box opens; from here m_answering does the blocking, including for the
        // focus changes made below.
        m_pending = nullptr;
        if (!field || !m_window->isVisible())
            return;
        m_answering = true;
        if (memo) {
            showTagFault(static_cast<QPlainTextEdit *>(field.data()), fault);
        } else {
            field->setFocus(Qt::OtherFocusReason);
            prompts().information(fault.message, QStringLiteral("提示"));
            field->setFocus(Qt::OtherFocusReason);
        }
        m_answering = false;
    });
}
