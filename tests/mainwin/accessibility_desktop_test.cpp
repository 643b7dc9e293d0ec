// The real program's main window as a screen reader reads it: over the
// accessibility bus of the test's own session (run_desktop.sh), the tree of
// objects that Orca announces.
#include <atspi/atspi.h>  // GLib before Qt

#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <memory>
#include <string>
#include <vector>

#include "desktop_hotkeys/orvex_fixture.h"

namespace orvex::desktop {
namespace {

bool run(const QString& program, const QStringList& args) { return output(program, args).has_value(); }

struct Unref {
  void operator()(AtspiAccessible* p) const {
    if (p) g_object_unref(p);
  }
};
using Accessible = std::unique_ptr<AtspiAccessible, Unref>;

std::string Text(gchar* s) {
  std::string out = s ? s : "";
  g_free(s);
  return out;
}

// One object of the tree, as read.
struct Node {
  std::string role, name, contents;
  bool reachable = false;  // focusable, showing and enabled: Tab gets there
};

std::vector<AtspiStateType> StatesOf(AtspiAccessible* a) {
  std::vector<AtspiStateType> out;
  AtspiStateSet* set = atspi_accessible_get_state_set(a);
  if (!set) return out;
  for (AtspiStateType s : {ATSPI_STATE_FOCUSABLE, ATSPI_STATE_SHOWING, ATSPI_STATE_SENSITIVE})
    if (atspi_state_set_contains(set, s)) out.push_back(s);
  g_object_unref(set);
  return out;
}

std::string ContentsOf(AtspiAccessible* a) {
  std::string out;
  if (AtspiText* text = atspi_accessible_get_text_iface(a)) {
    const int n = atspi_text_get_character_count(text, nullptr);
    out = Text(atspi_text_get_text(text, 0, n, nullptr));
    g_object_unref(text);
  }
  // A list's or drop-down's contents are its lines: the first one stands for them.
  if (out.empty() && atspi_accessible_get_child_count(a, nullptr) > 0) {
    const AtspiRole role = atspi_accessible_get_role(a, nullptr);
    if (role == ATSPI_ROLE_LIST || role == ATSPI_ROLE_COMBO_BOX) {
      Accessible first(atspi_accessible_get_child_at_index(a, 0, nullptr));
      if (first && atspi_accessible_get_role(first.get(), nullptr) == ATSPI_ROLE_LIST)
        first.reset(atspi_accessible_get_child_at_index(first.get(), 0, nullptr));
      if (first) out = Text(atspi_accessible_get_name(first.get(), nullptr));
    }
  }
  return out;
}

void Walk(AtspiAccessible* a, int depth, std::vector<Node>& out) {
  if (!a || depth > 20) return;
  Node n;
  n.role = Text(atspi_accessible_get_role_name(a, nullptr));
  n.name = Text(atspi_accessible_get_name(a, nullptr));
  n.reachable = StatesOf(a).size() == 3;
  if (n.reachable) n.contents = ContentsOf(a);
  out.push_back(n);
  const int kids = atspi_accessible_get_child_count(a, nullptr);
  for (int i = 0; i < kids && i < 200; ++i) {
    Accessible kid(atspi_accessible_get_child_at_index(a, i, nullptr));
    Walk(kid.get(), depth + 1, out);
  }
}

// The program's main window on the bus, read afresh; null until it is there.
Accessible MainFrame() {
  Accessible desktop(atspi_get_desktop(0));
  atspi_accessible_clear_cache(desktop.get());
  const int apps = atspi_accessible_get_child_count(desktop.get(), nullptr);
  for (int i = 0; i < apps; ++i) {
    Accessible app(atspi_accessible_get_child_at_index(desktop.get(), i, nullptr));
    const int windows = app ? atspi_accessible_get_child_count(app.get(), nullptr) : 0;
    for (int j = 0; j < windows; ++j) {
      Accessible w(atspi_accessible_get_child_at_index(app.get(), j, nullptr));
      if (w && Text(atspi_accessible_get_name(w.get(), nullptr)) == "Orvex 2000") return w;
    }
  }
  return nullptr;
}

std::vector<Node> Tree() {
  std::vector<Node> nodes;
  if (Accessible frame = MainFrame()) Walk(frame.get(), 0, nodes);
  return nodes;
}

// Polls cond every fifth of a second: each look is a round of bus calls.
bool Poll(const std::function<bool()>& cond, int timeoutMs) {
  QElapsedTimer since;
  since.start();
  qint64 last = -1000;
  return waitUntil(
      [&] {
        if (since.elapsed() - last < 200) return false;
        last = since.elapsed();
        return cond();
      },
      timeoutMs);
}

bool HasNode(const std::vector<Node>& nodes, const std::string& role, const std::string& name) {
  for (const Node& n : nodes)
    if (n.reachable && n.role == role && n.name == name) return true;
  return false;
}

std::string Describe(const std::vector<Node>& nodes) {
  std::string s;
  for (const Node& n : nodes)
    if (n.reachable) s += "\n  " + n.role + " \"" + n.name + "\" holding \"" + n.contents + "\"";
  return s;
}

// The program in the ZIP code search, its accessibility always on.
class ProgramOnTheBus : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    atspi_init();
    p.writeIni("[Misc]\nLast Search=1\n[Preferences]\nShow Current Time=No\n");
    ASSERT_TRUE(p.start());
    w = p.mainWindow();
  }
  OrvexProgram p;
  unsigned long w = 0;
};

