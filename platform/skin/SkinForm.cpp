/*
 * Builds a frameless top-level window out of child widgets: a caption strip with its buttons and
 * title, and a client area on which callers place controls. Every size goes through
 * outerSizeFor(), which turns a client size into a window size, and layoutCaption(), which places
 * the children from the current window size. The first show runs fitToFont() before the window
 * appears, growing the controls and then keeping the window inside the work area. Dragging by the
 * caption arrives through the event filter, since the caption and title are child widgets, while
 * resizing by the frame uses the form's own mouse handlers; each keeps its state between press and
 * release.
 */
#include "platform/skin/SkinForm.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "platform/WindowRole.h"
#include "platform/skin/FitText.h"
#include "platform/skin/Skin.h"

namespace norvessa {

namespace {

// Splits a 0xRRGGBB value into its channels: 0x3b6ea5 gives red 59, green 110, blue 165. Bits
// above the lowest 24 are ignored, so the colour is opaque.
QColor rgb(unsigned v) {
    return QColor((v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff);
}

QToolButton* captionButton(QWidget* parent, const QString& name, const QString& glyph) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setProperty("skinCaptionButton", true);
    b->setText(glyph);
    b->setAccessibleName(name);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(true);
    b->setFixedSize(22, 20);
    return b;
}

}  // namespace

// `captionButtons` is a set of CaptionButton bits: 5 gives the system menu and the close button. A
// button not asked for stays null, so code that uses these pointers has to test them.
SkinForm::SkinForm(QWidget* parent, const QString& caption, QSize clientSize, int captionButtons)
    : QDialog(parent, Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_TranslucentBackground, false);
    setWindowTitle(caption);
    setModal(false);

    caption_ = new QWidget(this);
    caption_->setObjectName("skinCaption");
    caption_->installEventFilter(this);

    if (captionButtons & SystemMenu) {
        menuButton_ = new QToolButton(caption_);
        menuButton_->setObjectName("systemMenu");
        menuButton_->setAccessibleName("System menu");
        menuButton_->setFocusPolicy(Qt::NoFocus);
        menuButton_->setAutoRaise(true);
        menuButton_->setIcon(skin::programIcon());
        menuButton_->setIconSize(QSize(16, 16));
        menuButton_->setFixedSize(22, 22);
        systemMenu_ = new QMenu(this);
        if (captionButtons & MinimizeButton)
            systemMenu_->addAction("Minimize", this, [this] { emit minimizeRequested(); });
        systemMenu_->addAction("Close", this, [this] { close(); });
        connect(menuButton_, &QToolButton::clicked, this,
                [this] { systemMenu_->popup(menuButton_->mapToGlobal(QPoint(0, menuButton_->height()))); });
    }
    title_ = new QLabel(caption, caption_);
    title_->setObjectName("skinCaptionTitle");
    // The title label covers most of the caption bar, so it needs the filter too; otherwise a drag
    // could start only on the bare parts of the bar.
    title_->installEventFilter(this);
    title_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    if (captionButtons & MinimizeButton) {
        minButton_ = captionButton(caption_, "Minimize", QString(QChar(0x2013)));
        connect(minButton_, &QToolButton::clicked, this, [this] { emit minimizeRequested(); });
    }
    if (captionButtons & CloseButton) {
        closeButton_ = captionButton(caption_, "Close", QString(QChar(0x2715)));
        closeButton_->setProperty("skinCloseButton", true);
        connect(closeButton_, &QToolButton::clicked, this, [this] { close(); });
    }

    client_ = new QWidget(this);
    client_->setObjectName("skinClient");
    client_->setAutoFillBackground(true);

    const QSize outer = outerSizeFor(clientSize);
    setFixedSize(outer);
    // A hidden widget gets its resize event only when it is shown. Without this call client_ would
    // not have its designed size until then, and clientSize() would report a wrong one.
    layoutCaption();
}

// A client of 300 x 200 needs a window of 308 x 248: 4 pixels of frame on each side and 40 of
// caption. A size of 0 x 0 yields the frame's own share, 8 x 48, which the fitting code subtracts.
QSize SkinForm::outerSizeFor(QSize clientSize) {
    return QSize(clientSize.width() + 2 * kFrameWidth,
                 clientSize.height() + 2 * kFrameWidth + kCaptionHeight);
}

QSize SkinForm::clientSize() const {
    return client_->size();
}

