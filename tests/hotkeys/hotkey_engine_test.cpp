// A whole hot key press through the engine, with the recording platform and a
// window double that records what the main window is asked to do.
#include "paste/hotkey_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/errors.h"
#include "paste/hotkey_table.h"
#include "platform/test/recording_platform.h"

namespace orvex {
namespace {

using platform::BoxAnswer;
using platform::BoxButtons;
using platform::BoxOwner;
using platform::TypeOutcome;
using platform::WindowId;

constexpr WindowId CallingField = 0x2a00011;
constexpr WindowId OtherWindow = 0x2a00099;
constexpr WindowId MainHandle = 0x4c00005;

TZipInfo SaltLakeCity() {
  TZipInfo z;
  z.City = "Salt Lake City";
  z.State = "UT";
  z.LongState = "Utah";
  z.Zip = "84101";
  z.County = "Salt Lake";
  z.AreaCode = "801";
  z.TimeZone = "MST";
  return z;
}

class FakeWindow : public THotKeyWindow {
 public:
  bool SetTheZip(const std::string& zip) override {
    log.push_back("SetTheZip " + zip);
    if (throwOnLookup) throw FatalDataError(std::vector<std::string>{"ZIPCODE.DAT could not be found."});
    auto it = places.find(zip);
    if (it == places.end()) return false;
    place = it->second;
    return true;
  }
  const TZipInfo& ZipInfo() const override { return place; }
  void RunZipEntry(std::string& pasteZip) override {
    log.push_back("ZipEntry");
    if (duringEntry) duringEntry();
    if (userKeysIn) pasteZip = *userKeysIn;
  }
  WindowId WindowHandle() override { return MainHandle; }
  bool IsVisible() override { return visible; }
  bool IsActive() override { return active; }
  void ShowWindow(bool activate) override {
    log.push_back(activate ? "Show" : "ShowBehind");
    visible = true;
    if (duringShow) duringShow();
  }
  void HideWindow() override {
    log.push_back("Hide");
    visible = false;
  }
  void MinimizeWindow() override { log.push_back("Minimize"); }
  void CloseOpenDialogs() override { log.push_back("CloseDialogs"); }
  void ShowZipSearch(const std::string& zip) override { log.push_back("ZipSearch " + zip); }
  void SetStaysOnTop(bool onTop) override {
    if (onStaysOnTop) onStaysOnTop(onTop);
  }
  void CloseMainWindow() override { log.push_back("Close"); }
  void PopUpTrayMenu(int x, int y) override {
    log.push_back("Menu " + std::to_string(x) + "," + std::to_string(y));
  }
  bool WaitUntil(const std::function<bool()>& condition, int) override {
    log.push_back("Wait");
    return condition();
  }

  std::map<std::string, TZipInfo> places{{"84101", SaltLakeCity()}};
  TZipInfo place;
  std::optional<std::string> userKeysIn;  // nullopt: the dialog is closed
  bool visible = true;
  bool active = false;
  bool throwOnLookup = false;
  std::function<void(bool)> onStaysOnTop;
  std::function<void()> duringEntry;  // what the desktop reports while the dialog is open
  std::function<void()> duringShow;   // what comes in while the window is brought back
  std::vector<std::string> log;
};

class Forwarder : public platform::HookListener {
 public:
  void showProgramMessage() override { engine->ShowProgramMessage(); }
  void hotKeyMessage(std::uint32_t wParam, WindowId focused) override {
    engine->HotKeyMessage(wParam, focused);
  }
  THotKeyEngine* engine = nullptr;
};

class HotKeyEngineTest : public ::testing::Test {
 protected:
  HotKeyEngineTest() {
    listener.engine = &engine;
    rp.focus.focused = CallingField;
  }

  void UseSlot(int slot, std::uint16_t source, std::uint16_t dest, std::string format) {
    settings.HotKeyInUse[slot] = true;
    settings.HotKeySource[slot] = source;
    settings.HotKeyDest[slot] = dest;
    settings.HotKeyFormat[slot] = std::move(format);
  }
  void Press(int slot, bool capsLock = false, WindowId focused = CallingField) {
    engine.HotKeyMessage(static_cast<std::uint32_t>(slot) | (capsLock ? 32768u : 0u), focused);
  }
  std::vector<std::string> Captions() const {
    std::vector<std::string> out;
    for (const auto& b : rp.boxes.shown) out.push_back(b.caption);
    return out;
  }

  platform::test::RecordingPlatform rp;
  TSettings settings;
  FakeWindow win;
  Forwarder listener;
  THotKeyEngine engine{rp.platform(), settings, win, listener};
};

// ---------------------------------------------------------------------------
// Sources x destinations

struct PressCase {
  const char* name;
  std::uint16_t source, dest;
  std::optional<std::string> control;    // the calling field's text; nullopt: unreadable
  std::string clipboard;
  std::optional<std::string> keyedIn;    // the entry dialog's outcome
  std::string typed = "";                // what reaches the calling program
  std::optional<std::string> clipboardSet = std::nullopt;
  std::string boxCaption = "", boxText = "";  // empty: no box
  std::string zipSearch = "-";           // the main window's ZIP search; "-": not shown
};

// Failures name the case rather than dumping its bytes.
void PrintTo(const PressCase& c, std::ostream* os) { *os << c.name; }

class SourceDestTable : public HotKeyEngineTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(SourceDestTable, OnePress) {
  const PressCase& c = GetParam();
  UseSlot(25, c.source, c.dest, "[CITY], [STATE] [ZIP]");
  if (c.control) rp.controlText.setText(*c.control);
  rp.clipboard.contents = c.clipboard;
  win.userKeysIn = c.keyedIn;

