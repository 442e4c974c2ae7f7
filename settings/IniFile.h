#pragma once

#include <cstdint>
#include <string>

namespace norvessa {

// The profile-string semantics over one INI file: case-insensitive sections and
// keys, the first of duplicates counts, unknown lines kept, every write goes to
// the disk at once (written beside the file, then renamed over it).
class IniFile {
public:
    explicit IniFile(std::string path) : path_(std::move(path)) {}

    const std::string& path() const { return path_; }

    // The value text (at most 2047 characters) or `fallback` when the file, section
    // or key is missing or unreadable. Never fails.
    std::string readString(const std::string& section, const std::string& key,
                           const std::string& fallback) const;
    // Signed decimal, or hexadecimal after "0x"/"0X" when longer than two
    // characters; a text that does not convert gives `fallback`.
    std::int32_t readInteger(const std::string& section, const std::string& key, std::int32_t fallback) const;
    // An integer with default 1 or 0; any non-zero value is true.
    bool readBool(const std::string& section, const std::string& key, bool fallback) const;

    // Replaces (or adds) one key. Raises AppError("Unable to write to <path>") when
    // the system refuses; the old file is then unchanged. A file the program
    // creates is readable by its owner only.
    void writeString(const std::string& section, const std::string& key, const std::string& value);
    void writeInteger(const std::string& section, const std::string& key, std::int32_t value);
    void writeBool(const std::string& section, const std::string& key, bool value);

private:
    std::string path_;
};

}  // namespace norvessa
