#pragma once
// Hot keys through the GlobalShortcuts portal (KDE Plasma, GNOME 48 and
// later, Hyprland): one shortcut per slot in use, with the slot's name as
// its description and its combination as the preferred trigger; the desktop
// may let the user choose another. A slot the desktop could not give a
// trigger is reported as a taken X11 key is.
//
// When the hot key table changes, the session is closed and the shortcuts
// are bound anew in a new one (a session binds once).
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <array>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/hook.h"
#include "platform/hook_keys.h"
#include "platform/message_boxes.h"

namespace orvex::platform {

// A shortcut as the portal lists it: an id and its properties.
struct PortalShortcut {
  QString id;
  QVariantMap properties;
};

// "CTRL+SHIFT+z": a combination in the form of the XDG shortcut triggers.
std::string PortalTrigger(const HookKey& key);

// The portal interface the hooks below need.
inline constexpr const char* GlobalShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";

class GlobalShortcutHooks : public QObject, public HookLibrary {
  Q_OBJECT
 public:
  GlobalShortcutHooks(QDBusConnection bus, MessageBoxes& boxes, std::span<const HookKey> keys,
                      QObject* parent = nullptr);
  ~GlobalShortcutHooks() override;

  // What a press reports along with the slot.
  std::function<bool()> capsLockOn;
  std::function<WindowId()> focusedWindow;
  // Whether keys are still down where this program can see them (the
  // shortcut's modifiers may come up after the desktop reported its release);
  // null where it cannot.
  std::function<bool()> keysHeld;

  std::uint16_t initKey(HookListener* window) override;
  void termKey() override;
  void initMouse(HookListener*) override {}
  void termMouse() override {}
  void nameKeys(const std::array<std::string, HookSlotCount>& names) override;
  void setKeys(const std::array<std::uint8_t, HookSlotCount>& inUse) override;
  void discardPresses() override;

  // The shortcut id of a slot, and back (-1 for an id not ours).
  static QString SlotId(int slot);
  static int SlotOf(const QString& id);

  // A press is delivered when the desktop reports its keys let go
  // (Deactivated), however slow the desktop is, up to ReleaseBoundMs. A
  // desktop that let that pass without a release may report none: its
  // presses go after ReleaseTimeoutMs until it reports one. The wait for
  // other keys still down is bounded by KeysHeldBoundMs.
  static constexpr int ReleaseTimeoutMs = 1500;
  static constexpr int ReleaseBoundMs = 10000;
  static constexpr int KeysHeldBoundMs = 1000;

 private Q_SLOTS:
  void onActivated(const QDBusObjectPath& session, const QString& id, qulonglong timestamp, const QVariantMap& options);
  void onDeactivated(const QDBusObjectPath& session, const QString& id, qulonglong timestamp,
                     const QVariantMap& options);

 private:
  std::vector<PortalShortcut> wanted() const;
  void bind();
  void createSession(const std::vector<PortalShortcut>& asked);
  void bound(const std::vector<PortalShortcut>& asked, unsigned response, const QVariantMap& results);
  void deliver(unsigned press, int heldMs = 0);

  QDBusConnection bus_;
  MessageBoxes& boxes_;
  std::vector<HookKey> keys_;
  std::array<std::string, HookSlotCount> names_{};
  std::array<std::uint8_t, HookSlotCount> inUse_{};
  HookListener* listener_ = nullptr;
  QString session_;
  std::vector<PortalShortcut> boundSet_;  // what the session has (or is being given)
  bool binding_ = false;
  bool rebindWanted_ = false;
  // A press waiting for its keys to be let go.
  struct Pending {
    int slot = -1;
    std::uint32_t wParam = 0;
    WindowId focused = 0;
    unsigned press = 0;
  } pending_;
  unsigned presses_ = 0;  // presses before a discard carry an older number
  bool releasesReported_ = true;  // the desktop reports releases, as far as we know
};

}  // namespace orvex::platform
