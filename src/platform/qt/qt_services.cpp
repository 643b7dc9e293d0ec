#include "platform/qt/qt_services.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusServiceWatcher>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QStyle>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QWindow>
#include <algorithm>

#include "base/press_log.h"
#include "platform/x11/x11_tray_watch.h"

namespace orvex::platform {
namespace {
QString latin1(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }
std::string toLatin1(const QString& s) { return s.toLatin1().toStdString(); }

// The standard icon an OK box carries, told by its caption: "Error",
// "FATAL ERROR", "Orvex 2000 Error" are errors, "Warning" warns, and the rest
// ("Notice", "Sorry", "Version", the program's name) inform.
QMessageBox::Icon iconForCaption(const std::string& caption) {
  const QString c = latin1(caption).toLower();
  if (c.contains(QLatin1String("error"))) return QMessageBox::Critical;
  if (c.contains(QLatin1String("warning"))) return QMessageBox::Warning;
  return QMessageBox::Information;
}
}  // namespace

BoxAnswer QtMessageBoxes::show(const std::string& text, const std::string& caption,
                               BoxButtons buttons, BoxOwner owner) {
  QWidget* parent = nullptr;
  if (owner == BoxOwner::MainWindow) parent = main_;
  if (owner == BoxOwner::ActiveDialog) {
    parent = QApplication::activeModalWidget();
    if (!parent) parent = main_;
  }
  // A box is placed over its owner: an owner not on the screen (a main window
  // not shown yet, or hidden in the tray) would put it anywhere, so such a box
  // is centred on the screen instead, modal all the same.
  if (parent && !parent->isVisible()) parent = nullptr;
  PressLog("box \"" + caption + "\": " + text);
  QMessageBox box(parent);
  box.setWindowTitle(latin1(caption));
  // Messages quote text from other programs and the clipboard: a huge one
  // would make a box larger than the screen and slow to lay out.
  QString shown = latin1(text);
  if (shown.size() > MaxBoxText) shown = shown.left(MaxBoxText) + QStringLiteral("...");
  box.setTextFormat(Qt::PlainText);
  box.setText(shown);
  box.setIcon(buttons == BoxButtons::YesNo ? QMessageBox::Question : iconForCaption(caption));
  if (buttons == BoxButtons::YesNo) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
  }
  if (!parent) box.setWindowModality(Qt::ApplicationModal);
  if (owner == BoxOwner::None) {
    // Shown while another program has the foreground: keep it above it.
    // (QMessageBox resets its flags when the modality is set: flags last.)
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  }
  const WindowId before = owner == BoxOwner::None && focus_ ? focus_->focusedWindow() : 0;
  box.show();
  box.raise();
  box.activateWindow();
  if (buttons == BoxButtons::Ok) open_.push_back({&box, text, false});
  int r = box.exec();
  bool giveBack = before != 0;
  for (const OpenBox& o : open_)
    if (o.box == &box && o.closedAway) giveBack = false;
  std::erase_if(open_, [&box](const OpenBox& o) { return o.box == &box || !o.box; });
  if (giveBack) focus_->forceForeground(before, true);
  if (buttons == BoxButtons::Ok) return BoxAnswer::Ok;
  return r == QMessageBox::Yes ? BoxAnswer::Yes : BoxAnswer::No;
}

void QtMessageBoxes::dismiss(const std::string& text) {
  for (OpenBox& o : open_) {
    if (!o.box || o.text != text) continue;
    // Closed while the user is in another program: the focus stays there.
    o.closedAway = !o.box->isActiveWindow();
    o.box->accept();
  }
}

std::int32_t QtScreen::width() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().width() : 0;
}

std::int32_t QtScreen::height() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().height() : 0;
}

bool QtShell::openUrl(const std::string& url) {
  return QDesktopServices::openUrl(QUrl(latin1(url)));
}

std::string QtClipboard::text() {
  QClipboard* c = QGuiApplication::clipboard();
  return c ? toLatin1(c->text(QClipboard::Clipboard)) : std::string();
}

void QtClipboard::setText(const std::string& text) {
  if (QClipboard* c = QGuiApplication::clipboard()) c->setText(latin1(text), QClipboard::Clipboard);
}

class QtHelp::OwnerWatch : public QObject {
 public:
  explicit OwnerWatch(QtHelp& help) : help_(help) {}
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Hide && watched->isWidgetType()) help_.ownerHidden(static_cast<QWidget*>(watched));
    return false;
  }

 private:
  QtHelp& help_;
};

QtHelp::QtHelp(MessageBoxes& boxes) : boxes_(boxes), watch_(std::make_unique<OwnerWatch>(*this)) {}

