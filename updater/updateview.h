#pragma once

#include <QString>
#include <QtGlobal>

// What the update routines show, as the window (or, without one, the standard error) shows it: the log
// box rlog, the message line Lab_msg, the counter lab_pb, the progress bar PBar in the panel pan_pb, and the
// two buttons.
namespace ovrs {

namespace UpdateColour {
inline constexpr quint32 Black = 0xFF000000;
inline constexpr quint32 Blue = 0xFF0000FF;
inline constexpr quint32 Red = 0xFFFF0000;
} // namespace UpdateColour

// What btn_update does, by its tag.
enum UpdateButtonTag
{
    TagStartUpdate = 0,
    TagRetry = 1,
    TagStartMainProgram = 2,
};

struct UpdateButton
{
    QString caption;
    int tag = TagStartUpdate;
    bool visible = true;
    bool enabled = true;
};

class UpdateView
{
public:
    virtual ~UpdateView() = default;

    // One line of plain text at the end of the log box, in that colour.
    virtual void AppendLogLine(const QString &text, quint32 colour) = 0;
    // Empties the log box; the next line is black unless it says otherwise.
    virtual void ClearLog() = 0;
    virtual void setMessage(const QString &text, quint32 colour) = 0;
    virtual void setCounter(const QString &text, quint32 colour) = 0;
    virtual void setProgress(int position) = 0;
    virtual void setProgressPanelVisible(bool visible) = 0;
    virtual void setUpdateButton(const UpdateButton &button) = 0;
    virtual void setCancelCaption(const QString &caption) = 0;
};

} // namespace ovrs
