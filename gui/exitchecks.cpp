#include "gui/exitchecks.h"

#include "engine/platform/prompts.h"

#include <QLineEdit>
#include <QTimer>

ExitChecks::ExitChecks(QWidget *window) : QObject(window), m_window(window) {}

void ExitChecks::add(QLineEdit *field, Check check)
{
    m_checks.append({field, check});
    connect(field, &QLineEdit::editingFinished, this, [this, field, check] { fieldLeft(field, check); });
}

bool ExitChecks::runAll()
{
    if (pending())
        return false;
    for (const auto &[field, check] : std::as_const(m_checks)) {
        if (!field)
            continue;
        const QString message = check();
        if (!message.isEmpty()) {
            answer(field, message);
            return false;
        }
    }
    return true;
}

void ExitChecks::fieldLeft(QLineEdit *field, const Check &check)
{
    if (m_answering || pending())
        return;
    const QString message = check();
    if (!message.isEmpty())
        answer(field, message);
}

void ExitChecks::answer(QLineEdit *field, const QString &message)
{
    m_pending = field;
    QTimer::singleShot(0, this, [this, message] {
        const QPointer<QLineEdit> field = m_pending;
        m_pending = nullptr;
        if (!field || !m_window->isVisible())
            return;
        m_answering = true;
        field->setFocus(Qt::OtherFocusReason);
        prompts().information(message, QStringLiteral("提示"));
        field->setFocus(Qt::OtherFocusReason);
        m_answering = false;
    });
}
