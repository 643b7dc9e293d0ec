/*
 * Runs the program's main window. It builds the search panels, the answer list, the menus and the
 * tray menu in code. FormCreate then sets up the shared hook block, the settings, the postal data,
 * the hooks and the window's place. Each mode change goes through StartSearch, which resets the
 * input line and collapses the window. Each keystroke runs a TSearches search, and MirrorAnswers
 * copies the resulting AnswerList into the list model and decides the height and the output
 * controls. Sizes come from a design record taken once in FormCreate and rescaled on every showing
 * and size change. Closing, losing the display and saving for the session all write the settings;
 * closed_ keeps the closing steps to one run.
 */
#include "mainwin/main_win.h"

#include "base/press_log.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QItemSelectionModel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QHideEvent>
#include <QSessionManager>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWindow>
#include <algorithm>

#include "data/errors.h"
#include "gui/keyboard_access.h"
#include "help/about_box.h"
#include "help/help_file.h"
#include "mainwin/answer_model.h"
#include "mainwin/main_win_hotkeys.h"
#include "mainwin/menu_alt_guard.h"
#include "mainwin/session_end.h"
#include "mainwin/search_panel.h"
#include "mainwin/spin_button.h"
#include "data/postal_data.h"
#include "search/answer_list.h"
#include "search/nearby.h"
#include "search/searches.h"
#include "paste/hotkey_table.h"
#include "settings/settings_file.h"
#include "print/printing.h"
#include "mainwin/config_menu.h"
#include "mainwin/near_dialog.h"

#ifndef ORVEX_HOME_PAGE
// With no home page given, MenuHomePageClick falls back to opening the help file as a local file
// URL.
#define ORVEX_HOME_PAGE ""
#endif