// What Orca would announce on each control Tab reaches: a role and a name of
// its own, for the ZIP code search with its answers and output buttons
// shown, and the search box's name following the mode.
TEST_F(ProgramOnTheBus, EveryControlIsAnnouncedByItsName) {
  ASSERT_TRUE(run("xdotool", {"windowfocus", "--sync", QString::number(w)}));
  ASSERT_TRUE(run("xdotool", {"type", "--delay", "20", "841"}));

  std::vector<Node> nodes;
  ASSERT_TRUE(Poll([&] { return HasNode(nodes = Tree(), "push button", "Copy To Clipboard"); }, 30000))
      << "the answer area never showed on the bus:" << Describe(nodes);
  EXPECT_TRUE(HasNode(nodes, "text", "Zip Code")) << Describe(nodes);
  EXPECT_TRUE(HasNode(nodes, "list", "Possible Cities") || HasNode(nodes, "list", "Possible Zip Codes"))
      << Describe(nodes);
  for (const Node& n : nodes) {
    if (!n.reachable) continue;
    EXPECT_NE(n.role, "unknown") << n.name;
    EXPECT_NE(n.role, "filler") << n.name;
    EXPECT_FALSE(n.name.empty()) << "a " << n.role << " without a name, holding \"" << n.contents << "\"";
    if (!n.contents.empty()) {
      EXPECT_NE(n.name, n.contents) << "a " << n.role << " named after its contents";
    }
  }

  // The city search: the box is called "City" now, and the state drop-down
  // by what it chooses, not by its entry.
  ASSERT_TRUE(run("xdotool", {"key", "--clearmodifiers", "alt+i"}));
  ASSERT_TRUE(Poll([&] { return HasNode(nodes = Tree(), "text", "City"); }, 20000)) << Describe(nodes);
  EXPECT_FALSE(HasNode(nodes, "text", "Zip Code")) << Describe(nodes);
  EXPECT_TRUE(HasNode(nodes, "combo box", "Single State")) << Describe(nodes);
}

// Alt+I and "salt" typed while the program cannot read them (stopped, as a
// busy machine leaves it): it reads them all at once, and the accessibility
// bridge hands the keys back only after its answers come. The mode changes
// and the text lands in the city box, not in the menus.
TEST_F(ProgramOnTheBus, ModeLetterAndTextTypedWhileTheProgramIsBusyReachTheBox) {
  std::vector<Node> nodes;
  // On the bus: the bridge takes the keys from here on.
  ASSERT_TRUE(Poll([&] { return HasNode(nodes = Tree(), "text", "Zip Code"); }, 30000)) << Describe(nodes);
  ASSERT_TRUE(run("xdotool", {"windowfocus", "--sync", QString::number(w)}));

  ::kill(static_cast<pid_t>(p.pid()), SIGSTOP);
  const bool typed = run("xdotool", {"key", "--clearmodifiers", "alt+i"}) &&
                     run("xdotool", {"type", "--delay", "20", "salt"});
  ::kill(static_cast<pid_t>(p.pid()), SIGCONT);
  ASSERT_TRUE(typed);

  const auto cityHoldsSalt = [&] {
    for (const Node& n : nodes = Tree())
      if (n.reachable && n.role == "text" && n.name == "City") return n.contents == "salt";
    return false;
  };
  EXPECT_TRUE(Poll(cityHoldsSalt, 20000)) << Describe(nodes);
}

}  // namespace
}  // namespace orvex::desktop
