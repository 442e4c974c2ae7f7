/*
 * Shows the clip of one grid row, as editable text or as a picture, and writes edits back to the
 * store. fillForRow reads the clip, then picks between the text box and the picture area, of which
 * one at most is on view. The later steps, from writing back to resizing and saving, branch on the
 * shown clip's kind. Enlarge and Reduce read the bitmap from the store again, while saving takes
 * the pixmap as it is displayed.
 */
#include "properties/ClipPropertiesWindow.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>

#include "cliplist/ClipGrid.h"
#include "cliplist/ClipList.h"
#include "cliplist/Hover.h"
#include "core/Bmp.h"
#include "core/Error.h"
#include "core/ProgramFolders.h"
#include "platform/skin/SaveDialog.h"
#include "properties/ReduceFactor.h"
#include "session/Session.h"
#include "store/ClipDatabase.h"
#include "store/Statements.h"

namespace norvessa {

namespace {

QImage bitmapOf(const QByteArray& bmp) {
    return bmpToBitmap(bmp.constData(), static_cast<std::size_t>(bmp.size()));
}

}  // namespace

ClipPropertiesWindow::ClipPropertiesWindow(QWidget* owner, Session& session, ClipGrid& grid)
    : AbstractClipPropertiesWindow(owner, session, grid, 379) {
    setObjectName("TClipItemDetail");

    pictureArea = new QScrollArea(client());
    pictureArea->setObjectName("ScrollBox1");
    pictureArea->setGeometry(1, 77, 424, 292);
    // The label keeps the size setPicture gives it, so a picture larger than the area gets scroll
    // bars instead of being squeezed.
    pictureArea->setWidgetResizable(false);
    pictureArea->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pictureLabel = new QLabel;
    pictureLabel->setObjectName("Image1");
    pictureLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pictureLabel->resize(kImageAreaWidth, kImageAreaHeight);
    pictureLabel->setCursor(Qt::SizeAllCursor);
    // A plain QLabel has no press or release signals; the filter brings those events to
    // eventFilter below.
    pictureLabel->installEventFilter(this);
    // The scroll area takes ownership of the label here, which is why it was created without a
    // parent.
    pictureArea->setWidget(pictureLabel);
    pictureArea->hide();

    savePictureDialog = std::make_unique<SkinSaveDialog>("Save Clip To File", "Image files (*.bmp *.BMP)",
                                                         "bmp", "Clips.bmp");
    savePictureDialog->setInitialDir(QString::fromStdString(session.folders().documentsDir));

    // Right edge at the anchor, top at its height; every show places it again.
    move(grid.hover().anchor().x() - frameGeometry().width(), grid.hover().anchor().y());
}

ClipPropertiesWindow::~ClipPropertiesWindow() = default;

bool ClipPropertiesWindow::fillForRow(int row) {
    // Read before anything changes: a clip that cannot be read leaves the window
    // as it was, still holding its own clip.
    const int position = list_.positionForRow(row);
    if (position < 0) return false;
    const ClipKind format = list_.entries()[static_cast<std::size_t>(position)].kind;
    std::optional<ShownClip> clip = readClip(row, format);
    if (!clip) return false;
    beginShow(*clip);
    // Positions count from 0 and the caption from 1: the clip at position 0 is "#1".
    setCaption(QStringLiteral("#%1 Clip Properties").arg(clip->position + 1));
    const ClipDetails& details = *clip->details;
    if (format == ClipKind::Text) {
        showPicture(false);
        showText(details.text, clip->contentBytes);
    } else if (format == ClipKind::Bitmap) {
        // A picture opens at full size, the state that Enlarge leads to.
        setSizeButtons(false);
        showPicture(true);
        try {
            setPicture(bitmapOf(details.bitmap));
        } catch (const AppError& e) {
            // Nothing stale under this clip's details: an empty picture, then the
            // error once the window shows.
            setPicture(QImage());
            contentError_ = e.what();
        }
    } else {
        // A kind the program does not know: nothing to show and nothing to edit.
        showPicture(false);
        contentEdit->clear();
        contentEdit->setReadOnly(true);
        // Emptying the box must not count as an edit.
        contentEdit->document()->setModified(false);
    }
    placeBesideAnchor();
    return true;
}

void ClipPropertiesWindow::writeBack() {
    ClipDatabase* db = session_.store();
    // Without an open store the marks stay set, so a pending edit is still known as one.
    if (db == nullptr || !editMarked()) return;
    if (!shownClipIsCurrent(*db)) {
        // The clip is gone: its edits have nowhere to go.
        clearMarks();
        return;
    }
    writeTitle(*db);
    // The text box belongs to text clips only; for other kinds just the title is written. If a
    // write throws, the clearMarks below is not reached.
    if (shownFormat() == ClipKind::Text) writeContent(*db);
    clearMarks();
}

void ClipPropertiesWindow::showPicture(bool picture) {
    pictureArea->setVisible(picture);
    contentEdit->setVisible(!picture);
}

void ClipPropertiesWindow::setPicture(const QImage& image) {
    if (image.isNull()) {
        pictureLabel->setPixmap(QPixmap());
        // With no size the label leaves nothing to scroll.
        pictureLabel->resize(0, 0);
    } else {
        pictureLabel->setPixmap(QPixmap::fromImage(image));
        pictureLabel->resize(image.size());
    }
    // A new picture starts at its top left corner, whatever part of the previous one was in view.
    pictureArea->horizontalScrollBar()->setValue(0);
    pictureArea->verticalScrollBar()->setValue(0);
}

QImage ClipPropertiesWindow::loadShownBitmap() {
    ClipDatabase* db = session_.store();
    if (db == nullptr) throw AppError("Database name missing");
    return bitmapOf(selectClipDetails(*db, shownId(), ClipKind::Bitmap).bitmap);
}

void ClipPropertiesWindow::enlargeContent() {
    // The label may hold the reduced picture, whose lost detail cannot be scaled back, so the full
    // one is read again.
    if (shownFormat() == ClipKind::Bitmap) setPicture(loadShownBitmap());
}

void ClipPropertiesWindow::reduceContent() {
    if (shownFormat() != ClipKind::Bitmap) return;
    // Starting from the stored bitmap keeps repeated use from shrinking further. A 1700 x 578
    // picture has factor 4 (1700 / 425) and shows at 425 x 144, as 144.5 rounds to the even side.
    setPicture(reducedPicture(loadShownBitmap()));
}

void ClipPropertiesWindow::saveContent() {
    if (shownFormat() != ClipKind::Bitmap) return;
    if (!savePictureDialog->execute(this)) return;
    const std::string path = savePictureDialog->fileName().toStdString();
    // The picture as shown: full size or shrunk.
    const QByteArray bmp = bitmapToBmp(pictureLabel->pixmap().toImage());
    // QSaveFile writes to a temporary file and replaces the target only at commit, so a failed or
    // short write leaves an existing file as it was.
    QSaveFile file(savePictureDialog->fileName());
    if (!file.open(QIODevice::WriteOnly) || file.write(bmp) != bmp.size() || !file.commit())
        throw AppError("Cannot create file \"" + path + "\". " + file.errorString().toStdString());
}

// --- dragging the picture -----------------------------------------------------------

void ClipPropertiesWindow::onPictureMousePress(QPoint position) {
    dragStart_ = position;
}

void ClipPropertiesWindow::onPictureMouseRelease(QPoint position) {
    // The picture follows the pointer by the distance dragged, at the release; the
    // scroll bars keep the values within their ranges.
    QScrollBar* h = pictureArea->horizontalScrollBar();
    QScrollBar* v = pictureArea->verticalScrollBar();
    // Pressing at x = 200 and releasing at 150 moves a bar at 30 to 80. Both points are in label
    // coordinates, which stay comparable because the drag itself scrolls nothing before the
    // release.
    h->setValue(h->value() + dragStart_.x() - position.x());
    v->setValue(v->value() + dragStart_.y() - position.y());
}

bool ClipPropertiesWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pictureLabel) {
        if (event->type() == QEvent::MouseButtonPress) {
            onPictureMousePress(static_cast<QMouseEvent*>(event)->position().toPoint());
            // Handled presses and releases stop here; other events go on to the base class.
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            onPictureMouseRelease(static_cast<QMouseEvent*>(event)->position().toPoint());
            return true;
        }
    }
    return AbstractClipPropertiesWindow::eventFilter(watched, event);
}

}  // namespace norvessa
