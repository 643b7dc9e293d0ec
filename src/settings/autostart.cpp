#include "settings/autostart.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/xdg_dirs.h"
#include "data/errors.h"

namespace orvex {

namespace {

std::string ConfigHome() {
  const std::string dir = XdgBaseDir("XDG_CONFIG_HOME", ".config");
  return dir.empty() ? "/tmp/.config" : dir;
}

// An Exec argument: quoted when it holds anything beyond the plain path
// characters, with " ` $ \ escaped inside the quotes; % is doubled either way,
// and a tab or line break is written as the value's escape (\t, \n, \r).
std::string ExecArgument(const std::string& path) {
  const bool plain = path.find_first_not_of(
                         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./+,:@=-") ==
                     std::string::npos;
  std::string out;
  if (!plain) out += '"';
  for (char c : path) {
    if (c == '%') {
      out += "%%";
      continue;
    }
    // Quoting escapes these with a backslash, and the value's own escaping
    // then doubles every backslash.
    if (c == '\\') {
      out += "\\\\\\\\";
      continue;
    }
    if (!plain && (c == '"' || c == '`' || c == '$')) out += "\\\\";
    // Raw, these would end the key or make the entry invalid; the value's own
    // escapes give them back.
    if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  if (!plain) out += '"';
  return out;
}

[[noreturn]] void Failed(const std::string& what, const std::string& path, int error) {
  throw IoError("The autostart entry could not be " + what + " " + path + ": " + std::strerror(error));
}

}  // namespace

std::string AutostartEntryPath() { return ConfigHome() + "/autostart/orvex.desktop"; }

std::string AutostartEntryText(const std::string& programPath) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Orvex 2000\n"
         "Comment=Look up US ZIP codes, cities, counties and area codes and type them into other programs\n"
         "Exec=" +
         ExecArgument(programPath) +
         "\n"
         "Icon=orvex\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

bool AutostartEnabled() {
  struct stat st {};
  return ::lstat(AutostartEntryPath().c_str(), &st) == 0;
}

void SetAutostart(bool enabled, const std::string& programPath) {
  const std::string path = AutostartEntryPath();
  if (!enabled) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) Failed("removed from", path, errno);
    return;
  }
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(path).parent_path();
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) Failed("written to", path, ec.value());
  // A whole new file renamed over the old one, so a failed write leaves the
  // old entry (or none) in place.
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) Failed("written to", path, errno);
  const std::string text = AutostartEntryText(programPath);
  std::size_t done = 0;
  int error = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    done += std::size_t(n);
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (!error && ::fchmod(fd, 0666 & ~mask) != 0) error = errno;
  if (::close(fd) != 0 && !error) error = errno;
  if (!error && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error) {
    ::unlink(temp.c_str());
    Failed("written to", path, error);
  }
}

}  // namespace orvex
