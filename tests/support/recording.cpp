/*
 * Test doubles that append each call to a public list before answering it, so a test can inspect
 * the calls afterwards. Answers are taken from the front of a queue the test fills beforehand, and
 * an empty queue falls back to the default button or to a cancelled dialog.
 */
#include "support/recording.h"

int RecordingPrompts::show(Icon icon, const QString &caption, const QString &text, int buttons,
                           int defaultButton)
{
    boxes.append({icon, caption, text, buttons, defaultButton});
    return answers.isEmpty() ? defaultButton : answers.takeFirst();
}

void RecordingLogSink::appendLine(WorkView view, const QString &text, quint32 colour)
{
    lines.append({view, text, colour});
}

void RecordingLogSink::addBlankLine(WorkView view)
{
    // Stored as empty black text, so it also turns up in texts() for black, and "a", blank, "b"
    // reads as "a\n\nb" in text().
    lines.append({view, QString(), LogColour::Black});
}

void RecordingLogSink::clearViews(const QString &which)
{
    // Only the request is noted; the recorded lines stay.
    cleared.append(which);
}

QString RecordingLogSink::text(WorkView view) const
{
    QStringList out;
    for (const Line &line : lines)
        if (line.view == view)
            out.append(line.text);
    return out.join(QLatin1Char('\n'));
}

QStringList RecordingLogSink::texts(WorkView view, quint32 colour) const
{
    QStringList out;
    for (const Line &line : lines) {
        if (line.view == view && line.colour == colour)
            out.append(line.text);
    }
    return out;
}

bool RecordingLogSink::contains(const QString &needle) const
{
    // Searches every view and colour, case-sensitively and one entry at a time, so text spread
    // over two entries is not found.
    for (const Line &line : lines)
        if (line.text.contains(needle))
            return true;
    return false;
}

std::optional<QString> RecordingFileChooser::answer(Kind kind, const Request &request)
{
    dialogs.append({kind, request});
    return answers.isEmpty() ? std::nullopt : answers.takeFirst();
}

std::optional<QString> RecordingFileChooser::openFile(const Request &request)
{
    return answer(Kind::Open, request);
}

std::optional<QString> RecordingFileChooser::saveFile(const Request &request)
{
    return answer(Kind::Save, request);
}

std::optional<QString> RecordingFileChooser::chooseFolder(const Request &request)
{
    return answer(Kind::Folder, request);
}
