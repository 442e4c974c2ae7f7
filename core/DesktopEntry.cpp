#include "core/DesktopEntry.h"

#include <string_view>
#include <vector>

#include "core/ProgramFolders.h"

namespace norvessa {

namespace {

constexpr std::string_view kEnv = "/usr/bin/env";
constexpr std::string_view kShell = "/bin/sh";
// Runs the path given as $0; used where env would take the path for a variable
// assignment (it contains '=').
constexpr std::string_view kShellScript = "exec \"$0\"";

// Characters that may stand in an Exec argument without quotes. Everything else
// (the reserved characters of the Desktop Entry rules and anything unusual,
// non-ASCII included) is quoted; inside double quotes they are all literal.
bool isPlain(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("/._-+,:@=%").find(c) != std::string_view::npos;
}

// One argument by the quoting rule, with '%' written as its field-code escape.
std::string quoteArgument(std::string_view arg) {
    bool plain = !arg.empty();
    for (char c : arg) plain = plain && isPlain(c);
    std::string out;
    if (!plain) out += '"';
    for (char c : arg) {
        if (!plain && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
        if (c == '%') out += '%';
        out += c;
    }
    if (!plain) out += '"';
    return out;
}

// The string-value escapes of a desktop file; they apply over the quoting.
std::string escapeStringValue(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    if (!out.empty() && out.front() == ' ') out.replace(0, 1, "\\s");
    return out;
}

std::optional<std::string> unescapeStringValue(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        if (++i == s.size()) return std::nullopt;
        switch (s[i]) {
            case '\\':
                out += '\\';
                break;
            case 's':
                out += ' ';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            default:
                return std::nullopt;
        }
    }
    return out;
}

// Splits an unescaped Exec value into its arguments. Any field code other than
// "%%" has no place in our entry, so it makes the line not well-formed.
std::optional<std::vector<std::string>> splitArguments(std::string_view s) {
    std::vector<std::string> args;
    std::string current;
    bool inArg = false;
    bool quoted = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '%') {
            if (i + 1 >= s.size() || s[i + 1] != '%') return std::nullopt;
            current += '%';
            inArg = true;
            ++i;
        } else if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < s.size() &&
                       std::string_view("\"`$\\").find(s[i + 1]) != std::string_view::npos) {
                current += s[++i];
            } else {
                current += c;
            }
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inArg) args.push_back(std::move(current));
            current.clear();
            inArg = false;
        } else if (c == '"') {
            quoted = true;
            inArg = true;
        } else if (c == '\\') {
            if (i + 1 >= s.size()) return std::nullopt;
            current += s[++i];
            inArg = true;
        } else {
            current += c;
            inArg = true;
        }
    }
    if (quoted) return std::nullopt;
    if (inArg) args.push_back(std::move(current));
    return args;
}

}  // namespace

std::string execLineFor(const std::string& executablePath) {
    std::vector<std::string_view> args;
    if (executablePath.find('%') == std::string::npos) {
        args = {executablePath};
    } else if (executablePath.find('=') == std::string::npos) {
        // GLib checks the program before it expands "%%", so a program path
        // holding '%' is never found; env is the program then.
        args = {kEnv, executablePath};
    } else {
        args = {kShell, "-c", kShellScript, executablePath};
    }
    std::string line;
    for (std::string_view arg : args) {
        if (!line.empty()) line += ' ';
        line += quoteArgument(arg);
    }
    return escapeStringValue(line);
}

std::optional<std::string> programOfExecLine(const std::string& exec) {
    std::optional<std::string> unescaped = unescapeStringValue(exec);
    if (!unescaped) return std::nullopt;
    std::optional<std::vector<std::string>> args = splitArguments(*unescaped);
    if (!args || args->empty()) return std::nullopt;
    const std::vector<std::string>& a = *args;
    if (a[0] == kEnv) return a.size() == 2 ? std::optional(a[1]) : std::nullopt;
    if (a[0] == kShell && a.size() >= 3 && a[1] == "-c")
        return (a.size() == 4 && a[2] == kShellScript) ? std::optional(a[3]) : std::nullopt;
    return a[0];
}

std::string autostartEntryText(const std::string& executablePath, const std::string& workingDir) {
    std::string text =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Norvessa\n"
        "Comment=Clipboard history\n"
        "Exec=" +
        execLineFor(executablePath) + "\n" + "TryExec=" + escapeStringValue(executablePath) + "\n";
    if (!workingDir.empty()) text += "Path=" + escapeStringValue(workingDir) + "\n";
    text +=
        "Terminal=false\n"
        "X-GNOME-Autostart-enabled=true\n";
    return text;
}

namespace {

std::string autostartFolderEntry(const std::string& name) {
    const std::string base = xdgConfigHome();
    if (base.empty()) return std::string();
    return base + "/autostart/" + name;
}

}  // namespace

std::string autostartEntryPath() {
    return autostartFolderEntry(std::string(kAppId) + ".desktop");
}

std::string oldAutostartEntryPath() {
    return autostartFolderEntry("Norvessa.desktop");
}

}  // namespace norvessa