namespace orvex {

// What the window owns of the core: the postal data, the answer list and
// the searches over them.
class TMainWinData {
 public:
  // Members are built in declaration order, so Data and Answers exist before Searches and Nearby
  // take them in their constructors.
  explicit TMainWinData(const std::string& dataDir) : Data(dataDir), Searches(Data, Answers), Nearby(Data) {}
  PostalData Data;
  AnswerList Answers;
  TSearches Searches;
  TNearby Nearby;  // the coordinates of hot keys' places and of copied lines
};

using platform::BoxAnswer;
using platform::BoxButtons;
using platform::BoxOwner;

namespace {

// Text passes to and from the core as Latin-1 bytes, one byte per character.
std::string Latin1(const QString& s) { return s.toLatin1().toStdString(); }
QString FromLatin1(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

// Only spaces are trimmed, not tabs. For example, "  12 " becomes "12", and a text of spaces alone
// becomes empty.
std::string Trimmed(const QString& s) {
  std::string t = Latin1(s);
  const auto b = t.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return t.substr(b, t.find_last_not_of(' ') - b + 1);
}

template <class W>
W* Named(W* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

QFrame* MakePanel(QWidget* parent, const char* name, bool bevel) {
  auto* p = Named(new QFrame(parent), name);
  if (bevel) p->setFrameStyle(QFrame::Panel | QFrame::Raised);
  return p;
}

}  // namespace

// The flags give no maximise button and a fixed-size frame. The constructor only builds widgets:
// the design record is filled in FormCreate, and FormShow scales from it, so FormCreate is to run
// before the window is shown.
TMainWin::TMainWin(platform::Platform platform, TSettings& settings, std::string dataDir)
    : QMainWindow(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                               Qt::MSWindowsFixedSizeDialogHint),
      Platform(platform),
      Settings(settings),
      DataDir(std::move(dataDir)),
      data_(std::make_unique<TMainWinData>(DataDir)),
      layoutForm_(nullptr) {
  InstallAccessibleNames();
  setObjectName(QStringLiteral("MainWin"));
  setWindowTitle(QStringLiteral("Orvex 2000"));
  SetArialFont(this, 13);  // 17 pixels
  ClientArea = new QWidget(this);
  ClientArea->setObjectName(QStringLiteral("ClientArea"));
  setCentralWidget(ClientArea);
  // Widgets are added to layoutForm_ in BuildComponents in a fixed order, and that order is each
  // one's index in the design record.
  layoutForm_ = TQtLayoutForm(ClientArea);
  // Single fixed border: the window follows its client area.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  // 481 x 310 is the design client size at scale 1.0, the same as DataPanel's.
  ClientArea->setFixedSize(481, 310);
  BuildComponents();
  BuildMenus();
  new TMenuAltGuard(*this);  // an Alt+letter typed ahead never opens the menus
  // The hot key engine is made after the components and menus it works with.
  HotKeys = std::make_unique<TMainWinHotKeys>(*this);
  // Logging out: the session manager asks to save first and may still cancel.
  // A failure is told without a box: the logout must not wait on it.
  connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) {
    if (const auto error = SaveForSession()) ReportUnattended(*error);
  });
}

TMainWin::~TMainWin() = default;

// Every recorded widget is added to layoutForm_ right after it is placed, so the record sees it at
// its design geometry. A new widget takes the next index, and the record holds 101.
void TMainWin::BuildComponents() {
  using K = TComponentKind;
  DataPanel = MakePanel(ClientArea, "DataPanel", false);
  DataPanel->setGeometry(0, 0, 481, 310);
  SetArialFont(DataPanel, 10);
  layoutForm_.Add(DataPanel, K::Panel);

  SearchPanel = MakePanel(DataPanel, "SearchPanel", true);
  SearchPanel->setGeometry(4, 4, 473, 29);
  layoutForm_.Add(SearchPanel, K::Panel);
  Label1 = Named(new QLabel(QStringLiteral("Search By"), SearchPanel), "Label1");
  Label1->setAlignment(Qt::AlignCenter);
  Label1->setGeometry(4, 4, 93, 21);
  SetArialFont(Label1, 12, true);  // 16 pixels
  layoutForm_.Add(Label1, K::Label);

  struct ModeButton {
    QRadioButton** field;
    const char* name;
    const char* caption;
    int left, width, mode;
  };
  // The last field is the SearchMode value: 1 for ZIP code, 2 for city, 3 for state, 4 for county
  // and 5 for area code. radios[mode - 1] relies on this order elsewhere.
  const ModeButton modes[] = {
      {&SearchZip, "SearchZip", "&Zip Code", 104, 77, 1},
      {&SearchCity, "SearchCity", "C&ity", 180, 49, 2},
      {&SearchState, "SearchState", "&State", 232, 113, 3},
      {&SearchCounty, "SearchCounty", "Co&unty", 296, 69, 4},
      {&SearchArea, "SearchArea", "&Area Code", 368, 89, 5},
  };
  for (const auto& m : modes) {
    auto* r = Named(new QRadioButton(QString::fromLatin1(m.caption), SearchPanel), m.name);
    r->setGeometry(m.left, 4, m.width, 21);
    SetArialFont(r, 10);
    layoutForm_.Add(r, K::RadioButton);
    const int mode = m.mode;
    // Checking a button, by the user or by the program, runs its click handler.
    connect(r, &QRadioButton::toggled, this, [this, mode](bool on) {
      // toggled also fires when a button is unchecked; only the button being checked runs the mode
      // switch.
      if (on) SetModeFromClick(mode);
    });
    r->installEventFilter(this);  // its Alt shortcut, see eventFilter
    *m.field = r;
  }

  InputPanel = MakePanel(DataPanel, "InputPanel", true);
  InputPanel->setGeometry(4, 36, 473, 29);
  layoutForm_.Add(InputPanel, K::Panel);

  SearchFirstLabel = Named(new QLabel(InputPanel), "SearchFirstLabel");
  SearchFirstLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  SearchFirstLabel->setGeometry(4, 4, 65, 21);
  SetArialFont(SearchFirstLabel, 10);
  layoutForm_.Add(SearchFirstLabel, K::Label);

  SearchFirstEdit = Named(new QLineEdit(InputPanel), "SearchFirstEdit");
  SearchFirstEdit->setGeometry(73, 2, 168, 24);
  SetArialFont(SearchFirstEdit, 10);
  layoutForm_.Add(SearchFirstEdit, K::Edit);
  connect(SearchFirstEdit, &QLineEdit::textChanged, this, [this] { SearchFirstEditChange(); });

  SearchFirstCombo = Named(new QComboBox(InputPanel), "SearchFirstCombo");
  // The state box is editable with no completer and no insertion. What is typed stays as typed, up
  // to two letters, and is never added to the list.
  SearchFirstCombo->setEditable(true);
  SearchFirstCombo->setInsertPolicy(QComboBox::NoInsert);
  SearchFirstCombo->setCompleter(nullptr);
  SearchFirstCombo->lineEdit()->setMaxLength(2);
  SearchFirstCombo->setMaxVisibleItems(18);
  SetAccessibleCaption(SearchFirstCombo, QStringLiteral("State"));
  SearchFirstCombo->setGeometry(54, 1, 50, 24);
  // The combo and the spinner stay hidden and disabled until state mode (3) turns them on in
  // StartSearch.
  SearchFirstCombo->setVisible(false);
  SearchFirstCombo->setEnabled(false);
  SetArialFont(SearchFirstCombo, 10);
  layoutForm_.Add(SearchFirstCombo, K::ComboBox);
  connect(SearchFirstCombo, &QComboBox::editTextChanged, this, [this] { SearchFirstComboChange(); });

  TheSpinner = Named(new TSpinButton(InputPanel), "TheSpinner");
  TheSpinner->setGeometry(355, 3, 20, 21);
  TheSpinner->setVisible(false);
  TheSpinner->setEnabled(false);
  layoutForm_.Add(TheSpinner, K::SpinButton);
  // Up steps to the previous state and down to the next, matching SpinState(false) and
  // SpinState(true).
  TheSpinner->UpButton()->setAccessibleName(QStringLiteral("Previous State"));
  TheSpinner->DownButton()->setAccessibleName(QStringLiteral("Next State"));
  connect(TheSpinner, &TSpinButton::DownClick, this, [this] { TheSpinnerDownClick(); });
  connect(TheSpinner, &TSpinButton::UpClick, this, [this] { TheSpinnerUpClick(); });

  SearchSecondLabel = Named(new QLabel(QStringLiteral("City"), InputPanel), "SearchSecondLabel");
  SearchSecondLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  SearchSecondLabel->setGeometry(160, 4, 49, 21);
  SearchSecondLabel->setVisible(false);
  SetArialFont(SearchSecondLabel, 10);
  layoutForm_.Add(SearchSecondLabel, K::Label);

  SearchSecondEdit = Named(new QLineEdit(InputPanel), "SearchSecondEdit");
  SearchSecondEdit->setGeometry(217, 2, 172, 24);
  SearchSecondEdit->setMaxLength(30);
  SetCaption(SearchSecondLabel, SearchSecondEdit);
  SearchSecondEdit->setVisible(false);
  SearchSecondEdit->setEnabled(false);
  SetArialFont(SearchSecondEdit, 10);
  layoutForm_.Add(SearchSecondEdit, K::Edit);
  connect(SearchSecondEdit, &QLineEdit::textChanged, this, [this] { SearchSecondEditChange(); });

  ClipEdit = Named(new QLineEdit(InputPanel), "ClipEdit");
  ClipEdit->setGeometry(324, 2, 73, 24);
  ClipEdit->setVisible(false);
  ClipEdit->setEnabled(false);
  SetArialFont(ClipEdit, 10);
  layoutForm_.Add(ClipEdit, K::Edit);

  StatePanel = MakePanel(InputPanel, "StatePanel", false);
  StatePanel->setGeometry(228, 1, 237, 23);
  StatePanel->setVisible(false);
  StatePanel->setEnabled(false);
  layoutForm_.Add(StatePanel, K::Panel);

  AllStates = Named(new QRadioButton(QStringLiteral("A&ll States"), StatePanel), "AllStates");
  AllStates->setGeometry(4, 2, 81, 21);
  SetArialFont(AllStates, 10);
  layoutForm_.Add(AllStates, K::RadioButton);
  connect(AllStates, &QRadioButton::toggled, this, [this](bool on) {
    if (on) AllStatesClick();
  });
  SingleState = Named(new QRadioButton(QStringLiteral("Si&ngle State"), StatePanel), "SingleState");
  SingleState->setGeometry(88, 2, 97, 21);
  SetArialFont(SingleState, 10);
  layoutForm_.Add(SingleState, K::RadioButton);
  connect(SingleState, &QRadioButton::toggled, this, [this](bool on) {
    if (on) SingleStateClick();
  });

  StateCombo = Named(new QComboBox(StatePanel), "StateCombo");
  SetDropDownRows(StateCombo, 13);
  SetAccessibleCaption(StateCombo, QStringLiteral("Single State"));
  StateCombo->setGeometry(184, 1, 45, 24);
  SetArialFont(StateCombo, 10);
  layoutForm_.Add(StateCombo, K::ComboBox);
  // StateComboChange searches again only when a single state is chosen.
  connect(StateCombo, &QComboBox::currentIndexChanged, this, [this] { StateComboChange(); });

  AnswerBoxLabel = Named(new QLabel(DataPanel), "AnswerBoxLabel");
  AnswerBoxLabel->setAlignment(Qt::AlignCenter);
  AnswerBoxLabel->setGeometry(4, 68, 473, 25);
  SetArialFont(AnswerBoxLabel, 15, true);  // 20 pixels
  layoutForm_.Add(AnswerBoxLabel, K::Label);

  AnswerBox = Named(new TKeySelectingList(DataPanel), "AnswerBox");
  // The model is a child of the list, so the list's destruction takes it along.
  AnswerRows = new TAnswerModel(AnswerBox);
  AnswerBox->setModel(AnswerRows);
  SetAccessibleCaption(AnswerBox, QStringLiteral("Answers"));
  AnswerBox->setGeometry(4, 92, 473, 189);
  // In MultiSelection each click toggles one row. Range Selecting switches the list to extended
  // selection.
  AnswerBox->setSelectionMode(QAbstractItemView::MultiSelection);
  AnswerBox->setUniformItemSizes(true);
  AnswerBox->setVisible(false);
  AnswerBox->setEnabled(false);
  SetArialFont(AnswerBox, 10);
  layoutForm_.Add(AnswerBox, K::ListBox);

  RangeSelect = Named(new QCheckBox(QStringLiteral("&Range Selecting"), DataPanel), "RangeSelect");
  RangeSelect->setGeometry(4, 284, 173, 21);
  SetArialFont(RangeSelect, 10);
  layoutForm_.Add(RangeSelect, K::CheckBox);
  connect(RangeSelect, &QCheckBox::toggled, this, [this] { RangeSelectClick(); });

  ButtonPrint = Named(new QPushButton(QStringLiteral("&Print"), DataPanel), "ButtonPrint");
  ButtonPrint->setGeometry(276, 284, 69, 21);
  SetArialFont(ButtonPrint, 10);
  layoutForm_.Add(ButtonPrint, K::Button);
  connect(ButtonPrint, &QPushButton::clicked, this, [this] { ButtonPrintClick(); });

  ButtonCopy = Named(new QPushButton(QStringLiteral("C&opy To Clipboard"), DataPanel), "ButtonCopy");
  ButtonCopy->setGeometry(348, 284, 129, 21);
  SetArialFont(ButtonCopy, 10);
  layoutForm_.Add(ButtonCopy, K::Button);
  connect(ButtonCopy, &QPushButton::clicked, this, [this] { ButtonCopyClick(); });

  // The output controls stay hidden and disabled until a search shows lines that can be copied.
  for (QWidget* w : {static_cast<QWidget*>(RangeSelect), static_cast<QWidget*>(ButtonPrint),
                     static_cast<QWidget*>(ButtonCopy)}) {
    w->setVisible(false);
    w->setEnabled(false);
  }
  TabToCheckedRadio(DataPanel);
}

void TMainWin::BuildMenus() {
  auto item = [this](QMenu* menu, const char* name, const char* caption, QKeySequence keys,
                     void (TMainWin::*handler)()) {
    QAction* a = menu->addAction(QString::fromLatin1(caption));
    a->setObjectName(QString::fromLatin1(name));
    if (!keys.isEmpty()) a->setShortcut(keys);
    // The handler is called through the member pointer, so one helper builds every menu item.
    connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    return a;
  };
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenu1"));
  bar->setFont(QApplication::font());  // menus keep the desktop's font

  MenuFile = Named(bar->addMenu(QStringLiteral("&File")), "MenuFile");
  MenuScreenSize = Named(MenuFile->addMenu(QStringLiteral("Screen Si&ze")), "MenuScreenSize");
  for (std::size_t i = 0; i < ScreenSizes.size(); ++i) {
    const TScreenSize& s = ScreenSizes[i];
    QAction* a = MenuScreenSize->addAction(QString::fromLatin1(s.Caption));
    a->setObjectName(QString::fromLatin1(s.ItemName));
    // Function key codes follow one another, so ShortcutF 3 gives Key_F1 + 2, that is, Ctrl+F3 for
    // 640 x 480.
    a->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_F1 + s.ShortcutF - 1)));
    a->setCheckable(true);
    const int index = static_cast<int>(i);
    // The index is the size's row in ScreenSizes, which SizeClick and TickSize use.
    connect(a, &QAction::triggered, this, [this, index] { SizeClick(index); });
    SizeItems[i] = a;
  }
  MenuFile->addSeparator();
  MenuPrint = item(MenuFile, "MenuPrint", "&Print", QKeySequence(Qt::CTRL | Qt::Key_P), &TMainWin::MenuPrintClick);
  MenuPrinterSetup = item(MenuFile, "MenuPrinterSetup", "Printer &Setup", QKeySequence(Qt::CTRL | Qt::Key_S),
                          &TMainWin::MenuPrinterSetupClick);
  MenuFile->addSeparator();
  MenuTerminate = item(MenuFile, "MenuTerminate", "&Terminate Orvex 2000", QKeySequence(Qt::CTRL | Qt::Key_T),
                       &TMainWin::MenuTerminateClick);

  MenuEdit = Named(bar->addMenu(QStringLiteral("&Edit")), "MenuEdit");
  MenuCopy = item(MenuEdit, "MenuCopy", "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C), &TMainWin::MenuCopyClick);

  MenuConfigure = Named(bar->addMenu(QStringLiteral("&Configure")), "MenuConfigure");
  MenuPreferences = item(MenuConfigure, "MenuPreferences", "&Preferences", QKeySequence(Qt::CTRL | Qt::Key_R),
                         &TMainWin::MenuPreferencesClick);
  MenuTimeZone = item(MenuConfigure, "MenuTimeZone", "&Time Zone", QKeySequence(Qt::CTRL | Qt::Key_Z),
                      &TMainWin::MenuTimeZoneClick);
  MenuKeyboardShortcuts = item(MenuConfigure, "MenuKeyboardShortcuts", "&Keyboard Shortcuts",
                               QKeySequence(Qt::CTRL | Qt::Key_K), &TMainWin::MenuKeyboardShortcutsClick);
  MenuPastingFormats = item(MenuConfigure, "MenuPastingFormats", "Pasting &Formats",
                            QKeySequence(Qt::CTRL | Qt::Key_F), &TMainWin::MenuPastingFormatsClick);

  MenuTools = Named(bar->addMenu(QStringLiteral("&Tools")), "MenuTools");
  MenuRestoreHooks = item(MenuTools, "MenuRestoreHooks", "&Restore Keyboard Hooks", QKeySequence(),
                          &TMainWin::MenuRestoreHooksClick);
  MenuNear = item(MenuTools, "MenuNear", "&Near a ZIP Code...", QKeySequence(), &TMainWin::MenuNearClick);
  // The caption is first set as Latin-1, then replaced with a true ellipsis character.
  MenuNear->setText(QString::fromUtf8("&Near a ZIP Code\u2026"));

  MenuHelp = Named(bar->addMenu(QStringLiteral("&Help")), "MenuHelp");
  MenuContents = item(MenuHelp, "MenuContents", "&Contents", QKeySequence(Qt::CTRL | Qt::Key_N),
                      &TMainWin::MenuContentsClick);
  MenuAbout = item(MenuHelp, "MenuAbout", "&About", QKeySequence(Qt::CTRL | Qt::Key_A), &TMainWin::MenuAboutClick);
  MenuZipVersion = item(MenuHelp, "MenuZipVersion", "&Zip Data Version", QKeySequence(Qt::CTRL | Qt::Key_D),
                        &TMainWin::MenuZipVersionClick);
  MenuUpdates = item(MenuHelp, "MenuUpdates", "&Updates", QKeySequence(Qt::CTRL | Qt::Key_U),
                     &TMainWin::MenuUpdatesClick);
  // Print and Copy have nothing to work on until a search shows answers; ShowOutputControls turns
  // them on.
  MenuPrint->setEnabled(false);
  MenuCopy->setEnabled(false);

  // The menu's shortcuts come before the boxes' own keys, except the editing
  // keys of the text boxes (see eventFilter).
  for (QWidget* w : {static_cast<QWidget*>(SearchFirstEdit), static_cast<QWidget*>(SearchSecondEdit),
                     static_cast<QWidget*>(SearchFirstCombo->lineEdit()), static_cast<QWidget*>(AnswerBox)})
    w->installEventFilter(this);

  // The tray icon's pop-up menu.
  MyPopUp = Named(new QMenu(this), "MyPopUp");
  MyPopUp->setFont(QApplication::font());
  PopOpen = item(MyPopUp, "PopOpen", "&Open Orvex", QKeySequence(), &TMainWin::PopOpenClick);
  // One letter per item: "&Open Orvex" keeps O, so Tools and the home page take others.
  QMenu* popTools = Named(MyPopUp->addMenu(QStringLiteral("Too&ls")), "PopTools");
  PopRestoreHooks = item(popTools, "PopRestoreHooks", "&Restore Keyboard Hooks", QKeySequence(),
                         &TMainWin::MenuHooksClick);
  PopHelp = item(MyPopUp, "PopHelp", "&Help", QKeySequence(), &TMainWin::PopHelpClick);
  PopAbout = item(MyPopUp, "PopAbout", "&About", QKeySequence(), &TMainWin::MenuAboutClick);
  MyPopUp->addSeparator();
  PopHomePage = item(MyPopUp, "PopHomePage", "Orvex Home &Page", QKeySequence(), &TMainWin::MenuHomePageClick);
  MyPopUp->addSeparator();
  PopTerm = item(MyPopUp, "PopTerm", "&Terminate Orvex", QKeySequence(), &TMainWin::PopTermClick);
}

