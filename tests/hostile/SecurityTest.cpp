// What the clip history leaves on the disk: deleted clips gone from the file,
// and the files the program makes readable by their owner alone.
#include <sys/stat.h>

#include <QFile>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "store/ClipDatabase.h"
#include "store/ClipQueries.h"
#include "store/Statements.h"
#include "support/Parts.h"
#include "tests/hostile/HostileFixture.h"

namespace norvessa::testing {
namespace {

class OnDisk : public HostileFixture {
  protected:
    QByteArray fileBytes(const std::string& path) const {
        QFile f(QString::fromStdString(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The file and its write-ahead log: what the history leaves on the disk.
    QByteArray storedBytes() const { return fileBytes(dir.dbPath()) + fileBytes(dir.dbPath() + "-wal"); }
    static mode_t modeOf(const QString& path) {
        struct stat st {};
        return ::stat(path.toLocal8Bit().constData(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
};

// Removes the process umask for the life of a test and puts it back after.
struct OpenUmask {
    OpenUmask() : old(::umask(0)) {}
    ~OpenUmask() { ::umask(old); }
    mode_t old;
};

TEST_F(OnDisk, DeletedClipsAreGoneFromTheDatabaseFile) {
    dir.writeOptions("[Others]\nFirstUse=0\n");
    start();
    // A short secret inside a page, and one long enough for overflow pages.
    const std::string shortSecret = "correct horse battery staple 4417";
    std::string longSecret;
    while (longSecret.size() < 40000) longSecret += "long-secret-" + std::to_string(longSecret.size()) + ";";
    copyElsewhere(shortSecret);
    copyElsewhere(longSecret);
    copyElsewhere("kept");
    ASSERT_EQ(count(), 3);
    ASSERT_TRUE(storedBytes().contains(shortSecret.c_str()));
    ASSERT_TRUE(storedBytes().contains("long-secret-20000"));

    clickRow(2);
    deleteSelectedButton(*form)->click();  // Delete Selected: the short secret
    clickRow(1);
    deleteSelectedButton(*form)->click();  // and the long one
    ASSERT_EQ(count(), 1);
    const QByteArray after = storedBytes();
    EXPECT_FALSE(after.contains(shortSecret.c_str()));
    EXPECT_FALSE(after.contains("long-secret-"));
    EXPECT_TRUE(after.contains("kept"));

    // Delete All the same way.
    copyElsewhere(shortSecret);
    QTimer::singleShot(50, [this] { windows.deleteAllDialog->onOkClicked(); });
    deleteAllButton(*form)->click();
    ASSERT_EQ(count(), 0);
    EXPECT_FALSE(storedBytes().contains(shortSecret.c_str()));
    EXPECT_FALSE(storedBytes().contains("kept"));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.dbPath() + "-journal")));
}

TEST_F(OnDisk, TheSettingsFileIsMadeForItsOwnerOnly) {
    OpenUmask open;
    start();
    const QString ini = QString::fromStdString(dir.appDir() + "option.ini");
    ASSERT_TRUE(QFile::exists(ini));
    EXPECT_EQ(modeOf(ini), 0600u);
}

// Each clip of a database file as "ID:content", newest first.
std::vector<std::string> clipsIn(const std::string& path) {
    ClipDatabase db;
    db.setFileName(path);
    db.openWithoutTuning();
    std::vector<std::string> clips;
    for (const ClipSummary& clip : selectNewestClips(db, 1000))
        clips.push_back(std::to_string(clip.id) + ":" + selectClipContentText(db, clip.id));
    return clips;
}

TEST_F(OnDisk, ABackupKeepsTheOwnerOnlyMode) {
    OpenUmask open;
    ASSERT_EQ(::chmod(dir.dbPath().c_str(), 0600), 0);
    dir.writeOptions("[Others]\nFirstUse=0\n");
    start();
    copyElsewhere("backed up");
    const QString out = outDir();
    const QString fresh = out + "/fresh.db";
    const QString existing = out + "/existing.db";
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("an older backup, readable by everyone");
    }
    ASSERT_EQ(::chmod(existing.toLocal8Bit().constData(), 0666), 0);
    for (const QString& target : {fresh, existing}) {
        ASSERT_TRUE(answerSaveDialog(target, [this] { backupAction(*form)->trigger(); }))
            << target.toStdString();
        EXPECT_EQ(modeOf(target), 0600u) << target.toStdString();
        EXPECT_EQ(clipsIn(target.toStdString()), clipsIn(dir.dbPath())) << target.toStdString();
    }
    EXPECT_EQ(filesIn(out), (QStringList{"existing.db", "fresh.db"}));
}

}  // namespace
}  // namespace norvessa::testing
