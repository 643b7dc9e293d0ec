#include "mainwin/main_win_hotkeys.h"

#include "base/press_log.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include "mainwin/main_win.h"
#include "mainwin/zip_entry.h"

namespace orvex {

namespace {

// How long a window being shown may take to be mapped before the focus is
// moved to it.
constexpr int MapTimeoutMs = 1000;
// How often the focus is looked at while the program reads as inactive but
// one of its windows still has the focus (a window being moved).
constexpr int FocusLookMs = 50;

bool Exposed(QWidget* w) { return w->windowHandle() && w->windowHandle()->isExposed(); }

}  // namespace

TMainWinHotKeys::TMainWinHotKeys(TMainWin& window)
    : Engine(window.Platform, window.Settings, *this, window), win_(window) {
  HookTimer.setObjectName(QStringLiteral("HookTimer"));
  HookTimer.setSingleShot(true);
  HookTimer.setInterval(HookTimerInterval);
  connect(&HookTimer, &QTimer::timeout, this, [this] {
    if (!win_.Closed()) Engine.HookTimerTimer();
  });
  win_.installEventFilter(this);
  connect(qApp, &QGuiApplication::applicationStateChanged, this,
          &TMainWinHotKeys::ApplicationStateChanged);
}

TMainWinHotKeys::~TMainWinHotKeys() { win_.removeEventFilter(this); }

void TMainWinHotKeys::FormCreate() {
  HookTimer.start();
  if (win_.Settings.ShowMethod == ShowInTray) Engine.ShowTrayIcon(true);
}

void TMainWinHotKeys::ApplicationStateChanged(Qt::ApplicationState state) {
  const bool active = state == Qt::ApplicationActive;
  const bool lost = active_ && !active;
  if (active != active_ && PressLogOn()) PressLog(active ? "window: the program active" : "window: the program inactive");
  active_ = active;
  if (active) Engine.AppActivate();
  if (lost && !watching_) DeactivationSeen();
}

// A window manager that moves or resizes our window grabs the keyboard for
// it, which reads as a deactivation while the keyboard focus stays ours: the
// program turns away only once another window really has the focus, and
// not at all if it is active again first.
void TMainWinHotKeys::DeactivationSeen() {
  watching_ = false;
  if (active_ || win_.Closed()) return;
  const platform::WindowId focused = win_.Platform.focus.focusedWindow();
  if (focused != 0 && QWidget::find(static_cast<WId>(focused))) {
    watching_ = true;
    QTimer::singleShot(FocusLookMs, this, &TMainWinHotKeys::DeactivationSeen);
    return;
  }
  Engine.AppDeactivate();
}

bool TMainWinHotKeys::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &win_ && event->type() == QEvent::WindowStateChange) {
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    const bool minimised = win_.windowState() & Qt::WindowMinimized;
    // The window manager has already minimised it; tray mode takes it back
    // and hides it once the state change has been handled.
    if (minimised && !(change->oldState() & Qt::WindowMinimized))
      QTimer::singleShot(0, this, [this] {
        if (win_.isMinimized()) Engine.MinimizeRequested();
      });
  }
  return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// THotKeyWindow

bool TMainWinHotKeys::SetTheZip(const std::string& zip) { return win_.SetTheZip(zip); }

const TZipInfo& TMainWinHotKeys::ZipInfo() const { return win_.ZipInfo(); }

void TMainWinHotKeys::RunZipEntry(std::string& pasteZip) {
  TMyZipEntry dialog(&win_, pasteZip, win_.ZipEntryOpen, win_.ScreenScale, win_.ScreenWidth,
                     win_.ScreenHeight);
  // Another program has the foreground: take it for the dialog once the
  // modal loop has shown and mapped it.
  QTimer::singleShot(0, &dialog, [&] {
    WaitUntil([&] { return !dialog.isVisible() || Exposed(&dialog); }, MapTimeoutMs);
    if (dialog.isVisible()) win_.Platform.focus.forceForeground(dialog.winId(), true);
  });
  dialog.exec();
  // The focus goes back to the calling program only once the window manager
  // has let the dialog go: its own move of the focus (to the main window,
  // the dialog's owner) would come after ours.
  const platform::WindowId closed = dialog.winId();
  WaitUntil([&] { return win_.Platform.focus.released(closed); }, MapTimeoutMs);
}

