#include "paste/hotkey_engine.h"

#include <algorithm>
#include <utility>

#include "base/press_log.h"
#include "paste/format_language.h"
#include "paste/hotkey_table.h"

namespace orvex {

using platform::BoxAnswer;
using platform::BoxButtons;
using platform::BoxOwner;
using platform::TypeOutcome;

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// How long typing waits for the focus to come back to the calling program
// after the ZIP entry dialog; a window manager may take a moment.
constexpr int FocusReturnTimeoutMs = 1000;

const std::string& FormatOf(const TSettings& settings, int slot) {
  static const std::string none;
  const auto i = static_cast<std::size_t>(slot);
  return i < settings.HotKeyFormat.size() ? settings.HotKeyFormat[i] : none;
}

}  // namespace

std::string FindFirstZip(std::string_view text) {
  if (text.size() > MaxScannedText) text = text.substr(0, MaxScannedText);
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    run = IsDigit(text[i]) ? run + 1 : 0;
    if (run == 5) return std::string(text.substr(i - 4, 5));
  }
  return {};
}

bool IsValidZip(std::string_view text) {
  if (text.size() != 5) return false;
  for (char c : text)
    if (!IsDigit(c)) return false;
  return true;
}

std::string QuotedForBox(std::string_view text) {
  const bool cut = text.size() > MaxQuotedText;
  std::string out(text.substr(0, MaxQuotedText));
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) c = ' ';
  }
  if (cut) out += "...";
  return out;
}

THotKeyEngine::THotKeyEngine(platform::Platform platform, TSettings& settings,
                             THotKeyWindow& window, platform::HookListener& listener)
    : P(platform), Settings(settings), Window(window), Listener(listener), TaskIcon1(platform.tray) {
  TaskIcon1.SetToolTip("Orvex");
  TaskIcon1.SetTaskIconID(0);
  TaskIcon1.OnClick = [this] { TaskIcon1Click(); };
  TaskIcon1.OnRightClick = [this](int x, int y) { TaskIcon1RightClick(x, y); };
  TaskIcon1.OnActiveChange = [this] { TrayIconChanged(); };
}

void THotKeyEngine::Notice(const std::string& text) { ShowBox(text, "Orvex 2000 Notice"); }

void THotKeyEngine::Error(const std::string& text) { ShowBox(text, "Orvex 2000 Error"); }

void THotKeyEngine::ShowBox(const std::string& text, const char* caption) {
  // Only a box of a press can be closed by the next press: the others
  // (the start-up notice) let presses run while they are open.
  const bool ofPress = HotKeyBusy;
  if (ofPress) pressBox_ = text;
  P.boxes.show(text, caption, BoxButtons::Ok, BoxOwner::None);
  if (ofPress) pressBox_.clear();
}

// ---------------------------------------------------------------------------
// One hot key press

void THotKeyEngine::HotKeyMessage(std::uint32_t wParam, platform::WindowId lParam) {
  if (PressLogOn())
    PressLog("press " + std::to_string(wParam) + " window " + std::to_string(lParam) +
             (!HotKeyBusy           ? ""
              : !pressBox_.empty() ? " (busy: closes the box, runs after)"
              : ending_            ? " (the press before ending: runs after)"
                                   : " (busy: ignored)"));
  if (HotKeyBusy) {
    // A box of the press being handled, left open (behind the program the
    // user works in, say), would make every later press seem dead. The press
    // closes it, as its OK button would, and runs once the press that showed
    // it has ended. Other presses while busy are lost (see Idle below), but
    // for those made once the typing is over.
    if (!pressBox_.empty()) {
      nextPress_ = wParam;
      P.boxes.dismiss(pressBox_);
    } else if (ending_) {
      nextPress_ = wParam;
    }
    return;
  }
  nextPress_.reset();
  HandlePress(wParam, lParam);
  while (nextPress_) {
    // For the program that has the focus now: a box closed by a press made
    // from it gives the focus back where it took it from.
    HandlePress(*std::exchange(nextPress_, std::nullopt), P.focus.focusedWindow());
  }
}

