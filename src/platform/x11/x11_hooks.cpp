#include "platform/x11/x11_hooks.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <string>

#include <QGuiApplication>
#include <QMetaObject>

#include "base/press_log.h"
#include "hook/orvhook.h"

namespace orvex::platform {

X11HookLibrary::X11HookLibrary(MessageBoxes& boxes, std::span<const HookKey> keyList, QObject* parent)
    : QObject(parent), boxes_(boxes) {
  pollTimer_.setSingleShot(true);
  connect(&pollTimer_, &QTimer::timeout, this, [this] { schedulePoll(); });

  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* conn = x11 ? x11->connection() : nullptr;
  if (conn) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
    attached_ = screen && OrvHookAttach(conn, screen->root) != 0;
  }
  if (!attached_) return;

  const std::size_t count = std::min<std::size_t>(keyList.size(), HookSlotCount);
  std::array<OrvHookKey, HookSlotCount> keys{};
  std::array<std::string, HookSlotCount> names;  // copied by the library
  for (std::size_t i = 0; i < count; ++i) {
    const HookKey& c = keyList[i];
    unsigned mods = 0;
    if (c.modifiers & ModifierCtrl) mods |= ORVHOOK_MOD_CTRL;
    if (c.modifiers & ModifierShift) mods |= ORVHOOK_MOD_SHIFT;
    if (c.modifiers & ModifierAlt) mods |= ORVHOOK_MOD_ALT;
    names[i] = std::string(c.name);
    keys[i] = OrvHookKey{mods, c.keySym, names[i].c_str()};
  }
  OrvHookDefineKeys(keys.data(), static_cast<int>(count));
  OrvHookOnGrabFailed(&X11HookLibrary::grabFailed, this);
  if (PressLogOn()) OrvHookOnNote([](void*, const char* text) { PressLog(text); }, nullptr);
  qGuiApp->installNativeEventFilter(this);
}

X11HookLibrary::~X11HookLibrary() {
  if (!attached_) return;
  if (qGuiApp) qGuiApp->removeNativeEventFilter(this);
  OrvHookOnGrabFailed(nullptr, nullptr);
  OrvHookOnNote(nullptr, nullptr);
  OrvHookDetach();
}

std::uint16_t X11HookLibrary::initKey(HookListener* window) {
  if (!attached_ || !window) return 0;
  OrvHookWindow w{&X11HookLibrary::post, this};
  std::uint16_t r = OrvHookInitKey(&w);
  if (r) keyListener_ = window;
  return r;
}

void X11HookLibrary::termKey() {
  keyListener_ = nullptr;
  if (attached_) OrvHookTermKey();
}

void X11HookLibrary::initMouse(HookListener* window) {
  if (!attached_ || !window) return;
  OrvHookWindow w{&X11HookLibrary::post, this};
  OrvHookInitMouse(&w);
  mouseListener_ = window;
}

void X11HookLibrary::termMouse() {
  mouseListener_ = nullptr;
  if (attached_) OrvHookTermMouse();
}

void X11HookLibrary::setKeys(const std::array<std::uint8_t, HookSlotCount>& inUse) {
  // Kept by the library even while no X display is attached: nothing to do then.
  if (attached_) OrvHookSetKeys(inUse.data());
}

void X11HookLibrary::discardPresses() {
  if (attached_) OrvHookDiscardPending();
  ++presses_;  // messages already on their way are dropped too
}

bool X11HookLibrary::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t") return false;
  bool mine = OrvHookFeedEvent(message) != 0;
  if (mine && !pollTimer_.isActive()) schedulePoll();
  return mine;
}

void X11HookLibrary::schedulePoll() {
  int next = OrvHookPoll();
  if (next >= 0) pollTimer_.start(next);
  if (PressLogOn() && (next >= 0) != polling_) PressLog(next >= 0 ? "hook: polling" : "hook: polling ends");
  polling_ = next >= 0;
}

void X11HookLibrary::post(void* window, unsigned int message, unsigned long wParam,
                          unsigned long lParam) {
  auto* self = static_cast<X11HookLibrary*>(window);
  // Delivered from the event loop, not from inside the event filter, so the
  // listener may open modal dialogs. A listener replaced or removed before
  // then gets nothing.
  HookListener* target = message == ORVHOOK_WM_SHOWPROGRAM ? self->mouseListener_ : self->keyListener_;
  if (!target) return;
  QMetaObject::invokeMethod(
      self,
      [self, target, message, wParam, lParam, presses = self->presses_] {
        if (message == ORVHOOK_WM_SHOWPROGRAM) {
          if (self->mouseListener_ == target) target->showProgramMessage();
        } else if (self->keyListener_ == target && self->presses_ == presses) {
          target->hotKeyMessage(static_cast<std::uint32_t>(wParam), static_cast<WindowId>(lParam));
        } else {
          PressLog("hook: a press on its way dropped (presses discarded or the listener changed meanwhile)");
        }
      },
      Qt::QueuedConnection);
}

void X11HookLibrary::grabFailed(void* context, const char* name) {
  auto* self = static_cast<X11HookLibrary*>(context);
  std::string text = HotKeyTakenText(name);
  QMetaObject::invokeMethod(
      self,
      [self, text] {
        self->boxes_.show(text, "Orvex 2000 Notice", BoxButtons::Ok, BoxOwner::None);
      },
      Qt::QueuedConnection);
}

}  // namespace orvex::platform