platform::WindowId TMainWinHotKeys::WindowHandle() { return win_.winId(); }

bool TMainWinHotKeys::IsVisible() { return win_.isVisible(); }

bool TMainWinHotKeys::IsActive() { return active_; }

void TMainWinHotKeys::ShowWindow(bool activate) {
  if (win_.isMinimized()) win_.setWindowState(win_.windowState() & ~Qt::WindowMinimized);
  if (activate) {
    win_.show();
    win_.raise();
    // Asked for once the window is mapped: a request made before is kept
    // back by the toolkit until the map arrives, and could then reach the
    // window manager after the user has already turned to another window,
    // which would take the focus back.
    WaitUntil([this] { return Exposed(&win_); }, MapTimeoutMs);
    win_.activateWindow();
  } else {
    // Back as it was before it stepped aside (a window the user had
    // minimised stays minimised), and without the focus. The attribute alone
    // no longer reaches a window that has been shown before: the window's
    // property makes the X11 window ask the window manager (a user time of
    // 0) not to focus it.
    win_.setAttribute(Qt::WA_ShowWithoutActivating, true);
    QWindow* window = win_.windowHandle();
    if (window) window->setProperty("_q_showWithoutActivating", true);
    if (hiddenMinimised_)
      win_.showMinimized();
    else
      win_.show();
    if (window) window->setProperty("_q_showWithoutActivating", QVariant());
    win_.setAttribute(Qt::WA_ShowWithoutActivating, false);
  }
  hiddenMinimised_ = false;
  if (!win_.isMinimized()) WaitUntil([this] { return Exposed(&win_); }, MapTimeoutMs);
}

void TMainWinHotKeys::HideWindow() {
  PressLog("window: hide asked");
  hiddenMinimised_ = win_.isVisible() && win_.isMinimized();
  if (win_.isMinimized()) win_.setWindowState(win_.windowState() & ~Qt::WindowMinimized);
  win_.hide();
}

void TMainWinHotKeys::MinimizeWindow() {
  PressLog("window: minimise asked");
  win_.showMinimized();
}

void TMainWinHotKeys::CloseOpenDialogs() {
  const struct {
    bool TMainWin::*open;
    const char* name;
  } dialogs[] = {
      {&TMainWin::AboutOpen, "AboutBox"},       {&TMainWin::PreferencesOpen, "Preferences"},
      {&TMainWin::HotKeyListOpen, "MyHotKeys"}, {&TMainWin::HotKeyEditOpen, "ModHotKeys"},
      {&TMainWin::ZipEntryOpen, "MyZipEntry"},  {&TMainWin::FormatsOpen, "ModifyFormats"},
      {&TMainWin::TimeZoneOpen, "SetTimeZone"},
  };
  for (const auto& d : dialogs) {
    if (!(win_.*d.open)) continue;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QDialog*>(w);
          dialog && dialog->isVisible() && dialog->objectName() == QLatin1String(d.name))
        dialog->reject();
  }
}

void TMainWinHotKeys::ShowZipSearch(const std::string& zip) {
  win_.SearchZip->setChecked(true);  // runs its click handler when it was not checked
  win_.SearchMode = 1;
  const QString text = QString::fromLatin1(zip.data(), static_cast<qsizetype>(zip.size()));
  if (win_.SearchFirstEdit->text() != text)
    win_.SearchFirstEdit->setText(text);  // its change handler runs the search
  else
    win_.SearchFirstEditChange();
}

void TMainWinHotKeys::SetStaysOnTop(bool onTop) {
  const bool visible = win_.isVisible();
  win_.setWindowFlag(Qt::WindowStaysOnTopHint, onTop);  // hides the window
  if (visible) win_.show();
}

void TMainWinHotKeys::CloseMainWindow() { win_.close(); }

void TMainWinHotKeys::PopUpTrayMenu(int x, int y) { win_.MyPopUp->popup(QPoint(x, y)); }

bool TMainWinHotKeys::WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  if (condition()) return true;
  // The condition may depend on the X server alone (where the focus is), so a
  // short tick wakes the loop to look again.
  QDeadlineTimer deadline(timeoutMs);
  QTimer tick;
  tick.start(2);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

}  // namespace orvex
