#pragma once
// The main window's side of the hot key engine: the window operations the
// engine asks for (showing, hiding, the ZIP entry dialog, the ZIP search), the
// 30-second HookTimer, the tray icon's menu, and the two events that hide the
// program in tray mode (losing the activation, minimising). It also carries
// out what the preferences switch on or off at once.
#include <QObject>
#include <QTimer>

#include "paste/hotkey_engine.h"
#include "settings/preferences_model.h"

namespace orvex {

class TMainWin;

class TMainWinHotKeys : public QObject, public THotKeyWindow, public TPreferenceEffects {
  Q_OBJECT
 public:
  explicit TMainWinHotKeys(TMainWin& window);
  ~TMainWinHotKeys() override;

  // Starts HookTimer and shows the tray icon when the window lives there.
  void FormCreate();

  THotKeyEngine Engine;
  QTimer HookTimer;

  // THotKeyWindow
  bool SetTheZip(const std::string& zip) override;
  const TZipInfo& ZipInfo() const override;
  void RunZipEntry(std::string& pasteZip) override;
  platform::WindowId WindowHandle() override;
  bool IsVisible() override;
  bool IsActive() override;
  void ShowWindow(bool activate) override;
  void HideWindow() override;
  void MinimizeWindow() override;
  void CloseOpenDialogs() override;
  void ShowZipSearch(const std::string& zip) override;
  void SetStaysOnTop(bool onTop) override;
  void CloseMainWindow() override;
  void PopUpTrayMenu(int x, int y) override;
  bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) override;

  // TPreferenceEffects
  void SetTrayIconActive(bool active) override { Engine.ShowTrayIcon(active); }
  void SetItOnTop(bool onTop) override { Engine.SetItOnTop(onTop); }
  void InstallMouseHook() override { Engine.MouseInit(); }
  void RemoveMouseHook() override { Engine.MouseTerm(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ApplicationStateChanged(Qt::ApplicationState state);
  void DeactivationSeen();

  TMainWin& win_;
  bool active_ = false;
  bool hiddenMinimised_ = false;  // minimised when HideWindow hid it
  bool watching_ = false;         // a deactivation waits for the focus to leave
};

}  // namespace orvex
