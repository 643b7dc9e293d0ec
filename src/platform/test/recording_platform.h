#pragma once
// Recording doubles of every platform interface, for tests: each records the
// calls it gets and answers from a script the test sets up. No Qt.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace orvex::platform::test {

class RecordingMessageBoxes : public MessageBoxes {
 public:
  struct Box {
    std::string text;
    std::string caption;
    BoxButtons buttons;
    BoxOwner owner;
  };
  BoxAnswer show(const std::string& text, const std::string& caption, BoxButtons buttons,
                 BoxOwner owner) override;

  std::vector<Box> shown;
  std::deque<BoxAnswer> answers;  // taken in order; when empty: Ok, or No for Yes/No
  std::function<void(const Box&)> onShow;  // runs while the box is "open"
  void dismiss(const std::string& text) override { dismissed.push_back(text); }
  std::vector<std::string> dismissed;
};

class RecordingKeySender : public KeySender {
 public:
  struct Call {
    std::string keys;
    bool capsLockWasOn;
    WindowId target;
  };
  bool capsLockOn() override { return capsLock; }
  TypeOutcome typeKeys(std::string_view keys, bool capsLockWasOn, WindowId target) override;

  bool capsLock = false;
  TypeOutcome outcome = TypeOutcome::Typed;
  std::function<void()> whileTyping;  // runs inside typeKeys, as the event loop would
  std::vector<Call> calls;
  std::string typed;  // every sequence typed, run together
};

class FakeControlText : public ControlTextReader {
 public:
  std::optional<ControlText> read(WindowId window) override;
  bool noTextFieldFocused() const override { return noField; }
  // Sets the text the focused control holds (its reported length included).
  void setText(const std::string& text) { answer = ControlText{text, static_cast<int>(text.size())}; }

  std::optional<ControlText> answer;  // nullopt: no text can be obtained
  bool noField = false;               // with answer nullopt: nothing with text has the focus
  std::vector<WindowId> reads;
};

class RecordingFocus : public FocusControl {
 public:
  struct Call {
    WindowId window;
    bool giveFocus;
  };
  WindowId focusedWindow() override { return focused; }
  bool forceForeground(WindowId window, bool giveFocus) override;
  bool showsWithoutFocus() override { return showsWithout; }

  WindowId focused = 0;
  bool result = true;
  bool showsWithout = true;
  std::vector<Call> calls;
};

class MemoryClipboard : public Clipboard {
 public:
  std::string text() override { return contents; }
  void setText(const std::string& text) override;

  std::string contents;
  std::vector<std::string> sets;
};

class RecordingHooks : public HookLibrary {
 public:
  std::uint16_t initKey(HookListener* window) override;
  void termKey() override;
  void initMouse(HookListener* window) override;
  void termMouse() override;
  void setKeys(const std::array<std::uint8_t, HookSlotCount>& inUse) override;
  void nameKeys(const std::array<std::string, HookSlotCount>& given) override { names = given; }
  void discardPresses() override { ++discards; }

  // What the real library would do for a press of slot's combination: deliver
  // WM_HOTKEYPRESSED when the keyboard hook is installed and the slot is in
  // use. Returns whether a message was delivered.
  bool pressHotKey(int slot, bool capsLock, WindowId focused);
  // Alt + right click: WM_SHOWPROGRAM when the mouse hook is installed.
  bool altRightClick();

  bool mouseCallUp() const override { return mouseAvailable; }

  std::uint16_t initKeyResult = 1;
  bool mouseAvailable = true;
  std::vector<std::string> log;  // "InitKey", "TermKey", "InitMouse", "TermMouse", "SetKeys"
  HookListener* keyWindow = nullptr;    // last given to initKey; null when removed
  HookListener* mouseWindow = nullptr;  // last given to initMouse; null when removed
  std::array<std::uint8_t, HookSlotCount> keys{};
  std::array<std::string, HookSlotCount> names{};  // last given to nameKeys
  int setKeysCalls = 0;
  int discards = 0;
};

class MemoryNamedObjects : public NamedObjects {
 public:
  std::unique_ptr<NamedObject> open(const std::string& name) override;
  std::unique_ptr<NamedObject> create(const std::string& name, std::size_t size) override;

  // Names another (live) process holds.
  void heldElsewhere(const std::string& name, std::size_t size = 0);
  // How many handles of this process and others hold the name now.
  int holders(const std::string& name) const;

  std::vector<std::string> failCreate;  // names whose creation fails
  std::vector<std::string> log;         // "open NAME", "create NAME SIZE"

 private:
  struct Entry {
    int holders = 0;
    std::shared_ptr<std::vector<std::byte>> memory;
  };
  class Handle;
  std::shared_ptr<std::map<std::string, Entry>> objects_ =
      std::make_shared<std::map<std::string, Entry>>();
};

class FixedScreen : public Screen {
 public:
  FixedScreen(std::int32_t w = 1024, std::int32_t h = 768) : w_(w), h_(h) {}
  std::int32_t width() override { return w_; }
  std::int32_t height() override { return h_; }

 private:
  std::int32_t w_, h_;
};

class RecordingHelp : public Help {
 public:
  struct Call {
    std::string helpFile;
    std::optional<std::string> keyword;  // nullopt: contents
  };
  void openContents(const std::string& helpFile) override { calls.push_back({helpFile, std::nullopt}); }
  void openKeyword(const std::string& helpFile, const std::string& keyword) override {
    calls.push_back({helpFile, keyword});
  }
  std::vector<Call> calls;
};

class RecordingShell : public Shell {
 public:
  bool openUrl(const std::string& url) override {
    urls.push_back(url);
    return result;
  }
  bool result = true;
  std::vector<std::string> urls;
};

class RecordingTray : public TrayShell {
 public:
  bool available() override { return isAvailable; }
  bool add(const TrayIconData& data) override;
  bool modify(const TrayIconData& data) override;
  bool remove(int id) override;
  void setEvents(TrayEvents* e) override { events = e; }

  // Mouse events on icon `id`, as the desktop would send them.
  void click(int id) { if (events) events->trayClicked(id); }
  void doubleClick(int id) { if (events) events->trayDoubleClicked(id); }
  void rightClick(int id, int x, int y) { if (events) events->trayRightClicked(id, x, y); }
  // A notification area appears or goes away (with the icons it showed).
  void setAvailable(bool available) {
    isAvailable = available;
    if (!available) shown.clear();
    if (events) events->trayAvailabilityChanged(available);
  }

  bool isAvailable = true;
  bool result = true;                  // what add/modify/remove answer
  std::vector<std::string> log;        // "add 0", "modify 0", "remove 0"
  std::map<int, TrayIconData> shown;   // icons the desktop shows now
  TrayEvents* events = nullptr;
};

// One double of each, and the Platform over them.
struct RecordingPlatform {
  RecordingMessageBoxes boxes;
  RecordingKeySender keys;
  FakeControlText controlText;
  RecordingFocus focus;
  MemoryClipboard clipboard;
  RecordingHooks hooks;
  MemoryNamedObjects namedObjects;
  FixedScreen screen;
  RecordingHelp help;
  RecordingShell shell;
  RecordingTray tray;

  Platform platform() {
    return Platform{boxes, keys, controlText, focus, clipboard, hooks,
                    namedObjects, screen, help, shell, tray};
  }
};

}  // namespace orvex::platform::test
