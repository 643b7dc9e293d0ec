#include "platform/qt/qt_services.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>

namespace orvex::platform {
namespace {
QString latin1(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }
std::string toLatin1(const QString& s) { return s.toLatin1().toStdString(); }
}  // namespace

BoxAnswer QtMessageBoxes::show(const std::string& text, const std::string& caption,
                               BoxButtons buttons, BoxOwner owner) {
  QWidget* parent = nullptr;
  if (owner == BoxOwner::MainWindow) parent = main_;
  if (owner == BoxOwner::ActiveDialog) {
    parent = QApplication::activeModalWidget();
    if (!parent) parent = main_;
  }
  QMessageBox box(parent);
  box.setWindowTitle(latin1(caption));
  // Messages quote text from other programs and the clipboard: a huge one
  // would make a box larger than the screen and slow to lay out.
  QString shown = latin1(text);
  if (shown.size() > MaxBoxText) shown = shown.left(MaxBoxText) + QStringLiteral("...");
  box.setTextFormat(Qt::PlainText);
  box.setText(shown);
  box.setIcon(buttons == BoxButtons::YesNo ? QMessageBox::Question : QMessageBox::NoIcon);
  if (buttons == BoxButtons::YesNo) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
  }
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
  int r = box.exec();
  if (before != 0) focus_->forceForeground(before, true);
  if (buttons == BoxButtons::Ok) return BoxAnswer::Ok;
  return r == QMessageBox::Yes ? BoxAnswer::Yes : BoxAnswer::No;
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

QtHelp::~QtHelp() { delete viewer_.data(); }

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
    viewer_->setAttribute(Qt::WA_DeleteOnClose, false);
    viewer_->setOpenExternalLinks(true);
    viewer_->setWindowTitle(QStringLiteral("Orvex 2000 Help"));
    viewer_->resize(640, 480);
  }
  QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
  if (viewer_->source() != url) viewer_->setSource(url, QTextDocument::HtmlResource);
  else viewer_->reload();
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

QtTray::QtTray(QObject* parent) : QObject(parent) {
  watch_.setInterval(WatchIntervalMs);
  connect(&watch_, &QTimer::timeout, this, &QtTray::watch);
}

void QtTray::setEvents(TrayEvents* events) {
  events_ = events;
  if (!events_) {
    watch_.stop();
    return;
  }
  wasAvailable_ = available();
  watch_.start();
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
  for (auto& [id, icon] : icons_) delete icon;
}

bool QtTray::available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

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