// Before the first show the window's size changes at once but client_ follows only at the next
// layoutCaption(), so a caller that reads clientSize() straight afterwards must lay out first.
void SkinForm::setClientSize(QSize size) {
    const QSize outer = outerSizeFor(size);
    if (sizeable_) {
        // The constructor fixed the size, which sets minimum and maximum alike; unless both are
        // lifted, resize() would be held to the old size.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(outer);
    } else {
        setFixedSize(outer);
    }
}

// The text lives in two places, the window title that caption() returns and the label that is
// drawn, so both must change together.
void SkinForm::setCaption(const QString& caption) {
    setWindowTitle(caption);
    title_->setText(caption);
}

QString SkinForm::caption() const {
    return windowTitle();
}

bool SkinForm::canResize(QSize) {
    return true;
}

void SkinForm::setVisible(bool visible) {
    if (visible && !isVisible() && centredOnShow_) {
        if (QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->geometry().center() - QPoint(width() / 2, height() / 2));
    }
    QDialog::setVisible(visible);
}

QRect SkinForm::workArea() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) return screen->availableGeometry();
    return QRect();
}

void SkinForm::fitToFont() {
    if (fitted_) return;
    fitted_ = true;
    const QSize designed = clientSize();
    // Taken before anything grows, so that the centre can be restored at the end: a window going
    // from 400 to 500 wide moves 50 pixels to the left.
    const QRect placed = geometry();
    // A few pixels inside the work area: a window as large as the screen would
    // touch its edges, where the main window slides away.
    const QRect area = workArea().adjusted(kScreenMargin, kScreenMargin, -kScreenMargin, -kScreenMargin);
    const QSize frame = outerSizeFor(QSize(0, 0));
    // Grown past the work area the window could not be reached: it grows as far
    // as the area allows.
    double maxX = 1e9;
    double maxY = 1e9;
    // With no screen the area is empty and the factors stay practically unlimited; the test for an
    // empty client also avoids dividing by zero.
    if (!area.isEmpty() && !designed.isEmpty()) {
        // For an area 1912 wide and a client designed 400 wide, the limit is (1912 - 8) / 400 =
        // 4.76.
        maxX = double(area.width() - frame.width()) / designed.width();
        if (!givesUpHeight()) maxY = double(area.height() - frame.height()) / designed.height();
    }
    skin::fitControlsToText(client_, maxX, maxY, [this](QSize client) {
        setClientSize(client);
        layoutCaption();
    });
    fitOwnTexts();
    // Still possible after the limits above: fitOwnTexts() may have enlarged the window, the
    // height may have been left unlimited, or the design itself may exceed the area. Only the
    // dimension that is too large is cut.
    if (!area.isEmpty() && (width() > area.width() || height() > area.height())) {
        fitOuterSize(size().boundedTo(area.size()));
        layoutCaption();
    }
    // A window placed before it was shown (centred) keeps its centre.
    if (size() != placed.size() && testAttribute(Qt::WA_Moved))
        move(placed.topLeft() + QPoint((placed.width() - width()) / 2, (placed.height() - height()) / 2));
}

void SkinForm::fitOuterSize(QSize outer) {
    const QSize frame = outerSizeFor(QSize(0, 0));
    setClientSize(outer - frame);
}

// Places the menu button from the left and the others from the right, and gives the title what
// remains. In a window 308 wide with all three buttons, x ends at 32 and right at 246, leaving the
// title 214 pixels; in a very narrow window its width stops at 0. It reads only the current size,
// so it can be repeated freely.
void SkinForm::layoutCaption() {
    const int w = width() - 2 * kFrameWidth;
    caption_->setGeometry(kFrameWidth, kFrameWidth, w, kCaptionHeight);
    int x = 6;
    if (menuButton_) {
        menuButton_->move(x, (kCaptionHeight - menuButton_->height()) / 2);
        x += menuButton_->width() + 4;
    }
    int right = w - 6;
    if (closeButton_) {
        right -= closeButton_->width();
        closeButton_->move(right, (kCaptionHeight - closeButton_->height()) / 2);
        right -= 2;
    }
    if (minButton_) {
        right -= minButton_->width();
        minButton_->move(right, (kCaptionHeight - minButton_->height()) / 2);
        right -= 2;
    }
    title_->setGeometry(x, 0, std::max(0, right - x), kCaptionHeight);
    client_->setGeometry(kFrameWidth, kFrameWidth + kCaptionHeight, width() - 2 * kFrameWidth,
                         height() - 2 * kFrameWidth - kCaptionHeight);
}

void SkinForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    layoutCaption();
}

