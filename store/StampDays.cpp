/*
 * Turns time stamp texts into Julian day numbers and remembers the pieces it has met, so that most
 * of the work is done once per distinct text. stampDay first asks ownDay, which splits the stamp
 * after its date and answers if both parts are known as the locale's own writing. Otherwise the
 * whole stamp is parsed, and learn records whether its time part is such a writing. These verdicts
 * hold for one locale, so stampDay must get the locale its StampDays was built with.
 */
#include "store/StampDays.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <cstring>

#include "core/Utf8.h"
#include "store/ClipDatabase.h"
#include "store/DateTimeText.h"

namespace norvessa {

namespace {

// Whether the locale's writing of a value is exactly these UTF-8 bytes.
bool writesAs(const QString& written, std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())) == written;
}

}  // namespace

StampDays::StampDays(const QLocale& locale)
    : locale_(locale), dateFormat_(shortDateFormat4(locale)), timeFormat_(longTimeFormatNoZone(locale)) {
    // The day's text may have blanks of its own ("1 Mar 2024"); the blank
    // after them ends it.
    dateBlanks_ = locale_.toString(QDate(2000, 1, 1), dateFormat_).count(u' ');
}

// An empty result means only that the day is not known from the remembered parts; stampDay then
// parses the stamp in full. A stamp that ends with its date needs no time lookup.
std::optional<std::int64_t> StampDays::ownDay(std::string_view stamp) {
    const std::size_t blank = endOfDate(stamp);
    const std::string_view date = stamp.substr(0, blank);
    const std::optional<std::int64_t> day = dateDay(date);
    if (!day) return std::nullopt;
    if (blank == std::string_view::npos) return day;
    const std::string_view time = stamp.substr(blank + 1);
    if (time.size() <= kPackedBytes) {
        const TimeSlot* known = findTime(time);
        if (known == nullptr) return std::nullopt;
        return known->state == 1 ? day : std::nullopt;
    }
    const auto known = times_.find(time);
    if (known == times_.end()) return std::nullopt;
    return known->second ? day : std::nullopt;
}

void StampDays::learn(std::string_view stamp, const DateTimeParts& parts) {
    const std::size_t blank = endOfDate(stamp);
    // Once kMaxTimes times are held no more are added; stamps with other times are still read, by
    // the full parse.
    if (blank == std::string_view::npos || timeCount_ + times_.size() >= kMaxTimes) return;
    const std::string_view time = stamp.substr(blank + 1);
    const QTime t = parts.time();
    // Midnight is not an own writing, because dateTimeText leaves that time out.
    const bool own = t.isValid() && t != QTime(0, 0) && writesAs(locale_.toString(t, timeFormat_), time);
    if (time.size() <= kPackedBytes)
        addTime(time, own);
    else
        times_.emplace(std::string(time), own);
}

// The first eight bytes go into head and the rest into tail: a 10-byte time leaves two for tail.
// The second copy has no bound of its own, so callers compare the size with kPackedBytes first.
StampDays::TimeSlot StampDays::packed(std::string_view time) {
    TimeSlot key;
    const std::size_t first = std::min<std::size_t>(time.size(), 8);
    if (first > 0) std::memcpy(&key.head, time.data(), first);
    if (time.size() > 8) std::memcpy(&key.tail, time.data() + 8, time.size() - 8);
    key.length = static_cast<std::uint8_t>(time.size());
    return key;
}

std::size_t StampDays::slotHash(const TimeSlot& key) {
    std::uint64_t h = (key.head ^ (key.tail * 0x9E3779B97F4A7C15ull) ^ key.length) * 0xFF51AFD7ED558CCDull;
    // Folds high bits into the low ones, as the mask keeps only the low bits.
    return static_cast<std::size_t>(h ^ (h >> 29));
}

