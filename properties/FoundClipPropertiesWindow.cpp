#include "properties/FoundClipPropertiesWindow.h"

#include "cliplist/ClipGrid.h"
#include "cliplist/ClipList.h"
#include "cliplist/Hover.h"
#include "session/Session.h"
#include "store/ClipDatabase.h"
#include "store/Statements.h"

namespace norvessa {

FoundClipPropertiesWindow::FoundClipPropertiesWindow(QWidget* owner, Session& session, ClipGrid& grid)
    : AbstractClipPropertiesWindow(owner, session, grid, 376) {
    setObjectName("TClipItemDetailFind");
    setSizeable(true);
    // Not placed here: the first show places it.
}

FoundClipPropertiesWindow::~FoundClipPropertiesWindow() = default;

bool FoundClipPropertiesWindow::fillForRow(int row) {
    // Every search result is a text clip; its content is read as text in any case.
    std::optional<ShownClip> clip = readClip(row, ClipKind::Text);
    if (!clip) return false;
    clip->kind = ClipKind::Text;
    beginShow(*clip);
    showText(clip->details->text, clip->contentBytes);
    placeBesideAnchor();
    return true;
}

void FoundClipPropertiesWindow::writeBack() {
    const bool marked = editMarked();
    if (marked) {
        ClipDatabase* db = session_.store();
        if (db == nullptr) return;
        if (shownClipIsCurrent(*db)) {
            writeTitle(*db);
            writeContent(*db);
        }
    }
    // The clip list holds its own copy of the title; it is read again.
    if (marked) session_.reloadClips();
    clearMarks();
}

}  // namespace norvessa
