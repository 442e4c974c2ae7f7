/*
 * Runs the clip search on temporary databases and checks which clips it finds, in what order, and
 * which counts it reports on the way. Fixture tests store clips with add, tick conditions in a
 * SearchCriteria and call run, which leaves the hits in results and the reported counts in shown.
 * IDs are counted up from lastId, so the expected lists mostly follow the order of the add calls.
 * The tests outside the fixture open files of their own, to choose the text encoding or to fill in
 * thousands of rows with plain SQL.
 */
#include "search/Filter.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "cliplist/ClipList.h"
#include "core/Error.h"
#include "store/ClipDatabase.h"
#include "store/DateTimeText.h"
#include "store/Statements.h"
#include "tests/store/ClipsFile.h"

namespace norvessa {
namespace {

// The time stamps are written and read in the system locale: the test pins it,
// and a zone with daylight saving, before anything reads them, so it runs the
// same from ctest and from a shell.
[[maybe_unused]] const bool kLocalePinned = [] {
    ::setenv("LC_ALL", "en_US.UTF-8", 1);
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    // The value itself is of no use: initialising a constant at namespace scope is what makes the
    // calls above run before main.
    return true;
}();

// Midnight, the default, is written as a date with no time after it, so a test that needs a time
// in the stamp must pass one.
std::string stamp(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return dateTimeText(QDateTime(QDate(y, mo, d), QTime(h, mi, s)));
}

// One database file and one connection per test. The same results list serves all runs of a test,
// so entries left over from an earlier search would show up in the next comparison.
class SearchFilter : public ::testing::Test {
  protected:
    SearchFilter() {
        db.setFileName(clips.file());
        db.open();
    }

    // A clip as capture stores it; the ID is the next one unless given.
    void add(const std::string& title, const std::string& content,
             const std::string& timeStamp = stamp(2009, 10, 1, 12), ClipKind kind = ClipKind::Text,
             const std::string& creator = "/usr/bin/xclip") {
        NewClip clip;
        // Counting up happens before use, so the first clip gets ID 1. A test picks an ID by
        // setting lastId to one less.
        clip.id = ++lastId;
        clip.title = title;
        clip.creator = creator;
        clip.timeStamp = timeStamp;
        clip.kind = kind;
        clip.size = static_cast<std::int32_t>(content.size());
        // For a picture, `content` sets only the size, and a six-byte stub takes the place of the
        // image. Its length is spelled out because the zero bytes would otherwise end it after
        // "BM".
        if (kind == ClipKind::Text)
            clip.text = content;
        else
            clip.bitmap = QByteArray("BM\0\0\0\0", 6);
        insertClip(db, clip);
    }

    // Only `shown` is cleared here. Emptying `results` is left to the filter, which
    // NothingTickedEmptiesTheResultsAndShowsNothing depends on. An AppError from the search passes
    // through to the test.
    SearchOutcome run(const SearchCriteria& c) {
        shown.clear();
        return runSearchFilter(db, c, results, [this](std::int32_t n) { shown.push_back(n); });
    }

    // Keeps the order of the list, so a comparison checks the order of the hits as well as the
    // hits.
    std::vector<std::int64_t> ids() const {
        std::vector<std::int64_t> out;
        for (const ClipListEntry& e : results.entries()) out.push_back(e.id);
        return out;
    }

    static SearchCriteria titleIs(const std::string& text) {
        SearchCriteria c;
        c.title = true;
        c.titleText = text;
        return c;
    }

    // The date conditions hold functions that the search calls when it needs the text. The lambda
    // keeps its own copy, so the argument may be a temporary.
    static std::function<std::string()> fixed(const std::string& text) {
        return [text] { return text; };
    }

