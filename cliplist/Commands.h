#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace norvessa {

class Clipboard;
class ClipDatabase;
struct ClipListEntry;

// Runs a write of the program's own to the clipboard, so that the change it
// causes is not captured (ClipboardWatch::writeOwn).
using OwnWrite = std::function<void(const std::function<void()>& write)>;

// Puts a clip back on the clipboard, as a write of the program's own: a text clip
// as plain text, a bitmap clip as a bitmap. A stored picture that does not load
// is reported before the clipboard is touched.
void retrieveClip(ClipDatabase& db, Clipboard& clipboard, const ClipListEntry& entry,
                  const OwnWrite& writeOwn);
// The same for a search result: always as text.
void retrieveText(ClipDatabase& db, Clipboard& clipboard, std::int64_t id, const OwnWrite& writeOwn);

// The bytes of a text file written from a clip: every line break (CR, LF or
// CR LF) as CR LF, nothing added before or after.
std::string crlfText(const std::string& text);
// Writes a clip's text or picture to a file; AppError when that fails, and then
// nothing is left half-written under that name.
void saveTextFile(const std::string& path, const std::string& text);
void saveBitmapClip(ClipDatabase& db, std::int64_t id, const std::string& path);
void saveTextClip(ClipDatabase& db, std::int64_t id, const std::string& path);

}  // namespace norvessa
