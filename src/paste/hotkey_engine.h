#pragma once
// The hot key engine: what happens between the hook library's message and the
// text arriving in the calling program. A pressed hot key takes a ZIP code from
// its source (the calling program's focused control, the clipboard or the ZIP
// entry dialog), looks it up and writes the place out to its destination (typed
// into the calling program, put on the clipboard, or shown in the main
// window). The engine also calls the program up, hides it again in tray mode,
// keeps the hooks installed and owns the tray icon.
//
// It is written against the platform interfaces and a small window interface,
// so that a whole hot key press runs in a test with recording doubles.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "data/zipinfo.h"
#include "platform/platform.h"
#include "platform/task_icon.h"
#include "settings/settings.h"

namespace orvex {

// HotKeySource codes.
inline constexpr std::uint16_t SourceFromProgram = 1;
inline constexpr std::uint16_t SourceFromClipboard = 2;
inline constexpr std::uint16_t SourceKeyIn = 3;
// HotKeyDest codes.
inline constexpr std::uint16_t DestIntoProgram = 1;
inline constexpr std::uint16_t DestIntoClipboard = 2;
inline constexpr std::uint16_t DestDisplayOnly = 3;

// ShowMethod values.
inline constexpr std::int32_t ShowInTray = 1;
inline constexpr std::int32_t ShowOnTop = 2;
inline constexpr std::int32_t ShowNormal = 3;

// How much of a control's text is searched for a ZIP code, and how much of a
// rejected text is quoted back in a message box. A field or clipboard of
// megabytes must neither stall the scan nor produce a box taller than the
// screen.
inline constexpr std::size_t MaxScannedText = 1 << 20;
inline constexpr std::size_t MaxQuotedText = 100;

// HookTimer reinstalls the hooks once, this many milliseconds after start.
inline constexpr int HookTimerInterval = 30000;

inline constexpr const char* RestoreHooksQuestion =
    "It is possible for other programs which are run after Orvex 2000 to improperly take over "
    "the desktop's key grabs.  This causes Orvex 2000 to no longer be able to monitor keystrokes "
    "and any Hot Keys setup will no longer work. This option will reinstall the keyboard hooks "
    "used by Orvex 2000 so that Orvex 2000 will have the first look at the keystrokes and will be "
    "able to monitor the keystrokes again.  Continue?";
inline constexpr const char* HooksFailedQuestion =
    "Mouse and Keyboard Hooks failed to Load.  Hot Keys will not be available in Orvex 2000. Do you "
    "wish to abort the program?";

inline constexpr const char* NoTextFieldError =
    "No text field has the keyboard focus in the calling program.  Click into the field that holds the "
    "zipcode, then press the hot key again.";

inline constexpr const char* NoTrayNotice =
    "No system tray is available on this desktop, so Orvex 2000 will be minimized instead of hidden in "
    "the tray.";

// The first run of five digits in text (only its first MaxScannedText
// characters are looked at); empty when there is none.
std::string FindFirstZip(std::string_view text);
// Exactly five characters, each 0-9.
bool IsValidZip(std::string_view text);
// text made fit for quoting in a box: control characters become blanks and a
// text longer than MaxQuotedText is cut, "..." marking the cut.
std::string QuotedForBox(std::string_view text);

// What the engine needs of the main window. The GUI implements it over
// TMainWin; tests implement it with a few fields.
class THotKeyWindow {
 public:
  virtual ~THotKeyWindow() = default;

  // Fills the current place for a five-digit ZIP code; false when the data
  // does not hold it. Data errors are thrown through (FatalDataError,
  // IoError): the engine clears its busy flag and lets them pass.
  virtual bool SetTheZip(const std::string& zip) = 0;
  virtual const TZipInfo& ZipInfo() const = 0;

  // Shows the ZIP entry dialog modally, owned by the main window, on top and
  // in the foreground. It writes five digits into pasteZip when the user
  // keys them in and leaves it untouched when the dialog is closed otherwise.
  virtual void RunZipEntry(std::string& pasteZip) = 0;

  // The main window.
  virtual platform::WindowId WindowHandle() = 0;
  virtual bool IsVisible() = 0;
  // Whether the program has the keyboard focus as far as its event loop has
  // been told.
  virtual bool IsActive() = 0;
  // Shows the window when hidden or minimised. activate: also bring it to the
  // front; false shows it behind the program that has the focus.
  virtual void ShowWindow(bool activate) = 0;
  // Hides the window with its taskbar button (a minimised window is restored
  // first, so that it comes back as a normal window).
  virtual void HideWindow() = 0;
  virtual void MinimizeWindow() = 0;
  // Closes every open dialog of the program as if cancelled, in the order
  // about box, preferences, hot key list, hot key editor, ZIP entry, pasting
  // formats editor, time zone.
  virtual void CloseOpenDialogs() = 0;
  // Selects the ZIP code search, puts zip into its field and runs it.
  virtual void ShowZipSearch(const std::string& zip) = 0;
  // Switches the window between stay-on-top and normal.
  virtual void SetStaysOnTop(bool onTop) = 0;
  // Closes the main window, which ends the program.
  virtual void CloseMainWindow() = 0;
  // Opens the tray pop-up menu at a screen position.
  virtual void PopUpTrayMenu(int x, int y) = 0;
  // Lets the event loop run until condition holds or timeoutMs have passed;
  // returns the condition's last value.
  virtual bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) = 0;
};

