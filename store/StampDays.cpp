#include "store/StampDays.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include "core/Utf8.h"
#include "store/DateTimeText.h"

namespace norvessa {

namespace {

QString qs(std::u16string_view s) {
    return QString(reinterpret_cast<const QChar*>(s.data()), static_cast<qsizetype>(s.size()));
}

}  // namespace

StampDays::StampDays(const QLocale& locale)
    : locale_(locale), dateFormat_(shortDateFormat4(locale)), timeFormat_(longTimeFormatNoZone(locale)) {
    // The day's text may have blanks of its own ("1 Mar 2024"); the blank
    // after them ends it.
    dateBlanks_ = locale_.toString(QDate(2000, 1, 1), dateFormat_).count(u' ');
}

std::optional<std::int64_t> StampDays::ownDay(std::u16string_view stamp) {
    const std::size_t blank = endOfDate(stamp);
    const std::u16string_view date = stamp.substr(0, blank);
    const std::optional<std::int64_t> day = dateDay(date);
    if (!day) return std::nullopt;
    if (blank == std::u16string_view::npos) return day;
    const auto known = times_.find(stamp.substr(blank + 1));
    if (known == times_.end()) return std::nullopt;
    return known->second ? day : std::nullopt;
}

void StampDays::learn(std::u16string_view stamp, const DateTimeParts& parts) {
    const std::size_t blank = endOfDate(stamp);
    if (blank == std::u16string_view::npos || times_.size() >= kMaxTimes) return;
    const std::u16string_view time = stamp.substr(blank + 1);
    const QTime t = parts.time();
    const bool own = t.isValid() && t != QTime(0, 0) && locale_.toString(t, timeFormat_) == qs(time);
    times_.emplace(std::u16string(time), own);
}

std::size_t StampDays::endOfDate(std::u16string_view stamp) const {
    std::size_t at = stamp.find(u' ');
    for (qsizetype k = 0; k < dateBlanks_ && at != std::u16string_view::npos; ++k)
        at = stamp.find(u' ', at + 1);
    return at;
}

std::optional<std::int64_t> StampDays::dateDay(std::u16string_view date) {
    if (lastDay_ && date == lastDate_) return lastDay_;
    auto found = dates_.find(date);
    if (found == dates_.end()) {
        std::optional<std::int64_t> day;
        const auto parts = readDateTimeParts(toUtf8(date), locale_);
        if (parts && parts->time() == QTime(0, 0) && parts->year >= 1 && parts->year <= 9999 &&
            locale_.toString(parts->date(), dateFormat_) == qs(date))
            day = parts->date().toJulianDay();
        found = dates_.emplace(std::u16string(date), day).first;
    }
    if (found->second) {
        lastDate_ = found->first;
        lastDay_ = found->second;
    }
    return found->second;
}

std::optional<std::int64_t> stampDay(std::u16string_view stamp, const QLocale& locale, StampDays& days) {
    if (const std::optional<std::int64_t> day = days.ownDay(stamp)) return day;
    const auto parts = readDateTimeParts(toUtf8(stamp), locale);
    if (!parts) return std::nullopt;
    days.learn(stamp, *parts);
    return parts->date().toJulianDay();
}

}  // namespace norvessa
