#pragma once
// Key strokes through the RemoteDesktop portal's keyboard (GNOME, KDE
// Plasma): the desktop asks the user once whether Orvex 2000 may control
// the keyboard, and the portal's restore token, kept in a file of ours,
// lets later sessions go on without asking again. Keys are sent as keysyms
// (see portal_keys.h), one call each and in order, to whatever program has
// the keyboard focus.
//
// Every wait here is bounded and runs the event loop, so the windows stay
// responsive while the desktop is slow; a second typing asked for while one
// runs is refused rather than run inside it.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "platform/keyboard.h"

namespace orvex::platform {

class RemoteDesktopSender : public QObject, public KeySender {
  Q_OBJECT
 public:
  enum class State { Idle, Starting, Ready, Refused };

  // tokenFile: where the restore token is kept between sessions.
  RemoteDesktopSender(QDBusConnection bus, std::string tokenFile, QObject* parent = nullptr);
  ~RemoteDesktopSender() override;

  // Asks the portal for the keyboard (answered later; typing waits for it).
  void start();
  State state() const { return state_; }

  bool capsLockOn() override { return capsLock ? capsLock() : false; }
  // target: the window that had the focus at the hot key press as ownFocus
  // tells it; typing stops when that changes.
  TypeOutcome typeKeys(std::string_view keys, bool capsLockWasOn, WindowId target) override;

  // Where Caps Lock is read from (the portal does not tell).
  std::function<bool()> capsLock;
  // Runs after every key (the GUI lets its windows repaint there).
  std::function<void()> afterKey;
  // The window with the keyboard focus, as far as this program can tell.
  std::function<WindowId()> ownFocus;
  // Whether the program that had the keyboard at the press still has it, as
  // far as the desktop tells (another program's window activated, or its
  // own deactivated, says no); unset: not known.
  std::function<bool()> focusKept;
  // Waits, the program's windows running, until the condition holds or
  // the time (ms) is up; whether it holds. Unset: no wait.
  std::function<bool(const std::function<bool()>&, int)> waitFor;
  // Whether the desktop can type every one of these keysyms (null: any). A
  // desktop that drops keysyms its layout lacks would leave a text with
  // holes; such a text is not typed at all.
  std::function<bool(const std::vector<std::uint32_t>& keysyms)> typable;
  // Told when the desktop refused the keyboard (once per refusal).
  std::function<void()> refused;
  // Told when the portal could not give the keyboard for another reason.
  std::function<void()> unavailable;
  // Told when the desktop's permission could not be kept for the next start
  // (the file and the reason).
  std::function<void(const std::string& why)> tokenNotSaved;

  // How long typing waits for the user to answer the desktop's question.
  static constexpr int ConsentTimeoutMs = 120000;
  // How long one key may take the portal to take; a desktop slower than that
  // is taken as stuck, and typing stops.
  static constexpr int KeyTimeoutMs = 10000;

 Q_SIGNALS:
  void stateChanged();

 private Q_SLOTS:
  void onSessionClosed();

 private:
  enum class Sent { Ok, Refused, NoAnswer };
  void selectDevices();
  void retryWithoutToken();
  void startSession();
  void ready();
  void fail(bool byUser);
  void setState(State state);
  void forgetSession();
  bool waitUntilStarted();
  Sent send(std::uint32_t keysym, bool down);
  void sendUnanswered(std::uint32_t keysym, bool down);
  QDBusMessage keyMessage(std::uint32_t keysym, bool down) const;
  enum class Attempt { Done, SessionGone };
  Attempt typeOnce(std::string_view keys, WindowId target, TypeOutcome& outcome);
  std::string readToken() const;
  bool writeToken(const std::string& token, std::string& why) const;
  void dropToken() const;

  QDBusConnection bus_;
  std::string tokenFile_;
  State state_ = State::Idle;
  QString session_;
  bool typing_ = false;
  bool tokenSent_ = false;  // the session under way was asked for with the stored token
  bool tokenRejected_ = false;  // the stored token is not sent again, even if it could not be removed
  int warmUp_ = 0;          // 1 while the keys making the session's keyboard are not answered
  unsigned sessions_ = 0;   // sessions made ready so far
};

}  // namespace orvex::platform
