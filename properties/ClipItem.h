#pragma once

#include "properties/ClipDetailForm.h"

class QImage;
class QLabel;
class QScrollArea;

namespace norvessa {

// The properties window of the clip list: the hover preview of a clip, where its
// title and the text of a text clip are edited. A picture clip shows its picture,
// at full size or shrunk to the image area, and can be dragged about.
class TClipItemDetail : public ClipDetailForm {
    Q_OBJECT

  public:
    TClipItemDetail(QWidget* owner, PropertiesHost& host);
    ~TClipItemDetail() override;

    void Image1MouseDown(QPoint position);
    void Image1MouseUp(QPoint position);

    QScrollArea* ScrollBox1 = nullptr;
    QLabel* Image1 = nullptr;
    std::unique_ptr<SkinSaveDialog> bsSkinSaveDialog2;  // picture

  protected:
    bool FormShow(int row) override;
    void FormClose() override;
    void enlargeContent() override;
    void reduceContent() override;
    void saveContent() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void showPicture(bool picture);
    void setPicture(const QImage& image);
    QImage loadShownBitmap();

    QPoint dragStart_;
};

}  // namespace norvessa
