// A window with two text fields for the typing tests. It reports on stdout,
// one line each: "ready WINDOW-ID" once shown and focused, "1:TEXT" and
// "2:TEXT" whenever a field changes (UTF-8), "return N" when Return is pressed
// in field N. Lines on stdin: "clear" empties both fields, "set TEXT" puts
// TEXT into field 1 (caret at its end), "primary TEXT" makes this program own
// the PRIMARY selection with TEXT, "copy TEXT" puts TEXT on the clipboard and
// answers "copied", "clip?" answers "clip:TEXT" with the clipboard's text (the
// window has the focus, which a Wayland program needs to use the clipboard at
// all). With "--inaccessible" as the first argument, or ORVEX_TARGET_HIDDEN=1
// in the environment, the window stays off the accessibility bus, as many
// programs do. With ORVEX_TARGET_BUSY=1 it stands for a busy program with a
// large window: hundreds of labels, no field with the focus, and a main
// thread that answers the bus only between naps of 20 ms. With
// ORVEX_TARGET_UNFOCUSED=1 no field takes the focus (a program that shows
// nothing focused).
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QThread>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <unistd.h>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
  bool accessible = qEnvironmentVariableIsEmpty("ORVEX_TARGET_HIDDEN");
  if (argc > 1 && QByteArray(argv[1]) == "--inaccessible") {
    accessible = false;
    --argc;
    ++argv;
  }
  if (accessible) qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
  // Qt follows the accessibility switch, which the program turns on: only a
  // program that cannot reach the session bus, where the accessibility bus
  // is found, stays off it.
  else qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Orvex typing target"));
  auto* layout = new QVBoxLayout(&window);
  auto* one = new QLineEdit;
  auto* two = new QLineEdit;
  one->setObjectName(QStringLiteral("one"));
  two->setObjectName(QStringLiteral("two"));
  layout->addWidget(one);
  layout->addWidget(two);
  one->setMaxLength(1 << 20);
  two->setMaxLength(1 << 20);
  if (argc > 1) one->setText(QString::fromUtf8(argv[1]));
  const bool busy = !qEnvironmentVariableIsEmpty("ORVEX_TARGET_BUSY");
  const bool unfocused = busy || !qEnvironmentVariableIsEmpty("ORVEX_TARGET_UNFOCUSED");
  if (unfocused) {
    one->setFocusPolicy(Qt::NoFocus);
    two->setFocusPolicy(Qt::NoFocus);
  }
  QTimer nap;
  if (busy) {
    auto* labels = new QWidget;
    auto* grid = new QVBoxLayout(labels);
    grid->setSpacing(0);
    for (int i = 0; i < 600; ++i) grid->addWidget(new QLabel(QString::number(i)));
    layout->addWidget(labels);
    QObject::connect(&nap, &QTimer::timeout, [] { QThread::msleep(20); });
    nap.start(5);
  }

  auto say = [](const QString& line) {
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
  };
  QObject::connect(one, &QLineEdit::textChanged, [&](const QString& t) { say("1:" + t); });
  QObject::connect(two, &QLineEdit::textChanged, [&](const QString& t) { say("2:" + t); });
  QObject::connect(one, &QLineEdit::returnPressed, [&] { say(QStringLiteral("return 1")); });
  QObject::connect(two, &QLineEdit::returnPressed, [&] { say(QStringLiteral("return 2")); });

  QSocketNotifier input(0, QSocketNotifier::Read);
  // The toolkit sends a new selection to the display server when the event
  // loop is about to wait, after this step: the answer goes out only then,
  // or a hot key pressed on it could find the old selection still there.
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  auto sayOnceSent = [&](const QString& what) {
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [once, what, &say] {
      QObject::disconnect(*once);
      say(what);
    });
  };
  QByteArray pending;
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char buf[256];
    ssize_t n = ::read(0, buf, sizeof buf);
    if (n <= 0) {
      input.setEnabled(false);
      return;
    }
    pending.append(buf, n);
    for (qsizetype nl; (nl = pending.indexOf('\n')) >= 0; pending.remove(0, nl + 1)) {
      const QByteArray line = pending.left(nl);
      if (line == "clear") {
        one->clear();
        two->clear();
        one->setFocus();
        say(QStringLiteral("1:"));
        say(QStringLiteral("2:"));
      } else if (line.startsWith("set ")) {
        const QString text = QString::fromUtf8(line.mid(4));
        if (one->text() == text) say("1:" + text);  // no change to report otherwise
        one->setText(text);
      } else if (line.startsWith("primary ")) {
        QGuiApplication::clipboard()->setText(QString::fromUtf8(line.mid(8)), QClipboard::Selection);
        sayOnceSent(QStringLiteral("primary"));
      } else if (line.startsWith("copy ")) {
        QGuiApplication::clipboard()->setText(QString::fromUtf8(line.mid(5)));
        sayOnceSent(QStringLiteral("copied"));
      } else if (line == "clip?") {
        say("clip:" + QGuiApplication::clipboard()->text());
      }
    }
  });

  window.resize(400, 120);
  window.show();
  window.activateWindow();
  if (!unfocused) one->setFocus();
  // Ready once the window really has the keyboard focus.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (window.isActiveWindow() && (unfocused || one->hasFocus())) {
      poll.stop();
      say(QStringLiteral("ready %1").arg(window.winId()));
    } else {
      window.activateWindow();
    }
  });
  poll.start(20);
  return app.exec();
}
