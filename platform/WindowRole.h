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

// Raises a window and gives it the keyboard focus now, also a dock window (which
// window managers do not focus on request) and while another program is active.
void activateNow(QWidget* window);

// The native window of a top-level widget, as the focus seam knows windows; 0
// when it has none.
unsigned long long nativeWindowOf(QWidget* window);

// Re-asserts the window-manager hints after the native window exists (call from
// showEvent); harmless on other platforms.
void applyWindowRoleHints(QWidget* window);

}  // namespace norvessa
