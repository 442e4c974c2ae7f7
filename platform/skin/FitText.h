#pragma once

#include <functional>

class QLabel;
class QSize;
class QString;
class QWidget;

namespace norvessa::skin {

// How much wider and taller the controls placed under a window's client area
// must become for every caption, button text, check-box text and menu title to
// fit in the current font: 1 where the designed sizes are enough.
struct Growth {
    double x = 1.0;
    double y = 1.0;
    bool none() const { return x <= 1.0 && y <= 1.0; }
};

// Fits the controls placed by hand under `client` to their texts in the font
// they have. Heights grow all together, by one factor; a control too narrow for
// its text first widens into the free room beside it, and only what that room
// cannot give widens all controls, by one factor, so nothing that was apart
// comes to overlap. The factors stay within `maxX` and `maxY`; `sizeClient` is
// asked to give the client area its new size (the designed size grown). The
// designed geometry is the one a control had at the first call. Returns the
// growth taken. For shown controls: a tab control lays out its pages when shown.
Growth fitControlsToText(QWidget* client, double maxX, double maxY,
                         const std::function<void(QSize)>& sizeClient);

// The width a label or panel needs to show `text` whole in its font.
int widthForText(const QLabel* label, const QString& text);

}  // namespace norvessa::skin