    // Declared before db, so the connection is destroyed before the file it has open is cleaned
    // up.
    test::TempClips clips;
    ClipDatabase db;
    ClipList results;
    // The counts passed to the callback during the last run, in order, including those reported
    // before an error.
    std::vector<std::int32_t> shown;
    std::int64_t lastId = 0;
};

struct TextCase {
    const char* what;
    SearchCriteria criteria;
    std::vector<std::int64_t> found;
};

// Clips 1 and 2 differ in the case of their first letter, clip 3 is empty, and clip 4 mixes
// two-byte letters with an emoji that takes a surrogate pair in UTF-16.
TEST_F(SearchFilter, TextCriteriaMatchContiguousCaseSensitiveRunsOfTheFullText) {
    add("Invoice 2009", "Dear customer, please pay");                                           // 1
    add("invoice draft", "nothing to pay", stamp(2009, 10, 1), ClipKind::Text, "/opt/editor");  // 2
    add("", "");                                 // 3: empty title and content
    add("Straße 12 😀 end", "Grüße 😀 und mehr");  // 4

    auto creator = [](const char* text) {
        SearchCriteria c;
        c.creator = true;
        c.creatorText = text;
        return c;
    };
    auto content = [](const char* text) {
        SearchCriteria c;
        c.content = true;
        c.contentText = text;
        return c;
    };
    auto titleAndContent = [](const char* title, const char* text) {
        SearchCriteria c;
        c.title = c.content = true;
        c.titleText = title;
        c.contentText = text;
        return c;
    };
    // Ticked conditions must all hold: "invoice" with "please" finds nothing, as clip 2 has the
    // title and clip 1 the content. Clip 3 is still found by its creator, so empty fields that are
    // not asked about do not rule a clip out. A percent sign is an ordinary character here, not a
    // LIKE pattern.
    const TextCase cases[] = {
        {"run inside the title", titleIs("voice 2"), {1}},
        {"first letter's case differs", titleIs("invoice"), {2}},
        {"whole title", titleIs("Invoice 2009"), {1}},
        {"longer than the title", titleIs("Invoice 20099"), {}},
        {"not contiguous", titleIs("Invoice2009"), {}},
        {"no trimming", titleIs(" Invoice"), {}},
        {"no wildcards", titleIs("Inv%"), {}},
        {"non-ASCII and a pair", titleIs("ße 12 😀"), {4}},
        {"empty input never holds", titleIs(""), {}},
        {"creator", creator("xclip"), {1, 3, 4}},
        {"creator case", creator("XCLIP"), {}},
        {"content", content("pay"), {1, 2}},
        {"content non-ASCII", content("ße 😀 u"), {4}},
        {"empty content input", content(""), {}},
        {"title and content both hold", titleAndContent("nvoice", "please"), {1}},
        {"title holds, content not", titleAndContent("invoice", "please"), {}},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(run(c.criteria), SearchOutcome::Finished) << c.what;
        EXPECT_EQ(ids(), c.found) << c.what;
        for (const ClipListEntry& e : results.entries()) EXPECT_EQ(e.kind, ClipKind::Text);
    }
}

TEST_F(SearchFilter, EmptyInputShowsZeroAfterEveryClipAndAtTheEnd) {
    add("a", "x");
    add("b", "y");
    run(titleIs(""));
    EXPECT_TRUE(results.empty());
    // One count after each of the two clips and one at the end.
    EXPECT_EQ(shown, (std::vector<std::int32_t>{0, 0, 0}));
}

TEST_F(SearchFilter, NothingTickedEmptiesTheResultsAndShowsNothing) {
    add("Invoice", "x");
    run(titleIs("Invoice"));
    // Makes sure there is an entry to lose; otherwise the empty list below would prove nothing.
    ASSERT_EQ(results.count(), 1);
    SearchCriteria none;
    none.titleText = "Invoice";  // typed but not ticked
    EXPECT_EQ(run(none), SearchOutcome::NothingTicked);
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(shown.empty());
}

TEST_F(SearchFilter, CountIsShownPerTextClipNeverForPictures) {
    add("A match", "1");
    add("picture", "", stamp(2009, 10, 1), ClipKind::Bitmap);
    add("B", "2");
    add("C match", "3");
    add("picture match", "", stamp(2009, 10, 1), ClipKind::Bitmap);
    run(titleIs("match"));
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{1, 4}));
    // "A match" gives 1, "B" leaves it at 1, "C match" makes it 2, and the end repeats 2. The
    // pictures add no count, and the last one is not found although its title holds the word.
    EXPECT_EQ(shown, (std::vector<std::int32_t>{1, 1, 2, 2}));
}

