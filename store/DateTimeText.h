#pragma once

#include <optional>
#include <string>

class QDate;
class QDateTime;
class QLocale;
class QString;
class QTime;

namespace norvessa {

// The date-time text of TimeStamp and Modified: the locale's short date with the
// year always in four digits, a blank, the long time without a time-zone field;
// the time is left out at exactly midnight. An invalid value gives an empty text.
std::string dateTimeText(const QDateTime& value, const QLocale& locale);
std::string dateTimeText(const QDateTime& value);  // QLocale::system()

// Reads back what dateTimeText writes, the "yyyy-mm-dd" rewrite and the search
// date inputs' text ("yyyy-m-d" with blanks allowed in place of digits). Empty
// when the text is no valid date and time.
std::optional<QDateTime> readDateTimeText(const std::string& text, const QLocale& locale);
std::optional<QDateTime> readDateTimeText(const std::string& text);

// The same reading as a calendar day and a wall-clock time, with no time zone
// involved: a day whose midnight does not exist locally (a daylight-saving jump at
// 00:00) is still that day. The search compares days this way.
struct DateTimeParts {
    QDate date() const;
    QTime time() const;
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0, msec = 0;
};
std::optional<DateTimeParts> readDateTimeParts(const std::string& text, const QLocale& locale);

// The formats dateTimeText uses under a locale: the short date with a four-digit
// year, and the long time without its time-zone field.
QString shortDateFormat4(const QLocale& locale);
QString longTimeFormatNoZone(const QLocale& locale);

// "yyyy-mm-dd" of a day: four-digit year, two-digit month and day.
std::string isoDateText(const QDate& date);

}  // namespace norvessa
