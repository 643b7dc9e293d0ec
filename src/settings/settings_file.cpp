#include "settings/settings_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <type_traits>
#include <variant>

#include "data/errors.h"

namespace orvex {

namespace {

// Buffer sizes of the reads: numbers and Booleans, short texts, formats.
constexpr std::size_t NumberBuffer = 15;
constexpr std::size_t ShortTextBuffer = 150;
constexpr std::size_t FormatBuffer = 256;
constexpr std::size_t HotKeyNameCapacity = 50;

constexpr std::string_view Misc = "Misc";
constexpr std::string_view Preferences = "Preferences";
constexpr std::string_view PrintFontSection = "Print Font";
constexpr std::string_view TimeZoneSection = "Time Zone";
constexpr std::string_view ZipFormatsSection = "Zip Formats";

std::string HotKeySection(int slot) { return "Hot Key " + std::to_string(slot); }
std::string ZipFormatKey(std::size_t n) { return "Zip Format " + std::to_string(n); }

// Reads of one file, each with its default text.
class Reader {
 public:
  explicit Reader(const TIniFile& file) : file_(file) {}

  template <typename Int>
  Int Integer(std::string_view section, std::string_view key, Int fallback,
              std::size_t buffer = NumberBuffer) const {
    const std::int64_t v =
        LenientInteger(file_.ReadString(section, key, std::to_string(fallback), buffer));
    using L = std::numeric_limits<Int>;
    if (v < std::int64_t(L::min())) return L::min();
    if (v > std::int64_t(L::max())) return L::max();
    return Int(v);
  }
  bool Boolean(std::string_view section, std::string_view key, bool fallback) const {
    return TextIsYes(file_.ReadString(section, key, BoolText(fallback), NumberBuffer));
  }
  std::string Text(std::string_view section, std::string_view key, std::size_t buffer) const {
    return file_.ReadString(section, key, "", buffer);
  }

 private:
  const TIniFile& file_;
};

std::string SystemText(int error) { return std::strerror(error); }

std::string Directory(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// mkdir -p; returns 0 or an errno value.
int MakeDirectories(const std::string& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  const std::string parent = Directory(dir);
  if (parent != dir) {
    if (const int e = MakeDirectories(parent)) return e;
  }
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  return 0;
}

[[noreturn]] void SaveFailed(const std::string& path, int error) {
  throw IoError("The settings could not be saved to " + path + ": " + SystemText(error));
}

// The file's text; nullopt when it does not exist. Other failures give the errno.
std::optional<std::string> ReadWholeFile(const std::string& path, int& error) {
  error = 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) error = errno;
    return std::nullopt;
  }
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buffer, std::size_t(n));
  }
  ::close(fd);
  return text;
}

void WriteAtomically(const std::string& shownPath, const std::string& text,
                     const TSaveFileOps& ops) {
  // Replace the file a symbolic link points to, not the link.
  std::string path = shownPath;
  if (char* real = ::realpath(shownPath.c_str(), nullptr)) {
    path = real;
    std::free(real);
  }
  auto failed = [&shownPath](int error) { SaveFailed(shownPath, error); };
  if (const int e = MakeDirectories(Directory(path))) failed(e);
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) failed(errno);
  auto failRemovingTemp = [&](int error) {
    ::close(fd);
    ::unlink(temp.c_str());
    failed(error);
  };
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      failRemovingTemp(errno);
    }
    p += n;
    left -= std::size_t(n);
  }
  // Keep the old file's permissions; a new file gets those of any file the
  // user creates (mkstemp gives 0600).
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0) {
    ::fchmod(fd, old.st_mode & 07777);
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
  }
  if (ops.Sync(fd) != 0) failRemovingTemp(errno);
  if (::close(fd) != 0) {
    const int e = errno;
    ::unlink(temp.c_str());
    failed(e);
  }
  if (ops.Rename(temp.c_str(), path.c_str()) != 0) {
    const int e = errno;
    ::unlink(temp.c_str());
    failed(e);
  }
  // Make the rename itself durable.
  const int dirFd = ::open(Directory(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ops.Sync(dirFd);
    ::close(dirFd);
  }
}

}  // namespace

const std::array<std::string_view, DefaultFormatCount> DefaultZipFormats{
    "[CITY], [STATE] [ZIP]",
    "[CITY]<CR>[STATE]<CR>[ZIP]",
    "[CITY]<TAB>[STATE]<TAB>[ZIP]",
    "<BACKTAB><BACKTAB>[CITY]<TAB>[STATE]<TAB>[ZIP]",
    "<BACKTAB>[CITY], [STATE]<TAB>[ZIP]",
    "[CITY]",
    "[STATE]",
    "[LONG STATE]",
    "[COUNTY]",
    "[AREA CODE]",
    "[TIME ZONE]",
};