TEST_F(SearchFilter, PicturesAreNeverFoundAndATableWithoutTextShowsZero) {
    add("Graphic: 1", "", stamp(2009, 10, 1), ClipKind::Bitmap);
    add("Graphic: 2", "", stamp(2009, 10, 2), ClipKind::Bitmap);
    SearchCriteria everything;
    everything.after = true;
    // Every stamp in this test is later than 1990, so the date lets all clips through and only
    // their kind can keep the pictures out.
    everything.afterText = fixed("1990-01-01");
    run(everything);
    EXPECT_TRUE(results.empty());
    // The single 0 is the count at the end; the two pictures gave none.
    EXPECT_EQ(shown, (std::vector<std::int32_t>{0}));

    add("text", "t", stamp(2009, 10, 3));
    run(everything);
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{3}));
}

TEST_F(SearchFilter, ResultsKeepTheOrderOfInsertionNotOfIds) {
    for (std::int64_t id : {30, 10, 20}) {
        // add counts up first, so this gives the clip exactly `id`. The rows are stored as 30, 10,
        // 20, which neither ascending nor descending IDs would reproduce.
        lastId = id - 1;
        add("clip " + std::to_string(id), "c");
    }
    run(titleIs("clip"));
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{30, 10, 20}));
}

TEST_F(SearchFilter, LongTitleIsSearchedInFullAndListedByItsFirstFortyCharacters) {
    // 60 characters, two bytes each; the search text is characters 45 to 50.
    std::string title;
    // The run to be found starts after character 40, so a search in the shortened title that the
    // list shows would miss it.
    for (int i = 1; i <= 60; ++i) title += (i >= 45 && i <= 50) ? "ä" : "é";
    std::string needle;
    for (int i = 0; i < 6; ++i) needle += "ä";
    add(title, "body");
    run(titleIs(needle));
    ASSERT_EQ(results.count(), 1);
    std::string first40;
    for (int i = 0; i < 40; ++i) first40 += "é";
    // The cut counts characters, not bytes: 40 letters are 80 bytes here, and a cut at 40 bytes
    // would keep only 20 of them.
    EXPECT_EQ(results.titleAt(0), first40);
}

struct DayCase {
    const char* what;
    bool before, after;
    const char* beforeText;
    const char* afterText;
    std::vector<std::int64_t> found;
};

// The clips lie on both sides of each midnight around 1 October. An upper bound of that day must
// still take in clip 4 at 23:59:59 but not clip 5 one second later, and a lower bound must leave
// out clip 1.
TEST_F(SearchFilter, DateBoundsAreInclusiveWholeDays) {
    add("sep 30 late", "", stamp(2009, 9, 30, 23, 59, 59));  // 1
    add("oct 1 midnight", "", stamp(2009, 10, 1));           // 2, written without a time
    add("oct 1 noon", "", stamp(2009, 10, 1, 12, 0, 0));     // 3
    add("oct 1 last", "", stamp(2009, 10, 1, 23, 59, 59));   // 4
    add("oct 2 midnight", "", stamp(2009, 10, 2));           // 5
    add("picture oct 1", "", stamp(2009, 10, 1, 8), ClipKind::Bitmap);
    // Confirms that clips 2 and 5 really test stamps without a time.
    ASSERT_EQ(stamp(2009, 10, 1).find(' '), std::string::npos);

    // The day may be padded with a space or a zero. Bounds in the wrong order are no error; they
    // just find nothing. Clip 6, the picture, appears in no row although its day fits several.
    const DayCase cases[] = {
        {"same day both", true, true, "2009-10- 1", "2009-10- 1", {2, 3, 4}},
        {"same day, padded", true, true, "2009-10-01", "2009-10-01", {2, 3, 4}},
        {"before only", true, false, "2009-10- 1", "", {1, 2, 3, 4}},
        {"after only", false, true, "", "2009-10- 1", {2, 3, 4, 5}},
        {"after, before everything", false, true, "", "1999-01-01", {1, 2, 3, 4, 5}},
        {"before earlier than after", true, true, "2009-09-30", "2009-10- 2", {}},
        {"before a day early", true, false, "2009- 9-29", "", {}},
    };
    for (const DayCase& c : cases) {
        SearchCriteria s;
        s.before = c.before;
        s.after = c.after;
        // An unticked bound gets its empty text here too. That text would be an error if it were
        // read, so these cases also show that an unticked date is left alone.
        s.beforeText = fixed(c.beforeText);
        s.afterText = fixed(c.afterText);
        run(s);
        EXPECT_EQ(ids(), c.found) << c.what;
    }
}

