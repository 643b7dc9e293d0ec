#include "platform/portal/remote_desktop_sender.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "base/press_log.h"
#include "platform/portal/portal_call.h"
#include "platform/portal/portal_keys.h"

namespace orvex::platform {
namespace {

const QString Interface = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
constexpr unsigned DeviceKeyboard = 1;
constexpr unsigned PersistUntilRevoked = 2;
constexpr int CallTimeoutMs = 30000;
// How long the first key waits for the calling program to have the keyboard.
constexpr int FocusSettleMs = 1000;
// Restore tokens are short printable strings; anything else in the file is not one.
constexpr std::size_t MaxTokenBytes = 512;

}  // namespace

RemoteDesktopSender::RemoteDesktopSender(QDBusConnection bus, std::string tokenFile, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), tokenFile_(std::move(tokenFile)) {}

RemoteDesktopSender::~RemoteDesktopSender() { ClosePortalSession(bus_, session_); }

std::string RemoteDesktopSender::readToken() const {
  std::ifstream in(tokenFile_, std::ios::binary);
  // At most one byte more than a token can hold: a huge file is not read whole.
  std::string token(MaxTokenBytes + 1, '\0');
  in.read(token.data(), static_cast<std::streamsize>(token.size()));
  token.resize(static_cast<std::size_t>(in.gcount()));
  if (const auto nl = token.find('\n'); nl != std::string::npos) token.resize(nl);
  if (token.empty() || token.size() > MaxTokenBytes) return {};
  for (unsigned char c : token)
    if (c < 0x21 || c > 0x7e) return {};
  return token;
}

bool RemoteDesktopSender::writeToken(const std::string& token, std::string& why) const {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path file(tokenFile_);
  fs::create_directories(file.parent_path(), ec);
  if (ec) {
    why = file.parent_path().string() + ": " + ec.message();
    return false;
  }
  // Written beside and renamed over, so that a cut write never leaves half a token.
  const fs::path tmp = file.string() + ".new";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (out) out << token << '\n';
    if (!out || !out.flush()) {
      why = tmp.string() + ": cannot be written";
      fs::remove(tmp, ec);
      return false;
    }
  }
  fs::permissions(tmp, fs::perms::owner_read | fs::perms::owner_write, ec);
  fs::rename(tmp, file, ec);
  if (ec) {
    why = file.string() + ": " + ec.message();
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

void RemoteDesktopSender::dropToken() const {
  std::error_code ec;
  std::filesystem::remove(tokenFile_, ec);
}

void RemoteDesktopSender::setState(State state) {
  state_ = state;
  Q_EMIT stateChanged();
}

void RemoteDesktopSender::forgetSession() {
  if (session_.isEmpty()) return;
  bus_.disconnect(PortalService, session_, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Closed"),
                  this, SLOT(onSessionClosed()));
  session_.clear();
}

void RemoteDesktopSender::start() {
  if (state_ == State::Starting || state_ == State::Ready) return;
  setState(State::Starting);
  QVariantMap options{{QStringLiteral("session_handle_token"), PortalToken()}};
  PortalRequest::call(bus_, Interface, QStringLiteral("CreateSession"), {options},
                      [this](const PortalAnswer& a) {
                        session_ = SessionHandleOf(a.results);
                        if (a.response != 0 || session_.isEmpty()) return fail(false);
                        bus_.connect(PortalService, session_, QStringLiteral("org.freedesktop.portal.Session"),
                                     QStringLiteral("Closed"), this, SLOT(onSessionClosed()));
                        selectDevices();
                      },
                      CallTimeoutMs);
}

void RemoteDesktopSender::selectDevices() {
  QVariantMap options{{QStringLiteral("types"), DeviceKeyboard}, {QStringLiteral("persist_mode"), PersistUntilRevoked}};
  const std::string token = tokenRejected_ ? std::string() : readToken();
  tokenSent_ = !token.empty();
  if (tokenSent_) options.insert(QStringLiteral("restore_token"), QString::fromStdString(token));
  PortalRequest::call(bus_, Interface, QStringLiteral("SelectDevices"),
                      {QVariant::fromValue(QDBusObjectPath(session_)), options},
                      [this](const PortalAnswer& a) {
                        if (a.response == 2 && tokenSent_) return retryWithoutToken();
                        if (a.response != 0) return fail(a.response == 1);
                        startSession();
                      },
                      CallTimeoutMs);
}

void RemoteDesktopSender::retryWithoutToken() {
  // The desktop would not take the stored permission: it is of no use, and
  // sending it at every start would fail every start.
  dropToken();
  tokenRejected_ = true;
  ClosePortalSession(bus_, session_);
  forgetSession();
  state_ = State::Idle;
  start();
}

void RemoteDesktopSender::startSession() {
  // The question to the user, unless the restore token answers it.
  PortalRequest::call(bus_, Interface, QStringLiteral("Start"),
                      {QVariant::fromValue(QDBusObjectPath(session_)), QString(), QVariantMap{}},
                      [this](const PortalAnswer& a) {
                        const unsigned devices = a.results.value(QStringLiteral("devices")).toUInt();
                        if (a.response != 0 || !(devices & DeviceKeyboard)) {
                          // A token that did not spare the question served no purpose.
                          if (tokenSent_) dropToken();
                          // A yes without the keyboard is the user's choice too (GNOME's
                          // question has "Allow remote interaction" to tick), not a
                          // desktop that lacks one.
                          return fail(a.response == 1 || a.response == 0);
                        }
                        // Each token serves once: the next session needs this new one.
                        const QString token = a.results.value(QStringLiteral("restore_token")).toString();
                        std::string why;
                        if (!token.isEmpty()) {
                          if (writeToken(token.toStdString(), why)) tokenRejected_ = false;
                          else if (tokenNotSaved) tokenNotSaved(why);
                        }
                        if (token.isEmpty() && tokenSent_) dropToken();
                        ready();
                      },
                      ConsentTimeoutMs);
}

void RemoteDesktopSender::ready() {
  setState(State::Ready);
  // GNOME makes the session's keyboard at its first key, and the programs
  // learn of the new keyboard only after that: keys sent meanwhile are lost.
  // A Shift tap now has it ready; typing waits until the portal has taken
  // it. The release goes only once the press is answered: sent at once, it
  // can overtake the making of the keyboard and leave Shift down.
  warmUp_ = 1;
  const unsigned session = ++sessions_;
  auto done = [this, session] {
    if (session != sessions_) return;
    warmUp_ = 0;
    Q_EMIT stateChanged();
  };
  auto* press = new QDBusPendingCallWatcher(bus_.asyncCall(keyMessage(KeysymShiftL, true), KeyTimeoutMs), this);
  connect(press, &QDBusPendingCallWatcher::finished, this, [this, press, session, done] {
    press->deleteLater();
    if (session != sessions_ || session_.isEmpty()) return done();
    auto* release =
        new QDBusPendingCallWatcher(bus_.asyncCall(keyMessage(KeysymShiftL, false), KeyTimeoutMs), this);
    connect(release, &QDBusPendingCallWatcher::finished, this, [release, done] {
      release->deleteLater();
      done();
    });
  });
}

void RemoteDesktopSender::fail(bool byUser) {
  ClosePortalSession(bus_, session_);
  forgetSession();
  setState(byUser ? State::Refused : State::Idle);
  if (byUser && refused) refused();
  if (!byUser && unavailable) unavailable();
}

void RemoteDesktopSender::onSessionClosed() {
  // The user took the permission back (or the desktop ended the session):
  // the next typing asks for the keyboard again.
  forgetSession();
  setState(State::Idle);
}

QDBusMessage RemoteDesktopSender::keyMessage(std::uint32_t keysym, bool down) const {
  QDBusMessage m = QDBusMessage::createMethodCall(PortalService, PortalPath, Interface,
                                                  QStringLiteral("NotifyKeyboardKeysym"));
  m << QVariant::fromValue(QDBusObjectPath(session_)) << QVariantMap{} << static_cast<int>(keysym)
    << static_cast<uint>(down ? 1 : 0);
  return m;
}

RemoteDesktopSender::Sent RemoteDesktopSender::send(std::uint32_t keysym, bool down) {
  if (session_.isEmpty() || state_ != State::Ready) return Sent::Refused;
  // One call at a time, each answered before the next: nothing is reordered,
  // and a key the desktop refused stops the typing. The event loop runs
  // meanwhile, so a slow desktop does not freeze our windows.
  QDBusPendingCall call = bus_.asyncCall(keyMessage(keysym, down), KeyTimeoutMs);
  if (!call.isFinished()) {
    QDBusPendingCallWatcher watcher(call);
    QEventLoop loop;
    connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(KeyTimeoutMs + 1000, &loop, &QEventLoop::quit);
    loop.exec();
  }
  if (!call.isFinished()) return Sent::NoAnswer;
  if (!call.isError()) return Sent::Ok;
  const QDBusError::ErrorType e = call.error().type();
  return e == QDBusError::NoReply || e == QDBusError::Timeout || e == QDBusError::TimedOut ? Sent::NoAnswer
                                                                                           : Sent::Refused;
}

void RemoteDesktopSender::sendUnanswered(std::uint32_t keysym, bool down) {
  if (!session_.isEmpty()) bus_.send(keyMessage(keysym, down));
}

bool RemoteDesktopSender::waitUntilStarted() {
  if (state_ == State::Idle || state_ == State::Refused) start();
  // On what the portal says: the session's answers, then the replies to the
  // keys that make its keyboard. Each step is bounded by its own call's
  // timeout; this bound only backs them up.
  auto settled = [this] { return state_ != State::Starting && (state_ != State::Ready || warmUp_ == 0); };
  if (!settled()) {
    QEventLoop loop;
    connect(this, &RemoteDesktopSender::stateChanged, &loop, [&] {
      if (settled()) loop.quit();
    });
    QTimer::singleShot(ConsentTimeoutMs + 3 * CallTimeoutMs + KeyTimeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return state_ == State::Ready;
}

TypeOutcome RemoteDesktopSender::typeKeys(std::string_view keys, bool capsLockWasOn, WindowId target) {
  (void)capsLockWasOn;  // the state at the moment of typing decides
  // The waits below run the event loop: a typing asked for from there would
  // interleave its keys with these.
  if (typing_) return TypeOutcome::Failed;
  typing_ = true;
  struct Done {
    bool& typing;
    ~Done() { typing = false; }
  } done{typing_};
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!waitUntilStarted()) return TypeOutcome::Failed;
    TypeOutcome outcome = TypeOutcome::Failed;
    if (typeOnce(keys, target, outcome) == Attempt::Done) return outcome;
    // The desktop ended the session before telling us (its Closed signal is
    // still on the way): nothing was typed, so the keyboard is asked for anew.
    ClosePortalSession(bus_, session_);
    forgetSession();
    setState(State::Idle);
  }
  return TypeOutcome::Failed;
}

RemoteDesktopSender::Attempt RemoteDesktopSender::typeOnce(std::string_view keys, WindowId target,
                                                           TypeOutcome& outcome) {
  const bool capsOn = capsLockOn();
  const std::vector<PortalKeyEvent> events = PortalKeyEvents(keys, capsOn);
  if (typable) {
    std::vector<std::uint32_t> keysyms;
    for (const PortalKeyEvent& e : events)
      if (e.down && std::find(keysyms.begin(), keysyms.end(), e.keysym) == keysyms.end()) keysyms.push_back(e.keysym);
    if (!typable(keysyms)) {
      outcome = TypeOutcome::NotOnLayout;
      return Attempt::Done;
    }
  }
  // The portal cannot tell which keys the user still holds, and the desktop
  // reports a shortcut's release when its last key goes up, not its
  // modifiers: a Ctrl still down would turn the first characters into
  // shortcuts. These desktops keep one keyboard state for all keyboards, so
  // our keyboard lets the modifiers go first (a desktop that keeps them per
  // keyboard ignores it, whatever it answers).
  for (std::uint32_t sym : HotKeyModifierKeysyms)
    if (send(sym, false) == Sent::NoAnswer) {
      outcome = TypeOutcome::Failed;
      return Attempt::Done;
    }
  // As on wlroots: before anything is typed, a focus still on its way back to
  // the calling program is waited for rather than taken for a move.
  auto focusHere = [&] { return !((ownFocus && ownFocus() != target) || (focusKept && !focusKept())); };
  if (!focusHere() && waitFor) waitFor(focusHere, FocusSettleMs);
  std::set<std::uint32_t> down;
  bool capsSwitchedOff = false;
  bool answering = true;  // false once a key went unanswered: nothing more is waited for
  bool anyTaken = false;
  auto release = [&](std::uint32_t sym, bool isDown) {
    if (!answering) return sendUnanswered(sym, isDown);
    if (send(sym, isDown) == Sent::NoAnswer) answering = false;
  };
  // Leaves no key down and Caps Lock as the user had it.
  auto finish = [&](TypeOutcome o) {
    for (std::uint32_t sym : down) release(sym, false);
    if (capsSwitchedOff) {
      release(KeysymCapsLock, true);
      release(KeysymCapsLock, false);
    }
    outcome = o;
    return Attempt::Done;
  };
  for (std::size_t i = 0; i < events.size(); ++i) {
    const PortalKeyEvent& e = events[i];
    const bool opening = capsOn && i < 2, closing = capsOn && i + 2 >= events.size();
    if (!opening && !closing && e.down && down.empty() &&
        !focusHere()) {
      if (PressLogOn()) PressLog("typing stopped at key event " + std::to_string(i) + ": focus moved");
      return finish(TypeOutcome::FocusMoved);
    }
    const Sent sent = send(e.keysym, e.down);
    if (sent == Sent::Refused && !anyTaken) return Attempt::SessionGone;
    // Refused after the last key went down: the session has ended (with the
    // permission taken back, say), and its end lets the keys go.
    if (sent == Sent::Refused &&
        std::none_of(events.begin() + static_cast<std::ptrdiff_t>(i), events.end(),
                     [](const PortalKeyEvent& later) { return later.down; })) {
      outcome = TypeOutcome::Typed;
      return Attempt::Done;
    }
    if (sent != Sent::Ok) {
      answering = sent != Sent::NoAnswer;
      return finish(TypeOutcome::Failed);
    }
    anyTaken = true;
    if (e.down) down.insert(e.keysym);
    else down.erase(e.keysym);
    if (opening && i == 1) capsSwitchedOff = true;
    if (closing && i + 1 == events.size()) capsSwitchedOff = false;
    if (!e.down && down.empty() && afterKey) afterKey();
  }
  outcome = TypeOutcome::Typed;
  return Attempt::Done;
}

}  // namespace orvex::platform
