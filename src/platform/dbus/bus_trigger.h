#pragma once
// The program's own interface on the session bus: `orvex --hotkey N` and
// `orvex --show` (and a second start) reach the running instance through it.
// On desktops where a program cannot watch keys itself (Wayland), a key bound
// in the desktop's settings to `orvex --hotkey N` is the hot key.
//
// BusTriggerHooks is a hook library that wraps another one (the X11 hooks, or
// none): the wrapped library behaves exactly as before, and the bus delivers
// hot key and call-up messages to the same listener.
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "platform/bound_commands.h"
#include "platform/hook.h"

namespace orvex::platform {

inline constexpr const char* BusServiceName = "org.orvex.Orvex2000";
inline constexpr const char* BusObjectPath = "/org/orvex/Orvex2000";
inline constexpr const char* BusInterfaceName = "org.orvex.Orvex2000";

class BusTriggerHooks : public QObject, public HookLibrary, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.orvex.Orvex2000")
 public:
  // inner: the hooks of the session, or null where there are none.
  // hotKeysOnlyByBus: initKey succeeds when the bus name is ours, whatever
  // the inner library says (sessions without key grabs).
  BusTriggerHooks(std::unique_ptr<HookLibrary> inner, bool hotKeysOnlyByBus, QObject* parent = nullptr);
  ~BusTriggerHooks() override;

  // Whether the session bus name is ours (the bus answers for this instance).
  bool registered() const { return registered_; }

  // What a triggered press reports along with the slot: Caps Lock, and the
  // window that has the keyboard focus (0 when unknown).
  std::function<bool()> capsLockOn;
  std::function<WindowId()> focusedWindow;
  // Runs before a triggered press is delivered, until it returns false (the
  // keys of the desktop's shortcut are still held); bounded by the caller.
  std::function<bool()> keysHeld;
  // Runs after a call for a hot key not in use has been refused: a desktop's
  // key binding shows nobody the refusal, so the program says it itself.
  std::function<void(int slot)> notInUse;

  std::uint16_t initKey(HookListener* window) override;
  void termKey() override;
  void initMouse(HookListener* window) override;
  void termMouse() override;
  void setKeys(const std::array<std::uint8_t, HookSlotCount>& inUse) override;
  void nameKeys(const std::array<std::string, HookSlotCount>& names) override;
  // Also drops bus presses that arrived while one was handled.
  void discardPresses() override;
  bool mouseCallUp() const override { return inner_ && inner_->mouseCallUp(); }
  // A press of a key the desktop binds to `orvex --hotkey N`, as the desktop
  // announced it: acted on now; the call of the process it started then
  // confirms it and is not acted on again.
  void announced(uint slot);

 public Q_SLOTS:
  // Bus methods. They answer at once and act afterwards, so that the caller
  // never waits on a message box of ours; a slot out of range or not in use
  // is answered with an error naming it.
  Q_SCRIPTABLE void HotKey(uint slot);
  Q_SCRIPTABLE void Show();

 private:
  void deliver(std::uint32_t slot, int waitedMs, unsigned generation);

  std::unique_ptr<HookLibrary> inner_;
  bool onlyByBus_;
  bool registered_ = false;
  HookListener* keyListener_ = nullptr;
  HookListener* mouseListener_ = nullptr;
  std::array<std::uint8_t, HookSlotCount> inUse_{};
  unsigned generation_ = 0;  // presses from before a discard carry an older one
  AnnouncedPresses announced_;
};

// The client side, for the command line. Returns 0 when the running instance
// took the request, 1 otherwise with the reason in `message`.
int SendHotKey(int slot, QString& message);
int SendShow(QString& message);

}  // namespace orvex::platform
