#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QString>

class QLocale;

namespace norvessa {

struct DateTimeParts;
class ClipStatement;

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

    // The day (a Julian day number) of a stamp in UTF-8, or nothing when the
    // stamp must be read in full.
    std::optional<std::int64_t> ownDay(std::string_view stamp);
    // What the full reading of a stamp found; the time part is learnt from it.
    void learn(std::string_view stamp, const DateTimeParts& parts);

  private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    static constexpr std::size_t kMaxTimes = 86400 * 2;

    // Times of day in the program's own form are a few bytes: they are kept
    // packed in one open-addressed table, looked up once a row without a
    // string compare or a pointer to follow; longer ones go to times_.
    struct TimeSlot {
        std::uint64_t head = 0, tail = 0;
        std::uint8_t length = 0;
        std::uint8_t state = 0;  // 0 empty, 1 the program's own, 2 not
    };
    static constexpr std::size_t kPackedBytes = 16;
    static TimeSlot packed(std::string_view time);
    static std::size_t slotHash(const TimeSlot& key);
    const TimeSlot* findTime(std::string_view time) const;
    void addTime(std::string_view time, bool own);

    std::size_t endOfDate(std::string_view stamp) const;
    std::optional<std::int64_t> dateDay(std::string_view date);

    const QLocale& locale_;
    const QString dateFormat_, timeFormat_;
    qsizetype dateBlanks_ = 0;
    std::string lastDate_;
    std::optional<std::int64_t> lastDay_;
    std::unordered_map<std::string, std::optional<std::int64_t>, Hash, std::equal_to<>> dates_;
    std::unordered_map<std::string, bool, Hash, std::equal_to<>> times_;
    std::vector<TimeSlot> timeSlots_;
    std::size_t timeCount_ = 0;
};

// The capture day of a time stamp in UTF-8, read as dateTimeText writes it
// (through `days` where it can); nothing when the text is no date and time.
std::optional<std::int64_t> stampDay(std::string_view stamp, const QLocale& locale, StampDays& days);

// A time stamp column as UTF-8 for StampDays: the stored bytes where the file
// keeps valid UTF-8 (no conversion), SQLite's UTF-16 reading of it otherwise,
// written into `scratch`. Valid until the next step.
std::string_view stampText(ClipStatement& statement, int column, bool utf8File, std::string& scratch);

}  // namespace norvessa