void THotKeyEngine::HandlePress(std::uint32_t wParam, platform::WindowId lParam) {
  HotKeyBusy = true;
  PressBegins();
  // Whatever way the handling ends (a data error included), the next hot key
  // must find the engine idle and the control's text released. Presses made
  // meanwhile are lost, even those whose keys are let go only now: one would
  // otherwise start a second expansion right behind this one.
  struct Idle {
    THotKeyEngine& e;
    ~Idle() {
      e.TargetText.clear();
      e.TargetText.shrink_to_fit();
      e.P.hooks.discardPresses();
      // A press made from here on comes after the typing: the user's next
      // one, run once this has ended, not lost while the window comes back
      // (that waits for the desktop, and a fast user presses meanwhile).
      e.ending_ = true;
      // A main window that stepped aside for the entry dialog comes back only
      // now, behind the calling program: shown while typing ran, a window
      // manager could give it the focus and the rest of the text with it.
      if (std::exchange(e.steppedAside_, false)) e.Window.ShowWindow(false);
      e.ending_ = false;
      e.HotKeyBusy = false;
      PressEnds();
    }
  } idle{*this};

  PasteZip.clear();
  TargetTextLength = 0;
  CapsLockWasOn = (wParam & platform::HotKeyCapsLockBit) != 0;
  const std::uint32_t slot = wParam & ~platform::HotKeyCapsLockBit;
  TargetControl = lParam;
  // The hook library sends only 0..81; anything else would index past the table.
  if (slot >= static_cast<std::uint32_t>(HotKeySlotCount)) return;
  HotKeySlot = static_cast<int>(slot);

  const std::uint16_t dest = Settings.HotKeyDest[slot];
  bool found = false;
  switch (Settings.HotKeySource[slot]) {
    case SourceFromProgram: found = FromProgram(); break;
    case SourceFromClipboard: found = FromClipboard(); break;
    case SourceKeyIn: found = FromKeyIn(); break;
    default:
      // Without a source the place would be whatever the last hot key looked
      // up; typing that into the calling program would be plainly wrong.
      Error("This hot key has no valid Zip Code source.  Choose one under Configure, Keyboard "
            "Shortcuts.");
      found = false;
      break;
  }
  // A press that closed the box comes next: nothing of this one goes on
  // (a Display Only window shown now would take that press's focus).
  if (nextPress_ || (!found && dest != DestDisplayOnly)) return;

  switch (dest) {
    case DestIntoProgram: IntoProgram(); break;
    case DestIntoClipboard: IntoClipboard(); break;
    case DestDisplayOnly: IntoKeyIn(); break;
    default: break;
  }
}

// ---------------------------------------------------------------------------
// Sources

bool THotKeyEngine::LookUp() {
  if (Window.SetTheZip(PasteZip)) return true;
  if (Settings.HotKeyDest[HotKeySlot] != DestDisplayOnly)
    Notice("No valid entries found for zip code " + PasteZip + ".");
  return false;
}

bool THotKeyEngine::FromProgram() {
  auto read = P.controlText.read(TargetControl);
  if (!read) {
    TargetTextLength = -1;
    if (P.controlText.noTextFieldFocused()) {
      Error(NoTextFieldError);
      return false;
    }
    const std::string why = P.controlText.whyUnreadable();
    Error("Could not obtain a zipcode from the calling program's field." + (why.empty() ? "" : "  " + why));
    return false;
  }
  TargetText = std::move(read->text);
  TargetTextLength = read->length;
  if (PressLogOn()) PressLog("read \"" + QuotedForBox(TargetText) + "\" length " + std::to_string(TargetTextLength));
  std::string zip = FindFirstZip(TargetText);
  if (zip.empty()) {
    Error("A valid zipcode could not be found in \"" + QuotedForBox(TargetText) + "\".");
    return false;
  }
  PasteZip = std::move(zip);
  return LookUp();
}

bool THotKeyEngine::FromClipboard() {
  std::string text = P.clipboard.text();
  // The clipboard is read as a single-line field takes it in when pasted:
  // its first line. A spreadsheet cell copied with its line break still counts.
  text.resize(std::min(text.size(), text.find_first_of("\r\n")));
  if (!IsValidZip(text)) {
    Error("\"" + QuotedForBox(text) + "\" is not a valid zipcode.");
    return false;
  }
  PasteZip = std::move(text);
  return LookUp();
}

