#include "store/DateTimeText.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace norvessa {
namespace {

// A zone with daylight saving, so local times are not trivially UTC; pinned
// before anything reads it, so the test runs the same from ctest and a shell.
[[maybe_unused]] const bool kZonePinned = [] {
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    return true;
}();

QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

std::string readBack(const std::string& text, const QLocale& locale) {
    const auto value = readDateTimeText(text, locale);
    return value ? value->toString(Qt::ISODate).toStdString() : "invalid";
}

struct WrittenCase {
    const char* locale;
    QDateTime value;
    const char* text;
};

// The texts as a user of each locale sees them: four-digit year, no zone field,
// the locale's AM/PM and its own time separators.
TEST(DateTimeText, WritesShortDateFourDigitYearAndLongTimeWithoutZone) {
    const WrittenCase cases[] = {
        {"en_US", at(2009, 10, 1, 15, 4, 5), "10/1/2009 3:04:05 PM"},
        {"en_US", at(2009, 10, 1, 0, 0, 1), "10/1/2009 12:00:01 AM"},
        {"en_US", at(2009, 10, 1, 12, 0, 0), "10/1/2009 12:00:00 PM"},
        {"de_DE", at(2009, 10, 1, 15, 4, 5), "01.10.2009 15:04:05"},
        {"C", at(2009, 10, 1, 15, 4, 5), "1 Oct 2009 15:04:05"},
        {"en_GB", at(2009, 10, 1, 23, 59, 59), "01/10/2009 23:59:59"},
        {"ja_JP", at(2009, 10, 1, 15, 4, 5), "2009/10/01 15時04分05秒"},
        {"zh_CN", at(2009, 10, 1, 15, 4, 5), "2009/10/1 15:04:05"},  // zone field first in the locale
        {"ko_KR", at(2009, 10, 1, 15, 4, 5), "2009. 10. 1. 오후 3시 4분 5초"},  // "yy" in the locale
        {"fa_IR", at(2009, 10, 1, 15, 4, 5), "۲۰۰۹/۱۰/۱ ۱۵:۰۴:۰۵"},  // zone in brackets in the locale
    };
    for (const WrittenCase& c : cases) {
        EXPECT_EQ(dateTimeText(c.value, QLocale(c.locale)), c.text) << c.locale;
    }
}

TEST(DateTimeText, LeavesOutTheTimeOnlyAtExactMidnight) {
    const QLocale us("en_US");
    EXPECT_EQ(dateTimeText(at(2009, 10, 1), us), "10/1/2009");
    EXPECT_EQ(dateTimeText(at(2009, 10, 1, 0, 0, 0, 1), us), "10/1/2009 12:00:00 AM");
    EXPECT_EQ(dateTimeText(at(2009, 10, 1), QLocale("de_DE")), "01.10.2009");
    EXPECT_EQ(dateTimeText(QDateTime(), us), "");
}

TEST(DateTimeText, SystemLocaleOverloadsUseTheSystemLocale) {
    const QDateTime v = at(2011, 3, 4, 5, 6, 7);
    EXPECT_EQ(dateTimeText(v), dateTimeText(v, QLocale::system()));
    EXPECT_EQ(readDateTimeText(dateTimeText(v)), std::optional<QDateTime>(v));
}

TEST(DateTimeText, ConvertsAnotherTimeSpecToLocalTimeFirst) {
    const QDateTime utc(QDate(2009, 7, 1), QTime(10, 0), Qt::UTC);  // 12:00 in Berlin in summer
    EXPECT_EQ(dateTimeText(utc, QLocale("de_DE")), "01.07.2009 12:00:00");
}

// Every locale Qt knows: what dateTimeText writes reads back as the same day and
// second, whatever digits, month names and AM/PM texts the locale uses.
TEST(DateTimeText, RoundTripsInEveryLocale) {
    const QDateTime values[] = {
        at(2009, 10, 1, 15, 4, 5), at(2023, 12, 31, 23, 59, 59), at(2024, 2, 29),
        at(2009, 1, 1, 0, 0, 1),   at(2009, 1, 1, 12, 0, 0),     at(1999, 7, 9, 9, 5, 7),
    };
    int locales = 0;
    for (const QLocale& locale :
         QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
        ++locales;
        for (const QDateTime& v : values) {
            const std::string text = dateTimeText(v, locale);
            const auto back = readDateTimeText(text, locale);
            ASSERT_TRUE(back.has_value()) << locale.name().toStdString() << " [" << text << "]";
            EXPECT_EQ(*back, v) << locale.name().toStdString() << " [" << text << "]";
        }
    }
    EXPECT_GT(locales, 100);
}

TEST(DateTimeText, DropsSubSecondsOnTheWayBack) {
    const QLocale gb("en_GB");
    EXPECT_EQ(readBack(dateTimeText(at(2009, 10, 1, 0, 0, 0, 500), gb), gb), "2009-10-01T00:00:00");
    EXPECT_EQ(readBack(dateTimeText(at(2009, 10, 1, 23, 59, 59, 999), gb), gb), "2009-10-01T23:59:59");
}

struct ReadCase {
    const char* text;
    const char* expected;  // ISO date-time, or "invalid"
};

// en_US texts: what it writes, the rewrite, and the date inputs with blanks.
TEST(DateTimeText, ReadsLocaleTextsRewritesAndDateInputs) {
    const ReadCase cases[] = {
        {"10/1/2009 3:04:05 PM", "2009-10-01T15:04:05"},
        {"10/1/2009 12:00:00 AM", "2009-10-01T00:00:00"},
        {"10/1/2009 12:30:00 PM", "2009-10-01T12:30:00"},
        {"10/1/2009", "2009-10-01T00:00:00"},
        {"2009-10-01", "2009-10-01T00:00:00"},
        {"2009-10- 1", "2009-10-01T00:00:00"},
        {"2009- 1- 1", "2009-01-01T00:00:00"},
        {"2009-1-1", "2009-01-01T00:00:00"},
        {"2009-10-1 ", "2009-10-01T00:00:00"},
        {"2008-02-29", "2008-02-29T00:00:00"},
        {"", "invalid"},
        {"2009-10-  ", "invalid"},
        {"2009-  -01", "invalid"},
        {"2009-13-01", "invalid"},
        {"2009-00-01", "invalid"},
        {"2009-10-32", "invalid"},
        {"2009-02-30", "invalid"},
        {"2009-02-29", "invalid"},
        {"2009-10-1x", "invalid"},
        {"200-10-01", "invalid"},
        {"2009/10/01", "invalid"},
        {"13/1/2009", "invalid"},
        {"10/1/2009 13:04:05 PM", "invalid"},
        {"10/1/2009 3:04:05", "invalid"},
        {"10/1/2009 3:61:05 PM", "invalid"},
        {"10/1/2009 3:04:05 PM trailing", "invalid"},
        {"1 Oct 2009", "invalid"},  // another locale's text
    };
    const QLocale us("en_US");
    for (const ReadCase& c : cases) {
        EXPECT_EQ(readBack(c.text, us), c.expected) << "[" << c.text << "]";
    }
}

TEST(DateTimeText, DateInputsReadTheSameUnderEveryLocale) {
    for (const char* name : {"C", "de_DE", "ja_JP", "ar_EG", "fa_IR"}) {
        EXPECT_EQ(readBack("2009-10- 1", QLocale(name)), "2009-10-01T00:00:00") << name;
        EXPECT_EQ(readBack("2009-10-  ", QLocale(name)), "invalid") << name;
    }
}

TEST(DateTimeText, IsoDateTextPadsEveryField) {
    EXPECT_EQ(isoDateText(QDate(2009, 1, 2)), "2009-01-02");
    EXPECT_EQ(isoDateText(QDate(999, 12, 31)), "0999-12-31");
    EXPECT_EQ(readBack(isoDateText(QDate(999, 12, 31)), QLocale("en_US")), "0999-12-31T00:00:00");
}

// Where the clocks jump from 00:00 to 01:00 a date alone is still that day:
// the parts keep the calendar day, the date-time is the day's first moment.
class ZoneOverride {
  public:
    explicit ZoneOverride(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneOverride() {
        if (old_)
            setenv("TZ", old_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

  private:
    std::optional<std::string> old_;
};

TEST(DateTimeText, MidnightThatDoesNotExistLocallyStillReadsAsThatDay) {
    ZoneOverride zone("America/Sao_Paulo");  // 2018-11-04 began at 01:00
    const auto parts = readDateTimeParts("2018-11-04", QLocale("pt_BR"));
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(parts->date(), QDate(2018, 11, 4));
    EXPECT_EQ(parts->time(), QTime(0, 0));
    const auto value = readDateTimeText("2018-11-04", QLocale("pt_BR"));
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->date(), QDate(2018, 11, 4));
}

}  // namespace
}  // namespace norvessa
