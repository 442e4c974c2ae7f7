#include "settings/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "core/Error.h"
#include "core/ReplaceFile.h"

namespace norvessa {

namespace {

// Values are looked at through a buffer of 2048 bytes with its terminator.
constexpr std::size_t kMaxValueLength = 2047;
// A settings file is a few hundred bytes; anything beyond this is not ours to
// load into memory. It reads as empty, and a write refuses rather than replace it.
constexpr off_t kMaxFileSize = 64 * 1024 * 1024;
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

enum class LineKind { Other, Section, Key };

// One line of the text: [begin, end) is its content without the line end,
// `next` the start of the following line (== end when the text ends without one).
struct Line {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t next = 0;
    LineKind kind = LineKind::Other;
    std::string_view name;       // section or key name, trimmed
    std::string_view value;      // key value, trimmed
    std::size_t valueStart = 0;  // offset just after the '=' of a key line
};

Line classify(std::string_view text, std::size_t begin, std::size_t end, std::size_t next) {
    Line line{begin, end, next, LineKind::Other, {}, {}, 0};
    std::string_view content = text.substr(begin, end - begin);
    std::string_view t = trim(content);
    if (t.empty() || t.front() == ';') return line;
    if (t.front() == '[') {
        std::size_t close = t.rfind(']');
        if (close != std::string_view::npos) {
            line.kind = LineKind::Section;
            line.name = trim(t.substr(1, close - 1));
        }
        return line;
    }
    std::size_t eq = content.find('=');
    if (eq == std::string_view::npos) return line;
    std::string_view name = trim(content.substr(0, eq));
    if (name.empty()) return line;
    line.kind = LineKind::Key;
    line.name = name;
    line.value = trim(content.substr(eq + 1));
    line.valueStart = begin + eq + 1;
    return line;
}

std::vector<Line> splitLines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t pos = text.substr(0, kUtf8Bom.size()) == kUtf8Bom ? kUtf8Bom.size() : 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        std::size_t next = nl == std::string_view::npos ? text.size() : nl + 1;
        std::size_t end = nl == std::string_view::npos ? text.size() : nl;
        if (end > pos && text[end - 1] == '\r') --end;
        lines.push_back(classify(text, pos, end, next));
        pos = next;
    }
    return lines;
}

// Index range of the first section with this name: its header line and the
// lines up to the next section header. nullopt when there is none.
struct SectionRange {
    std::size_t header;
    std::size_t last;  // one past its last line
};

std::optional<SectionRange> findSection(const std::vector<Line>& lines, std::string_view section) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != LineKind::Section || !equalsIgnoreCase(lines[i].name, section)) continue;
        std::size_t j = i + 1;
        while (j < lines.size() && lines[j].kind != LineKind::Section) ++j;
        return SectionRange{i, j};
    }
    return std::nullopt;
}

std::optional<std::size_t> findKey(const std::vector<Line>& lines, SectionRange range, std::string_view key) {
    for (std::size_t i = range.header + 1; i < range.last; ++i)
        if (lines[i].kind == LineKind::Key && equalsIgnoreCase(lines[i].name, key)) return i;
    return std::nullopt;
}

std::string lineEndOf(std::string_view text) {
    std::size_t nl = text.find('\n');
    if (nl != std::string_view::npos && nl > 0 && text[nl - 1] == '\r') return "\r\n";
    return "\n";
}

// Profile functions drop one pair of matching quotes around a value.
std::string_view unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// The first kMaxValueLength bytes, never ending inside a UTF-8 sequence.
std::string_view limitLength(std::string_view v) {
    if (v.size() <= kMaxValueLength) return v;
    std::size_t cut = kMaxValueLength;
    while (cut > 0 && (static_cast<unsigned char>(v[cut]) & 0xC0) == 0x80) --cut;
    return v.substr(0, cut);
}

// Reads a whole regular file. A pipe or device is never waited on: it is opened
// without blocking and refused by its type.
bool readWholeFile(const std::string& path, std::string& out) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileSize) {
        ::close(fd);
        return false;
    }
    std::string data;
    data.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        data.append(buffer, static_cast<std::size_t>(n));
        if (data.size() > static_cast<std::size_t>(kMaxFileSize)) {
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    out = std::move(data);
    return true;
}

// Follows symbolic links, so a write replaces the file the link points to and
// the link itself stays.
std::string resolveLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
        ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return path;
        target.resize(static_cast<std::size_t>(n));
        path = target.front() == '/' ? target : directoryOf(path) + "/" + target;
    }
    return path;
}

bool hasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

void checkWritable(const std::string& section, const std::string& key, const std::string& value) {
    // These would break the file's structure or could never be read back.
    std::string_view k = trim(key);
    std::string_view s = trim(section);
    if (s.empty() || k.empty() || hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value) ||
        section.find(']') != std::string::npos || key.find('=') != std::string::npos || k.front() == '[' ||
        k.front() == ';')
        throw std::invalid_argument("not a writable INI section or key");
}

}  // namespace

