#include "platform/atspi/atspi_common.h"  // GLib before Qt
#include "platform/atspi/atspi_active_cell.h"
#include "platform/atspi/atspi_control_text.h"

#include <unistd.h>

#include <memory>
#include <string>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>

#include "base/press_log.h"
#include "platform/atspi/selection_read.h"
#include "platform/posix/process_age.h"
#include "platform/x11/x11_focus.h"

namespace orvex::platform {
// How long a read waits for the calling program to give the focus back to its
// field. The key grab deactivates some programs' windows (Firefox): the
// window comes back about 130 ms later and the field 10-120 ms after that.
constexpr int FocusReturnWaitMs = 400;
// A program younger than this may have shown its window before it was on the
// accessibility bus (it then announces nothing of the focus it already has):
// the read searches for it again while it waits.
constexpr long long NewProgramMs = 5000;
// How long typing waits for a program to act on a key that moves its cursor;
// LibreOffice Calc takes 10-40 ms.
constexpr int KeyHandledWaitMs = 500;

struct AtspiControlText::Impl {
  X11Focus* focus = nullptr;
  std::shared_ptr<BusConnection> connection;
  bool bus = false;  // connected and listening for focus changes
  QTimer connected;  // looks for the end of the connecting
  AtspiEventListener* listener = nullptr;
  AtspiAccessible* lastFocused = nullptr;  // owned reference
  guint lastFocusedPid = 0;
  ActiveCells cells;  // what a focused table or pane stands for
  GRef<AtspiAccessible> keyCell;  // the active cell a key that may move it was sent to
  // A window of lastFocused's program was deactivated after lastFocused took
  // the focus, and nothing of that program took it since: when the program
  // gets the keyboard back, the focus goes back to lastFocused.
  bool lastWindowLeft = false;
  unsigned focusEvents = 0;  // focus gained by another program's object
  std::string why;
  bool noField = false;  // the last read found the focus on something that is no field
  const char* via = "";  // how the last read found its object, for the press record