// The title is tested before the date. With a title that fits no clip, the bad date is never asked
// for and the search ends normally.
TEST_F(SearchFilter, UnreadableDateInputIsReportedOnlyWhenAClipReachesItsTest) {
    add("Invoice", "x");
    add("Letter", "y");
    int reads = 0;
    SearchCriteria c = titleIs("Nothing like it");
    c.before = true;
    c.beforeText = [&reads] {
        ++reads;
        return std::string("2009-13-01");
    };
    EXPECT_EQ(run(c), SearchOutcome::Finished);
    EXPECT_EQ(reads, 0);

    // "Invoice" still fails on its title; "Letter" passes and is the first clip to need the date,
    // which is then read once and reported.
    c.titleText = "Letter";
    try {
        run(c);
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_STREQ(e.what(), "'2009-13-01' is not a valid date and time");
    }
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(shown, (std::vector<std::int32_t>{0}));  // after "Invoice", before "Letter"

    // A blank day, no text at all, and two days the calendar does not have. The title is still
    // "Letter", so each run reaches the date test.
    for (const char* bad : {"2009-10-  ", "", "2009-02-30", "2009-10-32"}) {
        c.beforeText = fixed(bad);
        EXPECT_THROW(run(c), AppError) << "[" << bad << "]";
    }
}

TEST_F(SearchFilter, UnreadableTimeStampStopsTheFilterKeepingTheEntriesSoFar) {
    add("A", "x", stamp(2009, 10, 1, 9));
    add("B", "x", stamp(2009, 10, 1, 10));
    add("C", "x", "garbage");
    add("D", "x", stamp(2009, 10, 1, 11));
    SearchCriteria c;
    c.after = true;
    c.afterText = fixed("2009-01-01");
    try {
        run(c);
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_STREQ(e.what(), "'garbage' is not a valid date and time");
    }
    // Clips 1 and 2 were added before the error and stay listed; clip 4 after it was never looked
    // at.
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{1, 2}));
    // A search that finished would have repeated the 2 at the end; the error comes before that
    // last count.
    EXPECT_EQ(shown, (std::vector<std::int32_t>{1, 2}));
    // The statement did not stay open on the connection.
    EXPECT_EQ(db.openStatements(), 0u);

    // A clip that fails an earlier criterion never has its TimeStamp read.
    c.title = true;
    // Clip 3 now fails on its title "C", so its unreadable stamp no longer stops the search before
    // clip 4.
    c.titleText = "D";
    EXPECT_EQ(run(c), SearchOutcome::Finished);
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{4}));
}

