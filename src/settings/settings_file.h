#pragma once
// ORVEX.INI: where it lives, and LoadSettings/SaveSettings between it and the
// settings record.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "settings/ini_file.h"
#include "settings/settings.h"

namespace orvex {

// $ORVEX_INI when set (a full file path); otherwise ORVEX.INI in
// $XDG_CONFIG_HOME/orvex/, or ~/.config/orvex/ when that is unset or relative.
std::string SettingsFilePath();

constexpr std::size_t DefaultFormatCount = 11;
extern const std::array<std::string_view, DefaultFormatCount> DefaultZipFormats;
// The most pasting formats kept: far more than anyone picks from a list, and
// few enough that every save stays instant.
constexpr std::size_t MaxZipFormats = 1000;
// A larger ORVEX.INI is refused (reported, defaults used, never overwritten);
// a full one is a few kilobytes.
constexpr std::size_t MaxSettingsFileSize = std::size_t(8) << 20;

// Where a settings file that holds nothing readable is kept at the next save,
// beside it: ORVEX.INI.bad.
constexpr std::string_view BadFileSuffix = ".bad";

std::string BoolText(bool value);         // "Yes" or "No"
bool TextIsYes(std::string_view text);    // exactly "YES" when upper-cased (a..z only)
// Leading blanks, an optional sign, then the digits up to the first other
// character; 0 when there are no digits. Saturates instead of overflowing.
std::int64_t LenientInteger(std::string_view text);

// The record to and from an already parsed file.
void ReadSettings(const TIniFile& file, TSettings& settings);
// Also sets PrintBold .. PrintStrikeout from PrintFont's style first.
void WriteSettings(TSettings& settings, TIniFile& file);

// Fills settings from the file; keys that are missing, and a file that is
// missing or cannot be read, give the defaults. Only a regular file of at most
// MaxSettingsFileSize bytes is read. Returns a message for the user when the
// file exists but could not be read or holds nothing readable, and nothing
// otherwise.
std::optional<std::string> LoadSettings(TSettings& settings, const std::string& path);
std::optional<std::string> LoadSettings(TSettings& settings);

// The file system calls a save makes, replaceable so that tests can make them fail.
struct TSaveFileOps {
  std::function<int(const char* from, const char* to)> Rename;
  std::function<int(int fd)> Sync;
};
TSaveFileOps SystemFileOps();

// Writes every key into the file, keeping whatever else it holds. The file is
// replaced atomically (temporary file in the same directory, flushed to disk,
// then renamed), so an interrupted save leaves the old file or the new one.
// Creates the directory when missing. Throws IoError, naming the path, when
// the file cannot be read back or written (a file size limit included); the
// file is then left untouched. Temporary files that killed saves left behind
// are removed first. A file that holds nothing readable is first copied to
// path + BadFileSuffix and then replaced by a clean one. Through a symbolic
// link, the file it points to is replaced only in a folder of our own;
// otherwise the link itself is.
void SaveSettings(TSettings& settings, const std::string& path,
                  const TSaveFileOps& ops = SystemFileOps());
void SaveSettings(TSettings& settings);

}  // namespace orvex
