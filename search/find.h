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
    ClipList& SearchResults;
    // The third status panel: "Searched: " and the number.
    std::function<void(std::int32_t)> showSearched;
    // Repaints the search grid, whose row count follows SearchResults.
    std::function<void()> repaintSearch;
};

// "Search": up to five criteria, joined by "and", run over every text clip. The
// window is created once; its inputs keep what the user left in them.
class TForm9 : public SkinForm {
    Q_OBJECT

  public:
    TForm9(QWidget* owner, FindHost host);
    ~TForm9() override;

    QTabWidget* bsSkinPageControl1 = nullptr;
    QWidget* bsSkinTabSheet1 = nullptr;
    QCheckBox* bsSkinCheckRadioBox1 = nullptr;  // "Title"
    QCheckBox* bsSkinCheckRadioBox2 = nullptr;  // "Creator"
    QCheckBox* bsSkinCheckRadioBox3 = nullptr;  // "Captured before"
    QCheckBox* bsSkinCheckRadioBox4 = nullptr;  // "Captured after"
    QCheckBox* bsSkinCheckRadioBox5 = nullptr;  // "Content"
    QLineEdit* bsSkinEdit1 = nullptr;           // title text
    QLineEdit* bsSkinEdit2 = nullptr;           // creator text
    QLineEdit* bsSkinEdit3 = nullptr;           // content text
    DateEdit* bsSkinDateEdit1 = nullptr;        // captured on or before
    DateEdit* bsSkinDateEdit2 = nullptr;        // captured on or after
    QPushButton* bsSkinXFormButton1 = nullptr;  // "OK"
    QPushButton* bsSkinXFormButton2 = nullptr;  // "Cancel"

    // The criteria as the controls hold them now; the date inputs are read
    // when the filter asks for them.
    SearchCriteria criteria() const;

    // OK: runs the filter and closes. An error raised by the filter ends the
    // handler with the window still open.
    void bsSkinXFormButton1Click();
    // Cancel: closes; nothing else changes.
    void bsSkinXFormButton2Click();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    FindHost host_;
};

}  // namespace norvessa