QtHelp::~QtHelp() {
  if (owner_) owner_->removeEventFilter(watch_.get());
  delete viewer_.data();
}

void QtHelp::attach(QWidget* owner) {
  if (owner_ != owner) {
    if (owner_) owner_->removeEventFilter(watch_.get());
    owner_ = owner;
    if (owner_) owner_->installEventFilter(watch_.get());
  }
  if (!viewer_) return;
  // Hung on the modal dialog, the viewer is not blocked by it, and the window
  // manager keeps it above the dialog. Only the link changes: the window
  // stays where it is, shown or not.
  viewer_->winId();
  QWindow* window = viewer_->windowHandle();
  QWindow* dialog = owner ? owner->window()->windowHandle() : nullptr;
  if (window && window->transientParent() != dialog) window->setTransientParent(dialog);
}

void QtHelp::ownerHidden(QWidget* owner) {
  if (owner != owner_) return;
  // The viewer moves on to the modal dialog that is still open under this one
  // (or becomes a window of its own) rather than closing with it.
  QWidget* next = QApplication::activeModalWidget();
  if (next == owner || (next && !next->isVisible())) next = nullptr;
  for (QWidget* w = owner->parentWidget(); !next && w; w = w->parentWidget()) {
    w = w->window();
    if (w->isVisible() && w->isModal()) next = w;
  }
  attach(next);
}

void QtHelp::place(bool centre) {
  const QWidget* over = owner_ ? owner_.data() : QApplication::activeWindow();
  QScreen* screen = over ? over->screen() : viewer_->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect room = screen->availableGeometry();
  // The frame's size once the window manager has drawn it, else a fair guess.
  QSize frame = viewer_->frameGeometry().size() - viewer_->size();
  if (frame.width() <= 0 && frame.height() <= 0) frame = QSize(16, 40);
  viewer_->resize(viewer_->size().boundedTo(room.size() - frame));
  const QSize outer = viewer_->size() + frame;
  QPoint at = viewer_->pos();
  if (centre) {
    const QPoint middle = over ? over->frameGeometry().center() : room.center();
    at = middle - QPoint(outer.width() / 2, outer.height() / 2);
  }
  at.setX(std::clamp(at.x(), room.left(), room.left() + room.width() - outer.width()));
  at.setY(std::clamp(at.y(), room.top(), room.top() + room.height() - outer.height()));
  viewer_->move(at);
}

bool QtHelp::load(const std::string& helpFile) {
  QString path = QString::fromLocal8Bit(helpFile.c_str());
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    boxes_.show("Cannot open the help file " + helpFile + ": " + toLatin1(file.errorString()) + ".",
                "Help", BoxButtons::Ok, BoxOwner::ActiveDialog);
    return false;
  }
  source_ = QString::fromUtf8(file.readAll());
  if (!viewer_) {
    viewer_ = new QTextBrowser;
    // A window of the program's own, like its dialogs, with the buttons of a
    // main window.
    viewer_->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    viewer_->setAttribute(Qt::WA_DeleteOnClose, false);
    viewer_->setOpenExternalLinks(true);
    viewer_->setWindowTitle(QStringLiteral("Orvex 2000 Help"));
    viewer_->resize(640, 480);
  }
  // The dialog whose Help button asked, if any.
  attach(QApplication::activeModalWidget());
  QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
  if (viewer_->source() != url) viewer_->setSource(url, QTextDocument::HtmlResource);
  else viewer_->reload();
  place(!viewer_->isVisible());
  viewer_->show();
  viewer_->raise();
  viewer_->activateWindow();
  return true;
}

void QtHelp::openContents(const std::string& helpFile) {
  if (!load(helpFile)) return;
  viewer_->verticalScrollBar()->setValue(0);
  viewer_->scrollToAnchor(QStringLiteral("contents"));
}

void QtHelp::openKeyword(const std::string& helpFile, const std::string& keyword) {
  if (!load(helpFile)) return;
  // A topic is an anchor (name= or id=) spelling the keyword, whatever its
  // case and its blanks, hyphens or underscores.
  auto normal = [](const QString& t) {
    QString out;
    for (QChar c : t)
      if (c.isLetterOrNumber()) out += c.toLower();
    return out;
  };
  const QString wanted = normal(latin1(keyword));
  static const QRegularExpression anchor(QStringLiteral("\\b(?:name|id)\\s*=\\s*[\"']([^\"']+)[\"']"),
                                         QRegularExpression::CaseInsensitiveOption);
  const QString& html = source_;
  for (auto it = anchor.globalMatch(html); it.hasNext();) {
    QString name = it.next().captured(1);
    if (!wanted.isEmpty() && normal(name) == wanted) {
      viewer_->scrollToAnchor(name);
      return;
    }
  }
  viewer_->verticalScrollBar()->setValue(0);
  viewer_->scrollToAnchor(QStringLiteral("contents"));
}

