/*
 * Gives the application its look: a style sheet scaled to the desktop's font, a Fusion style with
 * adjustable tooltip delays, and icons painted in code. apply() installs the style, then the
 * sheet, then the window icon, so the application font and any icon folder must be set before it.
 * Two things are kept between calls: the installed style, which setHintTiming() changes, and the
 * program icon, which is made once. The tool, kind and glyph pictures are painted anew at each
 * call on small transparent pixmaps.
 */
#include "platform/skin/Skin.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QProxyStyle>
#include <QStringList>
#include <QStyleFactory>

namespace norvessa::skin {

namespace {

// Splits 0xRRGGBB into an opaque colour: 0x3b6ea5 gives red 59, green 110, blue 165.
QColor rgb(unsigned v) {
    return QColor((v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff);
}

// A new pixmap holds undefined pixels, so it is cleared before anything is painted on it.
QPixmap canvas(int w, int h) {
    QPixmap pm(w, h);
    pm.fill(Qt::transparent);
    return pm;
}

// A sheet of paper with a folded corner.
void drawPage(QPainter& p, QRectF r, QColor fill, QColor line) {
    // The fold takes about a third of the width on both axes: a page 13 wide loses a corner of
    // 4.16 by 4.16.
    const qreal fold = r.width() * 0.32;
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(QPen(line, 1));
    p.setBrush(fill);
    p.drawPath(path);
    // This path stays open: the fill closes it by itself, while the pen draws just the two inner
    // edges. The slanted edge is already there from the page outline.
    QPainterPath corner;
    corner.moveTo(r.right() - fold, r.top());
    corner.lineTo(r.right() - fold, r.top() + fold);
    corner.lineTo(r.right(), r.top() + fold);
    p.setBrush(fill.darker(112));
    p.drawPath(corner);
}

// Coordinates are on a 32 by 32 grid and multiplied by s, pen widths too, so a size of 16 halves
// everything (s = 0.5). Later shapes cover earlier ones: board, sheet, text lines, clip. The
// painter's pen, brush and antialiasing are left changed.
void drawClipboard(QPainter& p, int size) {
    const qreal s = size / 32.0;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(rgb(0x17324f), 1.2 * s));
    p.setBrush(rgb(0x3b6ea5));
    p.drawRoundedRect(QRectF(5 * s, 4 * s, 22 * s, 26 * s), 3 * s, 3 * s);
    p.setBrush(Qt::white);
    p.setPen(QPen(rgb(0x8aa4c0), 0.8 * s));
    p.drawRect(QRectF(8 * s, 8 * s, 16 * s, 19 * s));
    p.setPen(QPen(rgb(0x6b8fb5), 1.4 * s));
    // The lines lie at 12, 15.6, 19.2 and 22.8 on the grid, inside the sheet, which spans 8 to 27.
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(10.5 * s, (12 + 3.6 * i) * s), QPointF(21.5 * s, (12 + 3.6 * i) * s));
    p.setPen(QPen(rgb(0x17324f), 1.0 * s));
    p.setBrush(rgb(0xf2b233));
    p.drawRoundedRect(QRectF(11 * s, 2 * s, 10 * s, 5 * s), 1.5 * s, 1.5 * s);
}

}  // namespace

// Returns a length for use in a style sheet. With a 10-point application font, fontSize(8) is 10 *
// 8 / 9, written as "8.89pt".
QString fontSize(double designedPoints) {
    // The designs are drawn for a 9-point face; the desktop's face and size are
    // what the program shows, and the smaller and larger texts keep their ratio
    // to it.
    const QFont base = QApplication::font();
    // A font whose size was set in pixels reports a point size of -1, so that case is worked out
    // in pixels below.
    if (base.pointSizeF() > 0)
        return QStringLiteral("%1pt").arg(base.pointSizeF() * designedPoints / 9.0, 0, 'f', 2);
    // Whole pixels, and at least 1: a 12-pixel font asked for 8 gives 10.67, rounded to "11px".
    return QStringLiteral("%1px").arg(qMax(1, qRound(base.pixelSize() * designedPoints / 9.0)));
}

