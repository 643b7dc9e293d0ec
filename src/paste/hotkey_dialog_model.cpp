/*
 * Builds the hot key list's lines and carries one slot's values between the settings arrays and
 * the editor's THotKeyEdit: HotKeyEditFromSettings fills the editor, and UpdateHotKey and
 * RemoveHotKey write it back. The slot is used as an index without a range check, so callers pass
 * a listed slot.
 */
#include "paste/hotkey_dialog_model.h"

#include "paste/hotkey_table.h"

namespace orvex {

namespace {
std::size_t SlotIndex(int slot) { return static_cast<std::size_t>(slot); }
}  // namespace

std::vector<std::string> HotKeyListLines(const TSettings& settings) {
  std::vector<std::string> lines;
  lines.reserve(HotKeySlotCount);
  for (std::size_t i = 0; i < HotKeySlotCount; ++i) {
    std::string line(HotKeyNames[i]);
    line += "  (";
    line += settings.HotKeyInUse[i] ? settings.HotKeyName[i] : std::string("Not in Use");
    line += ')';
    lines.push_back(std::move(line));
  }
  return lines;
}

THotKeyEdit HotKeyEditFromSettings(const TSettings& settings, int slot) {
  const std::size_t i = SlotIndex(slot);
  THotKeyEdit edit;
  edit.NickName = settings.HotKeyName[i];
  edit.Source = settings.HotKeySource[i];
  edit.Dest = settings.HotKeyDest[i];
  // HotKeyFormat may be shorter than the other arrays; a slot past its end reads as having no
  // format.
  edit.Format = i < settings.HotKeyFormat.size() ? settings.HotKeyFormat[i] : std::string();
  if (edit.Format.empty() && settings.NumberOfFormats > 0 && !settings.ZipFormats.empty())
    edit.Format = settings.ZipFormats.front();
  return edit;
}

void UpdateHotKey(TSettings& settings, int slot, const THotKeyEdit& edit) {
  const std::size_t i = SlotIndex(slot);
  settings.HotKeyInUse[i] = true;
  settings.HotKeyName[i] = edit.NickName.substr(0, HotKeyNameCapacity);
  // Any value other than 1 or 2, such as 0 or 5, stores 3.
  settings.HotKeySource[i] = static_cast<std::uint16_t>(edit.Source == 1 || edit.Source == 2 ? edit.Source : 3);
  settings.HotKeyDest[i] = static_cast<std::uint16_t>(edit.Dest == 1 || edit.Dest == 2 ? edit.Dest : 3);
  // Grows the vector so slot i can be written; the added entries are empty formats.
  if (settings.HotKeyFormat.size() < HotKeySlotCount) settings.HotKeyFormat.resize(HotKeySlotCount);
  settings.HotKeyFormat[i] = edit.Format;
}

void RemoveHotKey(TSettings& settings, int slot) {
  const std::size_t i = SlotIndex(slot);
  settings.HotKeyInUse[i] = false;
  settings.HotKeyName[i].clear();
  settings.HotKeySource[i] = 1;
  settings.HotKeyDest[i] = 1;
}

}  // namespace orvex
