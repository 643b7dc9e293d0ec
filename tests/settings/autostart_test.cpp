/*
 * Tests the desktop autostart entry inside a private temporary config folder. SetUp makes a fresh
 * folder under /tmp and points XDG_CONFIG_HOME at its config subfolder, so AutostartEntryPath,
 * AutostartEnabled and SetAutostart all work there and not on the real desktop. TearDown restores
 * the variable before it deletes the folder. The tests cover where the entry lives, its exact text
 * and the quoting of odd program paths, switching it on and off, and failures that name the entry
 * path and leave files unchanged.
 */
#include "settings/autostart.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/errors.h"
#include "support/scoped_env.h"

namespace orvex {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;

// Reads in binary mode so that line ends come back byte for byte for exact comparison.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Autostart : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing Xs in place, so the template must be a writable array; a
    // failed ASSERT here stops the test before its body runs.
    char tmpl[] = "/tmp/orvex-autostart-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    config_ = (dir_ / "config").string();
    // Kept in an optional so that TearDown can end it before the folder it names is removed.
    xdg_.emplace("XDG_CONFIG_HOME", config_.c_str());
  }
  void TearDown() override {
    xdg_.reset();
    fs::remove_all(dir_);
  }
  fs::path entry() const { return fs::path(config_) / "autostart" / "orvex.desktop"; }

  fs::path dir_;
  std::string config_;
  std::optional<ScopedEnv> xdg_;
};

TEST_F(Autostart, EntryPathFollowsTheXdgConfigFolder) {
  EXPECT_EQ(AutostartEntryPath(), entry().string());
  ScopedEnv home("HOME", "/home/someone");
  // HOME is fixed, and then XDG_CONFIG_HOME is unset, empty and relative in turn; each of the
  // three must fall back to HOME/.config.
  for (const char* xdg : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
    ScopedEnv unset("XDG_CONFIG_HOME", xdg);
    // The streamed label marks the null pointer case as unset, because a null char pointer cannot
    // be printed.
    EXPECT_EQ(AutostartEntryPath(), "/home/someone/.config/autostart/orvex.desktop") << (xdg ? xdg : "unset");
  }
}

TEST_F(Autostart, EntryStartsTheProgramWithItsPathQuotedByTheDesktopEntryRules) {
  EXPECT_EQ(AutostartEntryText("/opt/orvex/orvex"),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Orvex 2000\n"
            "Comment=Look up US ZIP codes, cities, counties and area codes and type them into other programs\n"
            "Exec=/opt/orvex/orvex\n"
            "Icon=orvex\n"
            "Terminal=false\n"
            "X-GNOME-Autostart-enabled=true\n");
  // Each case pairs a path with its exact Exec line: a path that needs it is double quoted, a
  // percent sign is doubled, and quote, dollar and backslash are escaped by the Exec quoting and
  // then escaped again by the file's string escaping, which gives the doubled backslashes.
  const struct {
    const char* path;
    const char* exec;
  } cases[] = {
      {"/home/a b/build/orvex", R"(Exec="/home/a b/build/orvex")"},
      {"/home/100%/orvex", R"(Exec="/home/100%%/orvex")"},
      {"/tmp/say \"hi\"/$x/orvex", R"(Exec="/tmp/say \\"hi\\"/\\$x/orvex")"},
      {"/tmp/back\\slash/orvex", R"(Exec="/tmp/back\\\\slash/orvex")"},
      {"/tmp/line\nbreak/orvex", R"(Exec="/tmp/line\nbreak/orvex")"},
      {"/tmp/tab\there/orvex", R"(Exec="/tmp/tab\there/orvex")"},
      {"/tmp/cr\r/orvex", R"(Exec="/tmp/cr\r/orvex")"},
  };
  // The desktop's own validator, where installed, must accept every entry.
  const bool validator = std::system("command -v desktop-file-validate >/dev/null 2>&1") == 0;
  for (const auto& c : cases) {
    const std::string text = AutostartEntryText(c.path);
    // Newlines on both sides make this a whole-line match, so a longer or partial Exec value
    // fails.
    EXPECT_NE(text.find(std::string("\n") + c.exec + "\n"), std::string::npos) << c.path << "\n" << text;
    // Without the validator, only the text checks above run for each case.
    if (!validator) continue;
    const std::string file = (dir_ / "orvex.desktop").string();
    // The file is truncated each round, so the validator sees only the current case; the mkdtemp
    // path contains no quote, so single quotes are enough for the shell.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    EXPECT_EQ(std::system(("desktop-file-validate '" + file + "' >/dev/null").c_str()), 0) << c.path << "\n" << text;
  }
}

TEST_F(Autostart, SwitchingOnWritesTheEntryAndOffRemovesIt) {
  // The fresh config folder has no autostart folder yet, so nothing is enabled at the start.
  EXPECT_FALSE(AutostartEnabled());
  SetAutostart(true, "/opt/orvex/orvex");  // creates the autostart folder
  EXPECT_TRUE(AutostartEnabled());
  EXPECT_EQ(ReadFile(entry()), AutostartEntryText("/opt/orvex/orvex"));
  SetAutostart(true, "/usr/local/lib/orvex/orvex");  // replaced whole
  EXPECT_EQ(ReadFile(entry()), AutostartEntryText("/usr/local/lib/orvex/orvex"));
  SetAutostart(false, "/opt/orvex/orvex");
  EXPECT_FALSE(AutostartEnabled());
  EXPECT_FALSE(fs::exists(entry()));
  SetAutostart(false, "/opt/orvex/orvex");  // already gone: nothing to do
  // Nothing but the entry is left behind.
  EXPECT_TRUE(fs::is_empty(entry().parent_path()));
}

TEST_F(Autostart, FailuresNameThePathAndLeaveThingsAsTheyWere) {
  // A plain file where the autostart folder should be.
  fs::create_directories(config_);
  // A regular file with the folder's name makes creating the autostart folder fail, so switching
  // on must throw.
  std::ofstream(fs::path(config_) / "autostart") << "not a folder";
  try {
    SetAutostart(true, "/opt/orvex/orvex");
    FAIL() << "no error";
  } catch (const IoError& e) {
    // The error text must name the entry path itself, not only the folder that could not be made.
    EXPECT_NE(e.systemText().find(entry().string()), std::string::npos) << e.systemText();
  }
  // The blocking file must still hold its text after the failed attempt.
  EXPECT_EQ(ReadFile(fs::path(config_) / "autostart"), "not a folder");
  fs::remove(fs::path(config_) / "autostart");

  // An entry that cannot be removed (a folder in its place) stays.
  fs::create_directories(entry() / "inside");
  // A folder standing at the entry path still reads as enabled.
  EXPECT_TRUE(AutostartEnabled());
  // Removal fails because the folder is not empty, and the failure must come out as IoError.
  EXPECT_THROW(SetAutostart(false, "/opt/orvex/orvex"), IoError);
  EXPECT_TRUE(fs::exists(entry() / "inside"));
}

}  // namespace
}  // namespace orvex
