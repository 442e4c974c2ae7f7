#include "platform/skin/FitText.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace norvessa::skin {

namespace {

constexpr const char* kDesignedGeometry = "_norvessa_designed_geometry";

// A caption as it is drawn: "&&" is one ampersand, a lone "&" marks the mnemonic.
QString shownText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) out += QLatin1Char('&');
            ++i;
            if (i >= text.size()) break;
            if (text[i] == QLatin1Char('&')) continue;
        }
        out += text[i];
    }
    return out;
}

// The controls a window places by hand: children of plain containers (the client
// area, group boxes, the pages of a tab control), not the parts of composite
// controls, which those lay out themselves.
void forEachPlaced(QWidget* container, const std::function<void(QWidget*)>& visit) {
    if (container->layout() != nullptr) return;
    for (QObject* object : container->children()) {
        auto* w = qobject_cast<QWidget*>(object);
        if (w == nullptr || w->isWindow()) continue;
        visit(w);
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) forEachPlaced(tabs->widget(i), visit);
        } else if (w->metaObject() == &QWidget::staticMetaObject || qobject_cast<QGroupBox*>(w)) {
            forEachPlaced(w, visit);
        }
    }
}

// The size a control needs for its text; an empty size where it has none to fit.
QSize neededFor(QWidget* w) {
    w->ensurePolished();
    if (auto* button = qobject_cast<QPushButton*>(w)) {
        const QString text = shownText(button->text());
        if (text.isEmpty()) return QSize();
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect contents =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        const QFontMetrics fm(button->font());
        return QSize(fm.horizontalAdvance(text) + button->width() - contents.width(),
                     fm.height() + button->height() - contents.height());
    }
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        if (static_cast<QAbstractButton*>(w)->text().isEmpty()) return QSize();
        return w->sizeHint();
    }
    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (label->text().isEmpty()) return QSize();
        if (label->wordWrap()) return QSize(0, label->heightForWidth(label->width()));
        return label->sizeHint();
    }
    if (auto* bar = qobject_cast<QMenuBar*>(w)) return bar->sizeHint();
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        const QSize bar = tabs->tabBar()->sizeHint();
        const bool vertical =
            tabs->tabPosition() == QTabWidget::West || tabs->tabPosition() == QTabWidget::East;
        return vertical ? QSize(0, bar.height()) : QSize(bar.width(), 0);
    }
    if (auto* group = qobject_cast<QGroupBox*>(w)) {
        if (group->title().isEmpty()) return QSize();
        return QSize(QFontMetrics(group->font()).horizontalAdvance(shownText(group->title())) + 24, 0);
    }
    return QSize();
}

QRect designedGeometry(QWidget* w) {
    const QVariant kept = w->property(kDesignedGeometry);
    if (kept.isValid()) return kept.toRect();
    w->setProperty(kDesignedGeometry, w->geometry());
    return w->geometry();
}

QRect scaled(const QRect& d, Growth g) {
    const int left = int(std::lround(d.x() * g.x));
    const int top = int(std::lround(d.y() * g.y));
    const int right = int(std::lround((d.x() + d.width()) * g.x));
    const int bottom = int(std::lround((d.y() + d.height()) * g.y));
    return QRect(left, top, right - left, bottom - top);
}

// The free pixels left and right of a control within its parent: up to the
// nearest control beside it (keeping a small gap) or the parent's edge.
std::pair<int, int> roomBeside(QWidget* w) {
    QWidget* parent = w->parentWidget();
    if (parent == nullptr) return {0, 0};
    const QRect r = w->geometry();
    constexpr int kGap = 4;
    constexpr int kEdge = 2;
    int leftLimit = std::min(kEdge, r.left());
    int rightLimit = parent->width() - std::min(kEdge, std::max(0, parent->width() - r.right() - 1));
    for (QObject* object : parent->children()) {
        auto* other = qobject_cast<QWidget*>(object);
        if (other == nullptr || other == w || other->isWindow() || other->isHidden()) continue;
        const QRect o = other->geometry();
        if (o.bottom() < r.top() || o.top() > r.bottom()) continue;
        if (o.right() < r.left())
            leftLimit = std::max(leftLimit, o.right() + 1 + std::min(kGap, r.left() - o.right() - 1));
        else if (o.left() > r.right())
            rightLimit = std::min(rightLimit, o.left() - std::min(kGap, o.left() - r.right() - 1));
        else
            return {0, 0};  // on top of another control: it stays as it is
    }
    return {std::max(0, r.left() - leftLimit), std::max(0, rightLimit - r.right() - 1)};
}

