#pragma once

#include "platform/skin/SkinForm.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace norvessa {

class DateEdit;
class Session;
struct SearchCriteria;

// "Search": up to five criteria, joined by "and", run over every text clip. The
// window is created once; its inputs keep what the user left in them.
class SearchDialog : public SkinForm {
    Q_OBJECT

  public:
    // The search runs over the session's clip database into its search results.
    SearchDialog(QWidget* owner, Session& session);
    ~SearchDialog() override;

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
    Session& session_;
    // Tests and accessibility tools find these by their object names.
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
};

}  // namespace norvessa
