#pragma once

#include <QString>

class QWidget;

namespace norvessa {

// A save-file dialog in the program's skin. It never asks before overwriting,
// does not require the file to exist, appends the default extension to a name
// typed without one, and opens in the folder chosen with it last time (the
// program's folder the first time).
class SkinSaveDialog {
  public:
    SkinSaveDialog(QString title, QString filter, QString defaultExt, QString fileName = {});

    void setInitialDir(const QString& dir) { lastDir_ = dir; }
    // Shows the dialog modally; true when the user confirmed a name.
    bool execute(QWidget* parent);
    QString fileName() const { return chosen_; }
    QString title() const { return title_; }

    // The object name the dialog window carries while shown (for automation).
    static constexpr const char* kObjectName = "skinSaveDialog";

  private:
    QString title_;
    QString filter_;
    QString defaultExt_;
    QString initialName_;
    QString lastDir_;
    QString chosen_;
};

}  // namespace norvessa
