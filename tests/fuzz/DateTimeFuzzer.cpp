// Date-time texts as a damaged or hand-edited database may hold them, read
// under several locales (the first byte picks one, the rest is the text).
//
// Property: whatever reads as a date and time is written back by dateTimeText
// under the same locale into a text that reads as the same value, so a stored
// TimeStamp and the search's reading of it never disagree.
#include <cstdlib>
#include <string>

#include <QDateTime>
#include <QLocale>

#include "store/DateTimeText.h"
#include "tests/fuzz/FuzzCheck.h"

namespace norvessa::fuzz {

namespace {

// Latin and non-Latin digits, 12- and 24-hour clocks, day or month first,
// month names, right-to-left scripts.
const char* const kLocales[] = {"C",     "en_US", "en_GB", "de_DE", "fr_FR", "ja_JP", "zh_CN", "ko_KR",
                                "ar_EG", "fa_IR", "hi_IN", "bn_BD", "he_IL", "th_TH", "ru_RU", "my_MM"};
constexpr std::size_t kLocaleCount = sizeof kLocales / sizeof kLocales[0];

const QLocale& localeFor(std::uint8_t pick) {
    static const auto* locales = [] {
        // One zone without daylight saving, so every wall-clock time exists once.
        ::setenv("TZ", "UTC", 1);
        auto* list = new QLocale[kLocaleCount];
        for (std::size_t i = 0; i < kLocaleCount; ++i) list[i] = QLocale(QString::fromLatin1(kLocales[i]));
        return list;
    }();
    return locales[pick % kLocaleCount];
}

}  // namespace

int dateTimeTarget(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const QLocale& locale = localeFor(data[0]);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::optional<QDateTime> read = readDateTimeText(text, locale);
    if (!read) return 0;
    FUZZ_CHECK(read->isValid(), "an invalid value was read from: " + text);
    // Texts are written with four-digit years; the toolkit's lenient reading also
    // takes a year before 1 or past 9999, which no clip holds and which a
    // locale's own minus sign then writes differently. Only real years count.
    const int year = read->date().year();
    if (year < 1 || year > 9999) return 0;
    const std::string again = dateTimeText(*read, locale);
    const std::optional<QDateTime> reread = readDateTimeText(again, locale);
    FUZZ_CHECK(reread.has_value(),
               locale.name().toStdString() + ": '" + text + "' reads, its rewrite '" + again + "' does not");
    FUZZ_CHECK(*reread == *read, locale.name().toStdString() + ": '" + text + "' reads as " +
                                     read->toString(Qt::ISODateWithMs).toStdString() + ", its rewrite '" +
                                     again + "' as " + reread->toString(Qt::ISODateWithMs).toStdString());
    return 0;
}

}  // namespace norvessa::fuzz
