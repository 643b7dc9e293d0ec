#pragma once
// The hook library seam over liborvhook: shares Qt's X connection with the
// library, feeds it the X events Qt receives, runs its key-release wait on a
// timer and hands its messages to the listener from the event loop.
#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QTimer>
#include <span>

#include "platform/hook.h"
#include "platform/hook_keys.h"
#include "platform/message_boxes.h"

namespace orvex::platform {

class X11HookLibrary : public QObject, public HookLibrary, private QAbstractNativeEventFilter {
  Q_OBJECT
 public:
  // boxes: where a hot key that another program holds is reported; keys: the
  // combination of each slot, in slot order.
  X11HookLibrary(MessageBoxes& boxes, std::span<const HookKey> keys, QObject* parent = nullptr);
  ~X11HookLibrary() override;

  // Whether an X display is there to hook (not on Wayland or offscreen).
  bool attached() const { return attached_; }
  bool mouseCallUp() const override { return attached_; }

  std::uint16_t initKey(HookListener* window) override;
  void termKey() override;
  void initMouse(HookListener* window) override;
  void termMouse() override;
  void setKeys(const std::array<std::uint8_t, HookSlotCount>& inUse) override;
  void discardPresses() override;

 private:
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
  void schedulePoll();
  static void post(void* window, unsigned int message, unsigned long wParam, unsigned long lParam);
  static void grabFailed(void* context, const char* name);

  MessageBoxes& boxes_;
  bool attached_ = false;
  HookListener* keyListener_ = nullptr;
  HookListener* mouseListener_ = nullptr;
  QTimer pollTimer_;
  bool polling_ = false;
  unsigned presses_ = 0;  // advances when presses are discarded
};

}  // namespace orvex::platform
