/*
 * Implements the recording doubles declared beside it: each method adds what it was called with to
 * a public list, then answers from fields the test sets beforehand. Some doubles also keep state
 * that later calls depend on. RecordingHooks delivers simulated presses only to the listener last
 * given to initKey or initMouse, and only for slots marked by setKeys. RecordingTray refuses to
 * add an id it already shows, or to change or remove one it does not. MemoryNamedObjects shares
 * one map of names among all its handles and counts holders, so a name disappears when its last
 * holder goes.
 */
#include "platform/test/recording_platform.h"

#include <algorithm>

namespace orvex::platform::test {

BoxAnswer RecordingMessageBoxes::show(const std::string& text, const std::string& caption,
                                      BoxButtons buttons, BoxOwner owner) {
  shown.push_back(Box{text, caption, buttons, owner});
  if (onShow) onShow(shown.back());
  // An Ok box still uses up a scripted answer, so the queue stays in step with the order boxes are
  // shown. For example, with answers {Yes}, an Ok box and then a Yes/No box: the Ok box takes Yes,
  // and the second box gets No.
  if (buttons == BoxButtons::Ok) {
    if (!answers.empty()) answers.pop_front();
    return BoxAnswer::Ok;
  }
  if (answers.empty()) return BoxAnswer::No;
  BoxAnswer a = answers.front();
  answers.pop_front();
  return a;
}

TypeOutcome RecordingKeySender::typeKeys(std::string_view keys, bool capsLockWasOn,
                                         WindowId target) {
  calls.push_back(Call{std::string(keys), capsLockWasOn, target});
  if (whileTyping) whileTyping();
  // Other outcomes are recorded in calls but leave typed unchanged.
  if (outcome == TypeOutcome::Typed) typed.append(keys);
  return outcome;
}

std::optional<ControlText> FakeControlText::read(WindowId window) {
  reads.push_back(window);
  return answer;
}

bool RecordingFocus::forceForeground(WindowId window, bool giveFocus) {
  calls.push_back(Call{window, giveFocus});
  // focused moves only when the call succeeds and asked for the focus, so a later focusedWindow()
  // reports the new window.
  if (result && giveFocus) focused = window;
  return result;
}

void MemoryClipboard::setText(const std::string& text) {
  contents = text;
  sets.push_back(text);
}

std::uint16_t RecordingHooks::initKey(HookListener* window) {
  log.push_back("InitKey");
  // A zero result leaves keyWindow as it was, so pressHotKey keeps using the earlier listener, if
  // any.
  if (initKeyResult != 0) keyWindow = window;
  return initKeyResult;
}

void RecordingHooks::termKey() {
  log.push_back("TermKey");
  keyWindow = nullptr;
}

void RecordingHooks::initMouse(HookListener* window) {
  log.push_back("InitMouse");
  mouseWindow = window;
}

void RecordingHooks::termMouse() {
  log.push_back("TermMouse");
  mouseWindow = nullptr;
}

void RecordingHooks::setKeys(const std::array<std::uint8_t, HookSlotCount>& inUse) {
  log.push_back("SetKeys");
  keys = inUse;
  ++setKeysCalls;
}

bool RecordingHooks::pressHotKey(int slot, bool capsLock, WindowId focused) {
  if (!keyWindow || slot < 0 || slot >= HookSlotCount || !keys[slot]) return false;
  // The caps-lock state travels in the same number as the slot, OR-ed in as HotKeyCapsLockBit.
  keyWindow->hotKeyMessage(static_cast<std::uint32_t>(slot) | (capsLock ? HotKeyCapsLockBit : 0u),
                           focused);
  return true;
}

bool RecordingHooks::altRightClick() {
  if (!mouseWindow) return false;
  mouseWindow->showProgramMessage();
  return true;
}

class MemoryNamedObjects::Handle : public NamedObject {
 public:
  Handle(std::shared_ptr<std::map<std::string, Entry>> objects, std::string name, bool existed)
      : objects_(std::move(objects)), name_(std::move(name)), existed_(existed) {
    Entry& e = (*objects_)[name_];
    ++e.holders;
    // The handle keeps its own share of the memory, so memory() stays valid even after the map
    // entry is erased.
    memory_ = e.memory;
  }
  ~Handle() override {
    auto it = objects_->find(name_);
    // Once the last holder goes, the name is gone and open() returns null; heldElsewhere's holder
    // is never released.
    if (it != objects_->end() && --it->second.holders == 0) objects_->erase(it);
  }
  bool alreadyExisted() const override { return existed_; }
  std::span<std::byte> memory() override { return {memory_->data(), memory_->size()}; }

 private:
  std::shared_ptr<std::map<std::string, Entry>> objects_;
  std::string name_;
  bool existed_;
  std::shared_ptr<std::vector<std::byte>> memory_;
};

std::unique_ptr<NamedObject> MemoryNamedObjects::open(const std::string& name) {
  log.push_back("open " + name);
  if (!objects_->count(name)) return nullptr;
  return std::make_unique<Handle>(objects_, name, true);
}

std::unique_ptr<NamedObject> MemoryNamedObjects::create(const std::string& name, std::size_t size) {
  log.push_back("create " + name + " " + std::to_string(size));
  // The attempt is logged before it fails, and the map is left unchanged.
  if (std::find(failCreate.begin(), failCreate.end(), name) != failCreate.end()) return nullptr;
  bool existed = objects_->count(name) > 0;
  // Creating a name that already exists keeps its old memory and size, and the handle reports
  // alreadyExisted.
  if (!existed) (*objects_)[name].memory = std::make_shared<std::vector<std::byte>>(size);
  return std::make_unique<Handle>(objects_, name, existed);
}

void MemoryNamedObjects::heldElsewhere(const std::string& name, std::size_t size) {
  Entry& e = (*objects_)[name];
  if (!e.memory) e.memory = std::make_shared<std::vector<std::byte>>(size);
  ++e.holders;  // never released: the other process lives on
}

int MemoryNamedObjects::holders(const std::string& name) const {
  auto it = objects_->find(name);
  return it == objects_->end() ? 0 : it->second.holders;
}

bool RecordingTray::add(const TrayIconData& data) {
  log.push_back("add " + std::to_string(data.id));
  // Only add checks isAvailable; modify and remove fail on a missing id instead, which
  // setAvailable(false) causes by clearing shown.
  if (!result || !isAvailable || shown.count(data.id)) return false;
  shown[data.id] = data;
  return true;
}

bool RecordingTray::modify(const TrayIconData& data) {
  log.push_back("modify " + std::to_string(data.id));
  if (!result || !shown.count(data.id)) return false;
  shown[data.id] = data;
  return true;
}

bool RecordingTray::remove(int id) {
  log.push_back("remove " + std::to_string(id));
  if (!result || !shown.count(id)) return false;
  shown.erase(id);
  return true;
}

}  // namespace orvex::platform::test