// Every message box of the window goes through the platform and is owned by the main window.
BoxAnswer TMainWin::Box(const std::string& text, const std::string& caption, BoxButtons buttons) {
  return Platform.boxes.show(text, caption, buttons, BoxOwner::MainWindow);
}

// ---------------------------------------------------------------------------
// Start-up and shut-down

bool TMainWin::FormCreate() {
  // FormCreate returns false when the program is to end. On a setup failure both closed_ and
  // fatal_ are set, so FormClose and Guarded do nothing afterwards.
  HotKeyBusy = false;
  KeepShownOnce = false;

  hookBlock_ = Platform.namedObjects.create(platform::HookBlockName, 107);
  if (!hookBlock_) {
    Box("Memory Mapped File could not be created.  Orvex will terminate.", "System Error");
    closed_ = fatal_ = true;
    return false;
  }
  // A block smaller than 107 bytes after creation counts as a mapping failure.
  if (hookBlock_->memory().size() < 107) {
    Box("Memory Mapped File could not be mapped.  Orvex will terminate.", "System Error");
    // Each failure path releases what was already created before it returns.
    hookBlock_.reset();
    closed_ = fatal_ = true;
    return false;
  }
  hookMutex_ = Platform.namedObjects.create(platform::HookMutexName, 0);
  if (!hookMutex_) {
    Box("Mutex could not be created.  Orvex will terminate.", "System Error");
    hookBlock_.reset();
    closed_ = fatal_ = true;
    return false;
  }

  SearchFirstCombo->move(54, 1);
  TheSpinner->move(355, 3);

  // A problem reading the settings is shown, but the start goes on with the settings as they were
  // read.
  const auto loadProblem = LoadSettings(Settings);
  PressLog("start: settings read");
  // From here on closing writes the settings file. A failure before this point never overwrites
  // it.
  settingsLoaded_ = true;
  if (loadProblem) Box(*loadProblem, "Error");

  // The data comes before any way in for a hot key: a press taken while a
  // start-up box is open is handled inside that box's event loop.
  Guarded([this] {
    data_->Data.LoadInData();
    PressLog("start: data loaded");
    // A refreshed data set is taken up by the next search or lookup; then the
    // state boxes list its abbreviations, and a list shown from the old one
    // (after a hot key lookup switched) is searched again, so that its lines
    // never stand for records of another set.
    data_->Data.OnSetSwitched = [this] {
      QTimer::singleShot(0, this, [this] {
        // The call is queued, so the window may have closed before it runs.
        if (closed_) return;
        // The typed and chosen abbreviations are taken before the refill clears both boxes. The
        // blockers keep the restore from running the change handlers. findText gives -1 for an
        // abbreviation the new set lacks, which leaves no state chosen.
        const QString typed = SearchFirstCombo->currentText(), chosen = StateCombo->currentText();
        FillStateBoxes();
        QSignalBlocker b1(SearchFirstCombo), b2(StateCombo);
        SearchFirstCombo->setEditText(typed);
        StateCombo->setCurrentIndex(StateCombo->findText(chosen));
        if (data_->Searches.ListSetSerial() != data_->Data.SetSerial()) StartSearch();
      });
    };
    FillStateBoxes();
    // The blocker keeps clearing the edit text from running the state search.
    QSignalBlocker b1(SearchFirstCombo);
    SearchFirstCombo->setEditText(QString());
  });
  // A fatal data error inside Guarded goes through ShowFatal, which sets closed_, and the start
  // stops here.
  if (closed_) return false;
  // Before a press can show the window, which scales from these.
  if (const auto err = ::orvex::SaveDims(layoutForm_, design_)) Box(*err, "Error");

  // A zero from initKey means the key hook failed.
  keyHookInstalled_ = Platform.hooks.initKey(this) != 0;
  if (!keyHookInstalled_) {
    const BoxAnswer a = Box(
        "Mouse and Keyboard Hooks failed to Load.  Hot Keys will not be available in Orvex 2000. "
        "Do you wish to abort the program?",
        "Warning", BoxButtons::YesNo);
    // Yes ends the program at once; No goes on without hot keys.
    if (a == BoxAnswer::Yes) {
      FormClose();
      return false;
    }
  }
  // The mouse hook is started only with UseMouse. FormClose stops it under the same setting.
  if (Settings.UseMouse) Platform.hooks.initMouse(this);

  PlaceFrame(QPoint(Settings.MainWindowLeft, Settings.MainWindowTop));
  ApplyHotKeys(Platform.hooks, Settings);

  ScreenWidth = Platform.screen.width();
  ScreenHeight = Platform.screen.height();
  const TScreenSize& size = StartupScreenSize(Settings.WindowSize, ScreenWidth, ScreenHeight);
  ScreenScale = size.Scale;
  // StartupScreenSize returns a row of ScreenSizes itself, so the pointer difference is that row's
  // index.
  TickSize(static_cast<int>(&size - ScreenSizes.data()));
  // The width tested is the window's scaled design width: at scale 1.25, ScaleValue(481) is 601.
  if (!PlacementReachable(Settings.MainWindowLeft, Settings.MainWindowTop,
                          ScaleValue(481, ScreenScale), ScreenWidth, ScreenHeight))
    PlaceFrame(QPoint(0, 0));

  if (Settings.ShowMethod == 2 && !HotKeys->Engine.SetItOnTop(true)) {
    FormClose();  // the user chose to end at the hook prompt
    return false;
  }
  HotKeys->FormCreate();
  // A box opened on the way can run its own event loop, in which the window may have been closed.
  return !closed_;
}

