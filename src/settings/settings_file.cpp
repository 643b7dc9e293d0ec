#include "settings/settings_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <type_traits>
#include <variant>

#include "base/xdg_dirs.h"
#include "data/errors.h"
#include "settings/time_zone.h"

namespace orvex {

namespace {

// Buffer sizes of the reads: numbers and Booleans, short texts, formats.
constexpr std::size_t NumberBuffer = 15;
constexpr std::size_t ShortTextBuffer = 150;
constexpr std::size_t FormatBuffer = 256;
constexpr std::size_t HotKeyNameCapacity = 50;

constexpr std::string_view NotRegularFileText = "Not a regular file";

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

[[noreturn]] void SaveFailed(const std::string& path, const std::string& why) {
  throw IoError("The settings could not be saved to " + path + ": " + why);
}

// Not empty (blanks aside), yet no line of it is a section or a key.
bool HoldsNothingReadable(std::string_view text, const TIniFile& file) {
  return text.find_first_not_of(" \t\r\n") != std::string_view::npos && !file.HoldsAnyEntry();
}

// What reading the file gave: its text (none when there is no file), or why
// it cannot be used.
struct FileText {
  std::optional<std::string> text;
  std::optional<std::string> problem;
};

std::string TooLargeText() {
  return SystemText(EFBIG) + " (over " + std::to_string(MaxSettingsFileSize >> 20) + " MB)";
}

// Only a regular file of sensible size is read: a FIFO would block the start,
// a device could be endless.
FileText ReadSettingsText(const std::string& path) {
  auto failed = [](std::string why) { return FileText{std::nullopt, std::move(why)}; };
  auto unusable = [&](const struct stat& st) -> std::optional<std::string> {
    if (S_ISDIR(st.st_mode)) return SystemText(EISDIR);
    if (!S_ISREG(st.st_mode)) return std::string(NotRegularFileText);
    if (std::uintmax_t(st.st_size) > MaxSettingsFileSize) return TooLargeText();
    return std::nullopt;
  };
  // Look before opening: opening some devices already does something.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    return failed(SystemText(errno));
  }
  if (auto why = unusable(st)) return failed(*why);

  // Non-blocking, since the name may have been replaced by a FIFO meanwhile.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return {};
    return failed(SystemText(errno));
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  if (::fstat(fd, &st) != 0) return failed(SystemText(errno));
  if (auto why = unusable(st)) return failed(*why);

  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failed(SystemText(errno));
    }
    if (n == 0) break;
    text.append(buffer, std::size_t(n));
    if (text.size() > MaxSettingsFileSize) return failed(TooLargeText());  // it grew meanwhile
  }
  return FileText{std::move(text), std::nullopt};
}

// A file size limit must fail the write with EFBIG, reported like any other
// write error, rather than kill the program with the user's changes unsaved.
// A handler somebody else installed is left alone.
void IgnoreFileSizeSignal() {
  struct sigaction current {};
  if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
      current.sa_handler == SIG_DFL)
    ::signal(SIGXFSZ, SIG_IGN);
}

// The temporary files a save makes: the file's own name, a dot and the six
// letters or digits mkstemp fills in.
bool IsTempName(std::string_view name, std::string_view fileName) {
  if (name.size() != fileName.size() + 7 || !name.starts_with(fileName) ||
      name[fileName.size()] != '.')
    return false;
  for (char c : name.substr(fileName.size() + 1)) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum) return false;
  }
  return true;
}

// Removes what killed saves left behind. A save holds an exclusive flock on
// its temporary file until the file has its final name, so one that can be
// locked is no save's any more. Only regular files of our own are touched.
void RemoveStaleTemps(const std::string& dir, std::string_view fileName) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  while (const dirent* e = ::readdir(d)) {
    if (!IsTempName(e->d_name, fileName)) continue;
    const std::string temp = dir + '/' + e->d_name;
    struct stat named {};
    if (::lstat(temp.c_str(), &named) != 0 || !S_ISREG(named.st_mode) ||
        named.st_uid != ::geteuid())
      continue;
    const int fd = ::open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
        opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
      ::unlink(temp.c_str());
    ::close(fd);
  }
  ::closedir(d);
}

