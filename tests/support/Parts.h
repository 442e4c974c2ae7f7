/*
 * Gives tests typed access to the controls of a main window by object name. The named functions
 * all go through part(), which searches the window's object tree anew on each call, checks type
 * and name together, and records a test failure when nothing matches. The pointers returned are
 * borrowed from that tree, so they must not be deleted or kept beyond the control's life.
 */
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <string>

#include "cliplist/ClipGrid.h"

namespace norvessa::testing {

// A control of `window` found by its object name, as accessibility tools and
// the whole-program tests find it; controls of the other windows it owns (its
// dialogs use the same names) do not count. A test that asks for one that is not
// there fails.
template <typename T>
T* part(QWidget* window, const char* name) {
    // The search goes through all levels and so also returns controls of dialogs owned by the
    // window; the walk up the parents below sorts those out.
    for (T* candidate : window->template findChildren<T*>(name)) {
        bool inside = true;
        // Starts at the candidate itself, so one that is a separate window is rejected too, and
        // stops before `window`, which would otherwise rule out everything in it.
        for (QObject* o = candidate; o != nullptr && o != window; o = o->parent()) {
            auto* w = qobject_cast<QWidget*>(o);
            // A menu counts as a window in Qt, being a popup, but its actions belong to the main
            // window, hence the exception. An action in a menu of the menu bar passes; a label in
            // an owned dialog does not, nor does a menu of that dialog, because the walk goes on
            // to the dialog.
            if (w != nullptr && w->isWindow() && qobject_cast<QMenu*>(w) == nullptr) inside = false;
        }
        if (inside) return candidate;
    }
    // This does not end the test: the caller goes on with a null pointer and must not use it
    // unchecked.
    ADD_FAILURE() << "no " << name << " in " << window->objectName().toStdString();
    return nullptr;
}

// The main window's controls by their object names.
inline ClipGrid* clipGrid(QWidget& w) {
    return part<ClipGrid>(&w, "StringGrid1");
}
inline ClipGrid* foundGrid(QWidget& w) {
    // A separate grid from the one clipGrid() finds; only the object name tells them apart, as
    // both are a ClipGrid.
    return part<ClipGrid>(&w, "bsSkinStringGrid1");
}
inline QAction* captureAction(QWidget& w) {
    return part<QAction>(&w, "Capture1");
}
inline QAction* stopCaptureAction(QWidget& w) {
    return part<QAction>(&w, "StopCapture1");
}
inline QAction* createEmptyClipAction(QWidget& w) {
    return part<QAction>(&w, "CreateEmptyClip1");
}
inline QAction* saveClipAction(QWidget& w) {
    return part<QAction>(&w, "SaveClipTo1");
}
inline QAction* deleteSelectedAction(QWidget& w) {
    return part<QAction>(&w, "ClearSelected1");
}
inline QAction* deleteAllAction(QWidget& w) {
    return part<QAction>(&w, "ClearAll1");
}
inline QAction* backupAction(QWidget& w) {
    return part<QAction>(&w, "BackupClips1");
}
inline QAction* restoreAction(QWidget& w) {
    return part<QAction>(&w, "Restoreclipsfrom1");
}
inline QAction* optionsAction(QWidget& w) {
    return part<QAction>(&w, "Option1");
}
inline QAction* quitAction(QWidget& w) {
    return part<QAction>(&w, "Quit1");
}
inline QAction* searchAction(QWidget& w) {
    return part<QAction>(&w, "Find1");
}
inline QAction* helpFileAction(QWidget& w) {
    return part<QAction>(&w, "HelpFile1");
}
inline QAction* homePageAction(QWidget& w) {
    return part<QAction>(&w, "HomePage1");
}
inline QAction* emailAction(QWidget& w) {
    return part<QAction>(&w, "EmailUs1");
}
inline QAction* aboutAction(QWidget& w) {
    return part<QAction>(&w, "About2");
}
// Option2 and Quit2 are looked up apart from Option1 and Quit1, so a test can trigger either
// action of a pair on its own.
inline QAction* trayOptionsAction(QWidget& w) {
    return part<QAction>(&w, "Option2");
}
inline QAction* trayQuitAction(QWidget& w) {
    return part<QAction>(&w, "Quit2");
}
// Finds the button, not the action createEmptyClipAction() returns; the two are different objects
// with different names.
inline QToolButton* createEmptyClipButton(QWidget& w) {
    return part<QToolButton>(&w, "bsSkinSpeedButton1");
}
inline QToolButton* saveClipButton(QWidget& w) {
    return part<QToolButton>(&w, "bsSkinSpeedButton2");
}
inline QToolButton* searchButton(QWidget& w) {
    return part<QToolButton>(&w, "bsSkinSpeedButton5");
}
inline QTabWidget* pages(QWidget& w) {
    return part<QTabWidget>(&w, "bsSkinPageControl1");
}
// With QWidget as the type, a widget of any class matches, so the name alone decides.
inline QWidget* normalPage(QWidget& w) {
    return part<QWidget>(&w, "bsSkinTabSheet1");
}
inline QWidget* searchPage(QWidget& w) {
    return part<QWidget>(&w, "bsSkinTabSheet2");
}
inline QPushButton* deleteSelectedButton(QWidget& w) {
    return part<QPushButton>(&w, "bsSkinXFormButton1");
}
inline QPushButton* deleteAllButton(QWidget& w) {
    return part<QPushButton>(&w, "bsSkinXFormButton2");
}
inline QPushButton* deleteSelectedFoundButton(QWidget& w) {
    return part<QPushButton>(&w, "bsSkinXFormButton3");
}
inline QPushButton* deleteAllFoundButton(QWidget& w) {
    return part<QPushButton>(&w, "bsSkinXFormButton4");
}
inline QLabel* clipCountPanel(QWidget& w) {
    return part<QLabel>(&w, "bsSkinStatusPanel1");
}
inline QLabel* captureStatePanel(QWidget& w) {
    return part<QLabel>(&w, "bsSkinStatusPanel2");
}
inline QLabel* searchCountPanel(QWidget& w) {
    return part<QLabel>(&w, "bsSkinStatusPanel3");
}
inline QStatusBar* statusBar(QWidget& w) {
    return part<QStatusBar>(&w, "bsSkinStatusBar1");
}
inline QMenuBar* mainMenuBar(QWidget& w) {
    return part<QMenuBar>(&w, "bsSkinMainMenuBar1");
}
// Neither a timer nor a tray icon is a widget, so both are found only through their QObject
// parents: the window must be among them.
inline QTimer* dockTimer(QWidget& w) {
    return part<QTimer>(&w, "Timer1");
}
inline QSystemTrayIcon* trayIcon(QWidget& w) {
    return part<QSystemTrayIcon>(&w, "CoolTrayIcon1");
}

}  // namespace norvessa::testing
