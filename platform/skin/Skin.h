#pragma once

class QApplication;
class QIcon;
class QPixmap;
class QString;

namespace norvessa::skin {

// The one look of every window: a style sheet for the controls, drawn icons.
void apply(QApplication& app);
// An icons folder (<prefix>/share/icons) searched before the system's for the
// program icon, so a program that is not installed system-wide (the build tree,
// a DESTDIR, an unpacked package) shows its own. Call before apply().
void addIconFolder(const QString& iconsDir);
// Made from the application's font (the desktop's), which every control shows.
QString styleSheet();
// A style-sheet font size for a text designed at `designedPoints` next to the
// 9-point face of the designs, in proportion to the desktop's font.
QString fontSize(double designedPoints);

// Delays before tool tips show: the first after `pauseMs`, the next ones (moving
// from one control to another) after `shortPauseMs`.
void setHintTiming(int pauseMs, int shortPauseMs);

// The program icon (window, tray, About, the warning window): "norvessa" of the
// icon theme, or the same clipboard drawn here where no theme has it.
QIcon programIcon();

enum class ToolImage { CreateEmptyClip = 0, SaveClipTo = 1, Search = 2 };
// 23 x 23 toolbar images.
QPixmap toolImage(ToolImage which);

// 16 x 16 kind icons of the clip grids: 0 text clip, 1 bitmap clip.
QPixmap kindImage(int index);

enum class SmallGlyph { Enlarge, Reduce, Save };
// Glyphs of the small picture buttons of the properties windows.
QPixmap smallGlyph(SmallGlyph which);

// Caption-bar colours, shared with SkinForm's painting.
constexpr unsigned kCaptionTop = 0x3b6ea5;
constexpr unsigned kCaptionBottom = 0x24507f;
constexpr unsigned kFrame = 0x2c5d8f;
constexpr unsigned kFrameOutline = 0x17324f;
constexpr unsigned kWindow = 0xeef2f7;

}  // namespace norvessa::skin
