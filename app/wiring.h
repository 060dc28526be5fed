#pragma once

class Prompts;
class TFrm_work;

// The one place where the program plugs its parts into the services that the engine, the run pipeline and
// the windows reach.

// Process-wide services, before the first window: events keep flowing during long operations, boxes and
// file dialogs are Qt's, the lock password is asked in the input dialog (masked), addresses open in the
// desktop's browser, the welcome page comes through the program's HTTP client (certificates checked).
void wireProgramServices(Prompts &boxes);

// The run pipeline's hooks, connected to the routines that fill them.
void connectRunHooks();

// The main window after its widgets are built and before its creation runs: its log views take the log
// lines, its status bar the network progress, its grid the busy cursor; it is the run pipeline's run host
// and the editors' console service, and the run pipeline's run control drives its buttons and timer (unless
// one is installed already); the configuration windows open centred on it.
void wireMainWindow(TFrm_work &window);
// Once the event loop has returned, before the main window is destroyed: frees what running steps used
// (releaseQueuedObjects), then takes the window out of the services again.
void unwireMainWindow(TFrm_work &window);
