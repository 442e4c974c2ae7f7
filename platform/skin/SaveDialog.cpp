#include "platform/skin/SaveDialog.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>

namespace norvessa {

namespace {

// Names and icons from the file name alone. Qt's own provider tells a file's
// type by reading its first bytes, and the dialog asks it for every file
// listed, the program's own database among them when the dialog shows its
// folder. Closing any descriptor of that file drops every POSIX lock this
// process holds on it, and an outside reader (the command line, the sqlite3
// shell) then takes itself for the file's only user and rebuilds the shared
// write-ahead index: it reads a stale file from then on, and the program's
// next commit can die writing to the index under it.
class NameOnlyIconProvider : public QFileIconProvider {
  public:
    using QFileIconProvider::icon;

    QIcon icon(const QFileInfo& info) const override {
        if (info.isDir()) return icon(QFileIconProvider::Folder);
        const QMimeType type = mimeType(info);
        QIcon themed = QIcon::fromTheme(type.iconName());
        if (themed.isNull()) themed = QIcon::fromTheme(type.genericIconName());
        return themed.isNull() ? icon(QFileIconProvider::File) : themed;
    }

    QString type(const QFileInfo& info) const override {
        if (info.isDir()) return QFileIconProvider::type(info);
        const QMimeType type = mimeType(info);
        if (!type.isDefault()) return type.comment();
        return info.suffix().isEmpty() ? QStringLiteral("File")
                                       : info.suffix().toUpper() + QStringLiteral(" File");
    }

  private:
    QMimeType mimeType(const QFileInfo& info) const {
        return mimes_.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    }
    QMimeDatabase mimes_;
};

}  // namespace

SkinSaveDialog::SkinSaveDialog(QString title, QString filter, QString defaultExt, QString fileName)
    : title_(std::move(title)),
      filter_(std::move(filter)),
      defaultExt_(std::move(defaultExt)),
      initialName_(std::move(fileName)) {}

bool SkinSaveDialog::execute(QWidget* parent) {
    NameOnlyIconProvider icons;  // outlives the dialog's model
    QFileDialog dialog(parent, title_, lastDir_, filter_);
    dialog.setObjectName(kObjectName);
    dialog.setIconProvider(&icons);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultExt_);
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (!initialName_.isEmpty()) dialog.selectFile(initialName_);
    if (dialog.exec() != QDialog::Accepted) return false;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return false;
    chosen_ = files.first();
    lastDir_ = QFileInfo(chosen_).absolutePath();
    return true;
}

}  // namespace norvessa
