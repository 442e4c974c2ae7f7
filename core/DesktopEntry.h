#pragma once

#include <optional>
#include <string>

namespace norvessa {

// The XDG autostart entry of the program: "Norvessa.desktop" whose Exec starts
// exactly the given executable, quoted by the Desktop Entry rules (a path GLib
// would refuse, one with '%', is started through /usr/bin/env, or through
// /bin/sh when it also holds '=', which env would take for an assignment), and,
// when workingDir is not empty, whose Path starts it in that folder.
std::string autostartEntryText(const std::string& executablePath, const std::string& workingDir = {});
// The Exec value alone.
std::string execLineFor(const std::string& executablePath);
// Parses an Exec value back into its program (the first argument, or the path
// behind the env or sh form); empty when it is not well-formed.
std::optional<std::string> programOfExecLine(const std::string& exec);

// Where the entry lives: $XDG_CONFIG_HOME/autostart/Norvessa.desktop (default
// ~/.config); empty when there is no home directory to put it in.
std::string autostartEntryPath();

}  // namespace norvessa
