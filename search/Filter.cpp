#include "search/Filter.h"

#include <QDate>
#include <QLocale>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "cliplist/ClipList.h"
#include "core/Error.h"
#include "core/Utf8.h"
#include "store/ClipDatabase.h"
#include "store/DateTimeText.h"
#include "store/SearchScan.h"
#include "store/StampDays.h"
#include "store/Statements.h"

namespace norvessa {

namespace {

// How often a byte value is the low byte of a code unit in ordinary text, in
// rough per-ten-thousand figures (English letter frequencies, with line breaks,
// digits and capitals); every other value counts as rare. The low byte 0 stands
// for every high byte of ASCII text, so it is never a good anchor.
const std::array<std::uint16_t, 256>& lowByteFrequency() {
    static const std::array<std::uint16_t, 256> table = [] {
        std::array<std::uint16_t, 256> f{};
        f.fill(10);
        const char* common = " etaoinsrhldcumfpgwyb";
        const std::uint16_t share[] = {1800, 1000, 750, 650, 620, 580, 570, 520, 500, 450, 330,
                                       330,  230,  230, 200, 180, 160, 160, 150, 140, 120};
        for (int i = 0; common[i] != '\0'; ++i) f[static_cast<unsigned char>(common[i])] = share[i];
        for (char c = 'A'; c <= 'Z'; ++c) f[static_cast<unsigned char>(c)] = 30;
        for (char c = '0'; c <= '9'; ++c) f[static_cast<unsigned char>(c)] = 40;
        f['v'] = 80;
        f['k'] = 60;
        f['x'] = 15;
        f['j'] = f['q'] = 10;
        f['z'] = 7;
        f[','] = f['.'] = f['\r'] = 100;
        f['\n'] = 150;
        f['\t'] = 50;
        f[0] = 5000;
        return f;
    }();
    return table;
}

// A needle in UTF-16, searched for in the text SQLite hands out without copying
// it. The needle's rarest-looking code unit is the anchor: memchr finds its low
// byte (a vectorised scan), a hit on the high byte of a unit is passed over, and
// the whole needle is compared around each real hit. This beats a skip-table
// search for the short needles people type, most of all for single letters.
// Code-unit matching of well-formed UTF-16 is character matching: a needle never
// starts or ends inside a surrogate pair.
class NeedleSearcher {
  public:
    explicit NeedleSearcher(std::u16string needle) : needle_(std::move(needle)) {
        const auto& freq = lowByteFrequency();
        for (std::size_t i = 1; i < needle_.size(); ++i)
            if (freq[needle_[i] & 0xFF] < freq[needle_[anchor_] & 0xFF]) anchor_ = i;
    }

    // An empty needle never holds, and so an empty text never holds either.
    bool foundIn(std::u16string_view text) const {
        const std::size_t m = needle_.size();
        const std::size_t n = text.size();
        if (m == 0 || n < m) return false;
        const char16_t* hay = text.data();
        const auto* bytes = reinterpret_cast<const unsigned char*>(hay);
        const char16_t unit = needle_[anchor_];
        const auto low = static_cast<unsigned char>(unit & 0xFF);
        // The anchor can stand at units anchor_ to n - m + anchor_.
        std::size_t from = anchor_ * 2;
        const std::size_t to = (n - m + anchor_ + 1) * 2;
        while (from < to) {
            const void* hit = std::memchr(bytes + from, low, to - from);
            if (hit == nullptr) return false;
            const auto at = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - bytes);
            if (at % 2 != kLowByteParity) {
                from = at + 1;
                continue;
            }
            const std::size_t j = at / 2;
            if (hay[j] == unit && std::memcmp(hay + j - anchor_, needle_.data(), m * sizeof(char16_t)) == 0)
                return true;
            from = at + 2 - kLowByteParity;
        }
        return false;
    }

  private:
    // Where a unit's low byte lies in memory.
    static constexpr std::size_t kLowByteParity = std::endian::native == std::endian::little ? 0 : 1;

    std::u16string needle_;
    std::size_t anchor_ = 0;
};

// The same search on UTF-8 bytes, for texts stored as valid UTF-8: SQLite then
// hands them out as they are, where the UTF-16 search needs each converted
// first. A well-formed needle matches well-formed UTF-8 only at character
// boundaries, so byte matching is character matching here too, with the same
// results as on the UTF-16 form of both.
class Utf8NeedleSearcher {
  public:
    explicit Utf8NeedleSearcher(const std::u16string& needle) : needle_(toUtf8(needle)) {
        const auto& freq = lowByteFrequency();
        for (std::size_t i = 1; i < needle_.size(); ++i)
            if (freq[static_cast<unsigned char>(needle_[i])] <
                freq[static_cast<unsigned char>(needle_[anchor_])])
                anchor_ = i;
    }