bool THotKeyEngine::FromKeyIn() {
  // The normal window steps aside for the dialog, where it can come back
  // without taking the focus (a compositor that focuses every window that
  // maps would take it from the calling program).
  if (Settings.ShowMethod == ShowNormal && P.focus.showsWithoutFocus()) {
    Window.HideWindow();
    steppedAside_ = true;
  }
  PasteZip.clear();
  // The focus goes back where it was before our dialog took it.
  if (TargetControl == 0) TargetControl = P.focus.focusedWindow();

  entryNotYetActive_ = true;
  Window.RunZipEntry(PasteZip);
  entryNotYetActive_ = false;
  if (PressLogOn()) PressLog("entry box gave \"" + QuotedForBox(PasteZip) + "\"");

  bool result = false;
  if (!IsValidZip(PasteZip)) {
    PasteZip.clear();
    if (Settings.ShowMethod == ShowInTray) Window.HideWindow();
  } else {
    result = LookUp();
  }

  // Display Only shows the main window next, which takes the focus: handing
  // it to the calling program first would only deactivate the program, and
  // that hides the window in tray mode. A press that closed our box is for
  // the program the user is in now.
  const bool displayOnly = Settings.HotKeyDest[HotKeySlot] == DestDisplayOnly;
  if (TargetControl != 0 && !nextPress_ && !displayOnly) P.focus.forceForeground(TargetControl, true);
  // Typing checks the focus before each key, and keys sent before the
  // calling program has the focus back go nowhere: wait until it has it
  // (where the desktop shows only our own windows, until none of them has
  // it any more).
  if (result && !displayOnly) {
    const bool back =
        Window.WaitUntil([this] { return P.focus.focusedWindow() == TargetControl; }, FocusReturnTimeoutMs);
    if (PressLogOn())
      PressLog(std::string(back ? "focus back on " : "focus not back on ") + std::to_string(TargetControl) +
               " (focus: " + std::to_string(P.focus.focusedWindow()) + ")");
  }
  return result;
}

// ---------------------------------------------------------------------------
// Destinations

void THotKeyEngine::IntoProgram() {
  const std::string keys =
      BuildOutString(FormatOf(Settings, HotKeySlot), Window.ZipInfo(), true);
  if (keys.empty()) return;
  if (PressLogOn()) PressLog("typing " + std::to_string(keys.size()) + " bytes into " + std::to_string(TargetControl));
  const TypeOutcome outcome = P.keys.typeKeys(keys, CapsLockWasOn, TargetControl);
  if (PressLogOn()) PressLog("typing ended: " + std::to_string(static_cast<int>(outcome)));
  switch (outcome) {
    case TypeOutcome::Typed: break;
    case TypeOutcome::FocusMoved:
      Notice("Typing stopped because the keyboard focus left the window in which the hot key was "
             "pressed.");
      break;
    case TypeOutcome::KeysHeld:
      Notice("Typing stopped because keys were held down on the keyboard for too long, so the "
             "calling program may hold only part of the text.");
      break;
    case TypeOutcome::NotOnLayout:
      Notice("Nothing was typed because the desktop's keyboard layout has no key for a character of the text.  "
             "A hot key that puts the text on the clipboard can take it there.");
      break;
    case TypeOutcome::Failed:
      Error("Key strokes could not be sent to the calling program.");
      break;
  }
}

void THotKeyEngine::IntoClipboard() {
  P.clipboard.setText(BuildOutString(FormatOf(Settings, HotKeySlot), Window.ZipInfo(), false));
}

void THotKeyEngine::IntoKeyIn() {
  steppedAside_ = false;  // shown here, in front
  Window.ShowWindow(true);
  P.focus.forceForeground(Window.WindowHandle(), true);
  Window.ShowZipSearch(PasteZip);
  // The deactivation that the window must survive is one of the press's own
  // focus moves, which come before the program is active with it. Once it
  // is (now, or when the desktop's word arrives: AppActivate), the next
  // deactivation is the user's turning to another window, and hides it.
  KeepShownOnce = !Window.IsActive();
}

// ---------------------------------------------------------------------------
// Activation

void THotKeyEngine::DoActivate() {
  PressLog("call-up: the window shown and given the focus");
  Window.ShowWindow(true);
  P.focus.forceForeground(Window.WindowHandle(), true);
}

