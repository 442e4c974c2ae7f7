#pragma once

namespace norvessa {

class MainWindow;
class AboutDialog;
class QuitDialog;
class OptionsDialog;
class DeleteAllDialog;
class SearchDialog;
class DeleteFoundDialog;
class ClipPropertiesWindow;
class FoundClipPropertiesWindow;
class SkinForm;

// The windows of a normal start, living until the process ends. Windows refer to
// each other through this table; the main window is created first, so while it
// is being created the others are null.
struct AppWindows {
    MainWindow* mainWindow = nullptr;
    AboutDialog* aboutDialog = nullptr;
    QuitDialog* quitDialog = nullptr;
    OptionsDialog* optionsDialog = nullptr;
    DeleteAllDialog* deleteAllDialog = nullptr;
    ClipPropertiesWindow* clipProperties = nullptr;
    SearchDialog* searchDialog = nullptr;
    DeleteFoundDialog* deleteFoundDialog = nullptr;
    FoundClipPropertiesWindow* foundClipProperties = nullptr;

    // The other windows are made on first use, owned by the main window: none of
    // them is on the screen at start, and building them all would hold up the
    // main window's first paint. Without this (tests that set up only the windows
    // they use) the accessors hand out the fields as they are.
    bool makeOnFirstUse = false;

    AboutDialog* about();
    QuitDialog* quitConfirmation();
    OptionsDialog* options();
    DeleteAllDialog* deleteAllConfirmation();
    ClipPropertiesWindow* clipPropertiesWindow();
    SearchDialog* search();
    DeleteFoundDialog* deleteFoundConfirmation();
    FoundClipPropertiesWindow* foundClipPropertiesWindow();
};

}  // namespace norvessa
