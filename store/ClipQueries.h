#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QByteArray>

#include "core/ClipKind.h"

namespace norvessa {

class ClipDatabase;

// Statements of the command line, beside the window's catalogue. Each runs alone
// (its own implicit transaction), so a running copy is never locked out for
// longer than one statement.
namespace sql {
inline constexpr const char* SelectNewestClips =
    "Select ID, DataFormat, Title from ClipsData order by rowid desc limit ?;";
inline constexpr const char* SelectClipFormatAndContent =
    "Select DataFormat, Content from ClipsData where ID = ?;";
inline constexpr const char* SelectNewestClip =
    "Select ID, DataFormat, Content, (Select max(ID) from ClipsData) from ClipsData order by rowid desc "
    "limit 1;";
}  // namespace sql

struct ClipSummary {
    std::int64_t id = 0;
    ClipKind kind{};  // neither kind
    std::string title;
};

// The newest `count` clips, newest first: the top rows of the clip list.
std::vector<ClipSummary> selectNewestClips(ClipDatabase& db, std::int64_t count);

struct StoredClip {
    bool found = false;
    std::int64_t id = 0;
    ClipKind kind{};             // neither kind
    std::string text;            // a text clip's content
    QByteArray bitmap;           // a bitmap clip's BMP image
    std::int64_t largestId = 0;  // selectNewestClip: the largest ID in the table
};

StoredClip selectClip(ClipDatabase& db, std::int64_t id);
// The clip on top of the list, and the largest ID; `found` false when the table
// is empty.
StoredClip selectNewestClip(ClipDatabase& db);

}  // namespace norvessa