bool parseIniInteger(const std::string& text, std::int32_t& out) {
    std::string_view t = text;
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        // Hexadecimal covers the whole 32-bit pattern: 0xFFFFFFFF is -1.
        std::uint64_t v = 0;
        for (char c : t.substr(2)) {
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return false;
            v = v * 16 + static_cast<std::uint64_t>(digit);
            if (v > 0xFFFFFFFFu) return false;
        }
        out = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
        return true;
    }
    bool negative = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    if (t.empty()) return false;
    std::int64_t v = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        if (v > std::int64_t{INT32_MAX} + 1) return false;
    }
    if (negative) v = -v;
    if (v > INT32_MAX || v < INT32_MIN) return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

std::string IniSnapshot::readString(const std::string& section, const std::string& key,
                                    const std::string& fallback) const {
    std::vector<Line> lines = splitLines(text_);
    std::optional<SectionRange> range = findSection(lines, section);
    if (!range) return fallback;
    std::optional<std::size_t> index = findKey(lines, *range, key);
    if (!index) return fallback;
    return std::string(limitLength(unquote(lines[*index].value)));
}

std::int32_t IniSnapshot::readInteger(const std::string& section, const std::string& key,
                                      std::int32_t fallback) const {
    std::int32_t value = 0;
    return parseIniInteger(readString(section, key, std::string()), value) ? value : fallback;
}

bool IniSnapshot::readBool(const std::string& section, const std::string& key, bool fallback) const {
    return readInteger(section, key, fallback ? 1 : 0) != 0;
}

std::string iniTextWithValue(const std::string& text, const std::string& section, const std::string& key,
                             const std::string& value) {
    std::vector<Line> lines = splitLines(text);
    const std::string eol = lineEndOf(text);
    std::string result = text;
    std::optional<SectionRange> range = findSection(lines, section);
    if (!range) {
        // A lone CR at the end is read as the end of the last line: it becomes
        // a CR LF, so that line reads as before.
        if (!result.empty() && result.back() == '\r')
            result += '\n';
        else if (!result.empty() && result.back() != '\n')
            result += eol;
        result += "[" + section + "]" + eol + key + "=" + value + eol;
        return result;
    }
    if (std::optional<std::size_t> index = findKey(lines, *range, key)) {
        const Line& line = lines[*index];
        result.replace(line.valueStart, line.end - line.valueStart, value);
        return result;
    }
    std::size_t after = range->header;
    for (std::size_t i = range->header + 1; i < range->last; ++i)
        if (!trim(std::string_view(text).substr(lines[i].begin, lines[i].end - lines[i].begin)).empty())
            after = i;
    const Line& line = lines[after];
    // A line that ends the text without a line feed first gets one of its own,
    // so the new key stands on a line of its own. A lone CR there is read as the
    // end of that line: it becomes a CR LF, so the line reads as before.
    if (line.next == line.end)
        result.insert(line.end, eol + key + "=" + value);
    else if (text[line.next - 1] != '\n')
        result.insert(line.next, "\n" + key + "=" + value);
    else
        result.insert(line.next, key + "=" + value + eol);
    return result;
}

IniSnapshot IniFile::snapshot() const {
    std::string text;
    if (!readWholeFile(path_, text)) text.clear();
    return IniSnapshot(std::move(text));
}

std::string IniFile::readString(const std::string& section, const std::string& key,
                                const std::string& fallback) const {
    return snapshot().readString(section, key, fallback);
}

std::int32_t IniFile::readInteger(const std::string& section, const std::string& key,
                                  std::int32_t fallback) const {
    return snapshot().readInteger(section, key, fallback);
}

bool IniFile::readBool(const std::string& section, const std::string& key, bool fallback) const {
    return snapshot().readBool(section, key, fallback);
}

void IniFile::writeString(const std::string& section, const std::string& key, const std::string& value) {
    checkWritable(section, key, value);
    // With what refused, so that the user knows what to fix: the file, or the
    // folder the new file is made in (that of a link's target).
    // The file's own name is not said twice.
    const auto refused = [this](std::string why) {
        if (why.compare(0, path_.size() + 2, path_ + ": ") == 0) why.erase(0, path_.size() + 2);
        return AppError("Unable to write to " + path_ + " (" + why + ")");
    };
    const std::string target = resolveLinks(path_);

    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    std::string old;
    if (exists) {
        // A file we cannot read whole is not overwritten: its other keys would be lost.
        if (!S_ISREG(st.st_mode)) throw refused(target + ": not a regular file");
        if (!readWholeFile(target, old)) throw refused(target + ": it cannot be read whole");
    } else if (errno != ENOENT) {
        throw refused(target + ": " + std::strerror(errno));
    }
    const mode_t mode = exists ? (st.st_mode & 07777) : 0600;
    const FileOwner owner{static_cast<unsigned>(st.st_uid), static_cast<unsigned>(st.st_gid)};
    std::string whyNot;
    if (!replaceFile(target, iniTextWithValue(old, section, key, value), mode, exists ? &owner : nullptr,
                     &whyNot))
        throw refused(whyNot);
}

void IniFile::writeInteger(const std::string& section, const std::string& key, std::int32_t value) {
    writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(const std::string& section, const std::string& key, bool value) {
    writeString(section, key, value ? "1" : "0");
}

}  // namespace norvessa
