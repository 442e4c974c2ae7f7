#pragma once

#include <string>
#include <string_view>

namespace norvessa {

struct FileOwner {
    unsigned uid;
    unsigned gid;
};

// Writes `data` to a new file beside `target` with `mode`, forces it to the disk
// and renames it over `target`: a crash at any moment leaves either the old or the
// new file, never a part. With `keepOwner`, the new file keeps that owner where the
// system allows it. False when the system refuses; the old file is then unchanged,
// and `whyNot` (when given) says what refused, "<path>: <reason>": the folder
// where the new file could not be made or written, or the target it could not
// be renamed over.
bool replaceFile(const std::string& target, std::string_view data, unsigned mode,
                 const FileOwner* keepOwner = nullptr, std::string* whyNot = nullptr);

// The folder part of a path: "." for a bare name, "/" for a file in the root.
std::string directoryOf(const std::string& path);

}  // namespace norvessa