// A UTF-8 file's stamps are read as stored, a UTF-16 file's through SQLite's
// conversion: both find the same days, and a stamp of broken UTF-8 is named in
// the error as SQLite reads it.
TEST(SearchFilterStamps, DaysAreTheSameInEitherEncodingAndBrokenBytesAreNamedAsRead) {
    for (const std::string encoding : {"UTF-8", "UTF-16le"}) {
        SCOPED_TRACE(encoding);
        test::TempClips clips(encoding);
        ClipDatabase db;
        db.setFileName(clips.file());
        db.open();
        // Clip 1 lies one second before 2 October, clip 2 on its midnight with no time written,
        // clip 3 in its morning and clip 4 one second into 3 October.
        const std::string stamps[] = {stamp(2009, 10, 1, 23, 59, 59), stamp(2009, 10, 2),
                                      stamp(2009, 10, 2, 7), stamp(2009, 10, 3, 0, 0, 1)};
        for (std::int64_t id = 1; id <= 4; ++id) {
            NewClip clip = test::textClip(id, "text " + std::to_string(id));
            clip.timeStamp = stamps[id - 1];
            insertClip(db, clip);
        }
        ClipList results;
        // Searches with one bound only, the lower one if `after` is true and the upper one if not.
        // Each conditional expression names the field itself, so the assignment goes to the chosen
        // one.
        auto found = [&](bool after, const std::string& day) {
            SearchCriteria c;
            (after ? c.after : c.before) = true;
            (after ? c.afterText : c.beforeText) = [day] { return day; };
            runSearchFilter(db, c, results, nullptr);
            std::vector<std::int64_t> ids;
            for (const ClipListEntry& e : results.entries()) ids.push_back(e.id);
            return ids;
        };
        EXPECT_EQ(found(true, "2009-10-02"), (std::vector<std::int64_t>{2, 3, 4}));
        EXPECT_EQ(found(false, "2009-10-02"), (std::vector<std::int64_t>{1, 2, 3}));
        EXPECT_EQ(found(true, "2009-10-03"), (std::vector<std::int64_t>{4}));

        if (encoding != "UTF-8") continue;
        // The stored bytes are ff and then "2009". No valid UTF-8 contains ff, and the cast makes
        // SQLite store the bytes as text without checking them.
        test::RawConnection(clips.file())
            .exec("update ClipsData set TimeStamp = cast(x'ff32303039' as text) where ID = 3;");
        try {
            found(true, "2009-10-02");
            ADD_FAILURE() << "no error";
        } catch (const AppError& e) {
            // The literal is split because a hex escape takes in all hex digits that follow: the 2
            // of 2009 would become part of \xBD.
            EXPECT_STREQ(e.what(),
                         "'\xEF\xBF\xBD"
                         "2009' is not a valid date and time");
        }
    }
}

// A history with thousands of distinct times of day (the search keeps each
// one it has read): every clip's day is the one its stamp was written for.
TEST(SearchFilterStamps, ThousandsOfDistinctTimesGiveTheDaysTheyWereWrittenFor) {
    test::TempClips clips;
    // From here 9000 steps of 97 seconds run to 02:28:30 on 8 March, across the leap day. As 97
    // and the 86400 seconds of a day share no factor, no time of day occurs twice.
    const QDateTime first(QDate(2024, 2, 27), QTime(0, 0, 7));
    constexpr int kClips = 9000;
    constexpr int kStepSeconds = 97;  // wanders through the times of day, crosses midnight often
    {
        test::RawConnection raw(clips.file());
        std::string sql = "begin;";
        for (int i = 0; i < kClips; ++i)
            sql += "insert into ClipsData (ID, Title, TimeStamp, DataFormat, Content) values (" +
                   std::to_string(i + 1) + ", 't', '" +
                   dateTimeText(first.addSecs(qint64{i} * kStepSeconds)) + "', 1, 'x');";
        // All rows go into one transaction, since a commit for each of the 9000 inserts would be
        // slow.
        raw.exec(sql + "commit;");
    }
    ClipDatabase db;
    db.setFileName(clips.file());
    db.open();
    // The leap day, the day after it, and the last day that the clips cover in full.
    for (const QDate day : {QDate(2024, 2, 29), QDate(2024, 3, 1), QDate(2024, 3, 7)}) {
        SCOPED_TRACE(isoDateText(day).c_str());
        for (const bool after : {true, false}) {
            SearchCriteria c;
            (after ? c.after : c.before) = true;
            const std::string text = isoDateText(day);
            (after ? c.afterText : c.beforeText) = [text] { return text; };
            ClipList results;
            runSearchFilter(db, c, results, nullptr);
            std::vector<std::int64_t> expected;
            // The expected days come from the QDateTime values, not from the stored text, so a
            // mistake in reading the stamps cannot hide in both lists.
            for (int i = 0; i < kClips; ++i) {
                const QDate d = first.addSecs(qint64{i} * kStepSeconds).date();
                if (after ? d >= day : d <= day) expected.push_back(i + 1);
            }
            std::vector<std::int64_t> ids;
            for (const ClipListEntry& e : results.entries()) ids.push_back(e.id);
            EXPECT_EQ(ids, expected);
        }
    }
    // A time no clock shows, after a day whose times were all read, is still
    // read in full and reported.
    const std::string last = dateTimeText(first.addSecs(qint64{kClips - 1} * kStepSeconds));
    // Keeps the text up to and including its last space and puts an impossible hour and minute
    // after it.
    const std::string bad = last.substr(0, last.rfind(' ') + 1) + "29:61:00";
    test::RawConnection(clips.file())
        .exec("update ClipsData set TimeStamp = '" + bad + "' where ID = " + std::to_string(kClips) + ";");
    SearchCriteria c;
    c.after = true;
    // Earlier than every clip, so the lower bound passes them all and the search goes on to the
    // changed last row.
    c.afterText = [] { return std::string("2024-02-01"); };
    ClipList results;
    EXPECT_THROW(runSearchFilter(db, c, results, nullptr), AppError) << bad;
}

