#pragma once
// TMainWin: the main window. It owns the postal data and the answer list,
// lays out the search panel, and turns the user's typing into searches; the
// rules themselves live in the GUI-free core (layout, search panel, searches).
#include <QDeadlineTimer>
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/zipinfo.h"
#include "mainwin/layout.h"
#include "mainwin/qt_layout_form.h"
#include "platform/platform.h"
#include "print/copy_output.h"
#include "settings/settings.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class QRadioButton;

namespace orvex {

class TAnswerModel;
class TSpinButton;
class TMainWinData;
class TMainWinHotKeys;

class TMainWin : public QMainWindow, public platform::HookListener {
  Q_OBJECT
 public:
  // settings: the process-wide record, loaded by FormCreate and saved by
  // FormClose. dataDir: where the data and help files lie.
  TMainWin(platform::Platform platform, TSettings& settings, std::string dataDir);
  ~TMainWin() override;

  // Creation steps after the widgets exist. False when the program must end
  // without showing the window (a system failure, the user's choice at the
  // hook prompt, or a fatal data error); the closing steps have then run
  // where they should.
  bool FormCreate();
  // The closing steps; they run once, from whichever path closes first.
  void FormClose();
  // The closing steps at a signal or the session's end, whatever is open:
  // nobody waits on a box, so a failed save is told on standard error and to
  // the system log instead, and the file is left as it was.
  void EndUnattended();
  // The closing steps for a process that ends because its display is gone:
  // the settings saved and the named objects released, without boxes and
  // without a word to the display.
  void DisplayLost();
  // A session manager's request to save before the session may end: the
  // settings with the window's place. The failure's text, if any.
  std::optional<std::string> SaveForSession();

  // --- process-wide values -------------------------------------------------
  platform::Platform Platform;
  TSettings& Settings;
  std::string DataDir;
  double ScreenScale = 1.0;
  int ScreenWidth = 640;
  int ScreenHeight = 480;
  bool AboutOpen = false, PreferencesOpen = false, TimeZoneOpen = false, HotKeyListOpen = false,
       HotKeyEditOpen = false, ZipEntryOpen = false, FormatsOpen = false;
  bool HotKeyBusy = false;
  bool KeepShownOnce = false;
  std::string PasteZip;

  // --- main window fields ---------------------------------------------------
  int SearchMode = 1;
  std::string SelectedState;
  std::vector<int> StateCodes;
  int StateCodeCount = 0;

  // --- components (objectName = their names) --------------------------------
  QWidget* ClientArea;
  QFrame* DataPanel;
  QFrame* SearchPanel;
  QLabel* Label1;
  QRadioButton *SearchZip, *SearchCity, *SearchState, *SearchCounty, *SearchArea;
  QFrame* InputPanel;
  QLabel* SearchFirstLabel;
  QLineEdit* SearchFirstEdit;
  QComboBox* SearchFirstCombo;
  TSpinButton* TheSpinner;
  QLabel* SearchSecondLabel;
  QLineEdit* SearchSecondEdit;
  QLineEdit* ClipEdit;
  QFrame* StatePanel;
  QRadioButton *AllStates, *SingleState;
  QComboBox* StateCombo;
  QLabel* AnswerBoxLabel;
  QListView* AnswerBox;
  TAnswerModel* AnswerRows;  // the model AnswerBox shows
  QCheckBox* RangeSelect;
  QPushButton* ButtonPrint;
  QPushButton* ButtonCopy;

  // Menus and items.
  QMenu *MenuFile, *MenuScreenSize, *MenuEdit, *MenuConfigure, *MenuTools, *MenuHelp;
  std::array<QAction*, 6> SizeItems{};  // N400x300 .. N1280x1024
  QAction *MenuPrint, *MenuPrinterSetup, *MenuTerminate, *MenuCopy, *MenuPreferences,
      *MenuTimeZone, *MenuKeyboardShortcuts, *MenuPastingFormats, *MenuRestoreHooks, *MenuNear,
      *MenuContents, *MenuAbout, *MenuZipVersion, *MenuUpdates;
  QMenu* MyPopUp;
  QAction *PopOpen, *PopRestoreHooks, *PopHelp, *PopAbout, *PopHomePage, *PopTerm;

  // --- state lists -----------------------------------------------------------
  const std::vector<std::string>& StateList() const;

  // --- search panel handlers ---------------------------------------------------
  void SearchZipClick();
  void SearchCityClick();
  void SearchStateClick();
  void SearchCountyClick();
  void SearchAreaClick();
  void StartSearch();
  // Runs the search shown again, after the display preferences changed.
  void RedrawAnswers();
  // The abbreviations of the data set in use, once each, in both state boxes.
  void FillStateBoxes();
  void SearchFirstEditChange();
  void SearchFirstComboChange();
  void SearchSecondEditChange();
  void TheSpinnerDownClick();
  void TheSpinnerUpClick();
  void SpinState(bool down);  // steps the state box to the next (down) or previous abbreviation
  void AllStatesClick();
  void SingleStateClick();
  void StateComboChange();

