#include "properties/FoundClipPropertiesWindow.h"

#include "cliplist/ClipList.h"
#include "cliplist/Hover.h"
#include "properties/PropertiesHost.h"
#include "store/ClipDatabase.h"
#include "store/Statements.h"

namespace norvessa {

FoundClipPropertiesWindow::FoundClipPropertiesWindow(QWidget* owner, PropertiesHost& host)
    : AbstractClipPropertiesWindow(owner, host, host.searchResults, host.searchHover, host.searchSelectedRow,
                                   376) {
    setObjectName("TClipItemDetailFind");
    setSizeable(true);
    // Not placed here: the first show places it.
}

FoundClipPropertiesWindow::~FoundClipPropertiesWindow() = default;

bool FoundClipPropertiesWindow::fillForRow(int row) {
    // Every search result is a text clip; its content is read as text in any case.
    std::optional<ShownClip> clip = readClip(row, kTextClip);
    if (!clip) return false;
    clip->dataFormat = kTextClip;
    beginShow(*clip);
    showText(clip->details->text);
    placeBesideAnchor();
    return true;
}

void FoundClipPropertiesWindow::writeBack() {
    const bool marked = editMarked();
    if (marked) {
        TClipDatabase* db = host_.database ? host_.database() : nullptr;
        if (db == nullptr) return;
        if (shownClipIsCurrent(*db)) {
            writeTitle(*db);
            writeContent(*db);
        }
    }
    if (host_.repaintSearch) host_.repaintSearch();
    // The clip list holds its own copy of the title; it is read again.
    if (marked && host_.reloadClipList) host_.reloadClipList();
    clearMarks();
}

}  // namespace norvessa
