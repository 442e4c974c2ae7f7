#include "search/DateEdit.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QCalendarWidget>
#include <QDate>
#include <QFontInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QScreen>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/skin/Skin.h"
#include "store/DateTimeText.h"

namespace norvessa {

namespace {

// Qt's mask letters: "9" a digit that must be there, "0" one that may be left
// out; the blank stands in for a place without a digit.
constexpr const char* kMask = "9999-00-00; ";
constexpr int kButtonWidth = 18;

// The calendar's own day grid (QCalendarWidget keeps its selection there).
QTableView* dayView(QCalendarWidget* calendar) {
    return calendar->findChild<QTableView*>("qt_calendar_calendarview");
}

// Filters the input's keys: Alt+Down and F4 open the calendar, as with any
// drop-down.
class DropDownKeys : public QObject {
  public:
    explicit DropDownKeys(DateEdit* owner) : QObject(owner), owner_(owner) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_F4 ||
                (key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier))) {
                owner_->dropDown();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    DateEdit* owner_;
};

}  // namespace

DateEdit::DateEdit(QWidget* parent) : QWidget(parent) {
    edit_ = new QLineEdit(this);
    edit_->setObjectName("dateText");
    edit_->setInputMask(kMask);
    edit_->setTextMargins(0, 0, kButtonWidth, 0);
    edit_->installEventFilter(new DropDownKeys(this));
    setFocusProxy(edit_);

    button_ = new QToolButton(this);
    button_->setObjectName("dateDropDown");
    button_->setAccessibleName("Open calendar");
    button_->setArrowType(Qt::DownArrow);
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setAutoRaise(true);
    connect(button_, &QToolButton::clicked, this, [this] { droppedDown() ? closeUp() : dropDown(); });
}

// 200 x 150 at a font 12 pixels high (9 points at 96 dpi); in a larger one, as
// much larger, so that the days and their names stay whole.
QSize DateEdit::calendarSize() {
    const double scale = std::max(1.0, QFontInfo(QApplication::font()).pixelSize() / 12.0);
    return QSize(int(std::lround(kCalendarWidth * scale)), int(std::lround(kCalendarHeight * scale)));
}

// The drop-down is made the first time it is needed: a calendar is costly to
// build, and most searches never open one.
QCalendarWidget* DateEdit::calendar() const {
    if (!calendar_) const_cast<DateEdit*>(this)->makeCalendar();
    return calendar_;
}

void DateEdit::makeCalendar() {
    popup_ = new QFrame(this, Qt::Popup);
    popup_->setObjectName("dateCalendarPopup");
    popup_->setFrameShape(QFrame::Box);
    popup_->setStyleSheet(
        QStringLiteral("#dateCalendarPopup { border: 1px solid #7f97b3; background: white; }"));
    popup_->setFixedSize(calendarSize());
    auto* layout = new QVBoxLayout(popup_);
    layout->setContentsMargins(1, 1, 1, 1);
    calendar_ = new QCalendarWidget(popup_);
    calendar_->setObjectName("dateCalendar");
    calendar_->setFirstDayOfWeek(Qt::Sunday);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar_->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    calendar_->setGridVisible(false);
    // Six weeks, the day names and the month bar in 200 x 150: a smaller face
    // than the inputs' keeps every row and name whole.
    calendar_->setStyleSheet(
        QStringLiteral("* { font-size: %1; } QToolButton { padding: 0px; }").arg(skin::fontSize(7)));
    layout->addWidget(calendar_);
    connect(calendar_, &QCalendarWidget::clicked, this, &DateEdit::pick);
    // Enter in the calendar takes its selected day, but only one the user chose:
    // with nothing preset there is nothing to take.
    connect(calendar_, &QCalendarWidget::activated, this, [this](const QDate& date) {
        if (calendarHasSelection()) pick(date);
    });
}

QString DateEdit::text() const {
    // displayText: QLineEdit::text() would drop the blanks of the empty places.
    return edit_->displayText();
}

void DateEdit::setText(const QString& text) {
    static const QRegularExpression groups(QStringLiteral("^([0-9 ]{0,4})-([0-9 ]{0,2})-([0-9 ]{0,2})$"));
    const QRegularExpressionMatch m = groups.match(text);
    if (!m.hasMatch()) {
        edit_->setText(text);
        return;
    }
    edit_->setText(m.captured(1).rightJustified(4, u' ') + u'-' + m.captured(2).rightJustified(2, u' ') +
                   u'-' + m.captured(3).rightJustified(2, u' '));
}

bool DateEdit::yearComplete() const {
    const QString shown = text();
    for (int i = 0; i < 4; ++i) {
        if (i >= shown.size() || !shown[i].isDigit()) return false;
    }
    return true;
}

void DateEdit::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    edit_->setGeometry(rect());
    button_->setGeometry(width() - kButtonWidth - 1, 1, kButtonWidth, std::max(0, height() - 2));
}

bool DateEdit::droppedDown() const {
    return popup_ != nullptr && popup_->isVisible();
}

bool DateEdit::calendarHasSelection() const {
    if (!calendar_) return false;
    QTableView* view = dayView(calendar_);
    return view && view->selectionModel() && view->selectionModel()->hasSelection();
}

void DateEdit::dropDown() {
    calendar();
    const auto parts = readDateTimeParts(text().toStdString(), QLocale::system());
    const QDate day = parts ? parts->date() : QDate();
    const bool preset = day.isValid() && day >= calendar_->minimumDate() && day <= calendar_->maximumDate();
    if (preset) {
        calendar_->setSelectedDate(day);
        calendar_->setCurrentPage(day.year(), day.month());
    } else {
        const QDate today = QDate::currentDate();
        calendar_->setCurrentPage(today.year(), today.month());
    }

    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        const QSize size = popup_->size();
        if (at.y() + size.height() > area.bottom() + 1)
            at.setY(mapToGlobal(QPoint(0, 0)).y() - size.height());
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
    }
    popup_->move(at);
    popup_->show();
    calendar_->setFocus();
    // QCalendarWidget always holds some day and shows it selected; without a day
    // of its own in the text the calendar shows none.
    if (!preset) {
        if (QTableView* view = dayView(calendar_); view && view->selectionModel())
            view->selectionModel()->clearSelection();
    }
}

void DateEdit::closeUp() {
    if (popup_) popup_->hide();
}

void DateEdit::pick(const QDate& date) {
    if (!date.isValid()) return;
    edit_->setText(QString::fromStdString(isoDateText(date)));
    closeUp();
    edit_->setFocus();
}

}  // namespace norvessa
