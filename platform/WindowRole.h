#pragma once

class QWidget;

namespace norvessa {

// The main window: an EWMH dock window (_NET_WM_WINDOW_TYPE_DOCK, set before it is
// first mapped) kept above others; window managers place a dock exactly where the
// program asks and keep it out of task bars and pagers.
void makeDockWindow(QWidget* window);

// Every dialog: a tool window kept above others, owned by the main window, with
// _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER set explicitly.
void makeToolWindow(QWidget* window, QWidget* owner);

// The main window minimised where no tray could bring it back: withdrawn and
// mapped again iconified as an ordinary window (with a task-bar entry), so the
// window manager can restore it. While so, isIconifiedAsNormalWindow() is true;
// endIconifiedAsNormalWindow() withdraws it again, to be shown as a dock.
void iconifyAsNormalWindow(QWidget* window);
bool isIconifiedAsNormalWindow(QWidget* window);
void endIconifiedAsNormalWindow(QWidget* window);

// Raises a window and gives it the keyboard focus now, also a dock window (which
// window managers do not focus on request) and while another program is active.
void activateNow(QWidget* window);

// The native window of a top-level widget, as the focus seam knows windows; 0
// when it has none.
unsigned long long nativeWindowOf(QWidget* window);

// Alt+F4 on a window of the program that the window manager will not close (the
// main window is a dock): the program closes it itself, as its close button
// would. Call once the application exists.
void watchCloseKey();
// A window handled Alt+F4 itself (the key reached it): the watch leaves it be.
void noteCloseKeyHandled();

// Re-asserts the window-manager hints after the native window exists (call from
// showEvent); harmless on other platforms.
void applyWindowRoleHints(QWidget* window);

}  // namespace norvessa
