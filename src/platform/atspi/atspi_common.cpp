/*
 * Gives the AT-SPI readers small wrappers around libatspi calls. Each wrapper clears any GError it
 * gets and turns a failure into null, 0, ATSPI_ROLE_INVALID or an empty optional, so callers only
 * need to test the result. Objects handed back are new references the caller must unref, usually
 * through GRef. findFocused and focusedBelow call each other and share one WalkBudget, so a whole
 * search stops at its node or time bound. listenToFocus and stopListening register and deregister
 * the same three event types. sharedBusConnection starts the bus connection once, on a detached
 * thread, and publishes the outcome through an atomic state.
 */
#include "platform/atspi/atspi_common.h"  // GLib before Qt

#include <algorithm>
#include <string_view>
#include <thread>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QTextEdit>

namespace orvex::platform {

namespace {
// Deepest level findFocused descends to, counted from the depth its first caller passes in.
constexpr int MaxDepth = 12;
// Bounds topLevelOf's climb, so a parent chain that never reaches an application object ends with
// null instead of running on.
constexpr int MaxAncestors = 64;
constexpr const char* FocusEvent = "object:state-changed:focused";
constexpr const char* ActivateEvent = "window:activate";
constexpr const char* DeactivateEvent = "window:deactivate";

// Returns a new reference or null; a parent that came back together with an error is released
// rather than returned.
AtspiAccessible* ParentOf(AtspiAccessible* acc) {
  GError* err = nullptr;
  AtspiAccessible* parent = atspi_accessible_get_parent(acc, &err);
  if (err) {
    clearError(err);
    if (parent) g_object_unref(parent);
    return nullptr;
  }
  return parent;
}

// ATSPI_ROLE_INVALID on error, which matches no case in isPassingFocus and is never taken for the
// application in topLevelOf.
AtspiRole RoleOf(AtspiAccessible* acc) {
  GError* err = nullptr;
  const AtspiRole role = atspi_accessible_get_role(acc, &err);
  if (err) {
    clearError(err);
    return ATSPI_ROLE_INVALID;
  }
  return role;
}
}  // namespace

// Takes the pointer by reference and resets it, so the same variable can be reused for the next
// call; null is accepted.
void clearError(GError*& e) {
  if (e) g_error_free(e);
  e = nullptr;
}

// False when the state set cannot be had, so an object that stopped answering counts as having no
// state.
bool hasState(AtspiAccessible* acc, AtspiStateType state) {
  GRef<AtspiStateSet> states(atspi_accessible_get_state_set(acc));
  return states && atspi_state_set_contains(states.get(), state);
}

guint processOf(AtspiAccessible* acc) {
  GError* err = nullptr;
  guint pid = atspi_accessible_get_process_id(acc, &err);
  if (err) {
    clearError(err);
    return 0;
  }
  return pid;
}

// Reads at most MaxRead characters but records the full character count, so a caller can tell when
// the text was cut short.
std::optional<ControlText> textOf(AtspiAccessible* acc) {
  GRef<AtspiText> text(atspi_accessible_get_text_iface(acc));
  if (!text) return std::nullopt;
  GError* err = nullptr;
  gint count = atspi_text_get_character_count(text.get(), &err);
  // A negative count is treated like an error: no text rather than a wrong length.
  if (err || count < 0) {
    clearError(err);
    return std::nullopt;
  }
  gchar* chars = atspi_text_get_text(text.get(), 0, std::min(count, ControlText::MaxRead), &err);
  if (err) {
    clearError(err);
    g_free(chars);
    return std::nullopt;
  }
  // A null result from the bus is read as empty text.
  ControlText out{QString::fromUtf8(chars ? chars : "").toLatin1().toStdString(), count};
  g_free(chars);
  return out;
}

namespace {

// The first focused object below acc (acc left out), as findFocused.
AtspiAccessible* focusedBelow(AtspiAccessible* acc, int depth, WalkBudget& budget) {
  // An object that makes its children on request (a sheet with billions of
  // cells) is charged for every child looked at, shown or not.
  const bool onRequest = hasState(acc, ATSPI_STATE_MANAGES_DESCENDANTS);
  GError* err = nullptr;
  gint n = atspi_accessible_get_child_count(acc, &err);
  if (err) {
    clearError(err);
    return nullptr;
  }
  // An application's active window first: another window of the same
  // program could use up the budget before it.
  for (int pass = depth == 0 ? 0 : 1; pass < 2; ++pass) {
    for (gint i = 0; i < n && budget.left(); ++i) {
      GRef<AtspiAccessible> child(atspi_accessible_get_child_at_index(acc, i, &err));
      // For an object that makes its children on request, each child costs an extra node, even a
      // null or hidden one, on top of the node the child spends in findFocused.
      if (onRequest) --budget.nodes;
      if (err) {
        clearError(err);
        continue;
      }
      if (!child || (depth > 0 && !isShowing(child.get()))) continue;
      // At depth 0 the first pass visits only active windows and the second only inactive ones, so
      // every child is seen once. Deeper down, only the second pass runs and no child is skipped
      // for being active or not.
      if (depth == 0 && hasState(child.get(), ATSPI_STATE_ACTIVE) != (pass == 0)) continue;
      // Depth-first: the first focused object found ends the whole search.
      if (AtspiAccessible* f = findFocused(child.get(), depth + 1, budget)) return f;
    }
  }
  return nullptr;
}

}  // namespace

AtspiAccessible* findFocused(AtspiAccessible* acc, int depth, WalkBudget& budget) {
  // Spending comes first, so even an object that turns out unfocused uses up one node of the
  // budget.
  if (!budget.spend() || depth > MaxDepth) return nullptr;
  if (!isFocused(acc)) return focusedBelow(acc, depth, budget);
  // A pane can stay marked focused after the field inside it took the focus
  // (LibreOffice's panes do): then the focused object below it is the one
  // meant. A table's focused cell is its own business (ActiveCells).
  GRef<AtspiText> text(atspi_accessible_get_text_iface(acc));
  // An object with text, or one that manages its descendants (a table), is returned as it is, and
  // its cells are never walked. Any other focused object gives way to a focused one below it, if
  // one is found.
  if (!text && !hasState(acc, ATSPI_STATE_MANAGES_DESCENDANTS)) {
    if (AtspiAccessible* inner = focusedBelow(acc, depth, budget)) return inner;
  }
  return static_cast<AtspiAccessible*>(g_object_ref(acc));
}

// Only QLineEdit, QTextEdit and QPlainTextEdit are read; any other focus widget, or none, gives no
// text.
std::optional<ControlText> ownFocusedText() {
  QWidget* w = QApplication::focusWidget();
  QString s;
  if (auto* e = qobject_cast<QLineEdit*>(w)) s = e->text();
  else if (auto* t = qobject_cast<QTextEdit*>(w)) s = t->toPlainText();
  else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) s = p->toPlainText();
  else return std::nullopt;
  // The text is cut to MaxRead, but the count reported is the full length, matching textOf.
  return ControlText{s.left(ControlText::MaxRead).toLatin1().toStdString(), static_cast<int>(s.size())};
}

