#include "mainwin/command_line.h"

#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/dbus/bus_trigger.h"

namespace orvex {
namespace {

const char* const Usage =
    "Usage: orvex              start Orvex 2000 (or call the running one up)\n"
    "       orvex --hotkey N   press hot key N (0-81) of the running Orvex 2000\n"
    "       orvex --show       call the running Orvex 2000 up\n";

int Fail(const QString& message) {
  std::fprintf(stderr, "orvex: %s\n", message.toLocal8Bit().constData());
  return 1;
}

int UsageError(const std::string& problem) {
  std::fprintf(stderr, "orvex: %s\n%s", problem.c_str(), Usage);
  return 2;
}

// The windowing library's own options (one dash or two), which it takes out
// of the arguments itself; those in the first list take a value, as the next
// argument or after '='.
constexpr std::string_view QtValueOptions[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "geometry",
    "qwindowtitle", "title", "qwindowicon", "icon", "display", "name", "session", "style",
    "stylesheet", "qmljsdebugger"};
constexpr std::string_view QtSwitches[] = {"reverse", "widgetcount", "nograb", "dograb", "sync",
                                          "testability"};

// The option's name without its dashes; empty for no option.
std::string_view OptionName(std::string_view a) {
  if (a.size() < 2 || a[0] != '-') return {};
  a.remove_prefix(a[1] == '-' ? 2 : 1);
  return a.substr(0, a.find('='));
}

}  // namespace

std::optional<int> RunCommandLine(int argc, char** argv) {
  enum { None, HotKey, Show } command = None;
  QString slotText;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(Usage, stdout);
      return 0;
    }
    const bool second = command != None;
    if (a == "--show") {
      command = Show;
    } else if (a == "--hotkey") {
      if (i + 1 >= argc) return Fail(QStringLiteral("--hotkey needs a hot key number (0-81)."));
      command = HotKey;
      slotText = QString::fromLocal8Bit(argv[++i]);
    } else if (a.rfind("--hotkey=", 0) == 0) {
      command = HotKey;
      slotText = QString::fromLocal8Bit(argv[i] + std::strlen("--hotkey="));
    } else {
      const std::string_view name = OptionName(a);
      bool known = false;
      for (std::string_view o : QtSwitches) known = known || (name == o && a.find('=') == std::string::npos);
      for (std::string_view o : QtValueOptions) {
        if (name != o) continue;
        known = true;
        if (a.find('=') == std::string::npos && ++i >= argc) return UsageError(a + " needs a value");
      }
      if (known) continue;
      if (!name.empty()) return UsageError("unknown option " + a);
      return UsageError("unexpected argument \"" + a + "\"");
    }
    if (second) return UsageError("give one request at a time: --hotkey N or --show");
  }
  if (command == None) return std::nullopt;

  // No window: a core application is enough to reach the bus.
  QCoreApplication app(argc, argv);
  QString message;
  int rc = 0;
  if (command == Show) {
    rc = platform::SendShow(message);
  } else {
    bool ok = false;
    const int slot = slotText.trimmed().toInt(&ok);
    if (!ok || slot < 0 || slot >= platform::HookSlotCount)
      return Fail(QStringLiteral("\"%1\" is not a hot key number; hot keys are numbered 0 to %2.")
                      .arg(slotText)
                      .arg(platform::HookSlotCount - 1));
    rc = platform::SendHotKey(slot, message);
  }
  rc = rc == 0 ? 0 : Fail(message);
  // Ends here: taking Qt down while its bus thread may still be setting up
  // only prints warnings, and there is nothing to clean up.
  std::fflush(nullptr);
  std::_Exit(rc);
}

}  // namespace orvex
