#pragma once
// The end of the session, however it comes, runs the program's closing steps
// (the settings are saved, the hooks and named objects released):
// - SIGTERM, SIGHUP and SIGINT are turned into an event of the event loop;
// - a lost display ends the process from inside the windowing library
//   (exit); the last-chance handler then saves without touching the display.
// A session manager's save request and its end of the program are the
// window's and the event loop's business (program.cpp).
#include <QObject>
#include <functional>
#include <string>

class QSocketNotifier;

namespace orvex {

// Tells a failure nobody is there to answer (the session is ending): on
// standard error and in the system log (the journal, where there is one).
void ReportUnattended(const std::string& text);

class TSessionEnd : public QObject {
  Q_OBJECT
 public:
  // Installs the signal handlers for the object's life; only one may exist.
  explicit TSessionEnd(QObject* parent = nullptr);
  ~TSessionEnd() override;

  // Runs at process exit unless cleared first: for what must survive an
  // exit() that bypasses the event loop. Set it to an empty function once
  // the closing steps have run or the objects it uses are gone.
  static void SetLastChance(std::function<void()> step);

 signals:
  // One of the signals arrived (its number).
  void Requested(int signal);

 private:
  void Drain();
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace orvex
