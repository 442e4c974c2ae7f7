/*
 * Fills a clip window from the database, shows editable text or a scrollable picture, and writes
 * edits back at close. FormShow turns a list row into a clip record and hands it to beginShow;
 * from then on the other methods go by the remembered shownId and shownFormat, so a list that
 * changes meanwhile does not redirect them. Enlarging and reducing load the bitmap again, while
 * saving takes what the label holds. Close calls FormClose before hiding, so an exception there
 * leaves the window open.
 */
#include "properties/ClipItem.h"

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

#include "cliplist/ClipList.h"
#include "cliplist/Hover.h"
#include "platform/Bmp.h"
#include "platform/Error.h"
#include "platform/skin/SaveDialog.h"
#include "properties/PropertiesHost.h"
#include "properties/ReduceFactor.h"
#include "store/ClipDatabase.h"
#include "store/Statements.h"

namespace norvessa {

namespace {

QImage bitmapOf(const QByteArray& bmp) {
    return bmpToBitmap(bmp.constData(), static_cast<std::size_t>(bmp.size()));
}

}  // namespace

TClipItemDetail::TClipItemDetail(QWidget* owner, PropertiesHost& host)
    : ClipDetailForm(owner, host, host.clips, host.hover, host.mainSelectedRow, 379) {
    setObjectName("TClipItemDetail");

    ScrollBox1 = new QScrollArea(client());
    ScrollBox1->setObjectName("ScrollBox1");
    ScrollBox1->setGeometry(1, 77, 424, 292);
    // The label keeps its own size, so a picture larger than the area gets scroll bars instead of
    // being squeezed. In return setPicture has to resize the label itself.
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1 = new QLabel;
    Image1->setObjectName("Image1");
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->resize(kImageAreaWidth, kImageAreaHeight);
    Image1->setCursor(Qt::SizeAllCursor);
    // A QLabel has no press or release signals, so its mouse events are caught in eventFilter,
    // which does the dragging.
    Image1->installEventFilter(this);
    ScrollBox1->setWidget(Image1);
    ScrollBox1->hide();

    bsSkinSaveDialog2 = std::make_unique<SkinSaveDialog>("Save Clip To File", "Image files (*.bmp *.BMP)",
                                                         "bmp", "Clips.bmp");
    bsSkinSaveDialog2->setInitialDir(QString::fromStdString(host.appDir));

    // Right edge at the anchor, top at its height; every show places it again.
    move(host.hover.anchor.x() - frameGeometry().width(), host.hover.anchor.y());
}

TClipItemDetail::~TClipItemDetail() = default;

bool TClipItemDetail::FormShow(int row) {
    // Read before anything changes: a clip that cannot be read leaves the window
    // as it was, still holding its own clip.
    const int position = list_.positionForRow(row);
    if (position < 0) return false;
    const std::int32_t format = list_.entries()[static_cast<std::size_t>(position)].DataFormat;
    std::optional<ShownClip> clip = readClip(row, format);
    if (!clip) return false;
    // From here the base class holds the new clip's ID and format and the old edit marks are gone,
    // so every return of false has to come before this line.
    beginShow(*clip);
    setCaption(QStringLiteral("#%1 Clip Properties").arg(clip->position + 1));
    const ClipDetails& details = *clip->details;
    if (format == kTextClip) {
        showPicture(false);
        showText(details.text);
    } else if (format == kBitmapClip) {
        // A picture opens at full size, so Reduce is enabled and Enlarge is not. Text opens in the
        // small font with the buttons the other way round, which showText sets.
        setSizeButtons(false);
        showPicture(true);
        try {
            setPicture(bitmapOf(details.bitmap));
        } catch (const AppError& e) {
            // Nothing stale under this clip's details: an empty picture, then the
            // error once the window shows.
            setPicture(QImage());
            // showForRow throws this message after show(); the true returned below is what lets
            // the window open in spite of the error.
            contentError_ = e.what();
        }
    } else {
        // A kind the program does not know: nothing to show and nothing to edit.
        showPicture(false);
        // The box stays read-only until showText turns that off for the next text clip.
        bsSkinMemo21->clear();
        bsSkinMemo21->setReadOnly(true);
        bsSkinMemo21->document()->setModified(false);
    }
    placeBesideAnchor();
    return true;
}

void TClipItemDetail::FormClose() {
    TClipDatabase* db = host_.database ? host_.database() : nullptr;
    if (db == nullptr || !editMarked()) return;
    if (!shownClipIsCurrent(*db)) {
        // The clip is gone: its edits have nowhere to go.
        clearMarks();
        return;
    }
    // writeTitle stands first in the condition so that it runs even when no repaint callback is
    // set. Each writer clears its own mark when done: if writeContent throws, the next close
    // writes the content again but not the title.
    if (writeTitle(*db) && host_.repaintMain) host_.repaintMain();
    if (shownFormat() == kTextClip) writeContent(*db);
    clearMarks();
}

void TClipItemDetail::showPicture(bool picture) {
    ScrollBox1->setVisible(picture);
    bsSkinMemo21->setVisible(!picture);
}

void TClipItemDetail::setPicture(const QImage& image) {
    if (image.isNull()) {
        Image1->setPixmap(QPixmap());
        Image1->resize(0, 0);
    } else {
        Image1->setPixmap(QPixmap::fromImage(image));
        Image1->resize(image.size());
    }
    ScrollBox1->horizontalScrollBar()->setValue(0);
    ScrollBox1->verticalScrollBar()->setValue(0);
}

// Reads the stored bitmap anew instead of scaling the displayed one, so reducing and then
// enlarging loses no detail.
QImage TClipItemDetail::loadShownBitmap() {
    TClipDatabase* db = host_.database ? host_.database() : nullptr;
    if (db == nullptr) throw AppError("Database name missing");
    return bitmapOf(selectClipDetails(*db, shownId(), kBitmapClip).bitmap);
}

void TClipItemDetail::enlargeContent() {
    if (shownFormat() == kBitmapClip) setPicture(loadShownBitmap());
}

void TClipItemDetail::reduceContent() {
    if (shownFormat() != kBitmapClip) return;
    const QImage full = loadShownBitmap();
    const QSize size = reducedSize(full.size());
    // The target size is hit exactly, so the proportions are those reducedSize chose. A picture
    // whose size comes back unchanged skips the smoothing.
    setPicture(size == full.size() ? full
                                   : full.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void TClipItemDetail::saveContent() {
    if (shownFormat() != kBitmapClip) return;
    if (!bsSkinSaveDialog2->execute(this)) return;
    const std::string path = bsSkinSaveDialog2->fileName().toStdString();
    // The picture as shown: full size or shrunk.
    const QByteArray bmp = bitmapToBmp(Image1->pixmap().toImage());
    QSaveFile file(bsSkinSaveDialog2->fileName());
    // QSaveFile replaces the target only at commit(), so a failed open or a short write leaves an
    // existing file of that name as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bmp) != bmp.size() || !file.commit())
        throw AppError("Cannot create file \"" + path + "\". " + file.errorString().toStdString());
}

// --- dragging the picture -----------------------------------------------------------

void TClipItemDetail::Image1MouseDown(QPoint position) {
    dragStart_ = position;
}

void TClipItemDetail::Image1MouseUp(QPoint position) {
    // The picture follows the pointer by the distance dragged, at the release; the
    // scroll bars keep the values within their ranges.
    QScrollBar* h = ScrollBox1->horizontalScrollBar();
    QScrollBar* v = ScrollBox1->verticalScrollBar();
    // Dragging left scrolls right: with the bar at 50, a press at x 300 and a release at x 100
    // give 50 + 300 - 100 = 250.
    h->setValue(h->value() + dragStart_.x() - position.x());
    v->setValue(v->value() + dragStart_.y() - position.y());
}

bool TClipItemDetail::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Image1) {
        // The button is not checked, so any mouse button drags. Returning true ends the event
        // here; everything else goes on to the base class.
        if (event->type() == QEvent::MouseButtonPress) {
            Image1MouseDown(static_cast<QMouseEvent*>(event)->position().toPoint());
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            Image1MouseUp(static_cast<QMouseEvent*>(event)->position().toPoint());
            return true;
        }
    }
    return ClipDetailForm::eventFilter(watched, event);
}

}  // namespace norvessa