    bool foundIn(std::string_view text) const {
        const std::size_t m = needle_.size();
        const std::size_t n = text.size();
        if (m == 0 || n < m) return false;
        const char* hay = text.data();
        const char unit = needle_[anchor_];
        std::size_t from = anchor_;
        const std::size_t to = n - m + anchor_ + 1;
        while (from < to) {
            const void* hit = std::memchr(hay + from, unit, to - from);
            if (hit == nullptr) return false;
            const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - hay);
            if (std::memcmp(hay + at - anchor_, needle_.data(), m) == 0) return true;
            from = at + 1;
        }
        return false;
    }

  private:
    std::string needle_;
    std::size_t anchor_ = 0;
};

[[noreturn]] void notADateTime(const std::string& text) {
    throw AppError("'" + text + "' is not a valid date and time");
}

// The text as a day, or the conversion error naming the text.
qint64 readDay(const std::string& text, const QLocale& locale) {
    const auto parts = readDateTimeParts(text, locale);
    if (!parts) notADateTime(text);
    return parts->date().toJulianDay();
}

// The clip's capture day: its TimeStamp read as a date and time, written as
// "yyyy-mm-dd" and read back, which drops the time of day.
qint64 clipDay(std::string_view timeStamp, const QLocale& locale, StampDays& days) {
    if (const auto day = days.ownDay(timeStamp)) return *day;
    const std::string text(timeStamp);
    const auto parts = readDateTimeParts(text, locale);
    if (!parts) notADateTime(text);
    const qint64 day = readDay(isoDateText(parts->date()), locale);
    days.learn(timeStamp, *parts);
    return day;
}

// A date input's day. The input is read for every clip that reaches its test;
// the same text gives the same day, so the last reading is kept.
class BoundReader {
  public:
    BoundReader(const std::function<std::string()>& input, const QLocale& locale)
        : input_(input), locale_(locale) {}

    qint64 day() {
        std::string text = input_ ? input_() : std::string();
        if (!last_ || text != lastText_) {
            const qint64 d = readDay(text, locale_);
            lastText_ = std::move(text);
            last_ = d;
        }
        return *last_;
    }

  private:
    const std::function<std::string()>& input_;
    const QLocale& locale_;
    std::string lastText_;
    std::optional<qint64> last_;
};

std::string firstTitleChars(std::u16string_view title) {
    // 40 characters are at most 80 code units; the rest is never shown.
    return firstChars(toUtf8(title.substr(0, 2 * kTitleChars)), kTitleChars);
}

}  // namespace

SearchOutcome runSearchFilter(ClipDatabase& db, const SearchCriteria& criteria, ClipList& searchResults,
                              const std::function<void(std::int32_t)>& showSearched) {
    searchResults.clearEntries();
    if (!criteria.anyTicked()) return SearchOutcome::NothingTicked;

    const NeedleSearcher title(toUtf16(criteria.titleText));
    const NeedleSearcher creator(toUtf16(criteria.creatorText));
    const std::u16string contentNeedle = toUtf16(criteria.contentText);
    const NeedleSearcher content(contentNeedle);
    const Utf8NeedleSearcher contentUtf8(contentNeedle);
    const QLocale locale = QLocale::system();
    StampDays days(locale);
    // In a UTF-8 file a text comes out as it is stored; in a UTF-16 one it is
    // searched as SQLite holds it.
    const bool utf8File = db.storesUtf8();
    std::string stampScratch;
    BoundReader before(criteria.beforeText, locale);
    BoundReader after(criteria.afterText, locale);

    auto show = [&] {
        if (showSearched) showSearched(searchResults.count());
    };

    SearchScan scan(db);
    while (scan.next()) {
        // Picture clips are never found; their content is not even read.
        if (scan.kind() != ClipKind::Text) continue;

        // The ticked criteria in their fixed order, stopping at the first that
        // fails. A column is read only when a criterion needs it.
        bool passes = true;
        if (criteria.title) passes = title.foundIn(scan.title16());
        if (passes && criteria.creator) passes = creator.foundIn(scan.creator16());
        if (passes && (criteria.before || criteria.after)) {
            const qint64 day = clipDay(scan.timeStamp(utf8File, stampScratch), locale, days);
            if (criteria.before) passes = day <= before.day();
            if (passes && criteria.after) passes = day >= after.day();
        }
        if (passes && criteria.content) {
            const std::string_view bytes = utf8File ? scan.contentUtf8() : std::string_view();
            // Texts other programs stored as broken UTF-8 keep SQLite's reading of them.
            passes = utf8File && isValidUtf8(bytes) ? contentUtf8.foundIn(bytes)
                                                    : content.foundIn(scan.content16());
        }

        if (passes) {
            // A title stored as valid UTF-8 is cut as it is; one SQLite has to
            // read for us goes the way it always went.
            const std::string_view stored = scan.titleUtf8();
            if (utf8File && isValidUtf8(stored))
                searchResults.append(scan.id(), stored.substr(0, firstCharsBytes(stored, kTitleChars)),
                                     ClipKind::Text);
            else
                searchResults.append(scan.id(), firstTitleChars(scan.title16()), ClipKind::Text);
        }
        show();
    }
    show();
    return SearchOutcome::Finished;
}

}  // namespace norvessa
