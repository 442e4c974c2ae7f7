#pragma once

#include <cstdint>
#include <string>

namespace norvessa {

// The file's contents as read at one moment, so that a group of reads opens the
// file once and sees one state of it. Lookups follow the same rules as IniFile.
class IniSnapshot {
  public:
    IniSnapshot() = default;
    explicit IniSnapshot(std::string text) : text_(std::move(text)) {}

    const std::string& text() const { return text_; }

    std::string readString(const std::string& section, const std::string& key,
                           const std::string& fallback) const;
    std::int32_t readInteger(const std::string& section, const std::string& key, std::int32_t fallback) const;
    bool readBool(const std::string& section, const std::string& key, bool fallback) const;

  private:
    std::string text_;
};

// The profile-string semantics over one INI file: case-insensitive sections and
// keys, the first of duplicates counts, unknown lines kept, every write goes to
// the disk at once (written beside the file, then renamed over it).
class IniFile {
  public:
    explicit IniFile(std::string path) : path_(std::move(path)) {}

    const std::string& path() const { return path_; }

    // Reads the whole file once; a missing, unreadable or non-regular file (a
    // directory, a pipe) reads as empty. Never fails.
    IniSnapshot snapshot() const;

    // The value text (at most 2047 characters) or `fallback` when the file, section
    // or key is missing or unreadable. Never fails.
    std::string readString(const std::string& section, const std::string& key,
                           const std::string& fallback) const;
    // Signed decimal, or hexadecimal after "0x"/"0X" when longer than two
    // characters; a text that does not convert gives `fallback`.
    std::int32_t readInteger(const std::string& section, const std::string& key, std::int32_t fallback) const;
    // An integer with default 1 or 0; any non-zero value is true.
    bool readBool(const std::string& section, const std::string& key, bool fallback) const;

    // Replaces (or adds) one key. Raises AppError("Unable to write to <path> (<what
    // refused>: <reason>)") when the system refuses, naming the file or the
    // folder that did; the old file is then unchanged. A file the program
    // creates is readable by its owner only.
    void writeString(const std::string& section, const std::string& key, const std::string& value);
    void writeInteger(const std::string& section, const std::string& key, std::int32_t value);
    void writeBool(const std::string& section, const std::string& key, bool value);

  private:
    std::string path_;
};

// The text after setting one key, by the rules of IniFile::writeString: an
// existing key keeps its line and spelling and gets the new value; a new key
// goes after the last non-blank line of its section; a new section is appended.
// New lines use the line end the text already uses (LF when it has none).
std::string iniTextWithValue(const std::string& text, const std::string& section, const std::string& key,
                             const std::string& value);

// The profile conversion of a value text to an integer; false when it does not
// convert.
bool parseIniInteger(const std::string& text, std::int32_t& out);

}  // namespace norvessa
