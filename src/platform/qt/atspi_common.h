#pragma once
// What both readers of other programs' fields over the accessibility bus
// (AT-SPI) share: references, errors, object states, the bounded search for
// the focused object, our own focused field and the one bus connection.
// GLib before Qt: include this header ahead of any Qt header, since Qt's
// keyword macros clash with GLib's.
#include <atspi/atspi.h>

#include <atomic>
#include <memory>
#include <optional>

#include "platform/control_text.h"

namespace orvex::platform {

constexpr int MaxNodesVisited = 400;  // bound of a search when no focus event was seen

template <typename T>
struct GUnref {
  void operator()(T* p) const {
    if (p) g_object_unref(p);
  }
};
template <typename T>
using GRef = std::unique_ptr<T, GUnref<T>>;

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
// within `budget` visited objects. Of a focused object with a focused one
// below it, the one below. Returns a new reference or null.
AtspiAccessible* findFocused(AtspiAccessible* acc, int depth, int& budget);

// Our own focused field, read directly (never over the bus: the answers would
// have to come from the thread that is waiting for them).
std::optional<ControlText> ownFocusedText();

// Follows the focus: onEvent receives every object that gains or loses it
// (event->detail1 tells which), and owns the event. Null on failure.
AtspiEventListener* listenToFocus(AtspiEventListenerCB onEvent, void* data);
// Stops and frees what listenToFocus returned; null is allowed.
void stopListening(AtspiEventListener* listener);

// Connecting to the accessibility bus can hang for the D-Bus default time-out
// (25 s) when the bus launcher misbehaves, so it happens on a thread of its
// own; until it is done, reads go without the bus.
struct BusConnection {
  std::atomic<int> state{0};  // 0 connecting, 1 connected, 2 failed
};

// The process's one connection, its connecting started on the first call.
// atspi_init only connects to the bus; it never turns the desktop's
// accessibility setting on.
std::shared_ptr<BusConnection> sharedBusConnection();

}  // namespace orvex::platform