// For a field inside a panel inside a frame whose parent is the application, this returns the
// frame. A missing parent, or MaxAncestors steps without reaching the application, gives null.
AtspiAccessible* topLevelOf(AtspiAccessible* acc) {
  GRef<AtspiAccessible> cur(static_cast<AtspiAccessible*>(g_object_ref(acc)));
  for (int i = 0; i < MaxAncestors && cur; ++i) {
    GRef<AtspiAccessible> parent(ParentOf(cur.get()));
    if (!parent) return nullptr;
    if (RoleOf(parent.get()) == ATSPI_ROLE_APPLICATION) return cur.release();
    cur = std::move(parent);
  }
  return nullptr;
}

AtspiAccessible* applicationOf(AtspiAccessible* acc) {
  GError* err = nullptr;
  AtspiAccessible* app = atspi_accessible_get_application(acc, &err);
  if (err) {
    clearError(err);
    if (app) g_object_unref(app);
    return nullptr;
  }
  return app;
}

// Being editable rules the object out before its role is looked at, so an editable document or
// panel does not pass focus.
bool isPassingFocus(AtspiAccessible* acc) {
  if (hasState(acc, ATSPI_STATE_EDITABLE)) return false;
  switch (RoleOf(acc)) {
    case ATSPI_ROLE_DOCUMENT_WEB:
    case ATSPI_ROLE_DOCUMENT_FRAME:
    case ATSPI_ROLE_FRAME:
    case ATSPI_ROLE_WINDOW:
    case ATSPI_ROLE_PANEL:
    case ATSPI_ROLE_FILLER:
    case ATSPI_ROLE_SECTION:
    case ATSPI_ROLE_INTERNAL_FRAME:
    case ATSPI_ROLE_SCROLL_PANE:
      return true;
    default: break;
  }
  GRef<AtspiText> text(atspi_accessible_get_text_iface(acc));
  return !text;
}

