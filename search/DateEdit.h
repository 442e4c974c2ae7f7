#pragma once

#include <QString>
#include <QWidget>

class QCalendarWidget;
class QFrame;
class QLineEdit;
class QToolButton;

namespace norvessa {

// A date input: a masked text of at most ten characters, four year digits (all
// required), then "-", up to two month digits, "-", up to two day digits, with a
// drop-down calendar. A position left empty holds a blank and reads as one, and
// the separators are part of the text: "2009-10- 1" stays exactly that.
class DateEdit : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kCalendarWidth = 200;
    static constexpr int kCalendarHeight = 150;
    // The drop-down's size in the application's font.
    static QSize calendarSize();

    explicit DateEdit(QWidget* parent = nullptr);

    // The text as shown, blanks and separators included.
    QString text() const;
    // Missing month or day digits are taken as leading blanks of their group, as
    // the mask writes optional places: "2009-10-1" becomes "2009-10- 1".
    void setText(const QString& text);
    // Whether the four year digits are all there.
    bool yearComplete() const;

    QLineEdit* lineEdit() const { return edit_; }
    QToolButton* dropDownButton() const { return button_; }
    QCalendarWidget* calendar() const;

    // Opens the calendar below the input: the day the text names is selected;
    // when the text names no valid day, no day is (not even today).
    void dropDown();
    void closeUp();
    bool droppedDown() const;
    // Whether a day is selected in the open calendar.
    bool calendarHasSelection() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void pick(const QDate& date);

    QLineEdit* edit_ = nullptr;
    QToolButton* button_ = nullptr;
    QFrame* popup_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
    void makeCalendar();
};

}  // namespace norvessa