  // --- answer list ---------------------------------------------------------------
  void ShowAnswerBox(bool show);
  void ShowOutputControls(bool show);
  void RangeSelectClick();
  void ButtonPrintClick();
  void ButtonCopyClick();
  // Each answer line's associated number, in list order.
  std::vector<long> AnswerNumbers() const;

  // --- frame, menus, sizes -------------------------------------------------------
  void FormShow();
  void SizeClick(int index);  // N400x300Click .. N1280x1024Click
  void SaveDims();
  void ScaleDims();
  void AdjustIt();
  void FirstSearchSizeIt();
  int ClientHeight() const;
  void MenuTerminateClick();
  void PopTermClick();
  void MenuPrintClick();
  void MenuPrinterSetupClick();
  void MenuCopyClick();
  void MenuPreferencesClick();
  void MenuTimeZoneClick();
  void MenuKeyboardShortcutsClick();
  void MenuPastingFormatsClick();
  void MenuRestoreHooksClick();
  void MenuNearClick();
  void PopOpenClick();

  // --- help and about --------------------------------------------------------------
  std::string HelpFile() const;
  void MenuContentsClick();
  void PopHelpClick();
  void MenuUpdatesClick();
  void MenuAboutClick();
  void MenuHomePageClick();
  void MenuZipVersionClick();

  // --- hook library messages ---------------------------------------------------------
  void showProgramMessage() override;
  void hotKeyMessage(std::uint32_t wParam, platform::WindowId focused) override;

  // --- hot keys, activation and the tray (main_win_hotkeys.*) -------------------------
  std::unique_ptr<TMainWinHotKeys> HotKeys;
  void MenuHooksClick();  // tray menu, Tools, "&Restore Keyboard Hooks": no question
  // Looks a five-digit ZIP code up into ZipInfo; false when the data lacks it.
  bool SetTheZip(const std::string& zip);
  const TZipInfo& ZipInfo() const;
  // [LATITUDE] and [LONGITUDE] of the ZIP code lines of the answer list.
  void AddCoordinates(std::vector<TOutputLine>& lines);

  // Runs a step that reads the data files; fatal data errors close the
  // window after their boxes, input/output errors show the system's text.
  void Guarded(const std::function<void()>& step);
  // The same for a search the user types: every error is shown and the
  // program goes on.
  void GuardedLookup(const std::function<void()>& step);
  // True once a fatal error has closed (or is closing) the window.
  bool Closed() const { return closed_; }
  // True when the program ends on a failure (a system or fatal data error).
  bool Failed() const { return fatal_; }

 signals:
  // The closing steps have run: the program ends.
  void Terminated();

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void BuildComponents();
  void BuildMenus();
  void SetModeFromClick(int mode);
  void RunSearchAgain();
  void MirrorAnswers();
  void RunZip(const std::string& text);
  void RunCity(const std::string& text);
  void RunCityWithState(const std::string& text);
  void RunCounty(const std::string& text);
  void RunArea(const std::string& text);
  void ShowFatal(const std::vector<std::string>& messages);
  void ShowIoError(const std::string& text);
  void TickSize(int index);
  void SetStateCodes(const std::string& abbrev);
  void ShowSecondEdit(bool show);
  platform::BoxAnswer Box(const std::string& text, const std::string& caption,
                          platform::BoxButtons buttons = platform::BoxButtons::Ok);

  std::unique_ptr<TMainWinData> data_;
  TQtLayoutForm layoutForm_;
  TDesignRecord design_;
  std::unique_ptr<platform::NamedObject> hookBlock_;
  std::unique_ptr<platform::NamedObject> hookMutex_;
  bool keyHookInstalled_ = false;
  bool closed_ = false;
  bool unattended_ = false;      // the closing steps show no box
  bool settingsLoaded_ = false;  // only loaded settings are ever saved
  bool placed_ = false;
  // The frame's corner asked for at start-up, until the frame is there.
  void PlaceFrame(const QPoint& corner);
  void WatchForFrame();
  void StartFrameWait();
  void SettleFrame();
  void RememberPlace();
  static constexpr int FrameWaitMs = 3000;  // a window manager that frames later is given up on
  QPoint wantedFrame_;
  bool framePending_ = false;
  bool frameWaitStarted_ = false;  // when the window is first on the screen
  QDeadlineTimer frameWait_;
  // A window shown that has not reached the screen: the request to map it is
  // made again (a window manager starting at the same moment can lose it).
  void WatchForMap();
  void CheckMapped();
  static constexpr int MapRetryMs = 2000;
  static constexpr int MapRetries = 5;
  int mapRetriesLeft_ = 0;
  bool awaitingShow_ = false;  // hidden since the last show
  bool recreated_ = false;     // ...and given a new native window meanwhile
  int tickedSize_ = 2;
  bool fatal_ = false;
};

}  // namespace orvex
