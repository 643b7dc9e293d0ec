#pragma once
// The text caret stops blinking after a while without input, and blinks
// again at the next key or click: a program the user is not typing into
// leaves the processor asleep instead of waking it twice a second.
#include <QObject>
#include <QTimer>

namespace orvex {

class TCaretRest : public QObject {
 public:
  static constexpr int DefaultRestMs = 10000;
  // Watches the whole application's input from now on.
  explicit TCaretRest(int restMs = DefaultRestMs, QObject* parent = nullptr);
  ~TCaretRest() override;
  bool Resting() const { return resting_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Rest();
  void Wake();
  QTimer rest_;
  int flashTime_ = 0;  // the desktop's blink period, restored on waking
  bool resting_ = false;
};

}  // namespace orvex
