#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <QString>

class QLocale;

namespace norvessa {

struct DateTimeParts;

// Capture days of time stamps in the program's own form, without reading each
// one: a stamp is the day's text, a blank and the time's text (dateTimeText),
// and a history has few days and at most 86,400 times of day, each seen again
// and again. A part is taken as the program's own when writing what it reads
// gives it back exactly, so its day is the one the full reading gives (that
// reading reads back what dateTimeText writes). Anything else is left to the
// full reading, with its errors. The locale must outlive this.
class StampDays {
  public:
    explicit StampDays(const QLocale& locale);

    // The day (a Julian day number), or nothing when the stamp must be read in full.
    std::optional<std::int64_t> ownDay(std::u16string_view stamp);
    // What the full reading of a stamp found; the time part is learnt from it.
    void learn(std::u16string_view stamp, const DateTimeParts& parts);

  private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view s) const { return std::hash<std::u16string_view>()(s); }
    };
    static constexpr std::size_t kMaxTimes = 86400 * 2;

    std::size_t endOfDate(std::u16string_view stamp) const;
    std::optional<std::int64_t> dateDay(std::u16string_view date);

    const QLocale& locale_;
    const QString dateFormat_, timeFormat_;
    qsizetype dateBlanks_ = 0;
    std::u16string lastDate_;
    std::optional<std::int64_t> lastDay_;
    std::unordered_map<std::u16string, std::optional<std::int64_t>, Hash, std::equal_to<>> dates_;
    std::unordered_map<std::u16string, bool, Hash, std::equal_to<>> times_;
};

// The capture day of a time stamp, read as dateTimeText writes it (through
// `days` where it can); nothing when the text is no date and time.
std::optional<std::int64_t> stampDay(std::u16string_view stamp, const QLocale& locale, StampDays& days);

}  // namespace norvessa