// A new temporary file beside path, locked so that no other save takes it for
// a leftover. -1 with errno when none can be made.
int CreateTemp(const std::string& path, std::string& temp) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    temp = path + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    int locked;
    do locked = ::flock(fd, LOCK_EX); while (locked != 0 && errno == EINTR);
    // Without flock support nobody can lock it, so nobody removes it either.
    if (locked != 0) return fd;
    // Another save's clean-up may have removed it between creation and lock.
    struct stat opened {}, named {};
    if (::fstat(fd, &opened) == 0 && ::lstat(temp.c_str(), &named) == 0 &&
        opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
      return fd;
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

void WriteAtomically(const std::string& shownPath, const std::string& text,
                     const TSaveFileOps& ops) {
  // Replace the file a symbolic link points to, not the link, where that file
  // is in a folder of our own. A link into somebody else's folder (a shared
  // writable one) is replaced by the file instead: the save must never
  // change, or take over, a file of another user.
  std::string path = shownPath;
  if (char* real = ::realpath(shownPath.c_str(), nullptr)) {
    path = real;
    std::free(real);
    struct stat link {}, folder {};
    if (::lstat(shownPath.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
        (::stat(Directory(path).c_str(), &folder) != 0 || folder.st_uid != ::geteuid()))
      path = shownPath;
  }
  auto failed = [&shownPath](int error) { SaveFailed(shownPath, SystemText(error)); };
  const std::string dir = Directory(path);
  if (const int e = MakeDirectories(dir)) failed(e);
  IgnoreFileSizeSignal();
  RemoveStaleTemps(dir, path.substr(path.rfind('/') + 1));
  std::string temp;
  const int fd = CreateTemp(path, temp);
  if (fd < 0) failed(errno);
  auto failRemovingTemp = [&](int error) {
    ::unlink(temp.c_str());
    ::close(fd);
    failed(error);
  };
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) failRemovingTemp(n < 0 ? errno : EIO);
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
  // The lock stays until the file has its final name; the data is on disk, so
  // closing afterwards has nothing left to report.
  if (ops.Rename(temp.c_str(), path.c_str()) != 0) failRemovingTemp(errno);
  ::close(fd);
  // Make the rename itself durable.
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
  std::string dir = XdgBaseDir("XDG_CONFIG_HOME", ".config");
  if (dir.empty()) dir = "/tmp/.config";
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

// n of a "Zip Format n" key, as SaveSettings spells n: decimal, no leading zero.
std::optional<std::size_t> ZipFormatNumber(std::string_view key) {
  constexpr std::string_view prefix = "zip format ";
  if (key.size() <= prefix.size() || key.size() > prefix.size() + 6) return std::nullopt;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char c = key[i];
    if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != prefix[i]) return std::nullopt;
  }
  const std::string_view digits = key.substr(prefix.size());
  if (digits.front() == '0') return std::nullopt;
  std::size_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + std::size_t(c - '0');
  }
  return n;
}

// "Number of Formats" when it is a count the record can hold: digits (read
// leniently, as every number is) without a minus sign, 1 to 65,535.
std::optional<std::size_t> DeclaredFormatCount(const TIniFile& file) {
  const std::optional<std::string> value = file.Read(ZipFormatsSection, "Number of Formats");
  if (!value) return std::nullopt;
  const std::string_view text = std::string_view(*value).substr(0, NumberBuffer - 1);
  const auto start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos || text[start] == '-') return std::nullopt;
  const std::string_view signless = text.substr(text[start] == '+' ? start + 1 : start);
  if (signless.empty() || signless.front() < '0' || signless.front() > '9') return std::nullopt;
  const std::int64_t n = LenientInteger(signless);
  // 0 beside formats the file holds is no count either: a save only writes
  // it after removing every format.
  if (n == 0 || n > std::numeric_limits<std::uint16_t>::max()) return std::nullopt;
  return std::size_t(n);
}

