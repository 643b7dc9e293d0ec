#include "platform/atspi/atspi_common.h"  // GLib before Qt
#include "platform/atspi/atspi_active_cell.h"
#include "platform/atspi/atspi_focus_text.h"
#include "platform/atspi/selection_read.h"

#include "base/press_log.h"

#include <unistd.h>

#include <memory>
#include <string>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <QGuiApplication>
#include <QWindow>
#include <QTimer>

namespace orvex::platform {

namespace {
// How long a read waits for a field to take the focus in the active window:
// browsers give it to their window or a panel first and to the field 10-120
// ms later.
constexpr int LateFocusWaitMs = 250;
// A window deactivated for less than this may be on its way to another
// window of the same program (a pop-up) rather than to another program.
// Past it, the window must still say it is inactive.
constexpr int DeactivationGraceMs = 150;
}  // namespace

struct AtspiFocusText::Impl {
  std::shared_ptr<BusConnection> connection;
  bool bus = false;
  QTimer connected;
  AtspiEventListener* listener = nullptr;
  AtspiAccessible* last = nullptr;  // owned reference; another program's
  AtspiAccessible* lastTop = nullptr;  // last's top-level window, owned, once known
  bool anyEvent = false;            // a focus event has come in
  ActiveCells cells;                // what a focused table or pane stands for
  unsigned focusEvents = 0;
  // The top-level window activated last and not deactivated since (owned;
  // null when none, or when it is one of ours), and its program; the program
  // active at the press.
  AtspiAccessible* active = nullptr;
  guint activePid = 0;
  guint pressPid = 0;
  // The window of another program activated last (owned), and its program:
  // our own windows never count. Qt on Xwayland announces its window as
  // activated while the desktop (KDE) keeps the keyboard on a Wayland
  // program, and the typing checks the focus of our windows by itself.
  AtspiAccessible* other = nullptr;
  guint otherPid = 0;
  // The window deactivated last (owned) while it was the active one, its
  // program, and since when; cleared when its program activates a window.
  AtspiAccessible* deactivated = nullptr;
  guint deactivatedPid = 0;
  QElapsedTimer sinceDeactivated;
  std::string why;
  bool noField = false;  // the last read found the focus on something that is no field
  // Until when the read under way may search the trees: all its searches
  // together stay within one bound.
  WalkBudget::Clock::time_point readUntil = WalkBudget::Clock::time_point::max();
  const char* via = "";  // how the last focused() found its object, for the press record

