/*
 * Finds a user's home folder and XDG base folders. Only absolute values from the environment are
 * used, and an empty result means unknown.
 */
#include "base/xdg_dirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace orvex {

namespace {
std::string AbsoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  // An unset or relative variable gives an empty string, which sends the caller on to its
  // fallback.
  return value && value[0] == '/' ? value : "";
}
}  // namespace

std::string HomeDir() {
  if (std::string home = AbsoluteEnv("HOME"); !home.empty()) return home;
  const passwd* pw = ::getpwuid(::getuid());
  return pw && pw->pw_dir ? pw->pw_dir : "";
}

std::string XdgBaseDir(const char* name, const char* underHome) {
  if (std::string dir = AbsoluteEnv(name); !dir.empty()) return dir;
  const std::string home = HomeDir();
  return home.empty() ? home : home + "/" + underHome;
}

}  // namespace orvex
