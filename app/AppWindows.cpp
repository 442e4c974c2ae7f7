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
    if (!field && windows.makeOnFirstUse && windows.mainWindow) field = make(windows.mainWindow);
    return field;
}

}  // namespace

AboutDialog* AppWindows::about() {
    return madeOnFirstUse(aboutDialog, *this, [](MainWindow* f1) { return new AboutDialog(f1); });
}

QuitDialog* AppWindows::quitConfirmation() {
    return madeOnFirstUse(quitDialog, *this, [](MainWindow* f1) { return new QuitDialog(f1); });
}

OptionsDialog* AppWindows::options() {
    return madeOnFirstUse(optionsDialog, *this,
                          [](MainWindow* f1) { return new OptionsDialog(f1, f1->session()); });
}

DeleteAllDialog* AppWindows::deleteAllConfirmation() {
    return madeOnFirstUse(deleteAllDialog, *this, [](MainWindow* f1) { return new DeleteAllDialog(f1); });
}

ClipPropertiesWindow* AppWindows::clipPropertiesWindow() {
    return madeOnFirstUse(clipProperties, *this,
                          [](MainWindow* f1) { return f1->makeClipPropertiesWindow(); });
}

SearchDialog* AppWindows::search() {
    return madeOnFirstUse(searchDialog, *this,
                          [](MainWindow* f1) { return new SearchDialog(f1, f1->session()); });
}

DeleteFoundDialog* AppWindows::deleteFoundConfirmation() {
    return madeOnFirstUse(deleteFoundDialog, *this, [](MainWindow* f1) { return new DeleteFoundDialog(f1); });
}

FoundClipPropertiesWindow* AppWindows::foundClipPropertiesWindow() {
    return madeOnFirstUse(foundClipProperties, *this,
                          [](MainWindow* f1) { return f1->makeFoundClipPropertiesWindow(); });
}

}  // namespace norvessa