bool inActiveWindow(AtspiAccessible* acc) {
  GRef<AtspiAccessible> top(topLevelOf(acc));
  return top && hasState(top.get(), ATSPI_STATE_ACTIVE);
}

AtspiEventListener* listenToFocus(AtspiEventListenerCB onEvent, void* data) {
  AtspiEventListener* listener = atspi_event_listener_new(onEvent, data, nullptr);
  // Each registration clears its own error, so one failing type does not stop the others being
  // registered.
  for (const char* type : {FocusEvent, ActivateEvent, DeactivateEvent}) {
    GError* err = nullptr;
    atspi_event_listener_register(listener, type, &err);
    clearError(err);
  }
  return listener;
}

bool isWindowEvent(const AtspiEvent* event, bool& activated) {
  if (!event->type) return false;
  const std::string_view type(event->type);
  // A prefix match, so a more specific type such as one with a suffix after "window:activate"
  // still counts. When the event is neither type, activated is left untouched.
  if (type.rfind(ActivateEvent, 0) == 0) activated = true;
  else if (type.rfind(DeactivateEvent, 0) == 0) activated = false;
  else return false;
  return true;
}

void stopListening(AtspiEventListener* listener) {
  if (!listener) return;
  // The same three types as listenToFocus, then the listener's reference is dropped.
  for (const char* type : {FocusEvent, ActivateEvent, DeactivateEvent}) {
    GError* err = nullptr;
    atspi_event_listener_deregister(listener, type, &err);
    clearError(err);
  }
  g_object_unref(listener);
}

std::string exposureStep(AtspiAccessible* app) {
  if (!app) return {};
  GError* err = nullptr;
  gchar* toolkit = atspi_accessible_get_toolkit_name(app, &err);
  clearError(err);
  const bool chromium = toolkit && std::string_view(toolkit) == "Chromium";
  g_free(toolkit);
  if (!chromium) return {};
  // Chromium shows its windows' frames to everyone but fills them (its own
  // controls and the page) only for an assistive technology it has been told
  // about; an empty frame says it was not.
  gint windows = atspi_accessible_get_child_count(app, &err);
  clearError(err);
  // Windows with no children are skipped. Any window with a first child means the frames are
  // filled, and no message is returned. A Chromium application with no windows at all does get the
  // message.
  for (gint w = 0; w < windows; ++w) {
    GRef<AtspiAccessible> window(atspi_accessible_get_child_at_index(app, w, &err));
    clearError(err);
    if (!window) continue;
    gint n = atspi_accessible_get_child_count(window.get(), &err);
    clearError(err);
    if (n <= 0) continue;
    GRef<AtspiAccessible> first(atspi_accessible_get_child_at_index(window.get(), 0, &err));
    clearError(err);
    if (first) return {};
  }
  gchar* name = atspi_accessible_get_name(app, &err);
  clearError(err);
  // An unnamed application is called "Chromium" in the message.
  std::string program = name && *name ? name : "Chromium";
  g_free(name);
  return program + " shows the fields of web pages to Orvex 2000 only when it is started with the option "
                   "--force-renderer-accessibility: start it that way (see \"Reading the focused field\" in the "
                   "manual, docs/reading-fields.md).";
}

void turnOnAccessibility() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  // Without a session bus there is nothing to switch on, and the call returns quietly.
  if (!bus.isConnected()) return;
  QDBusMessage set = QDBusMessage::createMethodCall(
      QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
  set.setArguments({QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"),
                    QVariant::fromValue(QDBusVariant(true))});
  // Nobody waits for the answer: a session without the bus launcher simply
  // has nothing to switch.
  bus.asyncCall(set);
}

std::shared_ptr<BusConnection> sharedBusConnection() {
  // A function-local static, built once even under concurrent first calls; later calls only copy
  // the pointer.
  static const std::shared_ptr<BusConnection> shared = [] {
    auto c = std::make_shared<BusConnection>();
    turnOnAccessibility();
    // Detached, so the first caller never waits. The thread holds its own copy of the pointer
    // while it writes the state. An init result of 0 or 1 counts as success only if the
    // accessibility bus can then be had; otherwise the state becomes 2.
    std::thread([c] {
      const bool ok = (atspi_is_initialized() || atspi_init() <= 1) && atspi_get_a11y_bus() != nullptr;
      c->state.store(ok ? 1 : 2);
    }).detach();
    return c;
  }();
  return shared;
}

}  // namespace orvex::platform