// The substring search against a plain reference, on texts over an alphabet that
// makes the search's shortcuts matter: characters sharing a UTF-16 low byte
// ("A", "Ł", "Ɂ" are U+0041, U+0141, U+0241), a high byte equal to a low byte
// ("䄀" is U+4100), a low byte of 0 ("Ā" is U+0100), surrogate pairs, repeats,
// and needles at the very start and end of a text.
TEST_F(SearchFilter, ContentSearchAgreesWithAPlainSubstringSearch) {
    const std::vector<std::string> alphabet = {"A", "Ł", "b", "a", "😀", "ɁA", " ", "䄀", "Ā", "x"};
    // The seed is fixed and the C++ standard lays down what mt19937 yields, so a failing text
    // comes back on the next run.
    std::mt19937 rng(12345);
    auto randomText = [&](std::size_t chars) {
        std::string s;
        for (std::size_t i = 0; i < chars; ++i) s += alphabet[rng() % alphabet.size()];
        return s;
    };
    std::vector<std::string> texts;
    for (int i = 0; i < 120; ++i) {
        // Between 0 and 59 pieces, so a text may be empty. The text at index i belongs to the clip
        // with ID i + 1, which the expected list relies on.
        texts.push_back(randomText(rng() % 60));
        add("t", texts.back());
    }
    std::vector<std::string> needles = {"A",  "Ł",   "😀",  "AŁ", "ŁA", "AA",
                                        "😀😀", "a😀b", "䄀", "Ā",  "xĀ", "A䄀x"};
    for (int i = 0; i < 40; ++i) needles.push_back(randomText(1 + rng() % 5));
    needles.push_back(texts[7]);  // a whole text

    // std::string::find compares UTF-8 bytes, which gives the same answer as comparing characters,
    // because no character's encoding starts inside another's. It would find an empty needle in
    // every text, while the search finds it nowhere, so the reference leaves that case out.
    for (const std::string& needle : needles) {
        SearchCriteria c;
        c.content = true;
        c.contentText = needle;
        run(c);
        std::vector<std::int64_t> expected;
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (!needle.empty() && texts[i].find(needle) != std::string::npos)
                expected.push_back(static_cast<std::int64_t>(i) + 1);
        EXPECT_EQ(ids(), expected) << "[" << needle << "]";
    }
}

TEST_F(SearchFilter, ContentFarIntoALargeTextIsFound) {
    // The needle starts at position 200000, so a search that read only the beginning of a text
    // would miss it. The second clip has the same filler without the needle.
    std::string big(200000, 'x');
    big += "needle";
    add("big", big);
    add("other", std::string(1000, 'x'));
    SearchCriteria c;
    c.content = true;
    c.contentText = "needle";
    run(c);
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{1}));
}

}  // namespace
}  // namespace norvessa
