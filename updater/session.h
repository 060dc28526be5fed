#pragma once

#include "updater/commandline.h"
#include "updater/updatelist.h"
#include "updater/updateview.h"

#include <functional>

// The update window's work without the window: the check of the update list with every status it shows,
// the installation of the listed files, and what the buttons and closing do. The window (or, in automatic
// mode, a view on the standard error) shows what it is told.
namespace ovrs {

struct SessionTimings
{
    // The main program is asked to end (SIGTERM) again at this interval while it runs ...
    int closeRepeatMs = 3000;
    // ... and killed when it still runs this long after it was first asked.
    int killAfterMs = 30000;
};

class UpdateSession
{
public:
    UpdateSession(UpdaterContext &context, UpdateView &view, SessionTimings timings = {});
    ~UpdateSession();
    UpdateSession(const UpdateSession &) = delete;
    UpdateSession &operator=(const UpdateSession &) = delete;

    // The whole check (run when the window opens and by "重试"); in automatic mode it goes on with the
    // update and the restart of the main program.
    void CheckForUpdates();
    // Shows the kept entries and fills the download list; false (with the check error shown) when a file
    // element is refused.
    bool BuildDownloadList();
    // Installs the download list: every file downloaded and checked first, then the main program closed
    // when a file asks for it, then every file put in place, then the version written. True when done.
    bool ExecuteUpdate();
    void FinishUpdate();
    void ShowUpdateError(const QString &text);

    // btn_update by its tag: start the update, check again (and update when a list is ready), or start the
    // main program and close the window.
    void updateButtonClicked();
    // The window is closing: running requests are aborted and a running update stops at its next step.
    // False while a routine still runs; the window goes once it has returned.
    bool requestClose();
    bool isBusy() const { return m_busy > 0; }

    // Called when the window is to close (after "启动主程序").
    std::function<void()> closeWindow{};

    const TDownloadList &downloadList() const { return m_downloadList; }
    int newVersion() const { return m_newVersion; }
    int buttonTag() const { return m_button.tag; }

private:
    enum class CloseOutcome
    {
        Closed,
        Cancelled, // the window closed: stop without a message
        Declined,  // the user said no
    };

    void checkError(const QString &text);
    void standaloneSteps();
    void setButton(const UpdateButton &button);
    void setCounter(int position);
    bool installAll();
    CloseOutcome closeMainProgram();
    void deleteTransferFiles() const;

    UpdaterContext &m_context;
    UpdateView &m_view;
    SessionTimings m_timings;
    QList<XmlNode> m_entries;
    TDownloadList m_downloadList;
    int m_newVersion = 0;
    UpdateButton m_button;
    bool m_agreedToClose = false;
    int m_busy = 0;
};

} // namespace ovrs
