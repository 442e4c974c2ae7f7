#include "tests/searchui/SearchFixture.h"

#include <QDateTime>

#include "store/DateTimeText.h"
#include "store/Statements.h"

namespace norvessa::test {

// openStore runs in the initialiser list, so the recorders below are connected only after the
// restore, and whatever it signals is not recorded.
SearchFixture::SearchFixture() : db(openStore()) {
    QObject::connect(&session, &Session::searchCountChanged,
                     [this](std::int32_t n) { searchedShown.push_back(n); });
    QObject::connect(&session, &Session::clipCountChanged,
                     [this](std::int32_t n) { clipCountShown.push_back(n); });
    ClipListModel& found = session.searchResultsModel();
    QObject::connect(&found, &QAbstractItemModel::modelReset, [this] { ++searchResets; });
    QObject::connect(&found, &QAbstractItemModel::rowsRemoved, [this] { ++searchRowChanges; });
    QObject::connect(&found, &QAbstractItemModel::dataChanged, [this] { ++searchRowChanges; });
    QObject::connect(&session.clipsModel(), &QAbstractItemModel::modelReset, [this] { ++listResets; });
}

ClipDatabase& SearchFixture::openStore() {
    // The session's connection, as a restore of this file opens it.
    session.restoreFrom(file.file());
    return *session.store();
}

void SearchFixture::addText(std::int64_t id, const std::string& title, const std::string& when,
                            const std::string& content, const std::string& creator) {
    // Without content the clip's text is its title.
    NewClip clip = textClip(id, content.empty() ? title : content);
    clip.title = title;
    clip.creator = creator;
    const QDateTime at = QDateTime::fromString(QString::fromStdString(when), "yyyy-MM-dd HH:mm:ss");
    // ASSERT_TRUE returns only from this helper: a bad time marks the test failed and the clip is
    // not inserted, but the caller goes on.
    ASSERT_TRUE(at.isValid()) << when;
    clip.timeStamp = dateTimeText(at);
    insertClip(db, clip);
}

void SearchFixture::addBitmap(std::int64_t id, const std::string& title) {
    NewClip clip = bitmapClip(id, QByteArray("BM not really a picture"));
    clip.title = title;
    insertClip(db, clip);
}

std::vector<std::int64_t> SearchFixture::tableIds() {
    // A list of its own, freshly read, so the answer does not depend on what the session's list
    // holds.
    ClipList all;
    all.loadFromDatabase(db);
    return ids(all);
}

std::vector<std::int64_t> SearchFixture::ids(const ClipList& list) {
    std::vector<std::int64_t> out;
    for (const ClipListEntry& e : list.entries()) out.push_back(e.id);
    return out;
}

void SearchFixture::found(ClipList& list, std::int64_t id, const std::string& title) {
    list.append(id, title, ClipKind::Text);
}

}  // namespace norvessa::test