// The sheet is plain text with two size marks, @10pt and @8pt, filled in at the end. The sizes are
// those of the application font at this call; a later font change needs a new sheet. Rules that
// name an object, such as #skinClient or QWidget#bsSkinTabSheet1, depend on the widgets carrying
// exactly those object names.
QString styleSheet() {
    QString sheet = QStringLiteral(R"(
QDialog, #skinClient { background: #eef2f7; }
#skinCaptionTitle { color: white; font-weight: bold; }
QToolButton[skinCaptionButton="true"] { color: white; border: 1px solid transparent; border-radius: 3px;
  font-size: @10pt; padding: 0px; }
QToolButton[skinCaptionButton="true"]:hover { background: rgba(255,255,255,40); border-color: rgba(255,255,255,90); }
QToolButton[skinCloseButton="true"]:hover { background: #c94444; border-color: #e08080; }
QToolButton#systemMenu { border: none; }
QMenuBar { background: #dfe7f1; border-bottom: 1px solid #b8c6d8; padding: 0px; spacing: 0px; }
QMenuBar::item { padding: 3px 7px; background: transparent; color: #1b2d44; }
QMenuBar::item:selected, QMenuBar::item:pressed { background: #3b6ea5; color: white; border-radius: 2px; }
QMenu { background: #fbfcfe; border: 1px solid #7f97b3; padding: 2px; }
QMenu::item { padding: 4px 22px 4px 18px; color: #1b2d44; }
QMenu::item:selected { background: #3b6ea5; color: white; }
QMenu::separator { height: 1px; background: #c9d4e2; margin: 3px 6px; }
QToolBar { background: #e6ecf4; border: none; border-bottom: 1px solid #b8c6d8; spacing: 2px; padding: 2px 4px; }
QToolBar::separator { width: 1px; background: #b8c6d8; margin: 4px 3px; }
QToolBar QToolButton { border: 1px solid transparent; border-radius: 3px; padding: 2px; }
QToolBar QToolButton:hover { background: #cfdcec; border-color: #8ea8c6; }
QToolBar QToolButton:pressed { background: #b4c8e0; }
QTabWidget::pane { border: 1px solid #9fb2c9; background: #f5f8fb; }
QTabBar::tab { background: #dbe4ef; color: #1b2d44; border: 1px solid #9fb2c9; padding: 8px 3px; }
QTabBar::tab:west { border-right: none; border-top-left-radius: 3px; border-bottom-left-radius: 3px;
  margin-bottom: 2px; }
QTabBar::tab:selected { background: #f5f8fb; font-weight: bold; }
QTabBar::tab:!selected:hover { background: #e9eff6; }
QTabBar::tab:top { border-bottom: none; border-top-left-radius: 3px; border-top-right-radius: 3px;
  padding: 4px 10px; margin-right: 2px; }
QStatusBar { background: #dfe7f1; border-top: 1px solid #b8c6d8; }
QStatusBar::item { border: none; }
QStatusBar QLabel { font-size: @8pt; border: 1px solid #a9b9cc; border-radius: 2px; background: #eef2f7; color: #1b2d44;
  padding: 0px 3px; }
QPushButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fdfefe, stop:1 #dbe4ef);
  border: 1px solid #7f97b3; border-radius: 3px; padding: 2px 4px; color: #1b2d44; min-height: 17px; }
QWidget#bsSkinTabSheet1 QPushButton, QWidget#bsSkinTabSheet2 QPushButton { font-size: @8pt; padding: 1px 1px; }
QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #cfdcec);
  border-color: #3b6ea5; }
QPushButton:pressed { background: #b4c8e0; }
QPushButton:default { border: 2px solid #3b6ea5; }
QPushButton:disabled { color: #9aa7b6; border-color: #c3ccd8; }
QLineEdit, QPlainTextEdit, QTextEdit { background: white; border: 1px solid #9fb2c9; border-radius: 2px;
  selection-background-color: #3b6ea5; }
QLineEdit:read-only { background: #f1f4f8; }
QCheckBox { color: #1b2d44; spacing: 6px; }
QGroupBox { border: 1px solid #9fb2c9; border-radius: 3px; margin-top: 8px; padding-top: 6px; color: #1b2d44; }
QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; }
QTableView { background: white; gridline-color: silver; border: 1px solid #9fb2c9;
  selection-background-color: #3b6ea5; selection-color: white; }
QScrollBar:vertical { background: #e6ecf4; width: 10px; margin: 0; border: none; }
QScrollBar::handle:vertical { background: #9fb2c9; border-radius: 4px; min-height: 24px; margin: 1px; }
QScrollBar::handle:vertical:hover { background: #7f97b3; }
QScrollBar:horizontal { background: #e6ecf4; height: 10px; margin: 0; border: none; }
QScrollBar::handle:horizontal { background: #9fb2c9; border-radius: 4px; min-width: 24px; margin: 1px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QLabel#clipPanelCaption { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4a7db3, stop:1 #2f5f91);
  color: white; font-weight: bold; padding-left: 6px; border-radius: 2px; }
QSlider::groove:horizontal { height: 4px; background: #b8c6d8; border-radius: 2px; }
QSlider::handle:horizontal { background: #3b6ea5; width: 12px; margin: -6px 0; border-radius: 6px; }
QToolTip { background: #fffbe6; color: #1b2d44; border: 1px solid #b8a86a; }
)");
    // A size mark written in the sheet without a replacement here would reach Qt as an invalid
    // length.
    sheet.replace(QLatin1String("@10pt"), fontSize(10));
    sheet.replace(QLatin1String("@8pt"), fontSize(8));
    return sheet;
}

namespace {

// Answers the two tooltip delays from its own fields and passes every other hint to the base
// style, which QProxyStyle takes ownership of. The fields can change while the style is in use,
// since each query reads them again.
class HintTimingStyle : public QProxyStyle {
  public:
    explicit HintTimingStyle(QStyle* base) : QProxyStyle(base) {}
    // Milliseconds the pointer must rest before a tooltip appears.
    int pause = 700;
    // Milliseconds after a tooltip during which the next one appears without the first delay.
    int shortPause = 2000;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ToolTip_WakeUpDelay) return pause;
        if (hint == SH_ToolTip_FallAsleepDelay) return shortPause;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Borrowed: the application owns the style once apply() has set it. Null until then.
HintTimingStyle* hintStyle = nullptr;

}  // namespace

// Has no effect before apply(), and apply() starts again from the default delays, so call this
// after it.
void setHintTiming(int pauseMs, int shortPauseMs) {
    if (!hintStyle) return;
    hintStyle->pause = pauseMs;
    hintStyle->shortPause = shortPauseMs;
}

void apply(QApplication& app) {
    // The menu bars are drawn in their windows on every desktop; without this the
    // toolkit asks the session bus for a global menu bar at each one it makes.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    // The pointer is kept because setHintTiming() needs the concrete type, which the application's
    // style() does not offer.
    hintStyle = new HintTimingStyle(QStyleFactory::create("Fusion"));
    app.setStyle(hintStyle);
    app.setStyleSheet(styleSheet());
    app.setWindowIcon(programIcon());
}

// Folders at the front are searched first. Removing the folder before adding it means a repeated
// call moves it to the front and leaves no duplicate. Call this before the first programIcon(),
// whose result is kept, and so before apply().
void addIconFolder(const QString& iconsDir) {
    QStringList paths = QIcon::themeSearchPaths();
    paths.removeAll(iconsDir);
    paths.prepend(iconsDir);
    QIcon::setThemeSearchPaths(paths);
}

QIcon programIcon() {
    // Looked up once: every window's caption, the tray and the application show
    // it. The pixmaps go with the application object.
    static QIcon* icon = nullptr;
    if (!icon) {
        QIcon drawn;
        // Each size is drawn on its own, so pens and gaps are scaled for it and no bitmap has to
        // be stretched at these sizes.
        for (int size : {16, 22, 24, 32, 48, 64}) {
            QPixmap pm = canvas(size, size);
            QPainter p(&pm);
            drawClipboard(p, size);
            // Painting must be finished before the icon takes the pixmap.
            p.end();
            drawn.addPixmap(pm);
        }
        // Without a desktop that names an icon theme, Qt looks in none; hicolor
        // is the theme every other one falls back to.
        if (QIcon::themeName().isEmpty()) QIcon::setThemeName(QStringLiteral("hicolor"));
        // A themed icon wins; the drawn one is the fallback when the theme and its search folders
        // have none of that name.
        icon = new QIcon(QIcon::fromTheme(QStringLiteral("norvessa"), drawn));
        // Pixmaps must not outlive the application object, so the icon is deleted as that object
        // goes. The null lets a later application object build it again.
        qAddPostRoutine([] {
            delete icon;
            icon = nullptr;
        });
    }
    // Returns a copy, which shares its data with the kept icon and so costs little.
    return *icon;
}

// Pictures are 23 by 23 pixels, not scaled to the font. Many edges lie on half pixels because a
// pen 1 wide centred there fills one whole pixel row, where a whole coordinate would blur over
// two.
QPixmap toolImage(ToolImage which) {
    QPixmap pm = canvas(23, 23);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (which) {
        case ToolImage::CreateEmptyClip: {
            drawPage(p, QRectF(4.5, 2.5, 13, 17), Qt::white, rgb(0x4a6785));
            // The badge gets no outline; the pen set after it draws the plus. Both centre on 16.5,
            // 16.5, and the arms reach 2.7 each way.
            p.setPen(Qt::NoPen);
            p.setBrush(rgb(0x2e9e4f));
            p.drawEllipse(QRectF(11.5, 11.5, 10, 10));
            p.setPen(QPen(Qt::white, 2));
            p.drawLine(QPointF(16.5, 13.8), QPointF(16.5, 19.2));
            p.drawLine(QPointF(13.8, 16.5), QPointF(19.2, 16.5));
            break;
        }
        case ToolImage::SaveClipTo: {
            p.setPen(QPen(rgb(0x17324f), 1));
            p.setBrush(rgb(0x3b6ea5));
            p.drawRoundedRect(QRectF(3.5, 3.5, 16, 16), 2, 2);
            p.setBrush(Qt::white);
            p.drawRect(QRectF(6.5, 3.5, 10, 6));
            p.setBrush(rgb(0x17324f));
            p.drawRect(QRectF(13, 4.5, 2, 4));
            p.setBrush(rgb(0xdfe7f1));
            p.drawRect(QRectF(6.5, 12.5, 10, 7));
            break;
        }
        case ToolImage::Search: {
            p.setPen(QPen(rgb(0x17324f), 2.2));
            p.setBrush(QColor(200, 225, 250));
            p.drawEllipse(QRectF(3.5, 3.5, 11, 11));
            // The handle is drawn after the lens, so it covers the rim where they meet.
            p.setPen(QPen(rgb(0x7a4a1c), 3.2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(13.5, 13.5), QPointF(19.5, 19.5));
            break;
        }
    }
    return pm;
}

// Index 0 gives a page with text lines; every other index, negative ones included, gives the
// picture image.
QPixmap kindImage(int index) {
    QPixmap pm = canvas(16, 16);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (index == 0) {
        drawPage(p, QRectF(2.5, 0.5, 11, 15), Qt::white, rgb(0x4a6785));
        p.setPen(QPen(rgb(0x6b8fb5), 1));
        // The lines fall at 5.5, 8, 10.5 and 13, below the fold, which ends near 4.
        for (int i = 0; i < 4; ++i) p.drawLine(QPointF(4.5, 5.5 + 2.5 * i), QPointF(11.0, 5.5 + 2.5 * i));
    } else {
        p.setPen(QPen(rgb(0x4a6785), 1));
        p.setBrush(QColor(214, 234, 250));
        p.drawRect(QRectF(0.5, 2.5, 15, 11));
        // The pen stays off for the hill below as well, so neither shape has an outline.
        p.setPen(Qt::NoPen);
        p.setBrush(rgb(0xf2b233));
        p.drawEllipse(QRectF(10, 4, 3.5, 3.5));
        p.setBrush(rgb(0x3f8f4f));
        QPainterPath hill;
        // The base at 13 sits just above the frame's lower edge at 13.5.
        hill.moveTo(1, 13);
        hill.lineTo(6, 7);
        hill.lineTo(9.5, 10.5);
        hill.lineTo(11.5, 9);
        hill.lineTo(15, 13);
        hill.closeSubpath();
        p.drawPath(hill);
    }
    return pm;
}

// Save is finished in its own branch; any other value shares one magnifier, and Enlarge differs by
// a single stroke.
QPixmap smallGlyph(SmallGlyph which) {
    QPixmap pm = canvas(16, 16);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (which == SmallGlyph::Save) {
        p.setPen(QPen(rgb(0x17324f), 1));
        p.setBrush(rgb(0x3b6ea5));
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 1.5, 8, 5));
        p.setBrush(rgb(0xdfe7f1));
        p.drawRect(QRectF(4, 9, 8, 5.5));
        return pm;
    }
    p.setPen(QPen(rgb(0x17324f), 1.6));
    p.setBrush(QColor(220, 235, 250));
    p.drawEllipse(QRectF(1.5, 1.5, 10, 10));
    p.setPen(QPen(rgb(0x7a4a1c), 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10.5, 10.5), QPointF(14.5, 14.5));
    p.setPen(QPen(rgb(0x17324f), 1.6));
    // The bar runs from 4 to 9 through the lens centre at 6.5. Alone it reads as a minus; the
    // upright stroke for Enlarge crosses it there and makes a plus.
    p.drawLine(QPointF(4, 6.5), QPointF(9, 6.5));
    if (which == SmallGlyph::Enlarge) p.drawLine(QPointF(6.5, 4), QPointF(6.5, 9));
    return pm;
}

}  // namespace norvessa::skin
