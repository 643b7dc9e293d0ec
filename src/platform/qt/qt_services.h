#pragma once
// The Qt implementations of the small desktop services: message boxes, the
// screen size, the web browser, the clipboard, the help viewer and the tray.
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTextBrowser>
#include <QTimer>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/clipboard.h"
#include "platform/focus.h"
#include "platform/help.h"
#include "platform/message_boxes.h"
#include "platform/screen.h"
#include "platform/shell.h"
#include "platform/tray.h"
#include "platform/x11/x11_tray_watch.h"


namespace orvex::platform {

class QtMessageBoxes : public MessageBoxes {
 public:
  static constexpr int MaxBoxText = 2000;  // characters shown of a longer text
  // The main window, once it exists; boxes owned by it are modal to it.
  void setMainWindow(QWidget* w) { main_ = w; }
  // Where the focus is given back after a box without an owner, which takes
  // it from another program (no window manager would return it).
  void setFocusControl(FocusControl* f) { focus_ = f; }
  BoxAnswer show(const std::string& text, const std::string& caption, BoxButtons buttons,
                 BoxOwner owner) override;
  void dismiss(const std::string& text) override;

 private:
  QPointer<QWidget> main_;
  struct OpenBox {
    QPointer<QDialog> box;
    std::string text;
    bool closedAway;  // by dismiss() while another window had the focus
  };
  std::vector<OpenBox> open_;  // Ok boxes, innermost last
  FocusControl* focus_ = nullptr;
};

class QtScreen : public Screen {
 public:
  std::int32_t width() override;
  std::int32_t height() override;
};

class QtShell : public Shell {
 public:
  bool openUrl(const std::string& url) override;
};

class QtClipboard : public Clipboard {
 public:
  std::string text() override;
  void setText(const std::string& text) override;
};

// The help file is an HTML file; topics are anchors named after their
// keywords (also tried with blanks as hyphens or underscores, any case).
// Asked for while a modal dialog is open, the viewer hangs on that dialog:
// it opens above it and takes input while the dialog stays open, and moves on
// to the dialog below (or stands alone) when the dialog closes.
class QtHelp : public Help {
 public:
  explicit QtHelp(MessageBoxes& boxes);
  ~QtHelp() override;
  void openContents(const std::string& helpFile) override;
  void openKeyword(const std::string& helpFile, const std::string& keyword) override;

  // The viewer window, for tests; null before the first request.
  QTextBrowser* viewer() const { return viewer_; }

 private:
  class OwnerWatch;
  bool load(const std::string& helpFile);
  void attach(QWidget* owner);
  void ownerHidden(QWidget* owner);
  void place(bool centre);
  MessageBoxes& boxes_;
  QPointer<QTextBrowser> viewer_;
  QPointer<QWidget> owner_;              // the modal dialog the viewer belongs to
  std::unique_ptr<OwnerWatch> watch_;    // tells when that dialog closes
  QString source_;  // the help file's text as read
};

// Whether the desktop has a notification area is looked at again when the
// desktop says something changed, never on a timer: on X11 a tray announces
// itself (a MANAGER message on the root window) and ends with its selection
// window; a D-Bus tray's watcher comes and goes on the session bus and tells
// of hosts registering with it. Qt tells nobody outside its own icons.
class QtTray : public QObject, public TrayShell {
  Q_OBJECT
 public:
  explicit QtTray(QObject* parent = nullptr);
  ~QtTray() override;
  bool available() override;
  bool add(const TrayIconData& data) override;
  bool modify(const TrayIconData& data) override;
  bool remove(int id) override;
  void setEvents(TrayEvents* events) override;

 private:
  void apply(QSystemTrayIcon* icon, const TrayIconData& data);
  Q_SLOT void watch();
  static bool dbusTrayAvailable();
  // Connects or disconnects watch() to the watcher's host signals.
  void hearHosts(bool on);
  std::map<int, QSystemTrayIcon*> icons_;
  TrayEvents* events_ = nullptr;
  std::unique_ptr<X11TrayWatch> x11_;  // while someone listens, on X11
  std::unique_ptr<QSocketNotifier> x11Events_;
  std::unique_ptr<QObject> bus_;       // while someone listens: the session bus's side
  bool wasAvailable_ = false;
};

}  // namespace orvex::platform
