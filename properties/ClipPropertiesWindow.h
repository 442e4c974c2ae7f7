#pragma once

#include "properties/AbstractClipPropertiesWindow.h"

class QImage;
class QLabel;
class QScrollArea;

namespace norvessa {

// The properties window of the clip list: the hover preview of a clip, where its
// title and the text of a text clip are edited. A picture clip shows its picture,
// at full size or shrunk to the image area, and can be dragged about.
class ClipPropertiesWindow : public AbstractClipPropertiesWindow {
    Q_OBJECT

  public:
    ClipPropertiesWindow(QWidget* owner, Session& session, ClipGrid& grid);
    ~ClipPropertiesWindow() override;

    void onPictureMousePress(QPoint position);
    void onPictureMouseRelease(QPoint position);

    std::unique_ptr<SkinSaveDialog> savePictureDialog;

  protected:
    bool fillForRow(int row) override;
    void writeBack() override;
    void enlargeContent() override;
    void reduceContent() override;
    void saveContent() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QScrollArea* pictureArea = nullptr;
    QLabel* pictureLabel = nullptr;

    void showPicture(bool picture);
    void setPicture(const QImage& image);
    QImage loadShownBitmap();

    QPoint dragStart_;
};

}  // namespace norvessa