  static void OnEvent(AtspiEvent* event, void* self) {
    auto* impl = static_cast<Impl*>(self);
    bool activated = false;
    if (event->source && isWindowEvent(event, activated)) {
      const guint pid = processOf(event->source);
      const bool ours = pid == static_cast<guint>(::getpid());
      if (activated) {
        impl->setActive(ours ? nullptr : event->source);
        impl->activePid = pid;
        if (!ours && pid != 0) {
          Set(impl->other, event->source);
          impl->otherPid = pid;
          if (pid == impl->deactivatedPid) impl->clearDeactivated();
        } else if (ours) {
          // The calling window gave the keyboard to one of ours (the ZIP
          // entry box): the typing waits until the desktop gives it back,
          // and the calling window may announce that late.
          impl->clearDeactivated();
        }
      } else if (event->source == impl->active) {
        Set(impl->deactivated, impl->active);
        impl->deactivatedPid = impl->activePid;
        impl->sinceDeactivated.start();
        impl->setActive(nullptr);
        impl->activePid = 0;
      }
    } else if (event->source && event->detail1 == 1) {
      impl->anyEvent = true;
      ++impl->focusEvents;
      // Asking the bus daemon for the process is safe; asking the object
      // itself would not be if it were ours.
      const guint pid = processOf(event->source);
      if (pid != 0 && pid != static_cast<guint>(::getpid())) impl->setLast(event->source);
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
  }
  static void Set(AtspiAccessible*& slot, AtspiAccessible* acc) {
    if (acc) g_object_ref(acc);
    if (slot) g_object_unref(slot);
    slot = acc;
  }
  void setLast(AtspiAccessible* acc) {
    if (acc == last) return;
    Set(last, acc);
    Set(lastTop, nullptr);
    // Its window is looked up now, off the press: a field deep in a web page
    // is many calls from its window, each waiting on a program that is busy
    // with the keys of the press.
    if (acc) QTimer::singleShot(0, &connected, [this, acc] {
      if (acc != last) return;
      GRef<AtspiAccessible> top(topOfLast());  // kept in lastTop for the press
    });
  }
  // The top-level window of last (a new reference; null when unknown). The
  // walk up can run the event handlers: what it finds is kept only for the
  // object it started from.
  AtspiAccessible* topOfLast() {
    if (!lastTop && last) {
      GRef<AtspiAccessible> of = ref(last);
      GRef<AtspiAccessible> top(topLevelOf(of.get()));
      if (of.get() != last) return top.release();
      if (!lastTop) lastTop = ref(top.get()).release();
    }
    return ref(lastTop).release();
  }
  void setActive(AtspiAccessible* acc) { Set(active, acc); }
  void clearDeactivated() {
    Set(deactivated, nullptr);
    deactivatedPid = 0;
    sinceDeactivated.invalidate();
  }
  void checkConnected() {
    const int state = connection->state.load();
    if (state == 0 || bus) return;
    connected.stop();
    if (state != 1) return;
    atspi_set_timeout(500, 2000);
    listener = listenToFocus(&Impl::OnEvent, this);
    cells.listen();
    bus = true;
  }
  // Whether acc lies in the window that is active now: its top-level window
  // says so, and no other program's window has been activated since (a
  // program may announce the activation from another object of its own).
  bool inTheActiveWindow(AtspiAccessible* acc) {
    GRef<AtspiAccessible> top(acc == last ? topOfLast() : topLevelOf(acc));
    if (!top || !hasState(top.get(), ATSPI_STATE_ACTIVE)) return false;
    return !active || top.get() == active || processOf(top.get()) == activePid;
  }
  // The focused object of the active window: the one announced last while
  // it still has the focus, else the focused object found in the active
  // window (no focus event seen yet: the program had the focus before we
  // started). A new reference or null.
  AtspiAccessible* focused() {
    if (GRef<AtspiAccessible> announced = ref(last); announced && isFocused(announced.get())) {
      // A program in the background may keep the state on its field: it
      // counts only in the active window.
      via = "the object announced last";
      return inTheActiveWindow(announced.get()) ? announced.release() : nullptr;
    }
    // A window deactivated as it is asked is dropped from active meanwhile.
    if (GRef<AtspiAccessible> window = ref(active); window && hasState(window.get(), ATSPI_STATE_ACTIVE)) {
      via = "a search of the active window";
      WalkBudget budget(MaxNodesVisited, readUntil);
      if (AtspiAccessible* f = findFocused(window.get(), 1, budget)) return f;
    }
    via = "a search of every program";
    return search();
  }
  // The field's text; its program is from now on the one typing must find
  // active (its window's activation may be announced only after the press).
  // An object that passes the focus on but has text of its own (a web
  // document) is not the field; one without text stands for what
  // ActiveCells finds (a sheet's active cell).
  std::optional<ControlText> fieldText(AtspiAccessible* field) {
    if (isPassingFocus(field)) {
      GRef<AtspiText> text(atspi_accessible_get_text_iface(field));
      if (text) return std::nullopt;
    }
    auto t = cells.textOf(field);
    if (t) pressPid = processOf(field);
    return t;
  }
  // Whether the active window's program is one that shows its windows'
  // contents only on request and was not asked (why then says so).
  bool exposesNothing() {
    GRef<AtspiAccessible> window = ref(active);
    if (!window) return false;
    GRef<AtspiAccessible> app(applicationOf(window.get()));
    why = exposureStep(app.get());
    return !why.empty();
  }
  AtspiAccessible* search() {
    GRef<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop) return nullptr;
    GError* err = nullptr;
    gint apps = atspi_accessible_get_child_count(desktop.get(), &err);
    clearError(err);
    const guint self = static_cast<guint>(::getpid());
    for (gint i = 0; i < apps && WalkBudget::Clock::now() < readUntil; ++i) {
      GRef<AtspiAccessible> app(atspi_accessible_get_child_at_index(desktop.get(), i, &err));
      if (err) {
        clearError(err);
        continue;
      }
      if (!app || processOf(app.get()) == self) continue;
      gint windows = atspi_accessible_get_child_count(app.get(), &err);
      clearError(err);
      for (gint w = 0; w < windows; ++w) {
        GRef<AtspiAccessible> window(atspi_accessible_get_child_at_index(app.get(), w, &err));
        clearError(err);
        if (!window || !hasState(window.get(), ATSPI_STATE_ACTIVE)) continue;
        WalkBudget budget(MaxNodesVisited, readUntil);
        if (AtspiAccessible* f = findFocused(window.get(), 1, budget)) return f;
      }
    }
    return nullptr;
  }
};

AtspiFocusText::AtspiFocusText() : impl_(std::make_unique<Impl>()) {
  impl_->connection = sharedBusConnection();
  QObject::connect(&impl_->connected, &QTimer::timeout, [impl = impl_.get()] { impl->checkConnected(); });
  impl_->connected.start(20);
  impl_->checkConnected();
}

AtspiFocusText::~AtspiFocusText() {
  stopListening(impl_->listener);
  impl_->setLast(nullptr);
  impl_->setActive(nullptr);
  Impl::Set(impl_->other, nullptr);
  impl_->clearDeactivated();
}

bool AtspiFocusText::busAvailable() const {
  impl_->checkConnected();
  return impl_->bus;
}

std::string AtspiFocusText::whyUnreadable() const { return impl_->why; }

bool AtspiFocusText::noTextFieldFocused() const { return impl_->noField; }

void AtspiFocusText::notePress() { impl_->pressPid = impl_->activePid == impl_->otherPid ? impl_->otherPid : 0; }

bool AtspiFocusText::focusKept() const {
  Impl& i = *impl_;
  // Which program was active at the press is not known.
  if (i.pressPid == 0) return true;
  // Another program's window was activated and still says so (a window that
  // is active only for a moment, a transient one, does not take the
  // keyboard). Windows of the calling program (its pop-ups and dialogs) are
  // still the calling program. The window is asked only in this case.
  if (GRef<AtspiAccessible> other = ref(i.other); other && i.otherPid != 0 && i.otherPid != i.pressPid) {
    if (hasState(other.get(), ATSPI_STATE_ACTIVE)) return false;
    // Unless another window was activated while it was asked.
    if (i.other == other.get()) {
      Impl::Set(i.other, nullptr);
      i.otherPid = 0;
    }
  }
  // The calling program's window was deactivated, nothing of it came back
  // and the window still says it is inactive: the focus went to a program
  // that does not announce itself.
  if (GRef<AtspiAccessible> left = ref(i.deactivated); left && i.deactivatedPid == i.pressPid &&
      i.sinceDeactivated.isValid() && i.sinceDeactivated.elapsed() >= DeactivationGraceMs) {
    if (!hasState(left.get(), ATSPI_STATE_ACTIVE)) return false;
    if (i.deactivated == left.get()) i.clearDeactivated();
  }
  return true;
}

std::optional<ControlText> AtspiFocusText::read(WindowId window) {
  QElapsedTimer took;
  took.start();
  impl_->readUntil = WalkBudget::Clock::now() + MaxSearchTime;
  const std::optional<ControlText> t = readNow(window);
  const bool cutShort = WalkBudget::Clock::now() >= impl_->readUntil;
  impl_->readUntil = WalkBudget::Clock::time_point::max();
  if (PressLogOn())
    PressLog(std::string("read: ") + (t ? "a field" : impl_->noField ? "no field" : "nothing") + " through " +
             impl_->via + " in " + std::to_string(took.elapsed()) + " ms" + (cutShort ? " (searches cut short)" : ""));
  return t;
}

std::optional<ControlText> AtspiFocusText::readNow(WindowId window) {
  impl_->why.clear();
  impl_->noField = false;
  impl_->via = "nothing";
  // One of our windows has the focus: its field, without the bus. The
  // caller's window must say so too: on Xwayland, Qt keeps its focus window
  // when the desktop gives the focus to a Wayland program.
  const QWindow* own = QGuiApplication::focusWindow();
  if (own && window == static_cast<WindowId>(own->winId())) {
    impl_->via = "our own window";
    return ownFocusedText();
  }
  impl_->checkConnected();
  if (!impl_->bus) return std::nullopt;
  // Focus announcements from here on: the calls below hand over those that
  // come in meanwhile, and those count as much as later ones.
  unsigned seen = impl_->focusEvents;
  GRef<AtspiAccessible> found(impl_->focused());
  if (found)
    if (auto t = impl_->fieldText(found.get())) return t;
  // A Chromium that shows nothing announces no field either: its field
  // through the keyboard, without waiting for one.
  const auto throughTheKeyboard = [&]() -> std::optional<ControlText> {
    if (compositorFocus) {
      const std::optional<long> pid = compositorFocus();
      if (!pid || *pid != static_cast<long>(impl_->activePid)) {
        // The caller is some program off the bus, not that Chromium.
        impl_->via = "nothing, the compositor's focus not on the Chromium on the bus,";
        impl_->why.clear();
        return std::nullopt;
      }
    }
    impl_->via = "the keyboard";
    std::optional<ControlText> t = selectionRead->read(window);
    if (t) impl_->why.clear();
    return t;
  };
  if (!found && selectionRead && impl_->exposesNothing()) return throughTheKeyboard();
  // The focus may still be on its way to the field: wait for the next focus
  // announcement, within a bound. While nothing at all was found, the
  // programs are also searched again now and then: a program started a
  // moment ago may have shown its window before it was on the bus, and then
  // announces nothing of the focus it already has.
  QDeadlineTimer deadline(LateFocusWaitMs);
  QDeadlineTimer searchAgain(LateSearchMs);
  QTimer wake;
  wake.start(10);
  // A window activated anew (Chromium announces it again as it loads a
  // page) may turn out to be such a Chromium.
  const AtspiAccessible* activeAtFirst = impl_->active;
  while (!deadline.hasExpired()) {
    if (impl_->focusEvents == seen)
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    if (!found && selectionRead && impl_->active && impl_->active != activeAtFirst) {
      activeAtFirst = impl_->active;
      if (impl_->exposesNothing()) return throughTheKeyboard();
    }
    const bool announced = impl_->focusEvents != seen;
    if (!announced && (found || !searchAgain.hasExpired())) continue;
    seen = impl_->focusEvents;
    searchAgain.setRemainingTime(LateSearchMs);
    GRef<AtspiAccessible> now(impl_->focused());
    if (!now) continue;
    found = std::move(now);
    if (auto t = impl_->fieldText(found.get())) return t;
  }
  if (found) {
    // A panel that keeps the focus mark while a field inside it has it too
    // (the field took the focus before the program was exposed).
    if (isPassingFocus(found.get())) {
      GError* err = nullptr;
      const gint n = atspi_accessible_get_child_count(found.get(), &err);
      clearError(err);
      WalkBudget budget(MaxNodesVisited, impl_->readUntil);
      for (gint c = 0; c < n && budget.left(); ++c) {
        GRef<AtspiAccessible> child(atspi_accessible_get_child_at_index(found.get(), c, &err));
        clearError(err);
        if (!child) continue;
        if (GRef<AtspiAccessible> inner{findFocused(child.get(), 1, budget)}) {
          found = std::move(inner);
          break;
        }
      }
    }
    if (found.get() != impl_->last) impl_->setLast(found.get());
    if (auto t = impl_->fieldText(found.get())) return t;
  }
  impl_->exposesNothing();
  impl_->noField = found && impl_->why.empty();
  return std::nullopt;
}

}  // namespace orvex::platform