void SkinForm::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, rgb(skin::kFrame));
    QLinearGradient g(0, kFrameWidth, 0, kFrameWidth + kCaptionHeight);
    g.setColorAt(0, rgb(skin::kCaptionTop));
    g.setColorAt(1, rgb(skin::kCaptionBottom));
    p.fillRect(QRect(kFrameWidth, kFrameWidth, r.width() - 2 * kFrameWidth, kCaptionHeight), g);
    p.setPen(rgb(skin::kFrameOutline));
    // With a one-pixel pen drawRect() reaches one pixel beyond the rectangle's width and height,
    // so the rectangle is shrunk to keep the right and bottom lines inside the window.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(QColor(255, 255, 255, 60));
    p.drawRect(r.adjusted(1, 1, -2, -2));
}

void SkinForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Not QDialog's reject(): closing runs the same way as the close button.
        if (actsAsDialog_) close();
        // Escape is consumed even when the window does not act as a dialog; passed on, it would
        // reach QDialog, which would reject and hide the window.
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_F4 && (event->modifiers() & Qt::AltModifier)) {
        noteCloseKeyHandled();
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Spontaneous show events come from the window system, for example on restoring a minimised
// window, and do not start the fitting. The role hints are applied after it, when the size is
// settled.
void SkinForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The controls are laid out by now, the window is not yet on the screen.
    if (!event->spontaneous()) fitToFont();
    applyWindowRoleHints(this);
    // Window managers do not always focus a new tool window; once it is mapped it
    // takes the focus itself (unless it was made to come without it).
    if (actsAsDialog_ && !testAttribute(Qt::WA_ShowWithoutActivating))
        QTimer::singleShot(0, this, [this] {
            // The window may have been hidden again before the event loop got here.
            if (isVisible()) activateNow(this);
        });
}

bool SkinForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == caption_ || watched == title_) {
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                auto* me = static_cast<QMouseEvent*>(event);
                if (me->button() == Qt::LeftButton) {
                    dragging_ = true;
                    // The cursor's distance from the window's corner stays constant during the
                    // drag. Pressed at (150, 110) on a window at (100, 100), it is (50, 10); with
                    // the cursor at (170, 115) the window goes to (120, 105).
                    dragOffset_ = me->globalPosition().toPoint() - frameGeometry().topLeft();
                    activateWindow();
                    return true;
                }
                break;
            }
            case QEvent::MouseMove: {
                auto* me = static_cast<QMouseEvent*>(event);
                // The button state is checked as well as the flag, so a move without the left
                // button held does not drag the window.
                if (dragging_ && (me->buttons() & Qt::LeftButton)) {
                    const QPoint to = me->globalPosition().toPoint() - dragOffset_;
                    if (to != pos()) {
                        emit moving(pos(), to);
                        move(to);
                    }
                    return true;
                }
                break;
            }
            case QEvent::MouseButtonRelease:
                if (dragging_) {
                    dragging_ = false;
                    return true;
                }
                break;
            case QEvent::MouseButtonDblClick:
                return true;
            default:
                break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void SkinForm::mousePressEvent(QMouseEvent* event) {
    activateWindow();
    if (sizeable_ && event->button() == Qt::LeftButton) {
        const QPoint p = event->position().toPoint();
        // The grip is the last 8 pixels at the right and bottom only, so the top-left corner stays
        // put while resizing. Presses on child widgets arrive here only if the child ignored them.
        if (p.x() >= width() - 2 * kFrameWidth || p.y() >= height() - 2 * kFrameWidth) {
            resizing_ = true;
            resizeStart_ = event->globalPosition().toPoint();
            resizeStartSize_ = size();
            return;
        }
    }
    QDialog::mousePressEvent(event);
}

void SkinForm::mouseMoveEvent(QMouseEvent* event) {
    if (resizing_) {
        const QPoint d = event->globalPosition().toPoint() - resizeStart_;
        // Computed from the size at the press plus the whole distance moved, so steps refused by
        // canResize() do not add up to an offset. From 308 x 248, moving by (20, -200) proposes
        // 328 x 60, the height being held at the minimum.
        const QSize proposed(std::max(60, resizeStartSize_.width() + d.x()),
                             std::max(60, resizeStartSize_.height() + d.y()));
        if (proposed != size() && canResize(proposed)) {
            setMinimumSize(0, 0);
            setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            resize(proposed);
        }
        return;
    }
    QDialog::mouseMoveEvent(event);
}

void SkinForm::mouseReleaseEvent(QMouseEvent* event) {
    resizing_ = false;
    QDialog::mouseReleaseEvent(event);
}

}  // namespace norvessa