// Widens a control whose text does not fit into the room beside it: to the
// right first, then to the left. Returns the pixels still missing.
int growInPlace(QWidget* w) {
    const QSize need = neededFor(w);
    const int missing = need.width() - w->width();
    if (need.isEmpty() || missing <= 0) return 0;
    const auto [left, right] = roomBeside(w);
    const int toRight = std::min(missing, right);
    const int toLeft = std::min(missing - toRight, left);
    QRect r = w->geometry();
    r.setRight(r.right() + toRight);
    r.setLeft(r.left() - toLeft);
    w->setGeometry(r);
    return missing - toRight - toLeft;
}

std::vector<QWidget*> placedControls(QWidget* client) {
    std::vector<QWidget*> out;
    forEachPlaced(client, [&out](QWidget* w) {
        if (w->parentWidget() != nullptr && qobject_cast<QStackedWidget*>(w->parentWidget())) return;
        out.push_back(w);
    });
    return out;
}

// A tab control sizes only the page it shows; the others are measured at the
// same size.
void sizeHiddenPages(const std::vector<QWidget*>& controls) {
    for (QWidget* w : controls) {
        auto* tabs = qobject_cast<QTabWidget*>(w);
        if (tabs == nullptr || tabs->currentWidget() == nullptr) continue;
        const QRect shown = tabs->currentWidget()->geometry();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i) != tabs->currentWidget()) tabs->widget(i)->setGeometry(shown);
    }
}

}  // namespace

Growth fitControlsToText(QWidget* client, double maxX, double maxY,
                         const std::function<void(QSize)>& sizeClient) {
    const QSize designedClient = client->size();
    const auto clientFor = [designedClient](Growth g) {
        return QSize(int(std::lround(designedClient.width() * g.x)),
                     int(std::lround(designedClient.height() * g.y)));
    };
    const std::vector<QWidget*> controls = placedControls(client);
    sizeHiddenPages(controls);
    // A control sized to its text can reach past the control it is in (a long
    // check box on a page): it is designed to end inside, and its text then
    // asks for the room like any other.
    for (QWidget* w : controls) {
        QRect d = designedGeometry(w);
        QWidget* parent = w->parentWidget();
        if (parent == nullptr || parent == client || neededFor(w).isEmpty()) continue;
        const int inside = parent->width() - std::min(2, d.left()) - d.left();
        if (d.width() > inside && inside > 0) {
            d.setWidth(inside);
            w->setProperty(kDesignedGeometry, d);
        }
    }
    // Heights grow with the whole window; widths first take the room beside a
    // control, and the whole window grows only for what that room cannot give.
    Growth g;
    for (QWidget* w : controls) {
        const QSize need = neededFor(w);
        const QRect d = designedGeometry(w);
        if (d.height() > 0 && need.height() > d.height())
            g.y = std::max(g.y, double(need.height()) / d.height());
    }
    g.y = std::min(g.y, std::max(1.0, maxY));
    for (int round = 0; round < 4; ++round) {
        sizeClient(clientFor(g));
        for (QWidget* w : controls) w->setGeometry(scaled(designedGeometry(w), g));
        sizeHiddenPages(controls);
        double more = 1.0;
        for (QWidget* w : controls) {
            const int missing = growInPlace(w);
            if (missing > 0) more = std::max(more, double(w->width() + missing) / w->width());
        }
        if (more <= 1.0 || g.x >= maxX) break;
        g.x = std::min(maxX, g.x * more);
    }
    // A text sized to itself that reaches past the client area (a label as long
    // as its text) takes the room it needs there.
    QSize needed = client->size();
    for (QObject* object : client->children()) {
        auto* w = qobject_cast<QWidget*>(object);
        if (w == nullptr || w->isWindow() || w->isHidden() || neededFor(w).isEmpty()) continue;
        const QRect r = w->geometry();
        needed = needed.expandedTo(QSize(r.right() + 1 + std::min(2, r.left()), r.bottom() + 1));
    }
    if (needed != client->size())
        sizeClient(needed.boundedTo(clientFor(Growth{maxX, maxY})).expandedTo(client->size()));
    return g;
}

int widthForText(const QLabel* label, const QString& text) {
    // The label's own size hint holds its frame, padding and margins.
    const QFontMetrics fm(label->font());
    return label->sizeHint().width() - fm.horizontalAdvance(label->text()) + fm.horizontalAdvance(text);
}

}  // namespace norvessa::skin
