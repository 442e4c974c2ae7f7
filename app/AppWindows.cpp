/*
 * Hands out the program's secondary windows, creating each one the first time it is asked for.
 * Every accessor passes its table field and a small factory to madeOnFirstUse(), which stores the
 * new window in that field, so later calls return the same one. The result can be null, so callers
 * such as MainWindow test it before use.
 */
#include "app/AppWindows.h"

#include "app/AboutDialog.h"
#include "app/MainWindow.h"
#include "app/OptionsDialog.h"
#include "app/QuitDialog.h"
#include "cliplist/ClipGrid.h"
#include "cliplist/DeleteAllDialog.h"
#include "properties/ClipPropertiesWindow.h"
#include "properties/FoundClipPropertiesWindow.h"
#include "search/DeleteFoundDialog.h"
#include "search/SearchDialog.h"

namespace norvessa {

namespace {

// The window in `field`, made by `make` when it is missing and may be made.
template <typename W, typename Make>
W* madeOnFirstUse(W*& field, const AppWindows& windows, Make make) {
    // The field is a reference to the table's own pointer, so this assignment is what makes the
    // window permanent. The factory does not run when the field is already set, when creation on
    // demand is off, or when there is no main window to own the result.
    if (!field && windows.makeOnFirstUse && windows.mainWindow) field = make(windows.mainWindow);
    return field;
}

}  // namespace

AboutDialog* AppWindows::about() {
    return madeOnFirstUse(aboutDialog, *this, [](MainWindow* owner) { return new AboutDialog(owner); });
}

QuitDialog* AppWindows::quitConfirmation() {
    return madeOnFirstUse(quitDialog, *this, [](MainWindow* owner) { return new QuitDialog(owner); });
}

OptionsDialog* AppWindows::options() {
    return madeOnFirstUse(optionsDialog, *this,
                          [](MainWindow* owner) { return new OptionsDialog(owner, owner->session()); });
}

DeleteAllDialog* AppWindows::deleteAllConfirmation() {
    return madeOnFirstUse(deleteAllDialog, *this,
                          [](MainWindow* owner) { return new DeleteAllDialog(owner); });
}

// The main window builds this one because it needs the clip grid. MainWindow's mouse-move handler
// calls this on each move, so after the first call it must stay as cheap as a pointer test.
ClipPropertiesWindow* AppWindows::clipPropertiesWindow() {
    return madeOnFirstUse(clipProperties, *this,
                          [](MainWindow* owner) { return owner->makeClipPropertiesWindow(); });
}

SearchDialog* AppWindows::search() {
    return madeOnFirstUse(searchDialog, *this,
                          [](MainWindow* owner) { return new SearchDialog(owner, owner->session()); });
}

DeleteFoundDialog* AppWindows::deleteFoundConfirmation() {
    return madeOnFirstUse(deleteFoundDialog, *this,
                          [](MainWindow* owner) { return new DeleteFoundDialog(owner); });
}

// Bound to the grid of found clips. MainWindow's destructor deletes this window and nulls the
// field before the grid goes.
FoundClipPropertiesWindow* AppWindows::foundClipPropertiesWindow() {
    return madeOnFirstUse(foundClipProperties, *this,
                          [](MainWindow* owner) { return owner->makeFoundClipPropertiesWindow(); });
}

}  // namespace norvessa
