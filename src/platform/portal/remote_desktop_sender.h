#pragma once
// Key strokes through the RemoteDesktop portal's keyboard (GNOME, KDE
// Plasma): the desktop asks the user once whether Orvex 2000 may control
// the keyboard, and the portal's restore token, kept in a file of ours,
// lets later sessions go on without asking again. Keys are sent as keysyms
// (see portal_keys.h), one call each and in order, to whatever program has
// the keyboard focus.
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
  // Whether the desktop can type every one of these keysyms (null: any). A
  // desktop that drops keysyms its layout lacks would leave a text with
  // holes; such a text is not typed at all.
  std::function<bool(const std::vector<std::uint32_t>& keysyms)> typable;
  // Told when the desktop refused the keyboard (once per refusal).
  std::function<void()> refused;
  // Told when the portal could not give the keyboard for another reason.
  std::function<void()> unavailable;

  // How long typing waits for the user to answer the desktop's question.
  static constexpr int ConsentTimeoutMs = 120000;

 private Q_SLOTS:
  void onSessionClosed();

 private:
  void selectDevices();
  void startSession();
  void fail(bool byUser);
  bool send(std::uint32_t keysym, bool down);
  std::string readToken() const;
  void writeToken(const std::string& token) const;

  QDBusConnection bus_;
  std::string tokenFile_;
  State state_ = State::Idle;
  QString session_;
};

}  // namespace orvex::platform
