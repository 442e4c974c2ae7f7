#pragma once

#include <functional>
#include <string>

namespace norvessa {

class ClipList;
class Clipboard;
class Clock;
class Desktop;
class TClipDatabase;
struct HoverState;

// What the two clip properties windows use of the main window. The main window
// owns all of it; the windows keep only their own state.
struct PropertiesHost {
    ClipList& clips;                           // the clip list (main grid)
    ClipList& searchResults;                   // the search results (search grid)
    std::function<TClipDatabase*()> database;  // the open connection, or null
    Clipboard& clipboard;
    Desktop& desktop;
    Clock& clock;
    // Runs a write of the program's own to the clipboard (not captured).
    std::function<void(const std::function<void()>&)> writeOwn;
    HoverState& hover;                       // HoverRow, HoverActive, HoverAnchor
    HoverState& searchHover;                 // SearchHoverRow, SearchHoverActive, SearchHoverAnchor
    std::function<int()> mainSelectedRow;    // the main grid's selected row, -1 none
    std::function<int()> searchSelectedRow;  // the search grid's selected row, -1 none
    std::function<void()> repaintMain;
    std::function<void()> repaintSearch;
    // Loads the clip list again from the database (without seeding lastClipId or
    // lastClipText, without showing the count) and repaints the main grid.
    std::function<void()> reloadClipList;
    std::string appDir;  // where the save dialogs open first
};

}  // namespace norvessa
