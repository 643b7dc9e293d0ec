#include "platform/atspi/atspi_control_text.h"  // GLib before Qt
#include "platform/atspi/atspi_focus_text.h"
#include "platform/atspi/selection_read.h"
#include "platform/qt/qt_platform.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "base/press_log.h"
#include "base/xdg_dirs.h"
#include "platform/dbus/bus_trigger.h"
#include "platform/portal/global_shortcut_hooks.h"
#include "platform/portal/portal_call.h"
#include "platform/portal/remote_desktop_sender.h"
#include "platform/posix/lock_file_objects.h"
#include "platform/qt/qt_services.h"
#include "platform/x11/x11_hooks.h"
#include "platform/wayland/data_control_clipboard.h"
#include "platform/wayland/sway_bindings.h"
#include "platform/wayland/virtual_keyboard_sender.h"
#include "platform/wayland/wayland_connection.h"
#include "platform/wayland/wayland_focus.h"
#include "platform/x11/x11_focus.h"
#include "platform/x11/xtest_key_sender.h"

namespace orvex::platform {
namespace {

bool onX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// The compositor's word that another program has the keyboard focus, where it
// can be asked (sway); empty elsewhere.
std::function<bool()> CompositorFocusElsewhere(DesktopSession session) {
  if (session != DesktopSession::WaylandWlr || qEnvironmentVariableIsEmpty("SWAYSOCK")) return {};
  return [socket = qEnvironmentVariable("SWAYSOCK")] {
    const std::optional<qint64> pid = SwayFocusedProcess(socket);
    return pid && *pid != QCoreApplication::applicationPid();
  };
}

// Whether any key is down on the X server (the desktop shortcut that ran
// `orvex --hotkey` may still be held).
bool WaitWithEvents(const std::function<bool()>& condition, int ms) {
  QDeadlineTimer deadline(ms);
  QTimer wake;  // focus states also come from the accessibility bus
  wake.start(5);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

bool XKeysHeld() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* conn = x11 ? x11->connection() : nullptr;
  if (!conn) return false;
  xcb_query_keymap_reply_t* r = xcb_query_keymap_reply(conn, xcb_query_keymap(conn), nullptr);
  if (!r) return false;
  bool held = false;
  for (std::uint8_t byte : r->keys) held = held || byte != 0;
  std::free(r);
  return held;
}

// Caps Lock as the keyboards' lights show it (the desktop sets them, and the
// files are readable by everyone); nullopt where no keyboard has the light.
std::optional<bool> LedCapsLock() {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::optional<bool> on;
  for (const auto& e : fs::directory_iterator("/sys/class/leds", ec)) {
    const std::string name = e.path().filename().string();
    if (name.size() < 10 || name.compare(name.size() - 10, 10, "::capslock") != 0) continue;
    std::ifstream in(e.path() / "brightness");
    int level = 0;
    if (!(in >> level)) continue;
    on = on.value_or(false) || level > 0;
  }
  return on;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

}  // namespace

SessionChoice QtPlatform::ChooseSession() {
  SessionChoice c;
  const QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
  const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
  const bool x = !qEnvironmentVariableIsEmpty("DISPLAY");
  // A platform the user chose is kept; the services follow it.
  const bool userChose = !chosen.isEmpty();
  const QByteArray forced = qgetenv("ORVEX_SESSION");
  if (forced == "portal") {
    c.session = DesktopSession::Portal;
    if (wayland) c.wayland = WaylandConnection::connect();
    if (!userChose && x) qputenv("QT_QPA_PLATFORM", "xcb");
    return c;
  }
  if (forced == "x11") {
    if (!userChose) qputenv("QT_QPA_PLATFORM", "xcb");
    return c;
  }
  const bool wantWayland = forced == "wlroots" || (userChose ? chosen.startsWith("wayland") : wayland);
  if (wantWayland) {
    std::shared_ptr<WaylandConnection> conn = WaylandConnection::connect();
    if (conn && conn->keyboardManager() && conn->seat()) {
      c.session = DesktopSession::WaylandWlr;
      c.wayland = std::move(conn);
      const auto missing = c.wayland->missing();
      if (!missing.empty()) c.missing = Joined(missing);
      // Our windows are Wayland windows: the focus the compositor reports
      // for them is the one our typing goes to, and no Xwayland is needed.
      // Without Qt's Wayland plugin (package qt6-wayland) they go to
      // Xwayland; the services above work either way.
      if (!userChose) qputenv("QT_QPA_PLATFORM", "wayland;xcb");
      return c;
    }
    // Limited unless the desktop portals answer (known once the bus is up).
    c.session = DesktopSession::Limited;
    c.missing = conn ? Joined(conn->missing()) : std::string("a Wayland compositor to connect to");
    c.wayland = std::move(conn);
    // Our windows on Xwayland: the X11 services still reach the programs
    // there, and GNOME gives X11 programs the clipboard in the background.
    if (!userChose && x) qputenv("QT_QPA_PLATFORM", "xcb");
    return c;
  }
  c.session = DesktopSession::X11;
  return c;
}

QtPlatform::QtPlatform(std::span<const HookKey> hotKeys, SessionChoice choice)
    : choice_(std::move(choice)),
      boxes_(std::make_unique<QtMessageBoxes>()),
      namedObjects_(std::make_unique<LockFileObjects>()),
      screen_(std::make_unique<QtScreen>()),
      shell_(std::make_unique<QtShell>()),
      tray_(std::make_unique<QtTray>()) {
  std::unique_ptr<HookLibrary> inner;
  bool hotKeysOnlyByBus = false;
  std::function<bool()> keysHeld;
  // Wayland: marks the window that is active at a press, for the typing's
  // focus check.
  std::function<void()> notePress;
  std::string missingWithoutPortal;
  // Asked once for both: the first question starts the portal, which may take
  // seconds on a busy machine, and a late answer must not pass for "none".
  std::map<QString, std::optional<unsigned>> portal;
  const QString remoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
  const QString globalShortcuts = QString::fromLatin1(GlobalShortcutsInterface);
  if (choice_.session == DesktopSession::Limited || choice_.session == DesktopSession::Portal)
    portal = PortalVersions(QDBusConnection::sessionBus(), {remoteDesktop, globalShortcuts});
  if (choice_.session == DesktopSession::Limited && portal[remoteDesktop]) {
    choice_.session = DesktopSession::Portal;
    // The portal types instead of a virtual keyboard, and on Xwayland the X11
    // clipboard serves programs in the background: only a Wayland window
    // without clipboard control still lacks something. What the compositor
    // lacks is told if the portal cannot give the keyboard after all.
    missingWithoutPortal = std::move(choice_.missing);
    choice_.missing.clear();
    if (!onX11() && !(choice_.wayland && choice_.wayland->dataControl()))
      choice_.missing = "zwlr_data_control_manager_v1 (clipboard control, for the clipboard hot keys)";
  }
  if (choice_.session == DesktopSession::Portal) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    std::unique_ptr<FocusControl> focus;
    if (onX11()) {
      auto x11 = std::make_unique<X11Focus>(nullptr, true);
      if (x11->available()) boxes_->setFocusControl(x11.get());
      focus = std::move(x11);
    } else {
      focus = std::make_unique<WaylandFocus>();
    }
    // Only read from: the X server's Caps Lock.
    capsSource_ = std::make_unique<XTestKeySender>(nullptr, onX11());
    const bool onXwayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    auto capsLock = [x = capsSource_.get(), onXwayland] {
      // Xwayland learns the lock only while one of its windows has the
      // focus; the keyboard's light always knows.
      if (onXwayland)
        if (const auto led = LedCapsLock()) return *led;
      return x->capsLockOn();
    };
    auto keys = std::make_unique<RemoteDesktopSender>(
        bus, XdgBaseDir("XDG_STATE_HOME", ".local/state") + "/orvex/remote-desktop-token");
    keys->afterKey = [] { QCoreApplication::processEvents(); };
    keys->ownFocus = [f = focus.get()] { return f->focusedWindow(); };
    auto reader = std::make_unique<AtspiFocusText>();
    keys->focusKept = [r = reader.get()] { return r->focusKept(); };
    keys->waitFor = WaitWithEvents;
    notePress = [r = reader.get()] { r->notePress(); };
    keys->capsLock = capsLock;
    // GNOME and KDE Plasma map each keysym onto a key of the layout and drop
    // what has none; Xwayland's keymap is the desktop's.
    if (capsSource_->available())
      keys->typable = [x = capsSource_.get()](const std::vector<std::uint32_t>& keysyms) {
        return x->onLayout(keysyms);
      };
    keys->refused = [b = boxes_.get()] {
      b->show("The desktop did not allow Orvex 2000 to type into other programs, so hot keys cannot type "
              "there.  Orvex 2000 asks again at the next hot key.",
              "Orvex 2000 Notice", BoxButtons::Ok, BoxOwner::None);
    };
    keys->tokenNotSaved = [b = boxes_.get()](const std::string& why) {
      b->show("The desktop's permission to type could not be kept for the next start (" + why +
                  "), so the desktop will ask for it again then.",
              "Orvex 2000 Notice", BoxButtons::Ok, BoxOwner::None);
    };
    if (!missingWithoutPortal.empty())
      keys->unavailable = [b = boxes_.get(), told = false,
                           text = "Part of the typing aid is missing on this desktop.  Missing: " +
                                  missingWithoutPortal + ", and the desktop portal could not give a keyboard."]() mutable {
        if (std::exchange(told, true)) return;
        b->show(text, "Orvex 2000 Notice", BoxButtons::Ok, BoxOwner::None);
      };
    // Asked now rather than at the first hot key, so that the desktop's
    // question does not come between the user and the calling program.
    keys->start();
    if (portal[globalShortcuts]) {
      auto shortcuts = std::make_unique<GlobalShortcutHooks>(bus, *boxes_, hotKeys);
      shortcuts->capsLockOn = capsLock;
      shortcuts->focusedWindow = [f = focus.get(), notePress] {
        notePress();
        return f->focusedWindow();
      };
      if (onX11()) shortcuts->keysHeld = XKeysHeld;
      inner = std::move(shortcuts);
    } else if (onX11()) {
      // Without the portal the X11 keys still reach programs on Xwayland.
      auto hooks = std::make_unique<X11HookLibrary>(*boxes_, hotKeys);
      if (hooks->attached()) keysHeld = XKeysHeld;
      inner = std::move(hooks);
    }
    hotKeysOnlyByBus = true;
    controlText_ = std::move(reader);
    if (choice_.wayland && choice_.wayland->dataControl()) {
      choice_.wayland->watch();
      clipboard_ = std::make_unique<DataControlClipboard>(*choice_.wayland);
    } else {
      clipboard_ = std::make_unique<QtClipboard>();
    }
    keys_ = std::move(keys);
    focus_ = std::move(focus);
  } else if (choice_.session == DesktopSession::WaylandWlr) {
    WaylandConnection& conn = *choice_.wayland;
    conn.watch();
    auto keys = std::make_unique<VirtualKeyboardSender>(conn);
    keys->afterKey = [] { QCoreApplication::processEvents(); };
    auto focus = std::make_unique<WaylandFocus>();
    focus->focusElsewhere = CompositorFocusElsewhere(choice_.session);
    keys->ownFocus = [f = focus.get()] { return f->focusedWindow(); };
    auto reader = std::make_unique<AtspiFocusText>();
    keys->focusKept = [r = reader.get()] { return r->focusKept(); };
    keys->waitFor = WaitWithEvents;
    notePress = [r = reader.get()] { r->notePress(); };
    if (conn.dataControl()) {
      auto clipboard = std::make_unique<DataControlClipboard>(conn);
      // sway can say which program has the keyboard; without that word no
      // keys are pressed to read a field.
      const QString sway = qEnvironmentVariable("SWAYSOCK");
      if (clipboard->hasPrimary() && !sway.isEmpty()) {
        // A Chromium that shows nothing, through the keyboard and the primary
        // selection. Any program's selection is offered the same way, and an
        // offer made before the keys can come after theirs: only a selection
        // whose echo follows counts.
        selectionRead_ = std::make_unique<SelectionRead>(*keys);
        selectionRead_->confirmByEcho = true;
        DataControlClipboard* c = clipboard.get();
        selectionRead_->changes = [c] { return c->primaryChanges(); };
        selectionRead_->settle = [&conn] {
          conn.roundtrip();
          QCoreApplication::processEvents();
        };
        selectionRead_->text = [c](WindowId) -> std::optional<std::string> {
          std::string t = c->primaryText();
          if (t.empty()) return std::nullopt;
          return t;
        };
        reader->selectionRead = selectionRead_.get();
        reader->compositorFocus = [sway]() -> std::optional<long> {
          if (const std::optional<qint64> pid = SwayFocusedProcess(sway)) return static_cast<long>(*pid);
          return std::nullopt;
        };
      }
      clipboard_ = std::move(clipboard);
    } else {
      clipboard_ = std::make_unique<QtClipboard>();
    }
    keys_ = std::move(keys);
    focus_ = std::move(focus);
    controlText_ = std::move(reader);
    hotKeysOnlyByBus = true;
  } else {
    // X11 (also Xwayland where nothing better is offered): as it always was.
    auto focus = std::make_unique<X11Focus>(nullptr, onX11());
    // Only on an X11 session: with the offscreen platform a $DISPLAY left in
    // the environment must not make us type into a real desktop.
    auto keys = std::make_unique<XTestKeySender>(nullptr, onX11());
    keys->afterKey = [] { QCoreApplication::processEvents(); };
    // Sleeps in the event loop rather than spinning: typing may wait seconds
    // for the user's keys to be let go.
    keys->wait = [](int ms) {
      QEventLoop loop;
      QTimer::singleShot(ms, &loop, &QEventLoop::quit);
      loop.exec();
    };
    // The timer's context goes with the sender, so no step outlives it.
    keys->later = [context = std::make_shared<QObject>()](int ms, std::function<void()> step) {
      QTimer::singleShot(ms, context.get(), std::move(step));
    };
    auto reader = std::make_unique<AtspiControlText>(focus->available() ? focus.get() : nullptr);
    keys->beforeCommandKey = [r = reader.get()](WindowId target) { r->noteKeyTarget(target); };
    keys->afterCommandKey = [r = reader.get()](WindowId) { r->awaitKeyHandled(); };
    selectionRead_ = std::make_unique<SelectionRead>(*keys);
    UseX11Primary(*selectionRead_, focus->available() ? focus.get() : nullptr);
    reader->selectionRead = selectionRead_.get();
    controlText_ = std::move(reader);
    if (focus->available()) boxes_->setFocusControl(focus.get());
    auto hooks = std::make_unique<X11HookLibrary>(*boxes_, hotKeys);
    if (hooks->attached()) keysHeld = XKeysHeld;
    // A Wayland desktop without our Wayland services: the trigger command is
    // the hot key for Wayland programs.
    hotKeysOnlyByBus = choice_.session == DesktopSession::Limited && !hooks->attached();
    inner = std::move(hooks);
    keys_ = std::move(keys);
    focus_ = std::move(focus);
    clipboard_ = std::make_unique<QtClipboard>();
  }
  auto bus = std::make_unique<BusTriggerHooks>(std::move(inner), hotKeysOnlyByBus);
  bus->capsLockOn = [k = keys_.get()] { return k->capsLockOn(); };
  // sway announces a press at once, while the toolkit learns that the focus
  // left our window only a round trip after the compositor moved it: a press
  // made just after the user turned to another program (ours busy meanwhile)
  // would pass for one in our window. The compositor's word decides there.
  std::function<bool()> focusElsewhere = CompositorFocusElsewhere(choice_.session);
  bus->focusedWindow = [f = focus_.get(), notePress, focusElsewhere] {
    if (notePress) notePress();
    const WindowId w = f->focusedWindow();
    if (w != 0 && focusElsewhere && focusElsewhere()) {
      PressLog("press: the compositor has the focus on another program, the toolkit not yet");
      return WindowId{0};
    }
    return w;
  };
  bus->keysHeld = keysHeld;
  std::vector<std::string> names;
  for (const HookKey& k : hotKeys) names.emplace_back(k.name);
  // One box at a time: the key pressed again while it is open adds nothing.
  bus->notInUse = [b = boxes_.get(), names = std::move(names), open = false](int slot) mutable {
    if (open || slot < 0 || static_cast<std::size_t>(slot) >= names.size()) return;
    open = true;
    b->show(HotKeyNotInUseText(slot, names[static_cast<std::size_t>(slot)]), "Orvex 2000 Notice", BoxButtons::Ok,
            BoxOwner::None);
    open = false;
  };
  // The compositor starts a process for each press of a bound key; sway also
  // announces the binding to its IPC clients, which comes sooner.
  if (choice_.session == DesktopSession::WaylandWlr && bus->registered() && !qEnvironmentVariableIsEmpty("SWAYSOCK"))
    swayBindings_ = std::make_unique<SwayBindings>(qEnvironmentVariable("SWAYSOCK"),
                                                   [b = bus.get()](int slot) { b->announced(static_cast<uint>(slot)); });
  hooks_ = std::move(bus);
  help_ = std::make_unique<QtHelp>(*boxes_);
}

QtPlatform::~QtPlatform() {
  swayBindings_.reset();
  // The services that use the Wayland connection go before it.
  hooks_.reset();
  controlText_.reset();
  selectionRead_.reset();  // presses keys_, reads clipboard_
  clipboard_.reset();
  keys_.reset();
  capsSource_.reset();
}

Platform QtPlatform::platform() {
  return Platform{*boxes_, *keys_, *controlText_, *focus_, *clipboard_, *hooks_,
                  *namedObjects_, *screen_, *help_, *shell_, *tray_};
}

void QtPlatform::setMainWindow(QWidget* w) { boxes_->setMainWindow(w); }

void QtPlatform::noticeWhatIsMissing() {
  if (noticed_) return;
  noticed_ = true;
  std::string text;
  if (choice_.session == DesktopSession::Limited) {
    text = "This desktop does not offer what the hot keys need to work in its own (Wayland) programs.  "
           "Missing: " + choice_.missing + ".  Hot keys reach only programs that run on Xwayland";
    if (!static_cast<BusTriggerHooks*>(hooks_.get())->registered()) text += ", and no session bus answers for Orvex 2000";
    text += ".";
  } else if (choice_.session == DesktopSession::WaylandWlr || choice_.session == DesktopSession::Portal) {
    if (!static_cast<BusTriggerHooks*>(hooks_.get())->registered())
      text = "Hot keys cannot work: no session bus answers for Orvex 2000, so the command `orvex --hotkey N` "
             "cannot reach it.";
    else if (!choice_.missing.empty())
      text = "Part of the typing aid is missing on this desktop.  Missing: " + choice_.missing + ".";
  }
  if (!text.empty()) boxes_->show(text, "Orvex 2000 Notice", BoxButtons::Ok, BoxOwner::None);
}

}  // namespace orvex::platform