const StampDays::TimeSlot* StampDays::findTime(std::string_view time) const {
    if (timeSlots_.empty()) return nullptr;
    const TimeSlot key = packed(time);
    // The table's size is 4096 doubled some number of times, a power of two, so size - 1 serves as
    // a mask. The loop ends because addTime leaves at least half of the slots empty.
    const std::size_t mask = timeSlots_.size() - 1;
    for (std::size_t i = slotHash(key) & mask;; i = (i + 1) & mask) {
        const TimeSlot& slot = timeSlots_[i];
        if (slot.state == 0) return nullptr;
        if (slot.head == key.head && slot.tail == key.tail && slot.length == key.length) return &slot;
    }
}

void StampDays::addTime(std::string_view time, bool own) {
    if (findTime(time) != nullptr) return;
    // At most half full, so a probe ends soon at an empty slot.
    if ((timeCount_ + 1) * 2 > timeSlots_.size()) {
        // With 4096 slots, the 2049th time gives 4098 and doubles the table to 8192. The mask
        // changes with the size, so each used slot is placed anew.
        std::vector<TimeSlot> old = std::move(timeSlots_);
        timeSlots_.assign(std::max<std::size_t>(4096, old.size() * 2), TimeSlot{});
        const std::size_t mask = timeSlots_.size() - 1;
        for (const TimeSlot& slot : old) {
            if (slot.state == 0) continue;
            std::size_t i = slotHash(slot) & mask;
            while (timeSlots_[i].state != 0) i = (i + 1) & mask;
            timeSlots_[i] = slot;
        }
    }
    TimeSlot key = packed(time);
    // State 0 marks an empty slot, so a time that is not the locale's own is stored as 2 and is
    // still found.
    key.state = own ? 1 : 2;
    const std::size_t mask = timeSlots_.size() - 1;
    std::size_t i = slotHash(key) & mask;
    while (timeSlots_[i].state != 0) i = (i + 1) & mask;
    timeSlots_[i] = key;
    ++timeCount_;
}

std::size_t StampDays::endOfDate(std::string_view stamp) const {
    // For "1 Mar 2024 10:15:00" and two blanks in the date, the search stops at 1, 5 and then 10,
    // the blank before the time. With too few blanks the result is npos and the whole stamp counts
    // as the date.
    std::size_t at = stamp.find(' ');
    for (qsizetype k = 0; k < dateBlanks_ && at != std::string_view::npos; ++k) at = stamp.find(' ', at + 1);
    return at;
}

std::optional<std::int64_t> StampDays::dateDay(std::string_view date) {
    if (lastDay_ && date == lastDate_) return lastDay_;
    auto found = dates_.find(date);
    if (found == dates_.end()) {
        std::optional<std::int64_t> day;
        const auto parts = readDateTimeParts(std::string(date), locale_);
        // The text must read as a bare date and be written back identically; only then may it be
        // joined with a separately known time. A failure is stored as an empty day, so the same
        // text is not parsed again.
        if (parts && parts->time() == QTime(0, 0) && parts->year >= 1 && parts->year <= 9999 &&
            writesAs(locale_.toString(parts->date(), dateFormat_), date))
            day = parts->date().toJulianDay();
        found = dates_.emplace(std::string(date), day).first;
    }
    if (found->second) {
        lastDate_ = found->first;
        lastDay_ = found->second;
    }
    return found->second;
}

std::optional<std::int64_t> stampDay(std::string_view stamp, const QLocale& locale, StampDays& days) {
    if (const std::optional<std::int64_t> day = days.ownDay(stamp)) return day;
    const auto parts = readDateTimeParts(std::string(stamp), locale);
    if (!parts) return std::nullopt;
    days.learn(stamp, *parts);
    return parts->date().toJulianDay();
}

std::string_view stampText(ClipStatement& statement, int column, bool utf8File, std::string& scratch) {
    if (utf8File) {
        const std::string_view bytes = statement.columnUtf8Bytes(column);
        // Malformed bytes fall through to the UTF-16 reading, whose conversion is kept in
        // `scratch`.
        if (isValidUtf8(bytes)) return bytes;
    }
    scratch = toUtf8(statement.columnText16(column));
    return scratch;
}

}  // namespace norvessa
