#pragma once
// Starting with the session: an XDG autostart entry for the program. Its
// presence is the whole setting; nothing about it goes into ORVEX.INI.
#include <string>

namespace orvex {

// $XDG_CONFIG_HOME/autostart/orvex.desktop, or ~/.config/autostart/ when
// XDG_CONFIG_HOME is unset or relative.
std::string AutostartEntryPath();

// The entry that starts the program at programPath, quoted by the desktop
// entry rules.
std::string AutostartEntryText(const std::string& programPath);

bool AutostartEnabled();

// Writes the entry (replacing it whole) or removes it. Throws IoError, naming
// the path and the system's reason, and leaves the file as it was on failure.
void SetAutostart(bool enabled, const std::string& programPath);

}  // namespace orvex
