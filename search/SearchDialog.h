#pragma once

#include <cstdint>
#include <functional>

#include "platform/skin/SkinForm.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace norvessa {

class ClipList;
class DateEdit;
class TClipDatabase;
struct SearchCriteria;

// What the search window's OK works on, all of it owned by the main window.
struct FindHost {
    // The open clip database (it can be replaced by a restore, so it is asked
    // for at each search).
    std::function<TClipDatabase*()> database;
    ClipList& searchResults;
    // The third status panel: "Searched: " and the number.
    std::function<void(std::int32_t)> showSearched;
    // Repaints the search grid, whose row count follows searchResults.
    // Repaints the search grid, whose row count follows searchResults.
    std::function<void()> repaintSearch;
};

// "Search": up to five criteria, joined by "and", run over every text clip. The
// window is created once; its inputs keep what the user left in them.
class SearchDialog : public SkinForm {
    Q_OBJECT

  public:
    SearchDialog(QWidget* owner, FindHost host);
    ~SearchDialog() override;

    QTabWidget* pages = nullptr;
    QWidget* criteriaPage = nullptr;
    QCheckBox* titleBox = nullptr;
    QCheckBox* creatorBox = nullptr;
    QCheckBox* beforeBox = nullptr;
    QCheckBox* afterBox = nullptr;
    QCheckBox* contentBox = nullptr;
    QLineEdit* titleEdit = nullptr;
    QLineEdit* creatorEdit = nullptr;
    QLineEdit* contentEdit = nullptr;
    DateEdit* beforeEdit = nullptr;
    DateEdit* afterEdit = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

    // The criteria as the controls hold them now; the date inputs are read
    // when the filter asks for them.
    SearchCriteria criteria() const;

    // OK: runs the filter and closes. An error raised by the filter ends the
    // handler with the window still open.
    void onOkClicked();
    // Cancel: closes; nothing else changes.
    void onCancelClicked();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    FindHost host_;
};

}  // namespace norvessa