QtTray::QtTray(QObject* parent) : QObject(parent) {}

void QtTray::setEvents(TrayEvents* events) {
  events_ = events;
  x11Events_.reset();
  x11_.reset();
  if (bus_) hearHosts(false);
  bus_.reset();
  if (!events_) return;
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    x11_ = std::make_unique<X11TrayWatch>();
    if (x11_->ok()) {
      x11Events_ = std::make_unique<QSocketNotifier>(x11_->fd(), QSocketNotifier::Read);
      connect(x11Events_.get(), &QSocketNotifier::activated, this, [this] {
        if (x11_->readEvents()) watch();
      });
    }
  }
  QDBusConnection session = QDBusConnection::sessionBus();
  if (session.isConnected()) {
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    auto* names = new QDBusServiceWatcher(watcher, session, QDBusServiceWatcher::WatchForOwnerChange);
    connect(names, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] { watch(); });
    bus_.reset(names);
    hearHosts(true);
  }
  // Looked at once the watches hold, so that no change falls between.
  wasAvailable_ = available();
  if (x11_ && x11_->ok()) x11_->readEvents();
}

void QtTray::hearHosts(bool on) {
  QDBusConnection session = QDBusConnection::sessionBus();
  for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"}) {
    const QString service, path = QStringLiteral("/StatusNotifierWatcher"),
                           interface = QStringLiteral("org.kde.StatusNotifierWatcher");
    if (on) {
      session.connect(service, path, interface, QLatin1String(signal), this, SLOT(watch()));
    } else {
      session.disconnect(service, path, interface, QLatin1String(signal), this, SLOT(watch()));
    }
  }
}

void QtTray::watch() {
  const bool now = available();
  if (now == wasAvailable_) return;
  wasAvailable_ = now;
  if (!now) {
    // The icons went with the tray; Qt would put them back in a new tray
    // by itself, which the listener decides instead.
    for (auto& [id, icon] : icons_) icon->deleteLater();
    icons_.clear();
  }
  if (events_) events_->trayAvailabilityChanged(now);
}

QtTray::~QtTray() {
  if (bus_) hearHosts(false);
  for (auto& [id, icon] : icons_) delete icon;
}

bool QtTray::available() {
  // Qt keeps the X11 tray it found until it reads of the tray's end itself,
  // which may be after the watch told of it.
  if (x11_ && x11_->ok() && !x11_->hasTray()) return dbusTrayAvailable();
  return QSystemTrayIcon::isSystemTrayAvailable();
}

bool QtTray::dbusTrayAvailable() {
  QDBusInterface watcher(QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
                         QStringLiteral("org.kde.StatusNotifierWatcher"), QDBusConnection::sessionBus());
  return watcher.isValid() && watcher.property("IsStatusNotifierHostRegistered").toBool();
}

void QtTray::apply(QSystemTrayIcon* icon, const TrayIconData& data) {
  QIcon image = data.icon.empty() ? QApplication::windowIcon() : QIcon(latin1(data.icon));
  if (image.isNull()) image = QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
  icon->setIcon(image);
  icon->setToolTip(latin1(data.toolTip));
}

bool QtTray::add(const TrayIconData& data) {
  if (icons_.count(data.id) || !available()) return false;
  auto* icon = new QSystemTrayIcon(this);
  apply(icon, data);
  const int id = data.id;
  connect(icon, &QSystemTrayIcon::activated, this, [this, id](QSystemTrayIcon::ActivationReason r) {
    if (!events_) return;
    switch (r) {
      case QSystemTrayIcon::Trigger: events_->trayClicked(id); break;
      case QSystemTrayIcon::DoubleClick: events_->trayDoubleClicked(id); break;
      case QSystemTrayIcon::Context: {
        QPoint p = QCursor::pos();
        events_->trayRightClicked(id, p.x(), p.y());
        break;
      }
      default: break;
    }
  });
  icon->show();
  icons_[data.id] = icon;
  return true;
}

bool QtTray::modify(const TrayIconData& data) {
  auto it = icons_.find(data.id);
  if (it == icons_.end()) return false;
  apply(it->second, data);
  return true;
}

bool QtTray::remove(int id) {
  auto it = icons_.find(id);
  if (it == icons_.end()) return false;
  it->second->hide();
  it->second->deleteLater();
  icons_.erase(it);
  return true;
}

}  // namespace orvex::platform
