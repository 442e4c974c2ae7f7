// The file shrinks by what is deleted: pages freed by a deletion go back to the
// file system from the log's thread, after the erasing fold, and a file made
// before that is rewritten once at open to allow it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "store/ClipDatabase.h"
#include "store/Prune.h"
#include "store/Statements.h"
#include "tests/store/ClipsFile.h"
#include "tests/support/Unprivileged.h"

namespace norvessa {
namespace {

using namespace test;
using Ids = std::vector<std::int64_t>;

constexpr std::int64_t kClips = 200;

std::int64_t sizeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

std::string textOf(std::int64_t id) {
    std::string text;
    // Overflow pages, as a long text or a picture has.
    while (text.size() < 9000)
        text += "words-of-clip-" + std::to_string(id) + "-" + std::to_string(text.size());
    return text;
}

// Whether `done` holds within a few seconds (the log's thread works on its own).
bool soon(const std::function<bool()>& done) {
    for (int i = 0; i < 500; ++i) {
        if (done()) return true;
        QThread::msleep(10);
    }
    return done();
}

// A history of kClips long texts, everything folded into the file.
std::int64_t fill(ClipDatabase& db) {
    for (std::int64_t id = 1; id <= kClips; ++id) insertClip(db, textClip(id, textOf(id)));
    EXPECT_TRUE(db.checkpoint());
    return sizeOf(db.fileName());
}

Ids idsInTable(ClipDatabase& db) {
    Ids ids;
    auto statement = db.prepare("select ID, Title from ClipsData;");  // the table, not the index on ID
    while (statement->step() == StepResult::Row) ids.push_back(statement->columnInt64(0));
    return ids;
}

TEST(FreedPages, EachDeletionGivesThemBackAndTheDeletedTextIsNowhere) {
    Ids oldest;
    for (std::int64_t id = 1; id <= kClips - 10; ++id) oldest.push_back(id);
    const struct {
        const char* what;
        std::function<void(ClipDatabase&)> remove;
        std::int64_t left;
    } cases[] = {
        {"a history bound's delete", [&](ClipDatabase& db) { deleteClips(db, oldest); }, 10},
        {"Delete All", [](ClipDatabase& db) { deleteAllClips(db); }, 0},
        {"Delete on the search tab, one clip after another",
         [&](ClipDatabase& db) {
             for (const std::int64_t id : oldest) deleteClip(db, id);
         },
         10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempClips tmp;  // a file as older copies of the program made it
        ClipDatabase db;
        db.setFileName(tmp.file());
        const std::int64_t full = fill(db);
        ASSERT_GT(full, kClips * 9000);
        c.remove(db);
        // What 10 clips need, with room to spare; it was the whole history's size.
        EXPECT_TRUE(soon([&] { return sizeOf(tmp.file()) < full / 8; }))
            << full << " bytes before, " << sizeOf(tmp.file()) << " after";
        EXPECT_EQ(static_cast<std::int64_t>(idsInTable(db).size()), c.left);
        const QByteArray bytes = bytesOnDisk(tmp.file());
        EXPECT_FALSE(bytes.contains("words-of-clip-1-")) << "a deleted clip's text is on the disk";
        EXPECT_EQ(bytes.contains(("words-of-clip-" + std::to_string(kClips) + "-").c_str()), c.left > 0);
        db.close();
    }
}

// An outside reader (the command line listing, a backup) holds an older
// snapshot: the pages stay until it is done, then the file shrinks on its own.
TEST(FreedPages, AReaderInTheWayIsWaitedOut) {
    TempClips tmp;
    ClipDatabase db;
    db.setFileName(tmp.file());
    const std::int64_t full = fill(db);
    {
        RawConnection reader(tmp.file());
        reader.exec("begin;");
        EXPECT_EQ(reader.scalar("select count(*) from ClipsData"), std::to_string(kClips));
        deleteAllClips(db);
        QThread::msleep(300);
        EXPECT_GE(sizeOf(tmp.file()), full) << "the reader's snapshot still needs the pages";
        reader.exec("commit;");
    }
    EXPECT_TRUE(soon([&] { return sizeOf(tmp.file()) < full / 8; })) << sizeOf(tmp.file()) << " bytes";
    EXPECT_FALSE(bytesOnDisk(tmp.file()).contains("words-of-clip-"));
}

// Clips inserted out of ID order, as another program or a restored backup may
// have them: the rewrite keeps their IDs and their order in the table.
TEST(FreedPages, AnOlderFileIsRewrittenOnceAtOpenWithItsClipsAsTheyWere) {
    TempClips tmp;
    {
        RawConnection raw(tmp.file());
        ASSERT_EQ(raw.scalar("PRAGMA auto_vacuum"), "0");
        raw.exec(
            "insert into ClipsData (ID, Title, Content) values (5, 'five', 'e'), (3, 'three', 'c'), "
            "(9, 'nine', 'i');");
    }
    ClipDatabase db;
    db.setFileName(tmp.file());
    EXPECT_EQ(idsInTable(db), (Ids{5, 3, 9}));
    RawConnection raw(tmp.file());
    EXPECT_EQ(raw.scalar("PRAGMA auto_vacuum"), "2");
    EXPECT_EQ(raw.scalar("select group_concat(Title, ',') from ClipsData"), "five,three,nine");
    EXPECT_EQ(raw.scalar("PRAGMA integrity_check"), "ok");
}

// Only a file the program writes is rewritten: a probe and a read-only open
// leave every byte of it as it was.
TEST(FreedPages, AFileOnlyReadOrProbedIsLeftAsItIs) {
    asUnprivilegedUser([] {
        for (const bool readOnly : {false, true}) {
            SCOPED_TRACE(readOnly ? "read-only file" : "probe");
            TempClips tmp;
            RawConnection(tmp.file()).exec("insert into ClipsData (ID, Content) values (1, 'one');");
            const QByteArray before = bytesOnDisk(tmp.file());
            if (readOnly) {
                ASSERT_EQ(::chmod(tmp.file().c_str(), 0400), 0);
            }
            ClipDatabase db;
            db.setFileName(tmp.file());
            if (readOnly)
                db.open();
            else
                db.openWithoutTuning();
            EXPECT_EQ(db.readOnly(), readOnly);
            EXPECT_EQ(idsInTable(db), (Ids{1}));
            db.close();
            EXPECT_EQ(bytesOnDisk(tmp.file()), before);
            ::chmod(tmp.file().c_str(), 0600);
        }
    });
}

}  // namespace
}  // namespace norvessa
