#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QByteArray>

#include "core/ClipKind.h"

namespace norvessa {

class ClipDatabase;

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
