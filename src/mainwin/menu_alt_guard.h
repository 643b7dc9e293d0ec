#pragma once
// TMenuAltGuard: keeps an Alt press handed back late from putting the main
// window's menu bar into its keyboard mode.
#include <QObject>

class QWidget;

namespace orvex {

// Qt's accessibility bridge holds each key press and release until the
// accessibility registry has answered, then posts a copy back to the window;
// the shortcut pass of a press does not wait. Each press that comes back gets
// a shortcut pass of its own, and on an Alt press that arms the menu bar's
// watch for a lone Alt. On a busy machine the answers come after the whole
// batch was read: Alt+I has switched the mode and ended the watch before its
// Alt press comes back, and the I press never comes back (its shortcut took
// it). With Alt let go before I, the Alt press and release that come back
// read as a lone Alt, and the menu bar takes the letters typed next; after a
// real lone Alt the copies turn the menu mode off again. The window system
// has told of every Alt press already: its copy is dropped. Releases are left
// alone.
class TMenuAltGuard : public QObject {
 public:
  explicit TMenuAltGuard(QWidget& window);
  ~TMenuAltGuard() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& window_;
};

}  // namespace orvex
