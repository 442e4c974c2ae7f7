#pragma once

#include "properties/AbstractClipPropertiesWindow.h"

namespace norvessa {

// The properties window of the search results: the same window for the found
// text clips. Its edits also reach the clip list, which is loaded again after an
// edit so that its rows show them.
class FoundClipPropertiesWindow : public AbstractClipPropertiesWindow {
    Q_OBJECT

  public:
    FoundClipPropertiesWindow(QWidget* owner, Session& session, ClipGrid& grid);
    ~FoundClipPropertiesWindow() override;

  protected:
    bool fillForRow(int row) override;
    void writeBack() override;
};

}  // namespace norvessa
