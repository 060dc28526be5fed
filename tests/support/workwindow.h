#pragma once

#include "support/installers.h"

#include <memory>

class TFrm_work;

// The main window as the program makes it: widgets built, wired into the services by the program's own
// wiring, then created. The services are put back as they were when it goes.
class WorkWindow
{
public:
    WorkWindow();
    ~WorkWindow();
    WorkWindow(const WorkWindow &) = delete;
    WorkWindow &operator=(const WorkWindow &) = delete;

    TFrm_work &operator*() const { return *m_window; }
    TFrm_work *operator->() const { return m_window.get(); }

private:
    ServicesGuard m_services; // first made, last restored
    std::unique_ptr<TFrm_work> m_window;
};
