#include "platform/portal/global_shortcut_hooks.h"

#include <xkbcommon/xkbcommon.h>

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QTimer>

#include "platform/portal/portal_call.h"

Q_DECLARE_METATYPE(orvex::platform::PortalShortcut)

namespace orvex::platform {

QDBusArgument& operator<<(QDBusArgument& arg, const PortalShortcut& s) {
  arg.beginStructure();
  arg << s.id << s.properties;
  arg.endStructure();
  return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, PortalShortcut& s) {
  arg.beginStructure();
  arg >> s.id >> s.properties;
  arg.endStructure();
  return arg;
}

namespace {

const QString Interface = QString::fromLatin1(GlobalShortcutsInterface);
constexpr int CallTimeoutMs = 30000;
// Binding may show the desktop's dialog for choosing the triggers.
constexpr int BindTimeoutMs = 300000;

void RegisterTypes() {
  static const bool done = [] {
    // A slot named by its signature finds its argument types by name: they
    // must be known before the first connect, or the connect fails.
    qRegisterMetaType<QDBusObjectPath>("QDBusObjectPath");
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    return true;
  }();
  (void)done;
}

QList<PortalShortcut> ShortcutsOf(const QVariant& v) {
  QList<PortalShortcut> list;
  if (v.canConvert<QDBusArgument>()) v.value<QDBusArgument>() >> list;
  else list = v.value<QList<PortalShortcut>>();
  return list;
}

bool SameShortcuts(const std::vector<PortalShortcut>& a, const std::vector<PortalShortcut>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].id != b[i].id || a[i].properties != b[i].properties) return false;
  return true;
}

}  // namespace

std::string PortalTrigger(const HookKey& key) {
  std::string out;
  if (key.modifiers & ModifierCtrl) out += "CTRL+";
  if (key.modifiers & ModifierAlt) out += "ALT+";
  if (key.modifiers & ModifierShift) out += "SHIFT+";
  char name[64];
  if (xkb_keysym_get_name(key.keySym, name, sizeof name) <= 0) return {};
  return out + name;
}

QString GlobalShortcutHooks::SlotId(int slot) { return QStringLiteral("slot-%1").arg(slot); }

int GlobalShortcutHooks::SlotOf(const QString& id) {
  if (!id.startsWith(QStringLiteral("slot-"))) return -1;
  bool ok = false;
  const int slot = id.mid(5).toInt(&ok);
  return ok && slot >= 0 && slot < HookSlotCount && id == SlotId(slot) ? slot : -1;
}