  static void onEvent(AtspiEvent* event, void* self) {
    auto* impl = static_cast<Impl*>(self);
    bool activated = false;
    if (event->source && isWindowEvent(event, activated)) {
      if (!activated && impl->lastFocused && processOf(event->source) == impl->lastFocusedPid)
        impl->lastWindowLeft = true;
    } else if (event->source && event->detail1 == 1) {
      // Asking the bus daemon for the process id is safe; asking the object
      // itself would not be if it were ours, so ours are skipped here.
      guint pid = processOf(event->source);
      if (pid != 0 && pid != static_cast<guint>(::getpid())) {
        impl->setLast(event->source, pid);
        ++impl->focusEvents;
      }
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
  }
  void setLast(AtspiAccessible* acc, guint pid) {
    if (lastFocused) g_object_unref(lastFocused);
    lastFocused = acc ? static_cast<AtspiAccessible*>(g_object_ref(acc)) : nullptr;
    lastFocusedPid = pid;
    lastWindowLeft = false;
  }
  // Once connected: bounded calls from now on, and follow the focus.
  void checkConnected() {
    int state = connection->state.load();
    if (state == 0 || bus) return;
    connected.stop();
    if (state != 1) return;
    atspi_set_timeout(500, 2000);
    listener = listenToFocus(&Impl::onEvent, this);
    cells.listen();
    bus = true;
  }
  // The field a focused object stands for: its own text, or for an object
  // without text the one ActiveCells finds (a sheet's active cell, the field
  // inside a focused pane). An object that passes the focus on but has text
  // of its own (a web document) is not the field.
  std::optional<ControlText> fieldText(AtspiAccessible* acc) {
    if (isPassingFocus(acc)) {
      GRef<AtspiText> text(atspi_accessible_get_text_iface(acc));
      if (text) return std::nullopt;
    }
    return cells.textOf(acc);
  }
  // The owner's application object on the bus; a new reference or null.
  static AtspiAccessible* applicationOfProcess(guint owner) {
    GRef<AtspiAccessible> desktop(atspi_get_desktop(0));
    GError* err = nullptr;
    gint apps = desktop ? atspi_accessible_get_child_count(desktop.get(), &err) : 0;
    clearError(err);
    for (gint i = 0; i < apps; ++i) {
      GRef<AtspiAccessible> app(atspi_accessible_get_child_at_index(desktop.get(), i, &err));
      if (err) {
        clearError(err);
        continue;
      }
      if (app && processOf(app.get()) == owner) return app.release();
    }
    return nullptr;
  }
  // The object with the focus in the program owning the X focus (owner; 0
  // when unknown); a new reference or null.
  AtspiAccessible* focusedObject(guint owner) {
    GRef<AtspiAccessible> last = ref(lastFocused);
    const bool windowLeft = lastWindowLeft;
    if (last && (owner == 0 || owner == lastFocusedPid)) {
      // The key grab deactivates some programs' windows (Firefox) at the
      // press and the field gets the focus back 100-250 ms after the keys are
      // let go; the program has the X focus, so that field is the one.
      via = "the object announced last";
      if (owner != 0 && windowLeft && isShowing(last.get())) return last.release();
      if (isFocused(last.get())) return last.release();
      // Its window was deactivated (a key grab does that to some programs)
      // while the X focus stayed in its program: the field that gets the
      // focus back when the window does.
      if (owner != 0 && isShowing(last.get()) && !inActiveWindow(last.get())) return last.release();
    }
    // No announcement seen (the program had the focus before we started):
    // look for the focused object in the target program's tree.
    if (owner == 0) return nullptr;
    GRef<AtspiAccessible> app(applicationOfProcess(owner));
    via = app ? "a search of the program" : "a search of the bus, without the program on it";
    if (!app) return nullptr;
    WalkBudget budget;
    AtspiAccessible* focused = findFocused(app.get(), 0, budget);
    if (focused) setLast(focused, owner);
    return focused;
  }
};

AtspiControlText::AtspiControlText(X11Focus* focus) : impl_(std::make_unique<Impl>()) {
  impl_->focus = focus;
  impl_->connection = sharedBusConnection();
  QObject::connect(&impl_->connected, &QTimer::timeout, [impl = impl_.get()] { impl->checkConnected(); });
  impl_->connected.start(20);
  impl_->checkConnected();
}

AtspiControlText::~AtspiControlText() {
  stopListening(impl_->listener);
  impl_->setLast(nullptr, 0);
}

bool AtspiControlText::busAvailable() const {
  impl_->checkConnected();
  return impl_->bus;
}

void AtspiControlText::setTimeout(int ms) { atspi_set_timeout(ms, ms * 4); }

std::string AtspiControlText::whyUnreadable() const { return impl_->why; }

bool AtspiControlText::noTextFieldFocused() const { return impl_->noField; }

void AtspiControlText::noteKeyTarget(WindowId window) {
  Impl& i = *impl_;
  i.keyCell.reset();
  if (!i.bus || !i.focus || window == 0) return;
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  const guint owner = static_cast<guint>(i.focus->processOf(window));
  if (owner == 0 || owner == static_cast<guint>(::getpid())) return;
  GRef<AtspiAccessible> focused(i.focusedObject(owner));
  i.keyCell.reset(i.cells.cellUnderKeys(focused.get()));
}

void AtspiControlText::awaitKeyHandled() {
  // The key was acted on once its cell is no longer the active one.
  // (Announcements are no sign: a sheet can still be announcing the cells
  // it moved over before the key.)
  GRef<AtspiAccessible> cell(std::move(impl_->keyCell));
  if (!cell) return;
  QDeadlineTimer deadline(KeyHandledWaitMs);
  QTimer wake;
  wake.start(10);
  bool moved = false;
  while (!(moved = !isFocused(cell.get())) && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  if (PressLogOn())
    PressLog(moved ? "typing: the sheet moved off its active cell" : "typing: the sheet's active cell stayed");
}

std::optional<ControlText> AtspiControlText::read(WindowId window) {
  QElapsedTimer took;
  took.start();
  impl_->via = "nothing";
  const std::optional<ControlText> t = readNow(window);
  if (PressLogOn())
    PressLog(std::string("read: ") + (t ? "a field" : impl_->noField ? "no field" : "nothing") + " through " +
             impl_->via + " in " + std::to_string(took.elapsed()) + " ms");
  return t;
}

std::optional<ControlText> AtspiControlText::readNow(WindowId window) {
  if (!impl_->bus) impl_->checkConnected();
  impl_->why.clear();
  impl_->noField = false;
  const guint self = static_cast<guint>(::getpid());
  const guint owner = impl_->focus && window ? static_cast<guint>(impl_->focus->processOf(window)) : 0;
  if (owner == self) {
    impl_->via = "our own window";
    return ownFocusedText();
  }

  if (impl_->bus) {
    // Announcements already here (a window deactivated by the key grab) count.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Focus announcements from here on: the calls below hand over those
    // that come in meanwhile, and those count as much as later ones.
    unsigned seen = impl_->focusEvents;
    GRef<AtspiAccessible> focused(impl_->focusedObject(owner));
    if (focused)
      if (auto t = impl_->fieldText(focused.get())) return t;
    GRef<AtspiAccessible> app(owner != 0 ? Impl::applicationOfProcess(owner) : nullptr);
    if (app && !(impl_->why = exposureStep(app.get())).empty() && selectionRead) {
      // A Chromium that shows nothing: its field through the keyboard. Where
      // that fails, an older selection of the program is no stand-in: it may
      // be anywhere in it.
      impl_->via = "the keyboard";
      if (auto t = selectionRead->read(window)) {
        impl_->why.clear();
        return t;
      }
      return std::nullopt;
    }
    // A program started a moment ago and not on the bus yet may get there
    // within the wait: it is searched for again now and then. (Programs that
    // are never on the bus, terminals among them, are not waited for.)
    bool searching = false;
    if (!app && owner != 0) {
      const auto age = ProcessAgeMs(static_cast<int>(owner));
      searching = age && *age < NewProgramMs;
    }
    if ((app && impl_->why.empty()) || searching) {
      // The program is on the bus but its field does not have the focus
      // (yet): it may be between getting its window back and giving the
      // field the focus. Wait for its next focus announcement, within a bound.
      QDeadlineTimer deadline(FocusReturnWaitMs);
      QDeadlineTimer searchAgain(LateSearchMs);
      QTimer wake;
      wake.start(10);
      while (!deadline.hasExpired()) {
        if (impl_->focusEvents == seen)
          QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (impl_->focusEvents != seen) {
          seen = impl_->focusEvents;
          if (impl_->lastFocusedPid != owner) continue;
        } else if (!searching || !searchAgain.hasExpired()) {
          continue;
        } else {
          searchAgain.setRemainingTime(LateSearchMs);
          if (!app) {
            app.reset(Impl::applicationOfProcess(owner));
            if (!app) continue;
            // A Chromium that shows nothing gets the notice naming its flag.
            if (!(impl_->why = exposureStep(app.get())).empty()) break;
          }
        }
        GRef<AtspiAccessible> now(impl_->focusedObject(owner));
        if (!now) continue;
        searching = false;
        focused = std::move(now);
        if (auto t = impl_->fieldText(focused.get())) return t;
      }
    }
    // Whatever holds the focus in the end: the text of a page clicked
    // outside its fields is no field.
    if (focused)
      if (auto t = impl_->fieldText(focused.get())) return t;
    impl_->noField = focused && impl_->why.empty();
  }

  if (usePrimarySelection)
    if (auto s = X11PrimaryText(window, impl_->focus)) {
      impl_->via = "the primary selection";
      // The selection stands in for the field: what is typed goes after it.
      if (selectionRead) selectionRead->collapse(window);
      return ControlText{*s, static_cast<int>(s->size())};
    }
  return std::nullopt;
}

}  // namespace orvex::platform