void THotKeyEngine::AppDeactivate() {
  // Until the press's entry dialog has had the focus, a deactivation is the
  // user's turn to the calling program before the press, reported late on a
  // busy machine: it must not take the dialog away (nor, by minimising its
  // owner, hide it); the deactivation after the dialog does the rest.
  if (entryNotYetActive_) {
    PressLog("deactivation before the entry dialog had the focus: left for later");
  } else if (Settings.ShowMethod == ShowInTray && KeepShownOnce) {
    PressLog("deactivation taken for the press's own: the window stays");
  } else if (Settings.ShowMethod == ShowInTray) {
    Window.CloseOpenDialogs();
    // Hidden without a tray icon, the window could only come back by a hot
    // key or Alt + right click.
    if (TaskIcon1.Active())
      Window.HideWindow();
    else if (Window.IsVisible())  // minimising a window not shown would show it
      Window.MinimizeWindow();
  }
  KeepShownOnce = false;
}

bool THotKeyEngine::MinimizeRequested() {
  if (Settings.ShowMethod != ShowInTray || !TaskIcon1.Active()) return false;
  // A minimise is always meant: the keep-shown mark covers only the
  // deactivation that follows a Display Only hot key.
  KeepShownOnce = false;
  AppDeactivate();
  return true;
}

// ---------------------------------------------------------------------------
// Hooks

void THotKeyEngine::InstallHooks() {
  P.hooks.termKey();
  P.hooks.initKey(&Listener);
  if (Settings.UseMouse) {
    P.hooks.termMouse();
    P.hooks.initMouse(&Listener);
  }
}

void THotKeyEngine::HookTimerTimer() {
  if (hookTimerDone_) return;
  hookTimerDone_ = true;
  InstallHooks();
}

void THotKeyEngine::RestoreKeyboardHooks1Click() {
  if (P.boxes.show(RestoreHooksQuestion, "Keyboard Hooks", BoxButtons::YesNo, BoxOwner::MainWindow) ==
      BoxAnswer::Yes)
    InstallHooks();
}

void THotKeyEngine::MouseInit() { P.hooks.initMouse(&Listener); }
void THotKeyEngine::MouseTerm() { P.hooks.termMouse(); }

bool THotKeyEngine::SetItOnTop(bool onTop) {
  P.hooks.termKey();
  if (Settings.UseMouse) P.hooks.termMouse();
  Window.SetStaysOnTop(onTop);
  if (P.hooks.initKey(&Listener) == 0 &&
      P.boxes.show(HooksFailedQuestion, "Warning", BoxButtons::YesNo, BoxOwner::MainWindow) ==
          BoxAnswer::Yes) {
    Window.CloseMainWindow();
    return false;
  }
  if (Settings.UseMouse) P.hooks.initMouse(&Listener);
  ApplyHotKeys(P.hooks, Settings);
  return true;
}

// ---------------------------------------------------------------------------
// Tray

void THotKeyEngine::ShowTrayIcon(bool show) {
  TaskIcon1.SetActive(show);
  if (show) PressLog(TaskIcon1.Active() ? "tray: icon shown" : "tray: none to show the icon in");
  if (show && !TaskIcon1.Active() && !toldNoTray_) {
    toldNoTray_ = true;
    noTrayNoticeOpen_ = true;
    Notice(NoTrayNotice);
    noTrayNoticeOpen_ = false;
  }
}

void THotKeyEngine::TrayIconChanged() {
  // A tray that appears while the notice says there is none ends the notice.
  if (TaskIcon1.Active() && noTrayNoticeOpen_) P.boxes.dismiss(NoTrayNotice);
  // The tray went and took the icon: the window must not stay hidden where
  // nothing leads back to it.
  if (!TaskIcon1.Active() && Settings.ShowMethod == ShowInTray && !Window.IsVisible())
    Window.MinimizeWindow();
}

void THotKeyEngine::TaskIcon1RightClick(int x, int y) {
  // Bringing a hidden window forward would show it; the menu takes the input
  // focus by itself.
  if (Window.IsVisible()) P.focus.forceForeground(Window.WindowHandle(), false);
  Window.PopUpTrayMenu(x, y);
}

}  // namespace orvex