GlobalShortcutHooks::GlobalShortcutHooks(QDBusConnection bus, MessageBoxes& boxes, std::span<const HookKey> keys,
                                         QObject* parent)
    : QObject(parent), bus_(std::move(bus)), boxes_(boxes), keys_(keys.begin(), keys.end()) {
  RegisterTypes();
  bus_.connect(PortalService, PortalPath, Interface, QStringLiteral("Activated"), this,
               SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
  bus_.connect(PortalService, PortalPath, Interface, QStringLiteral("Deactivated"), this,
               SLOT(onDeactivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
}

GlobalShortcutHooks::~GlobalShortcutHooks() { ClosePortalSession(bus_, session_); }

std::uint16_t GlobalShortcutHooks::initKey(HookListener* window) {
  listener_ = window;
  return 1;
}

// A press on its way stays: the program reinstalls its hooks now and then (a
// remove right before an install), which must not lose it. Without a
// listener when it is due, it goes nowhere.
void GlobalShortcutHooks::termKey() { listener_ = nullptr; }

void GlobalShortcutHooks::nameKeys(const std::array<std::string, HookSlotCount>& names) { names_ = names; }

void GlobalShortcutHooks::discardPresses() {
  ++presses_;
  pending_ = {};
}

std::vector<PortalShortcut> GlobalShortcutHooks::wanted() const {
  std::vector<PortalShortcut> out;
  for (int slot = 0; slot < HookSlotCount && slot < static_cast<int>(keys_.size()); ++slot) {
    if (!inUse_[slot]) continue;
    const HookKey& key = keys_[slot];
    const std::string& name = names_[slot];
    QVariantMap props{{QStringLiteral("description"),
                       QString::fromStdString(name.empty() ? std::string(key.name) : name)}};
    const std::string trigger = PortalTrigger(key);
    if (!trigger.empty()) props.insert(QStringLiteral("preferred_trigger"), QString::fromStdString(trigger));
    out.push_back({SlotId(slot), props});
  }
  return out;
}

void GlobalShortcutHooks::setKeys(const std::array<std::uint8_t, HookSlotCount>& inUse) {
  inUse_ = inUse;
  if (SameShortcuts(wanted(), boundSet_)) return;
  if (binding_) {
    rebindWanted_ = true;  // after the binding under way
    return;
  }
  bind();
}

void GlobalShortcutHooks::bind() {
  const std::vector<PortalShortcut> asked = wanted();
  boundSet_ = asked;
  const QString old = std::exchange(session_, QString());
  if (asked.empty()) {
    ClosePortalSession(bus_, old);
    return;
  }
  binding_ = true;
  rebindWanted_ = false;
  // The new session takes the old one's name: made once the old one is
  // closed (without blocking: the windows stay usable meanwhile).
  ClosePortalSession(bus_, old, this, [this, asked] { createSession(asked); });
}

void GlobalShortcutHooks::createSession(const std::vector<PortalShortcut>& asked) {
  QList<PortalShortcut> list(asked.begin(), asked.end());
  // The session's name is the name of its shortcut group in the desktop's
  // settings (KDE Plasma): the same one every time, so that the user's own
  // choice of keys stays ours. Some desktops take the shortcuts here rather
  // than from BindShortcuts.
  const QString token = QStringLiteral("orvex2000");
  QVariantMap options{{QStringLiteral("session_handle_token"), token},
                      {QStringLiteral("shortcuts"), QVariant::fromValue(list)}};
  // A desktop that binds here may report a press before its answer reaches
  // us: the session's path follows from our token, so the press is ours.
  QString sender = bus_.baseService();
  if (sender.startsWith(u':')) sender.remove(0, 1);
  session_ = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2").arg(sender.replace(u'.', u'_'), token);
  PortalRequest::call(
      bus_, Interface, QStringLiteral("CreateSession"), {options},
      [this, asked](const PortalAnswer& a) {
        const QString session = SessionHandleOf(a.results);
        if (a.response != 0 || session.isEmpty()) {
          session_.clear();
          return bound(asked, a.response, {});
        }
        session_ = session;
        const QList<PortalShortcut> list(asked.begin(), asked.end());
        PortalRequest::call(bus_, Interface, QStringLiteral("BindShortcuts"),
                            {QVariant::fromValue(QDBusObjectPath(session_)), QVariant::fromValue(list), QString(),
                             QVariantMap{}},
                            [this, asked](const PortalAnswer& b) { bound(asked, b.response, b.results); },
                            BindTimeoutMs);
      },
      CallTimeoutMs);
}

void GlobalShortcutHooks::bound(const std::vector<PortalShortcut>& asked, unsigned response,
                                const QVariantMap& results) {
  binding_ = false;
  if (rebindWanted_) {
    bind();
    return;
  }
  if (response != 0) {
    // Nothing bound: the trigger command is left.
    boundSet_.clear();
    boxes_.show("The desktop did not let Orvex 2000 use its hot keys.  Bind a key to the command "
                "\"orvex --hotkey N\" in the desktop's keyboard settings instead.",
                "Orvex 2000 Notice", BoxButtons::Ok, BoxOwner::None);
    return;
  }
  const QList<PortalShortcut> given = ShortcutsOf(results.value(QStringLiteral("shortcuts")));
  for (const PortalShortcut& s : asked) {
    bool triggered = false;
    for (const PortalShortcut& g : given)
      if (g.id == s.id) triggered = !g.properties.value(QStringLiteral("trigger_description")).toString().isEmpty();
    const int slot = SlotOf(s.id);
    if (!triggered && slot >= 0) boxes_.show(HotKeyTakenText(keys_[slot].name), "Orvex 2000 Notice", BoxButtons::Ok, BoxOwner::None);
  }
}

void GlobalShortcutHooks::onActivated(const QDBusObjectPath& session, const QString& id, qulonglong, const QVariantMap&) {
  const int slot = SlotOf(id);
  if (session.path() != session_ || slot < 0 || !inUse_[slot] || !listener_) return;
  // What the press found is taken now; it is delivered when its keys are let go.
  std::uint32_t wParam = static_cast<std::uint32_t>(slot);
  if (capsLockOn && capsLockOn()) wParam |= HotKeyCapsLockBit;
  pending_ = {slot, wParam, focusedWindow ? focusedWindow() : 0, ++presses_};
  QTimer::singleShot(releasesReported_ ? ReleaseBoundMs : ReleaseTimeoutMs, this, [this, press = presses_] {
    if (pending_.slot >= 0 && pending_.press == press) releasesReported_ = false;
    deliver(press);
  });
}

void GlobalShortcutHooks::onDeactivated(const QDBusObjectPath& session, const QString& id, qulonglong,
                                        const QVariantMap&) {
  if (session.path() != session_ || SlotOf(id) < 0) return;
  releasesReported_ = true;
  if (SlotOf(id) != pending_.slot) return;
  const unsigned press = pending_.press;
  QTimer::singleShot(0, this, [this, press] { deliver(press); });
}

void GlobalShortcutHooks::deliver(unsigned press, int heldMs) {
  if (pending_.slot < 0 || pending_.press != press || press != presses_ || !listener_) return;
  // Typed keys must not combine with modifiers of the shortcut still held.
  constexpr int PollMs = 5;
  if (keysHeld && heldMs < KeysHeldBoundMs && keysHeld()) {
    QTimer::singleShot(PollMs, this, [this, press, heldMs] { deliver(press, heldMs + PollMs); });
    return;
  }
  const Pending p = pending_;
  pending_ = {};
  listener_->hotKeyMessage(p.wParam, p.focused);
}

}  // namespace orvex::platform