void TMainWin::FillStateBoxes() {
  const std::vector<std::string> abbrevs = data_->Data.DistinctAbbreviations();
  // Both boxes get the same abbreviations. The blockers keep the clearing and filling from running
  // searches.
  QSignalBlocker b1(SearchFirstCombo), b2(StateCombo);
  SearchFirstCombo->clear();
  StateCombo->clear();
  for (const auto& a : abbrevs) {
    SearchFirstCombo->addItem(FromLatin1(a));
    StateCombo->addItem(FromLatin1(a));
  }
  // Index -1 leaves both boxes with no state chosen.
  SearchFirstCombo->setCurrentIndex(-1);
  StateCombo->setCurrentIndex(-1);
}

void TMainWin::FormClose() {
  if (closed_) return;
  // closed_ is set first, so a second call, such as closeEvent after ShowFatal's close, returns at
  // once.
  closed_ = true;
  RememberPlace();
  try {
    // Order matters: the place is taken before the settings are written. The hooks stop and the
    // shared block and mutex are released after that, and Terminated is emitted last.
    if (settingsLoaded_) SaveSettings(Settings);
  } catch (const IoError& e) {
    // Without a user to answer, as at the end of a session, the error is reported without a box.
    if (unattended_)
      ReportUnattended(e.systemText());
    else
      ShowIoError(e.systemText());
  }
  Platform.hooks.termKey();
  if (Settings.UseMouse) Platform.hooks.termMouse();
  hookBlock_.reset();
  hookMutex_.reset();
  emit Terminated();
}

void TMainWin::EndUnattended() {
  // The flag makes FormClose report a save error without a box.
  unattended_ = true;
  FormClose();
}

void TMainWin::RememberPlace() {
  // Before the window was placed its position is not the user's; while the
  // frame has not yet been put in place, the place asked for is.
  if (!placed_) return;
  const QWindow* w = windowHandle();
  // Three cases: a frame still waiting to be put in place gives the place asked for; a native
  // window gives its frame position; otherwise the widget's position is used.
  const QPoint corner = framePending_ ? wantedFrame_ : w ? w->framePosition() : pos();
  Settings.MainWindowLeft = corner.x();
  Settings.MainWindowTop = corner.y();
}

