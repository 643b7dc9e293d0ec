/*
 * Wraps an inner hook library: key and mouse setup and key settings are passed on to it, while
 * HotKey and Show are exported on the session bus. A bus call or a desktop announcement is checked
 * for range, a listener and the slot's in-use flag, then queued on the event loop. deliver waits
 * until the shortcut's keys are let go, then hands the slot and focused window to the key
 * listener. A generation count drops presses queued before a discard. Call, SendHotKey and
 * SendShow are the command line's side, blocking until the running instance answers.
 */
#include "platform/dbus/bus_trigger.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTimer>
#include <chrono>

namespace orvex::platform {
namespace {

constexpr int KeyReleaseWaitMs = 1000;  // longest wait for the shortcut's keys to be let go
// keysHeld is polled every 5 ms for at most 1000 ms, so a press is rescheduled at most 200 times
// before it is delivered anyway.
constexpr int KeyReleasePollMs = 5;
constexpr int CallTimeoutMs = 5000;

// A steady clock, so a change of the wall clock cannot stretch or shrink the pairing window of
// announced presses.
std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

BusTriggerHooks::BusTriggerHooks(std::unique_ptr<HookLibrary> inner, bool hotKeysOnlyByBus, QObject* parent)
    : QObject(parent), inner_(std::move(inner)), onlyByBus_(hotKeysOnlyByBus) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  // Only the first instance of a session may answer; a name already taken
  // leaves this one without the bus (the single-instance mark decides).
  if (!bus.registerObject(QString::fromLatin1(BusObjectPath), this, QDBusConnection::ExportScriptableSlots))
    return;
  auto reply = bus.interface()->registerService(QString::fromLatin1(BusServiceName),
                                                QDBusConnectionInterface::DontQueueService,
                                                QDBusConnectionInterface::DontAllowReplacement);
  // When the name is not granted, the object exported just before is removed again, leaving this
  // instance wholly off the bus.
  registered_ = reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
  if (!registered_) bus.unregisterObject(QString::fromLatin1(BusObjectPath));
}

BusTriggerHooks::~BusTriggerHooks() {
  // Only what the constructor registered is taken back; an instance that lost the name must not
  // unregister the owner's service.
  if (!registered_) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus.unregisterObject(QString::fromLatin1(BusObjectPath));
  bus.interface()->unregisterService(QString::fromLatin1(BusServiceName));
}

std::uint16_t BusTriggerHooks::initKey(HookListener* window) {
  // The inner library is set up in every case; in bus-only mode its result is ignored and 1 means
  // only that the name is ours and a listener was given.
  const std::uint16_t r = inner_ ? inner_->initKey(window) : 0;
  keyListener_ = window;
  if (onlyByBus_) return registered_ && window ? 1 : 0;
  return r;
}

void BusTriggerHooks::termKey() {
  keyListener_ = nullptr;
  if (inner_) inner_->termKey();
}

void BusTriggerHooks::initMouse(HookListener* window) {
  mouseListener_ = window;
  if (inner_) inner_->initMouse(window);
}

void BusTriggerHooks::termMouse() {
  mouseListener_ = nullptr;
  if (inner_) inner_->termMouse();
}

void BusTriggerHooks::setKeys(const std::array<std::uint8_t, HookSlotCount>& inUse) {
  // The copy lets bus calls and announcements refuse slots that are switched off.
  inUse_ = inUse;
  if (inner_) inner_->setKeys(inUse);
}

void BusTriggerHooks::nameKeys(const std::array<std::string, HookSlotCount>& names) {
  if (inner_) inner_->nameKeys(names);
}

void BusTriggerHooks::HotKey(uint slot) {
  if (slot >= static_cast<uint>(HookSlotCount)) {
    sendErrorReply(QDBusError::InvalidArgs,
                   QStringLiteral("There is no hot key %1; hot keys are numbered 0 to %2.")
                       .arg(slot)
                       .arg(HookSlotCount - 1));
    return;
  }
  if (!keyListener_) {
    sendErrorReply(QDBusError::Failed, QStringLiteral("Orvex 2000 takes no hot keys at the moment."));
    return;
  }
  if (!inUse_[slot]) {
    sendErrorReply(QDBusError::Failed,
                   QStringLiteral("Hot key %1 is not in use; switch it on under Configure, Keyboard Shortcuts.")
                       .arg(slot));
    // Posted rather than called, so the error reply is sent before the program shows its own
    // notice.
    if (notInUse) QTimer::singleShot(0, this, [this, slot] { notInUse(static_cast<int>(slot)); });
    return;
  }
  // A press already delivered from the desktop's announcement is answered with a plain reply and
  // not acted on a second time.
  if (announced_.callConfirms(static_cast<int>(slot), NowMs())) return;
  // Delivered from the event loop once the reply is on its way.
  QTimer::singleShot(0, this, [this, slot, g = generation_] { deliver(slot, 0, g); });
}

void BusTriggerHooks::announced(uint slot) {
  // What the call would refuse is left to the call, which says why.
  if (slot >= static_cast<uint>(HookSlotCount) || !keyListener_ || !inUse_[slot]) return;
  // Recorded first, so the process's HotKey call that follows finds it and confirms instead of
  // pressing again.
  announced_.announced(static_cast<int>(slot), NowMs());
  QTimer::singleShot(0, this, [this, slot, g = generation_] { deliver(slot, 0, g); });
}

void BusTriggerHooks::discardPresses() {
  // Every queued delivery carries the generation from when it was posted; after this increment
  // those deliveries return without acting.
  ++generation_;
  if (inner_) inner_->discardPresses();
}

void BusTriggerHooks::deliver(std::uint32_t slot, int waitedMs, unsigned generation) {
  if (generation != generation_) return;
  // Typed keys must not combine with the desktop shortcut's modifiers still
  // held: wait, as the key grab does, until they are let go.
  if (keysHeld && waitedMs < KeyReleaseWaitMs && keysHeld()) {
    // Example: keys released after 12 ms; deliver runs at 0, 5 and 10 ms and sees them held, then
    // delivers at 15 ms.
    QTimer::singleShot(KeyReleasePollMs, this,
                       [this, slot, waitedMs, generation] { deliver(slot, waitedMs + KeyReleasePollMs, generation); });
    return;
  }
  if (!keyListener_) return;
  std::uint32_t wParam = slot;
  // The Caps Lock state travels as a flag bit in the same word as the slot.
  if (capsLockOn && capsLockOn()) wParam |= HotKeyCapsLockBit;
  keyListener_->hotKeyMessage(wParam, focusedWindow ? focusedWindow() : 0);
}

void BusTriggerHooks::Show() {
  // The call-up runs whether or not the mouse hook is in use: it is what the
  // tray icon does.
  HookListener* l = keyListener_ ? keyListener_ : mouseListener_;
  if (!l) {
    sendErrorReply(QDBusError::Failed, QStringLiteral("Orvex 2000 is starting or closing; try again."));
    return;
  }
  // The listener is looked up again when the lambda runs, since it may have been cleared after the
  // reply was sent.
  QTimer::singleShot(0, this, [this] {
    if (HookListener* target = keyListener_ ? keyListener_ : mouseListener_) target->showProgramMessage();
  });
}

namespace {

int Call(const QString& method, const QVariantList& args, QString& message) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    message = QStringLiteral("No session bus to reach Orvex 2000 through: ") + bus.lastError().message();
    return 1;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(BusServiceName), QString::fromLatin1(BusObjectPath),
                                                     QString::fromLatin1(BusInterfaceName), method);
  call.setArguments(args);
  // Nothing is started for this call: the program runs or it does not.
  call.setAutoStartService(false);
  // Blocks for up to 5000 ms; a timeout arrives as an error reply and gives 1.
  QDBusMessage reply = bus.call(call, QDBus::Block, CallTimeoutMs);
  if (reply.type() == QDBusMessage::ReplyMessage) return 0;
  const QString name = reply.errorName();
  // Both errors mean no process holds the name.
  if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
      name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
    message = QStringLiteral("Orvex 2000 is not running.");
  else
    message = reply.errorMessage().isEmpty() ? name : reply.errorMessage();
  return 1;
}

}  // namespace

int SendHotKey(int slot, QString& message) {
  // A negative slot turns into a large unsigned value, which the running instance refuses as out
  // of range.
  return Call(QStringLiteral("HotKey"), {QVariant::fromValue(static_cast<uint>(slot))}, message);
}

int SendShow(QString& message) { return Call(QStringLiteral("Show"), {}, message); }

}  // namespace orvex::platform
