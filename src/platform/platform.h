#pragma once
// The set of desktop services the main window works with. Start-up hands in
// the Qt/X11 implementations (platform/qt/qt_platform.h); tests hand in the
// recording doubles (platform/test/recording_platform.h).
#include "platform/clipboard.h"
#include "platform/control_text.h"
#include "platform/focus.h"
#include "platform/help.h"
#include "platform/hook.h"
#include "platform/keyboard.h"
#include "platform/message_boxes.h"
#include "platform/named_objects.h"
#include "platform/screen.h"
#include "platform/shell.h"
#include "platform/tray.h"

namespace orvex::platform {

struct Platform {
  MessageBoxes& boxes;
  KeySender& keys;
  ControlTextReader& controlText;
  FocusControl& focus;
  Clipboard& clipboard;
  HookLibrary& hooks;
  NamedObjects& namedObjects;
  Screen& screen;
  Help& help;
  Shell& shell;
  TrayShell& tray;
};

}  // namespace orvex::platform