  Press(25);

  EXPECT_EQ(rp.keys.typed, c.typed);
  if (c.clipboardSet) {
    ASSERT_EQ(rp.clipboard.sets.size(), 1u);
    EXPECT_EQ(rp.clipboard.sets[0], *c.clipboardSet);
  } else {
    EXPECT_TRUE(rp.clipboard.sets.empty());
  }
  if (c.boxCaption.empty()) {
    EXPECT_TRUE(rp.boxes.shown.empty()) << rp.boxes.shown[0].text;
  } else {
    ASSERT_EQ(rp.boxes.shown.size(), 1u);
    EXPECT_EQ(rp.boxes.shown[0].caption, c.boxCaption);
    EXPECT_EQ(rp.boxes.shown[0].text, c.boxText);
    EXPECT_EQ(rp.boxes.shown[0].owner, BoxOwner::None);
    EXPECT_EQ(rp.boxes.shown[0].buttons, BoxButtons::Ok);
  }
  const bool searched = c.zipSearch != "-";
  EXPECT_EQ(std::count(win.log.begin(), win.log.end(), "ZipSearch " + c.zipSearch), searched ? 1 : 0);
  EXPECT_EQ(engine.KeepShownOnce, searched);
  EXPECT_FALSE(engine.HotKeyBusy);
  EXPECT_TRUE(engine.TargetText.empty());
}

const std::string NotFound = "A valid zipcode could not be found in \"";

INSTANTIATE_TEST_SUITE_P(
    HotKey, SourceDestTable,
    ::testing::Values(
        // From the calling program's field.
        PressCase{"FieldZipPlus4IntoProgram", 1, 1, "Ship to 84101-1234 today", "", {},
                  "Salt Lake City, UT 84101"},
        PressCase{"FieldTenDigitsIntoClipboard", 1, 2, "8410199999", "", {}, "",
                  "Salt Lake City, UT 84101"},
        PressCase{"FieldFirstRunNotInDataLaterOneIs", 1, 1, "99999 84101", "", {}, "", {},
                  "Orvex 2000 Notice", "No valid entries found for zip code 99999."},
        PressCase{"FieldFourDigits", 1, 1, "8410", "", {}, "", {}, "Orvex 2000 Error",
                  NotFound + "8410\"."},
        PressCase{"FieldEmpty", 1, 2, "", "", {}, "", {}, "Orvex 2000 Error", NotFound + "\"."},
        PressCase{"FieldUnreadable", 1, 1, std::nullopt, "", {}, "", {}, "Orvex 2000 Error",
                  "Could not obtain a zipcode from the calling program's field."},
        PressCase{"FieldDisplayOnly", 1, 3, "zip 84101", "", {}, "", {}, "", "", "84101"},
        PressCase{"FieldNotInDataDisplayOnlyQuiet", 1, 3, "99999", "", {}, "", {}, "", "",
                  "99999"},
        PressCase{"FieldNoZipDisplayOnly", 1, 3, "none", "", {}, "", {}, "Orvex 2000 Error",
                  NotFound + "none\".", ""},
        // From the clipboard.
        PressCase{"ClipboardIntoClipboard", 2, 2, "", "84101", {}, "", "Salt Lake City, UT 84101"},
        PressCase{"ClipboardIntoProgram", 2, 1, "", "84101", {}, "Salt Lake City, UT 84101"},
        PressCase{"ClipboardCellWithLineBreak", 2, 1, "", "84101\r\n", {}, "Salt Lake City, UT 84101"},
        PressCase{"ClipboardSecondLineIgnored", 2, 1, "", "\n84101", {}, "", {}, "Orvex 2000 Error",
                  "\"\" is not a valid zipcode."},
        PressCase{"ClipboardLeadingBlank", 2, 1, "", " 84101", {}, "", {}, "Orvex 2000 Error",
                  "\" 84101\" is not a valid zipcode."},
        PressCase{"ClipboardSixDigits", 2, 2, "", "841011", {}, "", {}, "Orvex 2000 Error",
                  "\"841011\" is not a valid zipcode."},
        PressCase{"ClipboardEmptyDisplayOnly", 2, 3, "", "", {}, "", {}, "Orvex 2000 Error",
                  "\"\" is not a valid zipcode.", ""},
        PressCase{"ClipboardNotInData", 2, 2, "", "99999", {}, "", {}, "Orvex 2000 Notice",
                  "No valid entries found for zip code 99999."},
        // Keyed in.
        PressCase{"KeyedIntoProgram", 3, 1, "", "", "84101", "Salt Lake City, UT 84101"},
        PressCase{"KeyedDialogClosed", 3, 1, "", "", std::nullopt, ""},
        PressCase{"KeyedDialogClosedDisplayOnly", 3, 3, "", "", std::nullopt, "", {}, "", "", ""},
        PressCase{"KeyedNotInData", 3, 2, "", "", "99999", "", {}, "Orvex 2000 Notice",
                  "No valid entries found for zip code 99999."},
        // A source code no dialog writes (a hand-edited settings file).
        PressCase{"UnknownSource", 7, 1, "84101", "84101", {}, "", {}, "Orvex 2000 Error",
                  "This hot key has no valid Zip Code source.  Choose one under Configure, "
                  "Keyboard Shortcuts."}),
    [](const auto& info) { return std::string(info.param.name); });

// A program whose focus is on no field (a click on a page): the message says
// so, and nothing is typed, whatever the reader's other reason.
TEST_F(HotKeyEngineTest, NoTextFieldFocusedIsToldAsSuch) {
  UseSlot(25, 1, 1, "[CITY]");
  rp.controlText.answer.reset();
  rp.controlText.noField = true;

  Press(25);

  ASSERT_EQ(rp.boxes.shown.size(), 1u);
  EXPECT_EQ(rp.boxes.shown[0].caption, "Orvex 2000 Error");
  EXPECT_EQ(rp.boxes.shown[0].text, NoTextFieldError);
  EXPECT_TRUE(rp.keys.calls.empty());
}

// ---------------------------------------------------------------------------
// Typing

TEST_F(HotKeyEngineTest, KeystrokeModeSequenceAndCapsLockBit) {
  UseSlot(25, 1, 1, "<BACKTAB>[CITY]<TAB>[ZIP]<CR>");
  UseSlot(2, 1, 1, "[STATE]");
  rp.controlText.setText("84101");

  Press(25, /*capsLock=*/true);
  Press(2, /*capsLock=*/false);

  ASSERT_EQ(rp.keys.calls.size(), 2u);
  EXPECT_EQ(rp.keys.calls[0].keys, "\xff" "Salt Lake City\t84101\xfb");
  EXPECT_TRUE(rp.keys.calls[0].capsLockWasOn);
  EXPECT_EQ(rp.keys.calls[0].target, CallingField);
  // The Caps Lock bit is not part of the slot number.
  EXPECT_EQ(rp.keys.calls[1].keys, "UT");
  EXPECT_FALSE(rp.keys.calls[1].capsLockWasOn);
}

TEST_F(HotKeyEngineTest, TypingThatDoesNotArriveIsReported) {
  UseSlot(0, 2, 1, "[ZIP]");
  rp.clipboard.contents = "84101";

  rp.keys.outcome = TypeOutcome::FocusMoved;
  Press(0);
  rp.keys.outcome = TypeOutcome::KeysHeld;
  Press(0);
  rp.keys.outcome = TypeOutcome::Failed;
  Press(0);
  rp.keys.outcome = TypeOutcome::NotOnLayout;
  Press(0);

  ASSERT_EQ(rp.boxes.shown.size(), 4u);
  EXPECT_EQ(rp.boxes.shown[0].caption, "Orvex 2000 Notice");
  EXPECT_NE(rp.boxes.shown[0].text.find("focus"), std::string::npos);
  // A cut text is never left without a word.
  EXPECT_EQ(rp.boxes.shown[1].caption, "Orvex 2000 Notice");
  EXPECT_NE(rp.boxes.shown[1].text.find("held down"), std::string::npos);
  EXPECT_EQ(rp.boxes.shown[2].caption, "Orvex 2000 Error");
  EXPECT_EQ(rp.boxes.shown[3].caption, "Orvex 2000 Notice");
  EXPECT_NE(rp.boxes.shown[3].text.find("Nothing was typed"), std::string::npos);
}

TEST_F(HotKeyEngineTest, FormatOfOnlyKeyTokensPutsNothingOnTheClipboardButKeysAreTyped) {
  UseSlot(3, 2, 2, "[CITY]<CR>[STATE]<BACKTAB><DEL CHAR>");
  UseSlot(4, 2, 1, "<BACKTAB>");
  rp.clipboard.contents = "84101";
  Press(3);
  EXPECT_EQ(rp.clipboard.contents, "Salt Lake City\r\nUT");
  rp.clipboard.contents = "84101";
  Press(4);
  EXPECT_EQ(rp.keys.typed, "\xff");
}

// ---------------------------------------------------------------------------
// Busy flag

// A box of a press left open (behind the program the user works in, say)
// must not make the hot keys seem dead: the next press closes it and runs
// after it, for the program focused then, and nothing more of the press that
// showed the box happens.
struct BoxLeftOpenCase {
  const char* name;
  std::uint16_t source, dest;
  const char* box;  // the first press's box
};
void PrintTo(const BoxLeftOpenCase& c, std::ostream* os) { *os << c.name; }

class PressWhileThePressesBoxIsOpen : public HotKeyEngineTest,
                                      public ::testing::WithParamInterface<BoxLeftOpenCase> {};

TEST_P(PressWhileThePressesBoxIsOpen, ClosesItAndRunsAfterIt) {
  const BoxLeftOpenCase& c = GetParam();
  UseSlot(25, c.source, c.dest, "[ZIP]");
  UseSlot(26, 1, 1, "[CITY]");
  rp.hooks.initKey(&listener);
  rp.hooks.setKeys(HotKeysInUse(settings));
  rp.controlText.setText("no zip here");
  rp.clipboard.contents = "no zip here";
  win.userKeysIn = "99999";
  bool delivered = false;
  rp.boxes.onShow = [&](const auto& box) {
    if (box.text != c.box) return;
    // The user has gone on in another program and presses there.
    rp.focus.focused = OtherWindow;
    rp.controlText.setText("84101");
    delivered = rp.hooks.pressHotKey(26, false, OtherWindow);
  };

  ASSERT_TRUE(rp.hooks.pressHotKey(25, false, CallingField));

  EXPECT_TRUE(delivered);
  EXPECT_EQ(rp.boxes.dismissed, std::vector<std::string>{c.box});
  ASSERT_EQ(rp.keys.calls.size(), 1u);
  EXPECT_EQ(rp.keys.typed, "Salt Lake City");
  EXPECT_EQ(rp.keys.calls[0].target, OtherWindow);
  // The first press neither calls its program back nor shows the window.
  for (const auto& call : rp.focus.calls) EXPECT_NE(call.window, CallingField);
  EXPECT_EQ(std::count(win.log.begin(), win.log.end(), "Show"), 0);
  EXPECT_FALSE(engine.HotKeyBusy);
}

INSTANTIATE_TEST_SUITE_P(
    HotKey, PressWhileThePressesBoxIsOpen,
    ::testing::Values(
        BoxLeftOpenCase{"FieldWithoutZip", 1, 1, "A valid zipcode could not be found in \"no zip here\"."},
        BoxLeftOpenCase{"KeyedInZipNotInData", 3, 1, "No valid entries found for zip code 99999."},
        BoxLeftOpenCase{"DisplayOnlyClipboardWithoutZip", 2, 3, "\"no zip here\" is not a valid zipcode."}),
    [](const auto& info) { return std::string(info.param.name); });

// Boxes that are not a press's (the start-up notice) let presses run while
// they are open; a press then is not a reason to close them.
TEST_F(HotKeyEngineTest, PressWhileTheNoTrayNoticeIsOpenLeavesItOpen) {
  UseSlot(25, 2, 2, "[ZIP]");
  rp.hooks.initKey(&listener);
  rp.hooks.setKeys(HotKeysInUse(settings));
  rp.clipboard.contents = "84101";
  rp.tray.setAvailable(false);
  bool delivered = false;
  rp.boxes.onShow = [&](const auto&) { delivered = rp.hooks.pressHotKey(25, false, OtherWindow); };

  engine.ShowTrayIcon(true);

  EXPECT_TRUE(delivered);
  EXPECT_EQ(rp.clipboard.sets, std::vector<std::string>{"84101"});
  EXPECT_TRUE(rp.boxes.dismissed.empty());
}

TEST_F(HotKeyEngineTest, PressesWhileTypingAreLostAndSoAreThoseStillHeldBack) {
  UseSlot(25, 1, 1, "[CITY]");
  rp.hooks.initKey(&listener);
  rp.hooks.setKeys(HotKeysInUse(settings));
  rp.controlText.setText("84101");
  int delivered = 0;
  rp.keys.whileTyping = [&] { delivered += rp.hooks.pressHotKey(25, false, CallingField); };

  ASSERT_TRUE(rp.hooks.pressHotKey(25, false, CallingField));

  EXPECT_EQ(delivered, 1);
  EXPECT_EQ(rp.keys.typed, "Salt Lake City");  // once, whole
  // Presses the hook still holds back (keys not yet let go) are forgotten when
  // a press ends, whichever way it ends.
  EXPECT_EQ(rp.hooks.discards, 1);
  rp.controlText.setText("no zip");
  ASSERT_TRUE(rp.hooks.pressHotKey(25, false, CallingField));
  EXPECT_EQ(rp.hooks.discards, 2);
}

// The main window comes back behind the calling program only after the
// typing, and that waits for the desktop: a press the user makes meanwhile
// is the next one, and runs once the first has ended.
TEST_F(HotKeyEngineTest, APressWhileTheWindowComesBackAfterTypingRunsNext) {
  settings.ShowMethod = 3;  // the main window steps aside for the entry dialog
  UseSlot(10, 3, 1, "[ZIP] ");
  rp.hooks.initKey(&listener);
  rp.hooks.setKeys(HotKeysInUse(settings));
  win.userKeysIn = "84101";
  int shows = 0;
  win.duringShow = [&] {
    if (++shows == 1) rp.hooks.pressHotKey(10, false, CallingField);
  };

  ASSERT_TRUE(rp.hooks.pressHotKey(10, false, CallingField));

  EXPECT_EQ(rp.keys.typed, "84101 84101 ");
  EXPECT_EQ(shows, 2);
  EXPECT_FALSE(engine.HotKeyBusy);
}

TEST_F(HotKeyEngineTest, DataErrorDuringLookupLeavesEngineIdle) {
  UseSlot(0, 2, 1, "[ZIP]");
  rp.clipboard.contents = "84101";
  win.throwOnLookup = true;
  EXPECT_THROW(Press(0), FatalDataError);
  EXPECT_FALSE(engine.HotKeyBusy);
  win.throwOnLookup = false;
  Press(0);
  EXPECT_EQ(rp.keys.typed, "84101");
}

TEST_F(HotKeyEngineTest, SlotBeyondTableIsIgnored) {
  UseSlot(0, 2, 1, "[ZIP]");
  rp.clipboard.contents = "84101";
  engine.HotKeyMessage(82, CallingField);
  engine.HotKeyMessage(0x7fff | 32768u, CallingField);
  engine.HotKeyMessage(0x10000, CallingField);
  EXPECT_TRUE(rp.keys.calls.empty());
  EXPECT_TRUE(rp.boxes.shown.empty());
  EXPECT_FALSE(engine.HotKeyBusy);
}

// ---------------------------------------------------------------------------
// The entry dialog: our windows step aside and the focus goes back

struct KeyInCase {
  std::int32_t showMethod;
  std::optional<std::string> keyedIn;
  std::vector<std::string> windowLog;  // "Type": the keys sent
  bool showsWithoutFocus = true;       // false: a compositor focuses every window that maps
};

// The show method's name in case names: 1 tray, 2 always on top, 3 normal window.
std::string ShowMethodName(std::int32_t showMethod) {
  return showMethod == 1 ? "TrayMode" : showMethod == 2 ? "OnTop" : "Normal";
}

std::string CaseName(const KeyInCase& c) {
  return ShowMethodName(c.showMethod) + (c.keyedIn ? "KeyedIn" : "Cancelled") +
         (c.showsWithoutFocus ? "" : "WhereMappingFocuses");
}
void PrintTo(const KeyInCase& c, std::ostream* os) { *os << CaseName(c); }

class KeyInTable : public HotKeyEngineTest, public ::testing::WithParamInterface<KeyInCase> {};

TEST_P(KeyInTable, WindowsAndFocus) {
  const KeyInCase& c = GetParam();
  settings.ShowMethod = c.showMethod;
  UseSlot(10, 3, 1, "[ZIP]");
  win.userKeysIn = c.keyedIn;
  rp.focus.showsWithout = c.showsWithoutFocus;
  rp.keys.whileTyping = [&] { win.log.push_back("Type"); };
  // The dialog had the focus; the calling field gets it back before typing.
  rp.focus.focused = 0x6000001;

  Press(10);

  EXPECT_EQ(win.log, c.windowLog);
  ASSERT_FALSE(rp.focus.calls.empty());
  EXPECT_EQ(rp.focus.calls.back().window, CallingField);
  EXPECT_TRUE(rp.focus.calls.back().giveFocus);
  EXPECT_EQ(rp.keys.typed, c.keyedIn ? "84101" : "");
}

INSTANTIATE_TEST_SUITE_P(
    HotKey, KeyInTable,
    ::testing::Values(
        // The normal window comes back only once the typing is over: shown
        // before, a window manager may give it the focus meanwhile.
        KeyInCase{3, "84101", {"Hide", "ZipEntry", "SetTheZip 84101", "Wait", "Type", "ShowBehind"}},
        KeyInCase{3, std::nullopt, {"Hide", "ZipEntry", "ShowBehind"}},
        // Where every window that maps takes the focus, it does not step aside.
        KeyInCase{3, "84101", {"ZipEntry", "SetTheZip 84101", "Wait", "Type"}, false},
        KeyInCase{1, "84101", {"ZipEntry", "SetTheZip 84101", "Wait", "Type"}},
        KeyInCase{1, std::nullopt, {"ZipEntry", "Hide"}},
        KeyInCase{2, "84101", {"ZipEntry", "SetTheZip 84101", "Wait", "Type"}}),
    [](const auto& info) { return CaseName(info.param); });

TEST_F(HotKeyEngineTest, KeyInWithoutReportedFieldReturnsFocusToTheWindowFocusedBefore) {
  UseSlot(10, 3, 1, "[ZIP]");
  win.userKeysIn = "84101";
  rp.focus.focused = OtherWindow;
  Press(10, false, /*focused=*/0);
  ASSERT_EQ(rp.keys.calls.size(), 1u);
  EXPECT_EQ(rp.keys.calls[0].target, OtherWindow);
  EXPECT_EQ(rp.focus.calls.back().window, OtherWindow);
}

// Tray mode: the user's turn to the calling program just before the press
// may be reported only once the entry dialog is open. Until the dialog has
// had the focus, that deactivation leaves the dialog (and its owner) alone;
// a turn away after it had the focus closes it as before.
TEST_F(HotKeyEngineTest, KeyInDialogOutlivesADeactivationReportedBeforeItHadTheFocus) {
  settings.ShowMethod = ShowInTray;
  engine.ShowTrayIcon(true);
  UseSlot(10, 3, 1, "[ZIP]");
  win.userKeysIn = "84101";
  win.duringEntry = [&] { engine.AppDeactivate(); };
  Press(10);
  EXPECT_EQ(win.log, (std::vector<std::string>{"ZipEntry", "SetTheZip 84101", "Wait"}));
  EXPECT_EQ(rp.keys.typed, "84101");

  win.log.clear();
  win.userKeysIn.reset();  // closed by the deactivation
  win.duringEntry = [&] {
    engine.AppActivate();
    engine.AppDeactivate();
  };
  Press(10);
  EXPECT_EQ(win.log, (std::vector<std::string>{"ZipEntry", "CloseDialogs", "Hide", "Hide"}));
}

// ---------------------------------------------------------------------------
// Display Only, activation and tray mode

// Tray mode: the window a Display Only press shows survives only the
// deactivations of the press's own focus moves, which come before the
// program is active with it; after that the user's first turn to another
// window hides it.
TEST_F(HotKeyEngineTest, DisplayOnlyShowsHiddenWindowUntilTheUserTurnsAway) {
  settings.ShowMethod = ShowInTray;
  engine.ShowTrayIcon(true);
  UseSlot(5, 2, 3, "");
  rp.clipboard.contents = "84101";
  win.visible = false;

  Press(5);
  EXPECT_EQ(win.log, (std::vector<std::string>{"SetTheZip 84101", "Show", "ZipSearch 84101"}));
  EXPECT_EQ(rp.focus.calls.back().window, MainHandle);
  EXPECT_TRUE(rp.focus.calls.back().giveFocus);

  win.log.clear();
  engine.AppDeactivate();  // before the program was active with it: kept
  EXPECT_TRUE(win.log.empty());
  engine.AppActivate();
  engine.AppDeactivate();
  EXPECT_EQ(win.log, (std::vector<std::string>{"CloseDialogs", "Hide"}));

  // Active with it already when the press ends: the first deactivation hides.
  win.visible = false;
  win.active = true;
  Press(5);
  win.log.clear();
  engine.AppDeactivate();
  EXPECT_EQ(win.log, (std::vector<std::string>{"CloseDialogs", "Hide"}));
}

struct DeactivateCase {
  std::int32_t showMethod;
  bool keepShownOnce;
  bool trayAvailable;
  std::vector<std::string> windowLog;
  bool visible = true;
};

std::string CaseName(const DeactivateCase& c) {
  return ShowMethodName(c.showMethod) + (c.keepShownOnce ? "KeptShownOnce" : "") + (c.trayAvailable ? "" : "NoTray") +
         (c.visible ? "" : "NotShownYet");
}
void PrintTo(const DeactivateCase& c, std::ostream* os) { *os << CaseName(c); }

class DeactivateTable : public HotKeyEngineTest,
                        public ::testing::WithParamInterface<DeactivateCase> {};

TEST_P(DeactivateTable, WhatLosingActivationDoes) {
  const DeactivateCase& c = GetParam();
  settings.ShowMethod = c.showMethod;
  rp.tray.isAvailable = rp.tray.result = c.trayAvailable;
  if (c.showMethod == ShowInTray) engine.ShowTrayIcon(true);
  engine.KeepShownOnce = c.keepShownOnce;
  win.visible = c.visible;

  engine.AppDeactivate();

  EXPECT_EQ(win.log, c.windowLog);
  EXPECT_FALSE(engine.KeepShownOnce);
}

INSTANTIATE_TEST_SUITE_P(
    HotKey, DeactivateTable,
    ::testing::Values(DeactivateCase{1, false, true, {"CloseDialogs", "Hide"}},
                      DeactivateCase{1, true, true, {}},
                      // No tray to come back from: minimised rather than lost.
                      DeactivateCase{1, false, false, {"CloseDialogs", "Minimize"}},
                      // A window not shown yet (a start-up notice is open) stays
                      // unshown: minimising would map it, and a compositor would
                      // give it the focus.
                      DeactivateCase{1, false, false, {"CloseDialogs"}, false},
                      DeactivateCase{2, false, true, {}}, DeactivateCase{3, true, true, {}},
                      DeactivateCase{3, false, false, {}}),
    [](const auto& info) { return CaseName(info.param); });

TEST_F(HotKeyEngineTest, MinimiseInTrayModeHides) {
  settings.ShowMethod = ShowInTray;
  engine.ShowTrayIcon(true);
  engine.KeepShownOnce = true;  // a Display Only hot key ran just before
  EXPECT_TRUE(engine.MinimizeRequested());
  EXPECT_EQ(win.log, (std::vector<std::string>{"CloseDialogs", "Hide"}));

  settings.ShowMethod = ShowNormal;
  EXPECT_FALSE(engine.MinimizeRequested());
}

TEST_F(HotKeyEngineTest, WithoutTrayTheUserIsToldOnceAndMinimiseStaysOrdinary) {
  settings.ShowMethod = ShowInTray;
  rp.tray.isAvailable = rp.tray.result = false;
  engine.ShowTrayIcon(true);
  engine.ShowTrayIcon(false);
  engine.ShowTrayIcon(true);
  EXPECT_EQ(Captions(), std::vector<std::string>{"Orvex 2000 Notice"});
  EXPECT_FALSE(engine.MinimizeRequested());
  EXPECT_TRUE(win.log.empty());
}

// A tray that appears while the notice saying there is none is open closes
// it; one that appears after the notice was closed has nothing to close.
TEST_F(HotKeyEngineTest, TrayAppearingClosesTheNoTrayNotice) {
  settings.ShowMethod = ShowInTray;
  rp.tray.isAvailable = false;
  rp.boxes.onShow = [&](const auto&) { rp.tray.setAvailable(true); };
  engine.ShowTrayIcon(true);
  EXPECT_TRUE(engine.TaskIcon().Active());
  EXPECT_EQ(rp.boxes.dismissed, std::vector<std::string>{NoTrayNotice});
  ASSERT_EQ(rp.boxes.shown.size(), 1u);
  EXPECT_EQ(rp.boxes.shown[0].text, NoTrayNotice);

  rp.boxes.onShow = nullptr;
  rp.tray.setAvailable(false);
  rp.tray.setAvailable(true);
  EXPECT_EQ(rp.boxes.dismissed.size(), 1u);
}

// The panel starts after the program, later ends and starts again: the icon
// follows the tray, and the window is never left hidden with no way back.
TEST_F(HotKeyEngineTest, TrayIconFollowsTheTrayThatComesAndGoes) {
  settings.ShowMethod = ShowInTray;
  rp.tray.isAvailable = false;
  engine.ShowTrayIcon(true);
  EXPECT_FALSE(engine.TaskIcon().Active());
  engine.AppDeactivate();
  EXPECT_EQ(win.log, (std::vector<std::string>{"CloseDialogs", "Minimize"}));

  win.log.clear();
  rp.tray.setAvailable(true);
  EXPECT_TRUE(engine.TaskIcon().Active());
  EXPECT_EQ(rp.tray.shown.count(0), 1u);
  EXPECT_TRUE(win.log.empty());
  engine.AppDeactivate();
  EXPECT_EQ(win.log, (std::vector<std::string>{"CloseDialogs", "Hide"}));

  win.log.clear();
  rp.tray.setAvailable(false);  // hidden in the tray as it goes
  EXPECT_FALSE(engine.TaskIcon().Active());
  EXPECT_EQ(win.log, std::vector<std::string>{"Minimize"});

  rp.tray.setAvailable(true);
  EXPECT_TRUE(engine.TaskIcon().Active());
  EXPECT_EQ(rp.tray.shown.count(0), 1u);
  EXPECT_EQ(Captions(), std::vector<std::string>{"Orvex 2000 Notice"});  // told once, at start

  // Out of tray mode the icon stays away whatever the tray does.
  engine.ShowTrayIcon(false);
  settings.ShowMethod = ShowNormal;
  rp.tray.setAvailable(false);
  rp.tray.setAvailable(true);
  EXPECT_FALSE(engine.TaskIcon().Active());
  EXPECT_TRUE(rp.tray.shown.empty());
}

TEST_F(HotKeyEngineTest, TrayIconCallsWindowUpAndOpensMenu) {
  engine.ShowTrayIcon(true);
  ASSERT_EQ(rp.tray.shown.count(0), 1u);
  EXPECT_EQ(rp.tray.shown[0].toolTip, "Orvex");
  win.visible = false;

  rp.tray.rightClick(0, 900, 700);  // hidden: nothing to bring forward
  EXPECT_TRUE(rp.focus.calls.empty());
  rp.tray.click(0);
  EXPECT_TRUE(win.visible);
  rp.tray.rightClick(0, 10, 20);

  EXPECT_EQ(win.log, (std::vector<std::string>{"Menu 900,700", "Show", "Menu 10,20"}));
  ASSERT_EQ(rp.focus.calls.size(), 2u);
  EXPECT_EQ(rp.focus.calls[0].window, MainHandle);
  EXPECT_TRUE(rp.focus.calls[0].giveFocus);   // the click activates
  EXPECT_FALSE(rp.focus.calls[1].giveFocus);  // the right click only brings it forward

  engine.ShowTrayIcon(false);
  EXPECT_TRUE(rp.tray.shown.empty());
}

TEST_F(HotKeyEngineTest, AltRightClickShowsHiddenWindow) {
  settings.UseMouse = true;
  engine.MouseInit();
  win.visible = false;
  ASSERT_TRUE(rp.hooks.altRightClick());
  EXPECT_TRUE(win.visible);
  EXPECT_EQ(rp.focus.calls.back().window, MainHandle);
  engine.MouseTerm();
  EXPECT_FALSE(rp.hooks.altRightClick());
}

// ---------------------------------------------------------------------------
// Hook upkeep

TEST_F(HotKeyEngineTest, ReinstallingKeepsInUseFlagsAndFollowsMouseSetting) {
  engine.InstallHooks();
  EXPECT_EQ(rp.hooks.log, (std::vector<std::string>{"TermKey", "InitKey"}));
  rp.hooks.log.clear();
  settings.UseMouse = true;
  engine.InstallHooks();
  EXPECT_EQ(rp.hooks.log, (std::vector<std::string>{"TermKey", "InitKey", "TermMouse", "InitMouse"}));
  EXPECT_EQ(rp.hooks.keyWindow, &listener);
  EXPECT_EQ(rp.hooks.mouseWindow, &listener);
  EXPECT_EQ(rp.hooks.setKeysCalls, 0);
}

TEST_F(HotKeyEngineTest, TimerReinstallsOnceAndFailureIsSilent) {
  rp.hooks.initKeyResult = 0;
  engine.HookTimerTimer();
  engine.HookTimerTimer();
  EXPECT_EQ(rp.hooks.log, (std::vector<std::string>{"TermKey", "InitKey"}));
  EXPECT_TRUE(rp.boxes.shown.empty());
}

TEST_F(HotKeyEngineTest, RestoreFromMainMenuAsksAndTrayMenuDoesNot) {
  engine.RestoreKeyboardHooks1Click();  // closed without choosing: No
  EXPECT_TRUE(rp.hooks.log.empty());
  ASSERT_EQ(rp.boxes.shown.size(), 1u);
  EXPECT_EQ(rp.boxes.shown[0].caption, "Keyboard Hooks");
  EXPECT_EQ(rp.boxes.shown[0].buttons, BoxButtons::YesNo);
  EXPECT_EQ(rp.boxes.shown[0].owner, BoxOwner::MainWindow);
  EXPECT_EQ(rp.boxes.shown[0].text,
            "It is possible for other programs which are run after Orvex 2000 to improperly take "
            "over the desktop's key grabs.  This causes Orvex 2000 to no longer be able to monitor "
            "keystrokes and any Hot Keys setup will no longer work. This option will reinstall the "
            "keyboard hooks used by Orvex 2000 so that Orvex 2000 will have the first look at the "
            "keystrokes and will be able to monitor the keystrokes again.  Continue?");

  rp.boxes.answers = {BoxAnswer::Yes};
  engine.RestoreKeyboardHooks1Click();
  EXPECT_EQ(rp.hooks.log, (std::vector<std::string>{"TermKey", "InitKey"}));

  rp.hooks.log.clear();
  engine.MenuHooksClick();
  EXPECT_EQ(rp.hooks.log, (std::vector<std::string>{"TermKey", "InitKey"}));
  EXPECT_EQ(rp.boxes.shown.size(), 2u);
}

TEST_F(HotKeyEngineTest, StayOnTopSwitchReinstallsHooksAroundTheNewWindow) {
  settings.UseMouse = true;
  settings.HotKeyInUse[3] = settings.HotKeyInUse[81] = true;
  win.onStaysOnTop = [&](bool onTop) { rp.hooks.log.push_back(onTop ? "OnTop" : "Normal"); };

  EXPECT_TRUE(engine.SetItOnTop(true));

  EXPECT_EQ(rp.hooks.log, (std::vector<std::string>{"TermKey", "TermMouse", "OnTop", "InitKey",
                                                    "InitMouse", "SetKeys"}));
  EXPECT_EQ(rp.hooks.keys[3], 1);
  EXPECT_EQ(rp.hooks.keys[81], 1);
  EXPECT_EQ(rp.hooks.keys[4], 0);
}

TEST_F(HotKeyEngineTest, StayOnTopSwitchWithFailedHookAsksWhetherToEnd) {
  rp.hooks.initKeyResult = 0;
  rp.boxes.answers = {BoxAnswer::No};
  EXPECT_TRUE(engine.SetItOnTop(false));  // No: go on without hot keys
  EXPECT_EQ(rp.hooks.setKeysCalls, 1);
  EXPECT_EQ(rp.boxes.shown.at(0).caption, "Warning");
  EXPECT_EQ(rp.boxes.shown.at(0).text, HooksFailedQuestion);

  rp.boxes.answers = {BoxAnswer::Yes};
  EXPECT_FALSE(engine.SetItOnTop(true));
  EXPECT_EQ(win.log, std::vector<std::string>{"Close"});
  EXPECT_EQ(rp.hooks.setKeysCalls, 1);
}

// ---------------------------------------------------------------------------
// Hostile text

TEST(ZipScan, FirstRunOfFiveDigits) {
  const struct {
    std::string text, zip;
  } cases[] = {
      {"84101-1234", "84101"},
      {"1234567890", "12345"},
      {"1234 5678", ""},
      {"12a45 67890x", "67890"},
      {std::string("\0\x01\xff" "84101", 8), "84101"},
      {"", ""},
      {"8410", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FindFirstZip(c.text), c.zip) << c.text;

  std::string far(MaxScannedText - 3, 'x');
  EXPECT_EQ(FindFirstZip(far + "84101"), "");           // starts inside the bound, ends beyond
  EXPECT_EQ(FindFirstZip(far.substr(2) + "84101"), "84101");
}

TEST_F(HotKeyEngineTest, HugeBinaryFieldTextGivesShortMessageQuickly) {
  UseSlot(0, 1, 1, "[ZIP]");
  std::string text(8 << 20, 'x');
  const char junk[] = {'\0', '\1', '\n', '\r', '\t', '\x7f', '\xff'};
  for (std::size_t i = 0; i < text.size(); i += 3) text[i] = junk[i % sizeof junk];
  text[text.size() - 10] = '8';  // a lone digit far beyond what is scanned
  rp.controlText.setText(text);
  // A single huge line for the clipboard, which is read up to its first break.
  std::replace(text.begin(), text.end(), '\n', '\x01');
  std::replace(text.begin(), text.end(), '\r', '\x01');
  rp.clipboard.contents = text;

  Press(0);
  settings.HotKeySource[0] = 2;
  Press(0);

  ASSERT_EQ(rp.boxes.shown.size(), 2u);
  for (const auto& box : rp.boxes.shown) {
    EXPECT_EQ(box.caption, "Orvex 2000 Error");
    EXPECT_LT(box.text.size(), MaxQuotedText + 60);
    EXPECT_EQ(box.text.find('\0'), std::string::npos);
    EXPECT_EQ(box.text.find('\n'), std::string::npos);
    EXPECT_NE(box.text.find("...\""), std::string::npos);
  }
  EXPECT_TRUE(rp.keys.calls.empty());
}

}  // namespace
}  // namespace orvex