void TMainWin::DisplayLost() {
  // Closes like FormClose but writes the settings without any box, leaves the hooks as they are
  // and emits no Terminated.
  if (closed_) return;
  closed_ = true;
  RememberPlace();  // the last place the display told
  try {
    if (settingsLoaded_) SaveSettings(Settings);
  } catch (const IoError& e) {
    ReportUnattended(e.systemText());  // no display to tell it on
  }
  hookBlock_.reset();
  hookMutex_.reset();
}

std::optional<std::string> TMainWin::SaveForSession() {
  // closed_ is left unset, so the window goes on as before if the logout is cancelled.
  if (closed_ || !settingsLoaded_) return std::nullopt;
  RememberPlace();
  try {
    SaveSettings(Settings);
  } catch (const IoError& e) {
    return e.systemText();
  }
  return std::nullopt;
}

bool TMainWin::eventFilter(QObject* watched, QEvent* event) {
  // This filter is on the native window only while WatchForFrame waits for its first exposure. It
  // removes itself there and starts the frame wait from the event loop.
  if (event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed()) {
    windowHandle()->removeEventFilter(this);
    QTimer::singleShot(0, this, &TMainWin::StartFrameWait);
    return QMainWindow::eventFilter(watched, event);
  }
  // A mode's Alt shortcut switches at once and leaves the focus in the
  // mode's input box: the button's own animated click would hold the focus
  // for a tenth of a second and swallow what is typed meanwhile.
  if (event->type() == QEvent::Shortcut) {
    QRadioButton* const radios[] = {SearchZip, SearchCity, SearchState, SearchCounty, SearchArea};
    for (int i = 0; i < 5; ++i) {
      // An ambiguous shortcut, where two items share the letter, is left to Qt's own handling.
      if (watched != radios[i] || static_cast<QShortcutEvent*>(event)->isAmbiguous()) continue;
      if (!radios[i]->isChecked())
        radios[i]->setChecked(true);  // runs the mode's click handler, which focuses the box
      else if (SearchMode == 3)
        SearchFirstCombo->setFocus(Qt::ShortcutFocusReason);
      else
        SearchFirstEdit->setFocus(Qt::ShortcutFocusReason);
      return true;
    }
  }
  if (event->type() == QEvent::ShortcutOverride) {
    // In a text box the desktop's editing keys come first, before the menu
    // items that share them (About, Time Zone, Copy, ...).
    if (qobject_cast<QLineEdit*>(watched)) {
      const auto* key = static_cast<QKeyEvent*>(event);
      for (const QKeySequence::StandardKey k : {QKeySequence::SelectAll, QKeySequence::Undo, QKeySequence::Redo,
                                                 QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste})
        if (key->matches(k)) return QMainWindow::eventFilter(watched, event);
    }
    const QKeySequence keys(static_cast<QKeyEvent*>(event)->keyCombination());
    // The menus are walked with a stack, so submenus such as Screen Size are searched too.
    std::vector<QMenu*> menus{MenuFile, MenuEdit, MenuConfigure, MenuTools, MenuHelp};
    while (!menus.empty()) {
      QMenu* m = menus.back();
      menus.pop_back();
      for (QAction* a : m->actions()) {
        // Only enabled items count, so a disabled Print or Copy leaves its key to the box.
        if (a->menu()) menus.push_back(a->menu());
        else if (a->isEnabled() && a->shortcut() == keys) return true;  // not overridden: the menu gets it
      }
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void TMainWin::closeEvent(QCloseEvent* e) {
  FormClose();
  // The close is always accepted: FormClose has already run its steps.
  e->accept();
}

void TMainWin::MenuTerminateClick() { close(); }
void TMainWin::PopTermClick() { close(); }

void TMainWin::Guarded(const std::function<void()>& step) {
  // Once closed, no step runs.
  if (closed_) return;
  try {
    step();
  } catch (const FatalDataError& e) {
    // A fatal data error ends the program, while an I/O error is only shown and the program goes
    // on.
    ShowFatal(e.messages());
  } catch (const IoError& e) {
    ShowIoError(e.systemText());
  }
}

// A search the user is typing, or a hot key's lookup, never ends the program:
// a data file lost or damaged since the start is named, and the next
// keystroke or press tries again.
void TMainWin::GuardedLookup(const std::function<void()>& step) {
  if (closed_) return;
  try {
    step();
  } catch (const FatalDataError& e) {
    // Unlike Guarded, each message is shown as an ordinary error and the window stays open.
    for (const auto& m : e.messages()) Box(m, "Error");
  } catch (const IoError& e) {
    ShowIoError(e.systemText());
  }
}

void TMainWin::ShowFatal(const std::vector<std::string>& messages) {
  // close() reaches closeEvent and FormClose. The direct call after it returns at once when that
  // already ran.
  fatal_ = true;
  for (const auto& m : messages) Box(m, "FATAL ERROR");
  close();  // the closing steps run from closeEvent, also for a hidden window
  FormClose();
}

void TMainWin::ShowIoError(const std::string& text) { Box(text, "Orvex 2000"); }

// ---------------------------------------------------------------------------
// Showing

// Changing the stay-on-top style hides the window, gives it a new native
// window and shows it again: that is no new showing, and the search in
// progress stays as it is.
void TMainWin::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  // Showings from the window system, such as a restore from minimised, are not new showings and do
  // not rescale or restart the search.
  if (e->spontaneous()) return;
  PressLog(isMinimized() ? "window: shown minimised" : "window: shown");
  // A hide followed by a native window change, with no show between, marks a restyle. Its show
  // keeps the search as it stands.
  const bool restyled = awaitingShow_ && recreated_;
  awaitingShow_ = recreated_ = false;
  if (!restyled && !closed_) FormShow();
  // The frame is looked for once the window is on the screen: a window
  // manager maps it only after framing it, however late it gets to that.
  WatchForFrame();
  WatchForMap();
}

void TMainWin::WatchForMap() {
  // The retry count is reset on each showing. A new timer starts only when no chain is running, so
  // repeated showings never stack timers.
  const bool watching = mapRetriesLeft_ > 0;
  mapRetriesLeft_ = MapRetries;
  if (!watching) QTimer::singleShot(MapRetryMs, this, &TMainWin::CheckMapped);
}

void TMainWin::CheckMapped() {
  const QWindow* w = windowHandle();
  // The chain ends once the window is on the screen, hidden, minimised or closed, or the retries
  // run out. The count goes to 0 so that the next WatchForMap starts a fresh chain.
  if (closed_ || !w || !isVisible() || isMinimized() || w->isExposed() || mapRetriesLeft_ <= 0) {
    mapRetriesLeft_ = 0;
    return;
  }
  --mapRetriesLeft_;
  // Only a window no window manager has taken up is asked for again; one it
  // holds (being framed, say) is left to it.
  if (Platform.focus.mapAgain(winId())) PressLog("window: not on the screen yet, map asked again");
  QTimer::singleShot(MapRetryMs, this, &TMainWin::CheckMapped);
}

void TMainWin::WatchForFrame() {
  QWindow* w = windowHandle();
  // This only acts while a place is waiting to be put in force and its wait has not started yet.
  if (!framePending_ || frameWaitStarted_ || !w) return;
  if (w->isExposed())
    QTimer::singleShot(0, this, &TMainWin::StartFrameWait);
  else
    w->installEventFilter(this);
}

void TMainWin::hideEvent(QHideEvent* e) {
  QMainWindow::hideEvent(e);
  if (e->spontaneous()) return;
  PressLog("window: hidden");
  // A hide by the program starts the watch for a restyle, which event() completes on the native
  // window's change.
  awaitingShow_ = true;
  recreated_ = false;
}

// The stored place is the frame's corner. Qt places a window that has no
// frame yet by its client area (X11 static gravity), so the frame would land
// its own width and title height above and left of the place, a little more
// each start. The frame is put where it belongs as soon as the window manager
// has framed the window and its margins are known; a window without a frame
// (no window manager) is already there. The wait for the margins starts when
// the window is first on the screen, not when it is asked to show: a busy
// window manager may map it seconds later.
void TMainWin::PlaceFrame(const QPoint& corner) {
  // move() places the client area. The frame's corner asked for is kept for SettleFrame to put in
  // force.
  move(corner);
  placed_ = true;
  wantedFrame_ = corner;
  framePending_ = true;
}

void TMainWin::StartFrameWait() {
  // The wait starts once per placement and lasts FrameWaitMs.
  if (frameWaitStarted_ || !framePending_) return;
  frameWaitStarted_ = true;
  frameWait_ = QDeadlineTimer(FrameWaitMs);
  SettleFrame();
}

void TMainWin::SettleFrame() {
  if (!framePending_ || closed_) return;
  QWindow* w = windowHandle();
  const bool framed = w && w->isExposed() && !w->frameMargins().isNull();
  // The check runs again every 20 ms until the window is framed or the deadline passes.
  if (!framed && !frameWait_.hasExpired()) {
    QTimer::singleShot(20, this, &TMainWin::SettleFrame);
    return;
  }
  // The pending placement is dropped either way. A window still without a frame then stays where
  // move() put it.
  framePending_ = false;
  if (!framed) {
    PressLog(w && w->isExposed() ? "frame: no margins within the wait" : "frame: window not on the screen within the wait");
    return;
  }
  // The window's own margins, not the widget's record of them: that one is
  // brought up to date only at the window's next move, and until then gives
  // the client's corner for the frame's.
  const QMargins m = w->frameMargins();
  if (PressLogOn())
    PressLog(QStringLiteral("frame at %1,%2 (margins %3,%4), wanted %5,%6")
                 .arg(w->framePosition().x()).arg(w->framePosition().y()).arg(m.left()).arg(m.top())
                 .arg(wantedFrame_.x()).arg(wantedFrame_.y()).toStdString());
  // setPosition takes the client's corner, so the margins are added to the frame's. For a wanted
  // corner of 100,50 with margins of 4 and 28, the client goes to 104,78.
  if (w->framePosition() != wantedFrame_) w->setPosition(wantedFrame_ + QPoint(m.left(), m.top()));
}

bool TMainWin::event(QEvent* e) {
  if (e->type() == QEvent::WinIdChange) {
    // A new native window while a show is awaited marks the next show as a restyle.
    if (awaitingShow_) recreated_ = true;
    if (isVisible()) WatchForFrame();  // a new native window is mapped anew
  }
  return QMainWindow::event(e);
}

void TMainWin::FormShow() {
  ScaleDims();
  setWindowTitle(QStringLiteral("Orvex 2000"));
  MenuTerminate->setText(QStringLiteral("&Terminate Orvex 2000"));
  (Settings.AllState ? AllStates : SingleState)->setChecked(true);
  SearchMode = ShownSearchMode(Settings.LastSearch);
  QRadioButton* const radios[] = {SearchZip, SearchCity, SearchState, SearchCounty, SearchArea};
  // If this button was not checked yet, its handler has already run StartSearch. The explicit call
  // below covers the case where it was checked.
  radios[SearchMode - 1]->setChecked(true);
  AdjustIt();
  StartSearch();
}

// ---------------------------------------------------------------------------
// Screen sizes and layout

void TMainWin::SaveDims() {
  if (const auto err = ::orvex::SaveDims(layoutForm_, design_)) Box(*err, "Error");
}

void TMainWin::ScaleDims() { ::orvex::ScaleDims(layoutForm_, design_, ScreenScale); }

void TMainWin::AdjustIt() {
  // Example at scale 1.25 in city mode: the edit starts at Trunc(48 x 1.25) = 60 and is Trunc(170
  // x 1.25) = 212 wide, and the label is 50 wide.
  const TInputLayout l = AdjustLayout(SearchMode, ScreenScale);
  if (l.HasModeValues) {
    SearchFirstEdit->setGeometry(l.EditLeft, SearchFirstEdit->y(), l.EditWidth, SearchFirstEdit->height());
    SearchFirstLabel->resize(l.LabelWidth, SearchFirstLabel->height());
  }
  SearchFirstCombo->resize(l.FirstComboWidth, SearchFirstCombo->height());
  StateCombo->resize(l.StateComboWidth, StateCombo->height());
  // The spinner follows the combo's new right edge: a combo at x 54 and 50 wide puts it at 114.
  TheSpinner->move(SpinnerLeft(SearchFirstCombo->x(), SearchFirstCombo->width()), TheSpinner->y());
}

void TMainWin::FirstSearchSizeIt() {
  AdjustIt();
  // The height is collapsed only while no answers are shown; with the list shown, the height stays
  // as ScaleDims set it.
  if (!AnswerBox->isEnabled()) ClientArea->setFixedHeight(CollapsedClientHeight(ScreenScale));
}

int TMainWin::ClientHeight() const { return ClientArea->height(); }

void TMainWin::TickSize(int index) {
  tickedSize_ = index;
  // Exactly one item stays ticked, the one at index.
  for (std::size_t i = 0; i < SizeItems.size(); ++i) SizeItems[i]->setChecked(static_cast<int>(i) == index);
}

void TMainWin::SizeClick(int index) {
  const TScreenSize& s = ScreenSizes[static_cast<std::size_t>(index)];
  const TSizeChoice c = ChooseScreenSize(Settings.WindowSize, s, ScreenWidth, ScreenHeight);
  if (c.What != TSizeChoice::Apply) {
    TickSize(tickedSize_);  // a checkable item has ticked itself
    if (c.What == TSizeChoice::Refuse) Box(c.Message, "Error");
    return;
  }
  TickSize(index);
  // The new size takes effect at once and is stored for the next start. The window is rescaled
  // from the design record, so going back and forth between sizes adds no rounding.
  Settings.WindowSize = s.WindowSize;
  ScreenScale = s.Scale;
  ScaleDims();
  FirstSearchSizeIt();
  update();
}

// ---------------------------------------------------------------------------
// Search panel

void TMainWin::SetModeFromClick(int mode) {
  SearchMode = mode;
  StartSearch();
}
void TMainWin::SearchZipClick() { SetModeFromClick(1); }
void TMainWin::SearchCityClick() { SetModeFromClick(2); }
void TMainWin::SearchStateClick() { SetModeFromClick(3); }
void TMainWin::SearchCountyClick() { SetModeFromClick(4); }
void TMainWin::SearchAreaClick() { SetModeFromClick(5); }

void TMainWin::StartSearch() {
  struct Mode {
    const char* caption;
    int maxLength;
  };
  static constexpr Mode modes[] = {{"Zip Code", 5}, {"City", 30}, {"State", 2}, {"County", 30}, {"Area Code", 3}};
  // An out-of-range mode becomes 1 before it is stored as LastSearch.
  if (SearchMode < 1 || SearchMode > 5) SearchMode = 1;
  Settings.LastSearch = static_cast<std::uint16_t>(SearchMode);
  const Mode& m = modes[SearchMode - 1];
  SearchFirstLabel->setText(QString::fromLatin1(m.caption));
  // The input is named after the caption beside it, which changes with the mode.
  SetAccessibleCaption(SearchFirstEdit, SearchFirstLabel->text());
  // The label's shortcut focuses whichever box the mode uses.
  SearchFirstLabel->setBuddy(SearchMode == 3 ? static_cast<QWidget*>(SearchFirstCombo) : SearchFirstEdit);
  if (SearchMode != 3) {
    SearchFirstEdit->setMaxLength(m.maxLength);
    SearchFirstCombo->setEnabled(false);
    SearchFirstCombo->setVisible(false);
    TheSpinner->setEnabled(false);
    TheSpinner->setVisible(false);
    SearchFirstEdit->setEnabled(true);
    SearchFirstEdit->setVisible(true);
    FirstSearchSizeIt();
    SearchFirstEdit->clear();  // with text, runs the new mode's search on nothing
    SearchFirstEdit->setFocus();
  } else {
    SearchFirstCombo->lineEdit()->setMaxLength(m.maxLength);
    SearchFirstEdit->setEnabled(false);
    SearchFirstEdit->setVisible(false);
    SearchFirstCombo->setEnabled(true);
    SearchFirstCombo->setVisible(true);
    TheSpinner->setEnabled(true);
    TheSpinner->setVisible(true);
    FirstSearchSizeIt();
    // Clearing the combo text runs SearchFirstComboChange, which hides the second edit.
    SearchFirstCombo->setEditText(QString());
    SearchFirstCombo->setFocus();
  }
  const bool statePanel = SearchMode == 2 || SearchMode == 4;
  StatePanel->setVisible(statePanel);
  StatePanel->setEnabled(statePanel);

  // After any mode change the answer area is collapsed and the output controls are off until a
  // search shows answers.
  ClientArea->setFixedHeight(CollapsedClientHeight(ScreenScale));
  AnswerBox->setEnabled(false);
  AnswerBox->setVisible(false);
  SearchSecondEdit->setEnabled(false);
  SearchSecondEdit->setVisible(false);
  SearchSecondLabel->setVisible(false);
  ShowOutputControls(false);
}

void TMainWin::SearchFirstEditChange() {
  // State mode (3) searches through the combo and the second edit, not here.
  switch (SearchMode) {
    case 1: {
      const TDigitsFilter f = FilterDigits(Latin1(SearchFirstEdit->text()), SearchFirstEdit->cursorPosition());
      // After the text has been filtered to digits, setText runs this handler again and the caret
      // is put back where the filter placed it.
      if (f.Changed) {
        SearchFirstEdit->setText(FromLatin1(f.Text));  // runs this handler again with the digits
        SearchFirstEdit->setCursorPosition(f.Caret);
        return;
      }
      RunZip(Trimmed(SearchFirstEdit->text()));
      break;
    }
    case 2: RunCity(Trimmed(SearchFirstEdit->text())); break;
    case 4: RunCounty(Trimmed(SearchFirstEdit->text())); break;
    case 5: RunArea(Trimmed(SearchFirstEdit->text())); break;
    default: break;
  }
}

void TMainWin::ShowSecondEdit(bool show) {
  SearchSecondLabel->setVisible(show);
  SearchSecondEdit->setEnabled(show);
  SearchSecondEdit->setVisible(show);
  // The focus moves to the city box as soon as it appears.
  if (show) SearchSecondEdit->setFocus();
}

void TMainWin::SetStateCodes(const std::string& abbrev) {
  data_->Searches.SetStateAbbreviation(abbrev);
  // The codes are copied from the searches, and StateCodeCount follows them.
  StateCodes = data_->Searches.StateCodes;
  StateCodeCount = static_cast<int>(StateCodes.size());
}

void TMainWin::SearchFirstComboChange() {
  if (SearchMode != 3) return;
  const QString text = SearchFirstCombo->currentText();
  const std::string a = UpperAscii(Latin1(text));
  const QString upper = FromLatin1(a);
  // Typing "ny" becomes "NY" with the caret left where it was.
  if (!a.empty() && upper != text) {
    // Typed letters turn into capitals at once; the change runs this handler
    // again with the capitals, which does the rest.
    const int caret = SearchFirstCombo->lineEdit()->cursorPosition();
    SearchFirstCombo->setEditText(upper);
    SearchFirstCombo->lineEdit()->setCursorPosition(caret);
    return;
  }
  // Anything other than two letters hides the city box and runs no search.
  if (a.size() != 2) {
    ShowSecondEdit(false);
    return;
  }
  SetStateCodes(a);
  if (StateCodeCount > 0) {
    ShowSecondEdit(true);
    // The search runs only when a city is already typed. An empty box waits for typing.
    if (!SearchSecondEdit->text().isEmpty()) RunCityWithState(Trimmed(SearchSecondEdit->text()));
  } else {
    ShowSecondEdit(false);
    // An abbreviation with no state codes is reported, and the city box stays hidden.
    Box("No matching state abbreviations found.", "Sorry");
  }
}

void TMainWin::SearchSecondEditChange() {
  if (SearchMode == 3) RunCityWithState(Trimmed(SearchSecondEdit->text()));
}

static std::vector<std::string> ComboItems(const QComboBox* c) {
  std::vector<std::string> items;
  for (int i = 0; i < c->count(); ++i) items.push_back(Latin1(c->itemText(i)));
  return items;
}

void TMainWin::TheSpinnerDownClick() { SpinState(true); }

void TMainWin::TheSpinnerUpClick() { SpinState(false); }

void TMainWin::SpinState(bool down) {
  if (SearchMode != 3) return;
  const std::vector<std::string> items = ComboItems(SearchFirstCombo);
  const int i = SpinIndex(items, Latin1(SearchFirstCombo->currentText()), down);
  // SpinIndex gives -1 when there is nowhere to step to.
  if (i < 0) return;
  SetStateCodes(items[static_cast<std::size_t>(i)]);
  {
    // The blocker keeps the new text from running the combo handler; the state codes were already
    // set directly.
    const QSignalBlocker quiet(SearchFirstCombo);
    SearchFirstCombo->setEditText(FromLatin1(items[static_cast<std::size_t>(i)]));
  }
  ShowSecondEdit(true);
  // The city search runs even on an empty city box.
  RunCityWithState(Trimmed(SearchSecondEdit->text()));
}

void TMainWin::RunSearchAgain() {
  // Only city and county modes depend on the state panel.
  if (SearchMode == 2) RunCity(Trimmed(SearchFirstEdit->text()));
  if (SearchMode == 4) RunCounty(Trimmed(SearchFirstEdit->text()));
}

// Display preferences change how the lines read, not which places they list:
// the search runs again on the same input, and the selected lines stay so.
void TMainWin::RedrawAnswers() {
  // With no lines there is nothing to redraw.
  if (closed_ || AnswerRows->rowCount() == 0) return;
  const QModelIndexList selected = AnswerBox->selectionModel()->selectedIndexes();
  std::vector<int> rows;
  rows.reserve(static_cast<std::size_t>(selected.size()));
  for (const QModelIndex& i : selected) rows.push_back(i.row());
  const int before = AnswerRows->rowCount();
  if (SearchMode == 3) {
    if (SearchSecondEdit->isEnabled()) RunCityWithState(Trimmed(SearchSecondEdit->text()));
  } else {
    // Modes 1, 2, 4 and 5 search again from the first box.
    SearchFirstEditChange();
  }
  // Rows are selected again only when the count is unchanged. Otherwise the same row numbers could
  // stand for other lines, and the selection is left empty.
  if (AnswerRows->rowCount() != before) return;
  QItemSelection again;
  for (int row : rows) again.select(AnswerRows->index(row), AnswerRows->index(row));
  AnswerBox->selectionModel()->select(again, QItemSelectionModel::Select);
}

void TMainWin::AllStatesClick() {
  // The early return keeps FormShow's checking of the button from running a search that changes
  // nothing.
  if (Settings.AllState) return;
  Settings.AllState = true;
  RunSearchAgain();
}

void TMainWin::SingleStateClick() {
  if (!Settings.AllState) return;
  Settings.AllState = false;
  RunSearchAgain();
}

void TMainWin::StateComboChange() {
  // In all-states mode the chosen state plays no part, so changing it searches nothing.
  if (!Settings.AllState) RunSearchAgain();
}

// ---------------------------------------------------------------------------
// Answer list

void TMainWin::ShowAnswerBox(bool show) {
  // The window grows to the expanded height with the list and shrinks to the collapsed one without
  // it, both scaled.
  ClientArea->setFixedHeight(show ? ExpandedClientHeight(ScreenScale) : CollapsedClientHeight(ScreenScale));
  AnswerBox->setEnabled(show);
  AnswerBox->setVisible(show);
  AnswerBoxLabel->setVisible(show);
}

void TMainWin::ShowOutputControls(bool show) {
  for (QWidget* w : {static_cast<QWidget*>(ButtonCopy), static_cast<QWidget*>(ButtonPrint),
                     static_cast<QWidget*>(RangeSelect)}) {
    w->setEnabled(show);
    w->setVisible(show);
  }
  // The menu items follow the buttons, so the Ctrl+P and Ctrl+C shortcuts work only while there is
  // output.
  MenuPrint->setEnabled(show);
  MenuCopy->setEnabled(show);
}

void TMainWin::RangeSelectClick() {
  AnswerBox->setSelectionMode(RangeSelect->isChecked() ? QAbstractItemView::ExtendedSelection
                                                       : QAbstractItemView::MultiSelection);
}

std::vector<long> TMainWin::AnswerNumbers() const {
  std::vector<long> out;
  const int n = AnswerRows->rowCount();
  out.reserve(static_cast<std::size_t>(n));
  // Each row's number is its UserRole data.
  for (int i = 0; i < n; ++i) out.push_back(AnswerRows->index(i).data(Qt::UserRole).toLongLong());
  return out;
}

void TMainWin::ButtonPrintClick() { RunCopyOrPrint(*this, data_->Data, true); }
void TMainWin::ButtonCopyClick() { RunCopyOrPrint(*this, data_->Data, false); }
void TMainWin::MenuPrintClick() { ButtonPrintClick(); }
void TMainWin::MenuCopyClick() { ButtonCopyClick(); }
void TMainWin::MenuPrinterSetupClick() { RunPrinterSetup(this); }

void TMainWin::MenuPreferencesClick() { RunPreferencesDialog(*this); }
void TMainWin::MenuTimeZoneClick() { RunTimeZoneDialog(*this); }
void TMainWin::MenuKeyboardShortcutsClick() { RunHotKeysDialog(*this); }
void TMainWin::MenuPastingFormatsClick() { RunFormatsDialog(*this); }
void TMainWin::MenuNearClick() { RunNearDialog(*this, data_->Data); }

// ---------------------------------------------------------------------------
// Hot keys, activation and hook upkeep: the engine does the work
// (main_win_hotkeys.*).

void TMainWin::hotKeyMessage(std::uint32_t wParam, platform::WindowId focused) {
  // A lookup failure from a hot key is shown, and the program keeps running.
  GuardedLookup([&] { HotKeys->Engine.HotKeyMessage(wParam, focused); });
}
void TMainWin::showProgramMessage() { HotKeys->Engine.ShowProgramMessage(); }
void TMainWin::PopOpenClick() { HotKeys->Engine.DoActivate(); }
void TMainWin::MenuRestoreHooksClick() { HotKeys->Engine.RestoreKeyboardHooks1Click(); }
void TMainWin::MenuHooksClick() { HotKeys->Engine.MenuHooksClick(); }
bool TMainWin::SetTheZip(const std::string& zip) {
  // On success the place's coordinates are recorded in Nearby, keyed by its ZIP code.
  if (!data_->Data.SetTheZip(zip, Settings)) return false;
  TZipInfo& place = data_->Data.ZipInfo;
  data_->Nearby.AddCoordinates(place.Zip, place.Latitude, place.Longitude);
  return true;
}

void TMainWin::AddCoordinates(std::vector<TOutputLine>& lines) {
  for (TOutputLine& line : lines)
    if (line.Record) data_->Nearby.AddCoordinates(std::string_view(line.Text).substr(0, 5), line.Latitude, line.Longitude);
}
const TZipInfo& TMainWin::ZipInfo() const { return data_->Data.ZipInfo; }

// ---------------------------------------------------------------------------
// Help, about, data version

std::string TMainWin::HelpFile() const { return HelpFilePath(DataDir); }

void TMainWin::MenuContentsClick() { Platform.help.openContents(HelpFile()); }
void TMainWin::PopHelpClick() { Platform.help.openContents(HelpFile()); }
void TMainWin::MenuUpdatesClick() { Platform.help.openKeyword(HelpFile(), HelpKeywordUpdates); }

void TMainWin::MenuAboutClick() {
  // The flag passed to the box keeps a second About box from opening.
  if (AboutOpen) return;
  TAboutBox box(this, AboutOpen, ScreenScale, ScreenWidth, ScreenHeight);
  box.exec();
}

void TMainWin::MenuHomePageClick() {
  std::string url = ORVEX_HOME_PAGE;
  // Without a home page, the help file is opened as a local file URL.
  if (url.empty()) url = Latin1(QUrl::fromLocalFile(FromLatin1(HelpFile())).toString());
  if (!Platform.shell.openUrl(url)) Box("The home page " + url + " could not be opened.", "Error");
}

// The version text comes from a separate PostalData on DataDir, not the window's loaded one.
void TMainWin::MenuZipVersionClick() { Box(PostalData(DataDir).DataVersionText(), "Version"); }

// ---------------------------------------------------------------------------
// Searches

const std::vector<std::string>& TMainWin::StateList() const { return data_->Data.StateList; }

void TMainWin::RunZip(const std::string& text) {
  // MirrorAnswers runs even after a failed lookup, so the list shows whatever the answer list
  // holds after it.
  GuardedLookup([&] { data_->Searches.SearchTheZip(text, Settings); });
  MirrorAnswers();
}
void TMainWin::RunCity(const std::string& text) {
  // The chosen state is handed to the searches before a city or county search.
  data_->Searches.StateComboText = Latin1(StateCombo->currentText());
  GuardedLookup([&] { data_->Searches.SearchTheCity(text, Settings); });
  MirrorAnswers();
}
void TMainWin::RunCityWithState(const std::string& text) {
  GuardedLookup([&] { data_->Searches.SearchTheCityWithState(text, Settings); });
  MirrorAnswers();
}
void TMainWin::RunCounty(const std::string& text) {
  data_->Searches.StateComboText = Latin1(StateCombo->currentText());
  GuardedLookup([&] { data_->Searches.SearchTheCounty(text, Settings); });
  MirrorAnswers();
}
void TMainWin::RunArea(const std::string& text) {
  GuardedLookup([&] { data_->Searches.SearchTheArea(text, Settings); });
  MirrorAnswers();
}

// The list widget shows the answer list as it stands, in its order; the
// switches the search set decide the window height and the controls.
void TMainWin::MirrorAnswers() {
  if (closed_) return;
  const AnswerList& a = data_->Answers;
  // SelectedState is copied from the searches after each search.
  SelectedState = data_->Searches.SelectedState;
  ShowAnswerBox(a.AnswerBoxShown());
  ShowOutputControls(a.OutputControlsShown());
  AnswerBoxLabel->setText(FromLatin1(a.Label));
  // With an empty label, the list's accessible name falls back to "Answers".
  SetAccessibleCaption(AnswerBox, a.Label.empty() ? QStringLiteral("Answers") : AnswerBoxLabel->text());
  AnswerRows->SetItems(a.Items());
  // Lay the rows out now rather than after the first paint: the scroll bar
  // then takes its range in the same repaint as the rows.
  AnswerBox->doItemsLayout();
}

}  // namespace orvex

