#pragma once

#include <optional>
#include <string>

class QDateTime;
class QLocale;

namespace norvessa {

// The date-time text of TimeStamp and Modified: the locale's short date with the
// year always in four digits, a blank, the long time without a time-zone field;
// the time is left out at exactly midnight.
std::string dateTimeText(const QDateTime& value, const QLocale& locale);
std::string dateTimeText(const QDateTime& value);  // QLocale::system()

// Reads back what dateTimeText writes, the "yyyy-mm-dd" rewrite and the search
// date inputs' text ("yyyy-m-d" with blanks allowed in place of digits). Empty
// when the text is no valid date and time.
std::optional<QDateTime> readDateTimeText(const std::string& text, const QLocale& locale);
std::optional<QDateTime> readDateTimeText(const std::string& text);

}  // namespace norvessa
