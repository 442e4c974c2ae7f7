#pragma once

#include "properties/ClipDetailForm.h"

namespace norvessa {

// The properties window of the search results: the same window for the found
// text clips. Its edits also reach the clip list, which is loaded again after an
// edit so that its rows show them.
class TClipItemDetailFind : public ClipDetailForm {
    Q_OBJECT

  public:
    TClipItemDetailFind(QWidget* owner, PropertiesHost& host);
    ~TClipItemDetailFind() override;

  protected:
    bool FormShow(int row) override;
    void FormClose() override;
};

}  // namespace norvessa