std::string SettingsFilePath() {
  if (const char* ini = std::getenv("ORVEX_INI"); ini && *ini) return ini;
  std::string dir;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
    dir = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
      const passwd* pw = ::getpwuid(::getuid());
      home = pw ? pw->pw_dir : "/tmp";
    }
    dir = std::string(home) + "/.config";
  }
  return dir + "/orvex/ORVEX.INI";
}

std::string BoolText(bool value) { return value ? "Yes" : "No"; }

bool TextIsYes(std::string_view text) {
  if (text.size() != 3) return false;
  auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; };
  return upper(text[0]) == 'Y' && upper(text[1]) == 'E' && upper(text[2]) == 'S';
}

std::int64_t LenientInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 10 - 1;
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (value < limit) value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

namespace {

// The keys that map one to one onto a number or switch of the record, in file order.
using ScalarField = std::variant<std::int32_t TSettings::*, std::uint16_t TSettings::*, bool TSettings::*>;
struct ScalarKey {
  std::string_view key;
  ScalarField field;
};

const ScalarKey MiscKeys[] = {
    {"Window Size", &TSettings::WindowSize},
    {"Last Search", &TSettings::LastSearch},
    {"All State", &TSettings::AllState},
    {"Last Print Format", &TSettings::LastPrintFormat},
    {"Last Copy Format", &TSettings::LastCopyFormat},
    {"Main Window Left", &TSettings::MainWindowLeft},
    {"Main Window Top", &TSettings::MainWindowTop},
    {"Show Message", &TSettings::ShowMessage},
    {"Use Mouse", &TSettings::UseMouse},
};
const ScalarKey PreferenceKeys[] = {
    {"Show Method", &TSettings::ShowMethod},
    {"Show County", &TSettings::ShowCounty},
    {"Show Area Code", &TSettings::ShowAreaCode},
    {"Show Time Zone", &TSettings::ShowTimeZone},
    {"Show Current Time", &TSettings::ShowCurrentTime},
    {"Cities in Caps", &TSettings::CitiesInCaps},
    {"Counties in Caps", &TSettings::CountiesInCaps},
    {"States in Caps", &TSettings::StatesInCaps},
};
const ScalarKey FontStyleKeys[] = {
    {"Bold", &TSettings::PrintBold},
    {"Italic", &TSettings::PrintItalic},
    {"Underline", &TSettings::PrintUnderline},
    {"Strikeout", &TSettings::PrintStrikeout},
};
const ScalarKey TimeZoneKeys[] = {
    {"Daylight Savings", &TSettings::DaylightSavings},
    {"Time Zone", &TSettings::UserTimeZone},
};

template <std::size_t N>
void ReadScalars(const Reader& r, std::string_view section, const ScalarKey (&keys)[N], TSettings& s) {
  static const TSettings defaults;
  for (const ScalarKey& k : keys) {
    std::visit(
        [&](auto member) {
          using T = std::remove_reference_t<decltype(s.*member)>;
          if constexpr (std::is_same_v<T, bool>)
            s.*member = r.Boolean(section, k.key, defaults.*member);
          else
            s.*member = r.Integer<T>(section, k.key, defaults.*member);
        },
        k.field);
  }
}

template <std::size_t N>
void WriteScalars(TIniFile& f, std::string_view section, const ScalarKey (&keys)[N], const TSettings& s) {
  for (const ScalarKey& k : keys) {
    std::visit(
        [&](auto member) {
          if constexpr (std::is_same_v<std::remove_cvref_t<decltype(s.*member)>, bool>)
            f.Write(section, k.key, BoolText(s.*member));
          else
            f.Write(section, k.key, std::to_string(s.*member));
        },
        k.field);
  }
}

}  // namespace

