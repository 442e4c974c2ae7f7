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
    return madeOnFirstUse(optionsDialog, *this, [](MainWindow* f1) { return new OptionsDialog(f1); });
}

DeleteAllDialog* AppWindows::deleteAllConfirmation() {
    return madeOnFirstUse(deleteAllDialog, *this, [](MainWindow* f1) { return new DeleteAllDialog(f1); });
}

ClipPropertiesWindow* AppWindows::clipPropertiesWindow() {
    return madeOnFirstUse(clipProperties, *this,
                          [](MainWindow* f1) { return new ClipPropertiesWindow(f1, *f1->propertiesHost); });
}

SearchDialog* AppWindows::search() {
    return madeOnFirstUse(searchDialog, *this, [](MainWindow* f1) {
        return new SearchDialog(
            f1, FindHost{[f1] { return f1->database.get(); }, f1->searchResults,
                         [f1](std::int32_t n) { f1->showSearched(n); }, [f1] { f1->foundGrid->refresh(); }});
    });
}

DeleteFoundDialog* AppWindows::deleteFoundConfirmation() {
    return madeOnFirstUse(deleteFoundDialog, *this, [](MainWindow* f1) { return new DeleteFoundDialog(f1); });
}

FoundClipPropertiesWindow* AppWindows::foundClipPropertiesWindow() {
    return madeOnFirstUse(foundClipProperties, *this, [](MainWindow* f1) {
        return new FoundClipPropertiesWindow(f1, *f1->propertiesHost);
    });
}

}  // namespace norvessa
