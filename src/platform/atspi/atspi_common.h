#pragma once
// What both readers of other programs' fields over the accessibility bus
// (AT-SPI) share: references, errors, object states, the bounded search for
// the focused object, our own focused field and the one bus connection.
// GLib before Qt: include this header ahead of any Qt header, since Qt's
// keyword macros clash with GLib's.
#include <atspi/atspi.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/control_text.h"

namespace orvex::platform {

constexpr int MaxNodesVisited = 400;  // bound of a search when no focus event was seen
// Bound of the time one search may take in all. Each call is bounded by the
// bus timeout, but a program that answers every call late (busy starting, or
// on a loaded machine) would stretch a search of hundreds of objects over
// many seconds, with the press silent all that time.
constexpr std::chrono::milliseconds MaxSearchTime{2000};
// How often a read that waits for a program to turn up on the bus (one that
// showed its window before it joined) searches the bus again.
constexpr int LateSearchMs = 60;

// What a search of the tree may still spend: objects visited, and time.
struct WalkBudget {
  using Clock = std::chrono::steady_clock;
  explicit WalkBudget(int nodes = MaxNodesVisited, Clock::time_point until = Clock::now() + MaxSearchTime)
      : nodes(nodes), until(until) {}
  int nodes;
  Clock::time_point until;
  bool left() const { return nodes > 0 && Clock::now() < until; }
  // One object more; false once either bound is spent.
  bool spend() { return --nodes >= 0 && Clock::now() < until; }
};

template <typename T>
struct GUnref {
  void operator()(T* p) const {
    if (p) g_object_unref(p);
  }
};
template <typename T>
using GRef = std::unique_ptr<T, GUnref<T>>;

// A reference of the caller's own. Any call on the bus can run the event
// handlers (libatspi hands over the events it held back as each call
// returns), and they replace or drop the objects kept in members: such an
// object is passed to a call, or used after one, only through this.
inline GRef<AtspiAccessible> ref(AtspiAccessible* acc) {
  return GRef<AtspiAccessible>(acc ? static_cast<AtspiAccessible*>(g_object_ref(acc)) : nullptr);
}

void clearError(GError*& e);

bool hasState(AtspiAccessible* acc, AtspiStateType state);
inline bool isFocused(AtspiAccessible* acc) { return hasState(acc, ATSPI_STATE_FOCUSED); }
inline bool isShowing(AtspiAccessible* acc) { return hasState(acc, ATSPI_STATE_SHOWING); }

// Asks the bus daemon, never the object itself; 0 when unknown.
guint processOf(AtspiAccessible* acc);

// The object's text, as much as a field holds, in Latin-1.
std::optional<ControlText> textOf(AtspiAccessible* acc);

// Depth-first search for the focused object below acc, through showing
// objects only (below depth 0), an application's active windows first, and
// within `budget`. Of a focused object with a focused one below it, the one
// below. Returns a new reference or null.
AtspiAccessible* findFocused(AtspiAccessible* acc, int depth, WalkBudget& budget);

// Our own focused field, read directly (never over the bus: the answers would
// have to come from the thread that is waiting for them).
std::optional<ControlText> ownFocusedText();

// The top-level window (frame, dialog, ...) that holds acc: the ancestor whose
// parent is the application. A new reference, or null.
AtspiAccessible* topLevelOf(AtspiAccessible* acc);
// Whether acc holds the focus only on its way to a field (a browser's
// window, document or panel while the page gives the focus on), or has no
// text at all.
bool isPassingFocus(AtspiAccessible* acc);
// Whether acc's top-level window is the active one of the desktop.
bool inActiveWindow(AtspiAccessible* acc);

// Follows the focus: onEvent receives every object that gains or loses it
// (event->detail1 tells which) and every top-level window that is activated
// or deactivated (isWindowEvent), and owns the event. Null on failure.
AtspiEventListener* listenToFocus(AtspiEventListenerCB onEvent, void* data);
bool isWindowEvent(const AtspiEvent* event, bool& activated);

// Why a calling program exposes no field where the user can do something
// about it (a browser that shows its pages only on request): a sentence
// naming the program and the step, or empty. app: the program's application
// object on the bus.
std::string exposureStep(AtspiAccessible* app);
// The application object that holds acc; a new reference, or null.
AtspiAccessible* applicationOf(AtspiAccessible* acc);

// Turns on the accessibility bus's switch (org.a11y.Status IsEnabled), which
// programs read to decide whether to expose their windows, the way a screen
// reader does when it starts. It is only ever turned on, never off.
void turnOnAccessibility();
// Stops and frees what listenToFocus returned; null is allowed.
void stopListening(AtspiEventListener* listener);

// Connecting to the accessibility bus can hang for the D-Bus default time-out
// (25 s) when the bus launcher misbehaves, so it happens on a thread of its
// own; until it is done, reads go without the bus.
struct BusConnection {
  std::atomic<int> state{0};  // 0 connecting, 1 connected, 2 failed
};

// The process's one connection, its connecting started on the first call,
// which also turns the accessibility switch on (turnOnAccessibility).
std::shared_ptr<BusConnection> sharedBusConnection();

}  // namespace orvex::platform
