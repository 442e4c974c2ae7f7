/*
 * Runs a modal save dialog built afresh for each call; only the chosen path and its folder outlive
 * it, and the folder is where the next call opens.
 */
#include "platform/skin/SaveDialog.h"

#include <QFileDialog>
#include <QFileInfo>

namespace norvessa {

SkinSaveDialog::SkinSaveDialog(QString title, QString filter, QString defaultExt, QString fileName)
    : title_(std::move(title)),
      filter_(std::move(filter)),
      defaultExt_(std::move(defaultExt)),
      initialName_(std::move(fileName)) {}

bool SkinSaveDialog::execute(QWidget* parent) {
    QFileDialog dialog(parent, title_, lastDir_, filter_);
    dialog.setObjectName(kObjectName);
    // The object name, the style sheet and the stay-on-top flag act on Qt's own dialog, not on the
    // desktop's.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultExt_);
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (!initialName_.isEmpty()) dialog.selectFile(initialName_);
    // Cancelling leaves chosen_ and lastDir_ untouched, so fileName() still gives an earlier
    // choice.
    if (dialog.exec() != QDialog::Accepted) return false;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return false;
    chosen_ = files.first();
    lastDir_ = QFileInfo(chosen_).absolutePath();
    return true;
}

}  // namespace norvessa