// The user's formats are never lost to a bad count, nor padded by one: the
// list runs to the last "Zip Format n" key present, or fewer when the count
// says so, and at most MaxZipFormats. A missing key inside the list gives an
// empty text. Only a file without any format gives the defaults.
void ReadZipFormats(const TIniFile& file, TSettings& s) {
  std::vector<std::optional<std::string>> present;  // [n - 1]: "Zip Format n", first one wins
  for (auto& [key, value] : file.Entries(ZipFormatsSection)) {
    const std::optional<std::size_t> n = ZipFormatNumber(key);
    if (!n || *n > MaxZipFormats) continue;
    if (present.size() < *n) present.resize(*n);
    if (!present[*n - 1]) present[*n - 1] = std::move(value).substr(0, FormatBuffer - 1);
  }
  const std::optional<std::size_t> declared = DeclaredFormatCount(file);
  const std::size_t count = std::min(present.size(), declared.value_or(MaxZipFormats));
  s.ZipFormats.clear();
  if (count == 0) {
    s.ZipFormats.assign(DefaultZipFormats.begin(), DefaultZipFormats.end());
  } else {
    for (std::size_t n = 0; n < count; ++n) s.ZipFormats.push_back(present[n].value_or(""));
  }
  s.NumberOfFormats = std::uint16_t(s.ZipFormats.size());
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
  // A file that names no zone (the first start) gets the computer's own, so
  // that current times are right from the start; a stored choice stays.
  if (!file.Read(TimeZoneSection, "Time Zone")) {
    const TUserZoneChoice own = SystemUserZone();
    s.UserTimeZone = own.Index;
    if (!file.Read(TimeZoneSection, "Daylight Savings")) s.DaylightSavings = own.Daylight;
  }

  ReadZipFormats(file, s);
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

  // Only formats the list holds are written, never empty fillers for a count
  // that outgrew it.
  const std::size_t count =
      std::min({std::size_t(s.NumberOfFormats), s.ZipFormats.size(), MaxZipFormats});
  f.Write(ZipFormatsSection, "Number of Formats", std::to_string(count));
  for (std::size_t n = 1; n <= count; ++n)
    f.Write(ZipFormatsSection, ZipFormatKey(n), s.ZipFormats[n - 1]);
  // Formats the user deleted must not come back as the file's at the next start.
  for (const auto& [key, value] : f.Entries(ZipFormatsSection)) {
    if (const auto n = ZipFormatNumber(key); n && *n > count) f.Remove(ZipFormatsSection, key);
  }
}

std::optional<std::string> LoadSettings(TSettings& settings, const std::string& path) {
  const FileText file = ReadSettingsText(path);
  const TIniFile ini = TIniFile::Parse(file.text.value_or(std::string()));
  ReadSettings(ini, settings);
  if (file.problem)
    return "The settings could not be read from " + path + ": " + *file.problem +
           ". The defaults are used.";
  if (file.text && HoldsNothingReadable(*file.text, ini))
    return "The settings file " + path +
           " holds nothing that Orvex 2000 can read. The defaults are used, and the file is kept as " +
           path + std::string(BadFileSuffix) + " when the settings are saved.";
  return std::nullopt;
}

std::optional<std::string> LoadSettings(TSettings& settings) {
  return LoadSettings(settings, SettingsFilePath());
}

TSaveFileOps SystemFileOps() { return TSaveFileOps{::rename, ::fsync}; }

void SaveSettings(TSettings& settings, const std::string& path, const TSaveFileOps& ops) {
  // Keys and lines of the file that are not ours survive the save; a file that
  // exists but cannot be read is not overwritten, so that nothing in it is lost.
  const FileText old = ReadSettingsText(path);
  if (old.problem) SaveFailed(path, *old.problem);
  TIniFile file = TIniFile::Parse(old.text.value_or(std::string()));
  // A file of nothing readable (binary garbage, a stray document) is kept
  // aside, and the settings start a clean file instead of following it.
  if (old.text && HoldsNothingReadable(*old.text, file)) {
    WriteAtomically(path + std::string(BadFileSuffix), *old.text, ops);
    file = TIniFile();
  }
  WriteSettings(settings, file);
  WriteAtomically(path, file.Text(), ops);
}

void SaveSettings(TSettings& settings) { SaveSettings(settings, SettingsFilePath()); }

}  // namespace orvex
