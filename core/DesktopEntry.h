#pragma once

#include <optional>
#include <string>

namespace norvessa {

// The program's application id, by which desktops, portals and task bars know
// it: the menu entry is <id>.desktop, and the same id names the metainfo, the
// desktop file the windows announce, the tray item and the logon entry.
inline constexpr const char* kAppId = "org.norvessa.Norvessa";

// The XDG autostart entry of the program: "<id>.desktop" whose Exec starts
// exactly the given executable, quoted by the Desktop Entry rules (a path GLib
// would refuse, one with '%', is started through /usr/bin/env, or through
// /bin/sh when it also holds '=', which env would take for an assignment), and,
// when workingDir is not empty, whose Path starts it in that folder. Its TryExec
// names the executable, so that a desktop skips the entry once the program is
// gone (uninstalled, its folder deleted).
std::string autostartEntryText(const std::string& executablePath, const std::string& workingDir = {});
// The Exec value alone.
std::string execLineFor(const std::string& executablePath);
// Parses an Exec value back into its program (the first argument, or the path
// behind the env or sh form); empty when it is not well-formed.
std::optional<std::string> programOfExecLine(const std::string& exec);

// Where the entry lives: $XDG_CONFIG_HOME/autostart/<id>.desktop (default
// ~/.config); empty when there is no home directory to put it in.
std::string autostartEntryPath();
// Where versions before the application id put it (".../Norvessa.desktop").
std::string oldAutostartEntryPath();

}  // namespace norvessa