class THotKeyEngine {
 public:
  // listener: what the hook library delivers to (the main window).
  THotKeyEngine(platform::Platform platform, TSettings& settings, THotKeyWindow& window,
                platform::HookListener& listener);
  THotKeyEngine(const THotKeyEngine&) = delete;
  THotKeyEngine& operator=(const THotKeyEngine&) = delete;

  // --- hook library messages ---------------------------------------------------
  // WM_HOTKEYPRESSED: wParam is the slot plus 32768 when Caps Lock was on;
  // lParam the calling program's focused window. Dropped while one is
  // handled, except while that one shows a notice or error: then the box is
  // closed and the press runs after it, for the program focused then.
  void HotKeyMessage(std::uint32_t wParam, platform::WindowId lParam);
  // WM_SHOWPROGRAM.
  void ShowProgramMessage() { DoActivate(); }

  // --- sources and destinations (run by HotKeyMessage) -----------------------------
  bool FromProgram();
  bool FromClipboard();
  bool FromKeyIn();
  void IntoProgram();
  void IntoClipboard();
  void IntoKeyIn();

  // --- activation --------------------------------------------------------------------
  void DoActivate();
  // The program got the activation.
  void AppActivate() {
    KeepShownOnce = false;
    entryNotYetActive_ = false;
  }
  // The program lost the activation.
  void AppDeactivate();
  // The user minimises the window. True when tray mode took it (the window is
  // hidden, not minimised); false: minimise the usual way.
  bool MinimizeRequested();

  // --- hooks -------------------------------------------------------------------------
  void InstallHooks();
  // HookTimer's tick: the first one reinstalls the hooks, later ones do nothing
  // (the timer is single-shot; this also holds if a tick slips through).
  void HookTimerTimer();
  void MenuHooksClick() { InstallHooks(); }   // tray menu: no question
  void RestoreKeyboardHooks1Click();          // main menu: asks first
  void MouseInit();
  void MouseTerm();
  // Switches stay-on-top with the hooks removed and installed again. False when
  // the hooks failed and the user chose to end the program (the main window
  // has been asked to close).
  bool SetItOnTop(bool onTop);

  // --- tray ----------------------------------------------------------------------------
  // Shows or hides the tray icon (ShowMethod 1 shows it). Where the desktop
  // has no tray the window cannot hide there: it is minimised instead, and the
  // user is told so once. The icon appears when a tray does (a panel started
  // after the program); a tray that goes away brings a window hidden there
  // back, minimised.
  void ShowTrayIcon(bool show);
  void TaskIcon1Click() { DoActivate(); }
  void TaskIcon1RightClick(int x, int y);
  platform::TTaskIcon& TaskIcon() { return TaskIcon1; }

  // --- state (cleared when the main window is created) ---------------------------------
  bool HotKeyBusy = false;
  int HotKeySlot = 0;
  bool CapsLockWasOn = false;
  platform::WindowId TargetControl = 0;
  std::string PasteZip;
  std::string TargetText;
  int TargetTextLength = 0;
  bool KeepShownOnce = false;

 private:
  void HandlePress(std::uint32_t wParam, platform::WindowId lParam);
  bool LookUp();
  void ShowBox(const std::string& text, const char* caption);
  void Notice(const std::string& text);
  void TrayIconChanged();
  void Error(const std::string& text);

  platform::Platform P;
  TSettings& Settings;
  THotKeyWindow& Window;
  platform::HookListener& Listener;
  platform::TTaskIcon TaskIcon1;
  bool hookTimerDone_ = false;
  bool toldNoTray_ = false;
  bool noTrayNoticeOpen_ = false;
  bool steppedAside_ = false;  // the main window hid for the entry dialog
  bool ending_ = false;        // the press is over but for bringing the main window back
  bool entryNotYetActive_ = false;  // the press's entry dialog is open and has not had the focus
  std::string pressBox_;        // the text of the press's box that is open
  std::optional<std::uint32_t> nextPress_;  // a press that closed that box, or came as the one before ended
};

}  // namespace orvex
