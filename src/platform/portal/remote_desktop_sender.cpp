#include "platform/portal/remote_desktop_sender.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/portal/portal_call.h"
#include "platform/portal/portal_keys.h"

namespace orvex::platform {
namespace {

const QString Interface = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
constexpr unsigned DeviceKeyboard = 1;
constexpr unsigned PersistUntilRevoked = 2;
constexpr int CallTimeoutMs = 30000;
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

void RemoteDesktopSender::writeToken(const std::string& token) const {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path file(tokenFile_);
  fs::create_directories(file.parent_path(), ec);
  // Written beside and renamed over, so that a cut write never leaves half a token.
  const fs::path tmp = file.string() + ".new";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return;
    out << token << '\n';
    if (!out.flush()) return;
  }
  fs::permissions(tmp, fs::perms::owner_read | fs::perms::owner_write, ec);
  fs::rename(tmp, file, ec);
}

void RemoteDesktopSender::start() {
  if (state_ == State::Starting || state_ == State::Ready) return;
  state_ = State::Starting;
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
  const std::string token = readToken();
  if (!token.empty()) options.insert(QStringLiteral("restore_token"), QString::fromStdString(token));
  PortalRequest::call(bus_, Interface, QStringLiteral("SelectDevices"),
                      {QVariant::fromValue(QDBusObjectPath(session_)), options},
                      [this](const PortalAnswer& a) {
                        if (a.response != 0) return fail(a.response == 1);
                        startSession();
                      },
                      CallTimeoutMs);
}

void RemoteDesktopSender::startSession() {
  // The question to the user, unless the restore token answers it.
  PortalRequest::call(bus_, Interface, QStringLiteral("Start"),
                      {QVariant::fromValue(QDBusObjectPath(session_)), QString(), QVariantMap{}},
                      [this](const PortalAnswer& a) {
                        const unsigned devices = a.results.value(QStringLiteral("devices")).toUInt();
                        if (a.response != 0 || !(devices & DeviceKeyboard)) return fail(a.response == 1);
                        // Each token serves once: the next session needs this new one.
                        const QString token = a.results.value(QStringLiteral("restore_token")).toString();
                        if (!token.isEmpty()) writeToken(token.toStdString());
                        state_ = State::Ready;
                        // GNOME makes the session's keyboard at its first key, and the
                        // programs learn of the new keyboard only after that: keys sent
                        // meanwhile are lost. A Shift tap now has it ready before any
                        // typing.
                        send(KeysymShiftL, true);
                        send(KeysymShiftL, false);
                      },
                      ConsentTimeoutMs);
}

void RemoteDesktopSender::fail(bool byUser) {
  ClosePortalSession(bus_, session_);
  session_.clear();
  state_ = byUser ? State::Refused : State::Idle;
  if (byUser && refused) refused();
  if (!byUser && unavailable) unavailable();
}

void RemoteDesktopSender::onSessionClosed() {
  // The user took the permission back (or the desktop ended the session):
  // the next typing asks for the keyboard again.
  bus_.disconnect(PortalService, session_, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Closed"),
                  this, SLOT(onSessionClosed()));
  session_.clear();
  state_ = State::Idle;
}

bool RemoteDesktopSender::send(std::uint32_t keysym, bool down) {
  QDBusMessage m = QDBusMessage::createMethodCall(PortalService, PortalPath, Interface,
                                                  QStringLiteral("NotifyKeyboardKeysym"));
  m << QVariant::fromValue(QDBusObjectPath(session_)) << QVariantMap{} << static_cast<int>(keysym)
    << static_cast<uint>(down ? 1 : 0);
  // One call at a time, each answered before the next: nothing is reordered,
  // and a key the desktop refused stops the typing.
  return bus_.call(m, QDBus::Block, CallTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

TypeOutcome RemoteDesktopSender::typeKeys(std::string_view keys, bool capsLockWasOn, WindowId target) {
  (void)capsLockWasOn;  // the state at the moment of typing decides
  if (state_ == State::Idle || state_ == State::Refused) start();
  if (state_ == State::Starting) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (state_ != State::Starting) loop.quit();
    });
    poll.start(20);
    QTimer::singleShot(ConsentTimeoutMs + CallTimeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
  }
  if (state_ != State::Ready) return TypeOutcome::Failed;

  const bool capsOn = capsLockOn();
  const std::vector<PortalKeyEvent> events = PortalKeyEvents(keys, capsOn);
  if (typable) {
    std::vector<std::uint32_t> keysyms;
    for (const PortalKeyEvent& e : events)
      if (e.down && std::find(keysyms.begin(), keysyms.end(), e.keysym) == keysyms.end()) keysyms.push_back(e.keysym);
    if (!typable(keysyms)) return TypeOutcome::NotOnLayout;
  }
  std::set<std::uint32_t> down;
  bool capsSwitchedOff = false;
  // Leaves no key down and Caps Lock as the user had it.
  auto finish = [&](TypeOutcome outcome) {
    for (std::uint32_t sym : down) send(sym, false);
    if (capsSwitchedOff) {
      send(KeysymCapsLock, true);
      send(KeysymCapsLock, false);
    }
    return outcome;
  };
  for (std::size_t i = 0; i < events.size(); ++i) {
    const PortalKeyEvent& e = events[i];
    const bool opening = capsOn && i < 2, closing = capsOn && i + 2 >= events.size();
    if (!opening && !closing && e.down && down.empty() &&
        ((ownFocus && ownFocus() != target) || (focusKept && !focusKept())))
      return finish(TypeOutcome::FocusMoved);
    if (!send(e.keysym, e.down)) return finish(TypeOutcome::Failed);
    if (e.down) down.insert(e.keysym);
    else down.erase(e.keysym);
    if (opening && i == 1) capsSwitchedOff = true;
    if (closing && i + 1 == events.size()) capsSwitchedOff = false;
    if (!e.down && down.empty() && afterKey) afterKey();
  }
  return TypeOutcome::Typed;
}

}  // namespace orvex::platform
