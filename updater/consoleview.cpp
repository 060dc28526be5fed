/*
 * Writes log lines and messages alike to one stream, skipping empty text, and flushes after each
 * line.
 */
#include "updater/consoleview.h"

namespace ovrs {

void ConsoleView::AppendLogLine(const QString &text, quint32)
{
    if (!text.isEmpty())
        write(text);
}

void ConsoleView::setMessage(const QString &text, quint32)
{
    if (!text.isEmpty())
        write(text);
}

void ConsoleView::write(const QString &text)
{
    std::fprintf(m_stream, "ovrs: %s\n", text.toUtf8().constData());
    std::fflush(m_stream);
}

} // namespace ovrs
