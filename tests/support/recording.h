#pragma once

#include "engine/platform/filechooser.h"
#include "engine/platform/prompts.h"
#include "engine/platform/worklog.h"
#include "support/installers.h"

#include <QList>
#include <QString>

#include <optional>

// Records every box instead of showing it and answers with a queued answer, or the box's default.
class RecordingPrompts : public Prompts
{
public:
    struct Box
    {
        Icon icon;
        QString caption;
        QString text;
        int buttons;
        int defaultButton; // what Enter answers
    };

    RecordingPrompts() : m_installed(services().prompts, this) {}

    int show(Icon icon, const QString &caption, const QString &text, int buttons, int defaultButton) override;

    QList<Box> boxes;
    QList<int> answers; // taken front first; empty means the default button

private:
    Installed<Prompts *> m_installed;
};

// Records every log line, and installs itself as the log sink for its lifetime.
class RecordingLogSink : public WorkLogSink
{
public:
    struct Line
    {
        WorkView view;
        QString text;
        quint32 colour;
    };

    RecordingLogSink() : m_installed(services().workLog, this) {}

    void appendLine(WorkView view, const QString &text, quint32 colour) override;
    void addBlankLine(WorkView view) override;
    void clearViews(const QString &which) override;

    // The lines of one view, joined by "\n".
    QString text(WorkView view) const;
    // The lines of one view in one colour, in order.
    QStringList texts(WorkView view, quint32 colour) const;
    bool contains(const QString &needle) const;

    QList<Line> lines;
    QStringList cleared;

private:
    Installed<WorkLogSink *> m_installed;
};

// Records every file and folder dialog instead of showing it, and answers from a queue: a path, or
// std::nullopt for "cancelled"; with the queue empty the dialog counts as cancelled. Installs itself as the
// file chooser for its lifetime.
//     RecordingFileChooser files;
//     files.answers = {QStringLiteral("/tmp/words.txt"), std::nullopt};
class RecordingFileChooser : public FileChooser
{
public:
    enum class Kind
    {
        Open,
        Save,
        Folder
    };
    struct Dialog
    {
        Kind kind;
        Request request; // caption, filter and proposal as asked
    };

    RecordingFileChooser() : m_installed(services().fileChooser, this) {}

    std::optional<QString> openFile(const Request &request) override;
    std::optional<QString> saveFile(const Request &request) override;
    std::optional<QString> chooseFolder(const Request &request) override;

    QList<Dialog> dialogs;
    QList<std::optional<QString>> answers; // taken front first

private:
    std::optional<QString> answer(Kind kind, const Request &request);

    Installed<FileChooser *> m_installed;
};
