#pragma once

#include "updater/updateview.h"

#include <cstdio>

// The view of the automatic mode, which has no window: what the window would show in its log box and on its
// message line goes to the standard error, so a failed update leaves a trace where the starting program
// (or a terminal) can see it.
namespace ovrs {

class ConsoleView : public UpdateView
{
public:
    explicit ConsoleView(std::FILE *stream = stderr) : m_stream(stream) {}

    void AppendLogLine(const QString &text, quint32 colour) override;
    void ClearLog() override {}
    void setMessage(const QString &text, quint32 colour) override;
    void setCounter(const QString &, quint32) override {}
    void setProgress(int) override {}
    void setProgressPanelVisible(bool) override {}
    void setUpdateButton(const UpdateButton &) override {}
    void setCancelCaption(const QString &) override {}

private:
    void write(const QString &text);

    std::FILE *m_stream;
};

} // namespace ovrs
