#pragma once

class QObject;
class QWidget;

// Windows that stay usable while a modal window (an editor, a dialog) is open. Qt blocks the input of every
// window that is not the modal window or one of its (transient) children; a window kept usable here becomes
// Qt's transient of whichever modal window blocks it, so its close box, its text and its buttons keep
// working. It stays a window of its own: it does not go when that window closes.
void KeepUsableBesideModals(QWidget *window);

// The same for the tray icon's own window, which Qt makes where the desktop has an embedding tray: without
// it a click on the icon, and its menu, do nothing while an editor is modal, and an editor minimised by the
// window manager can no longer be brought back. Lives as long as owner.
void KeepTrayIconUsableBesideModals(QObject *owner);

// Brings a window back from the taskbar or the tray: shown, no longer minimised, in the state it was
// minimised from (a maximised window comes back maximised), and on top. The keyboard stays where it is.
void ShowUnminimised(QWidget *window);