void ReadSettings(const TIniFile& file, TSettings& s) {
  const Reader r(file);
  const TSettings d;  // the defaults

  ReadScalars(r, Misc, MiscKeys, s);

  ReadScalars(r, Preferences, PreferenceKeys, s);
  if (s.ShowMethod < 1 || s.ShowMethod > 3) s.ShowMethod = 3;

  s.PrintFont.Color = r.Integer(PrintFontSection, "Color", d.PrintFont.Color, ShortTextBuffer);
  s.PrintFont.Name = file.ReadString(PrintFontSection, "Font Name", d.PrintFont.Name, ShortTextBuffer);
  s.PrintFont.Size = r.Integer(PrintFontSection, "Size", d.PrintFont.Size, ShortTextBuffer);
  ReadScalars(r, PrintFontSection, FontStyleKeys, s);
  s.PrintFont.Bold = s.PrintFont.Bold || s.PrintBold;
  s.PrintFont.Italic = s.PrintFont.Italic || s.PrintItalic;
  s.PrintFont.Underline = s.PrintFont.Underline || s.PrintUnderline;
  s.PrintFont.Strikeout = s.PrintFont.Strikeout || s.PrintStrikeout;

  s.HotKeyFormat.resize(HotKeySlotCount);
  for (int slot = 0; slot < HotKeySlotCount; ++slot) {
    const std::string section = HotKeySection(slot);
    s.HotKeyName[slot] = r.Text(section, "Name", ShortTextBuffer).substr(0, HotKeyNameCapacity);
    s.HotKeyInUse[slot] = r.Boolean(section, "In Use", d.HotKeyInUse[slot]);
    s.HotKeySource[slot] = r.Integer(section, "Source", d.HotKeySource[slot]);
    s.HotKeyDest[slot] = r.Integer(section, "Destination", d.HotKeyDest[slot]);
    s.HotKeyFormat[slot] = r.Text(section, "Format", FormatBuffer);
  }

  ReadScalars(r, TimeZoneSection, TimeZoneKeys, s);

  s.NumberOfFormats = r.Integer(ZipFormatsSection, "Number of Formats", d.NumberOfFormats);
  s.ZipFormats.clear();
  if (s.NumberOfFormats == 0) {
    s.ZipFormats.assign(DefaultZipFormats.begin(), DefaultZipFormats.end());
    s.NumberOfFormats = DefaultFormatCount;
  } else {
    for (std::size_t n = 1; n <= s.NumberOfFormats; ++n)
      s.ZipFormats.push_back(r.Text(ZipFormatsSection, ZipFormatKey(n), FormatBuffer));
  }
}

void WriteSettings(TSettings& s, TIniFile& f) {
  WriteScalars(f, Misc, MiscKeys, s);
  WriteScalars(f, Preferences, PreferenceKeys, s);

  // A font picked in the font dialog carries its own style.
  s.PrintBold = s.PrintFont.Bold;
  s.PrintItalic = s.PrintFont.Italic;
  s.PrintUnderline = s.PrintFont.Underline;
  s.PrintStrikeout = s.PrintFont.Strikeout;
  f.Write(PrintFontSection, "Color", std::to_string(s.PrintFont.Color));
  f.Write(PrintFontSection, "Font Name", s.PrintFont.Name);
  f.Write(PrintFontSection, "Size", std::to_string(s.PrintFont.Size));
  WriteScalars(f, PrintFontSection, FontStyleKeys, s);

  for (int slot = 0; slot < HotKeySlotCount; ++slot) {
    const std::string section = HotKeySection(slot);
    f.Write(section, "Name", s.HotKeyName[slot]);
    f.Write(section, "In Use", BoolText(s.HotKeyInUse[slot]));
    f.Write(section, "Source", std::to_string(s.HotKeySource[slot]));
    f.Write(section, "Destination", std::to_string(s.HotKeyDest[slot]));
    f.Write(section, "Format",
            std::size_t(slot) < s.HotKeyFormat.size() ? s.HotKeyFormat[slot] : std::string());
  }

  WriteScalars(f, TimeZoneSection, TimeZoneKeys, s);

  f.Write(ZipFormatsSection, "Number of Formats", std::to_string(s.NumberOfFormats));
  for (std::size_t n = 1; n <= s.NumberOfFormats; ++n)
    f.Write(ZipFormatsSection, ZipFormatKey(n),
            n <= s.ZipFormats.size() ? s.ZipFormats[n - 1] : std::string());
}

std::optional<std::string> LoadSettings(TSettings& settings, const std::string& path) {
  int error = 0;
  const std::optional<std::string> text = ReadWholeFile(path, error);
  ReadSettings(TIniFile::Parse(text.value_or(std::string())), settings);
  if (error != 0)
    return "The settings could not be read from " + path + ": " + SystemText(error) +
           ". The defaults are used.";
  return std::nullopt;
}

std::optional<std::string> LoadSettings(TSettings& settings) {
  return LoadSettings(settings, SettingsFilePath());
}

TSaveFileOps SystemFileOps() { return TSaveFileOps{::rename, ::fsync}; }

void SaveSettings(TSettings& settings, const std::string& path, const TSaveFileOps& ops) {
  // Keys and lines of the file that are not ours survive the save; a file that
  // exists but cannot be read is not overwritten, so that nothing in it is lost.
  int error = 0;
  const std::optional<std::string> old = ReadWholeFile(path, error);
  if (error != 0) SaveFailed(path, error);
  TIniFile file = TIniFile::Parse(old.value_or(std::string()));
  WriteSettings(settings, file);
  WriteAtomically(path, file.Text(), ops);
}

void SaveSettings(TSettings& settings) { SaveSettings(settings, SettingsFilePath()); }

}  // namespace orvex
