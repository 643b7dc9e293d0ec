#include "platform/qt/atspi_common.h"  // GLib before Qt

#include <algorithm>
#include <thread>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QTextEdit>

namespace orvex::platform {

namespace {
constexpr int MaxDepth = 12;
constexpr const char* FocusEvent = "object:state-changed:focused";
}  // namespace

void clearError(GError*& e) {
  if (e) g_error_free(e);
  e = nullptr;
}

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

std::optional<ControlText> textOf(AtspiAccessible* acc) {
  GRef<AtspiText> text(atspi_accessible_get_text_iface(acc));
  if (!text) return std::nullopt;
  GError* err = nullptr;
  gint count = atspi_text_get_character_count(text.get(), &err);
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
  ControlText out{QString::fromUtf8(chars ? chars : "").toLatin1().toStdString(), count};
  g_free(chars);
  return out;
}

namespace {

// The first focused object below acc (acc left out), as findFocused.
AtspiAccessible* focusedBelow(AtspiAccessible* acc, int depth, int& budget) {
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
    for (gint i = 0; i < n && budget > 0; ++i) {
      GRef<AtspiAccessible> child(atspi_accessible_get_child_at_index(acc, i, &err));
      if (onRequest) --budget;
      if (err) {
        clearError(err);
        continue;
      }
      if (!child || (depth > 0 && !isShowing(child.get()))) continue;
      if (depth == 0 && hasState(child.get(), ATSPI_STATE_ACTIVE) != (pass == 0)) continue;
      if (AtspiAccessible* f = findFocused(child.get(), depth + 1, budget)) return f;
    }
  }
  return nullptr;
}

}  // namespace

AtspiAccessible* findFocused(AtspiAccessible* acc, int depth, int& budget) {
  if (--budget < 0 || depth > MaxDepth) return nullptr;
  if (!isFocused(acc)) return focusedBelow(acc, depth, budget);
  // A pane can stay marked focused after the field inside it took the focus
  // (LibreOffice's panes do): then the focused object below it is the one
  // meant. A table's focused cell is its own business (ActiveCells).
  GRef<AtspiText> text(atspi_accessible_get_text_iface(acc));
  if (!text && !hasState(acc, ATSPI_STATE_MANAGES_DESCENDANTS)) {
    if (AtspiAccessible* inner = focusedBelow(acc, depth, budget)) return inner;
  }
  return static_cast<AtspiAccessible*>(g_object_ref(acc));
}

std::optional<ControlText> ownFocusedText() {
  QWidget* w = QApplication::focusWidget();
  QString s;
  if (auto* e = qobject_cast<QLineEdit*>(w)) s = e->text();
  else if (auto* t = qobject_cast<QTextEdit*>(w)) s = t->toPlainText();
  else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) s = p->toPlainText();
  else return std::nullopt;
  return ControlText{s.left(ControlText::MaxRead).toLatin1().toStdString(), static_cast<int>(s.size())};
}

AtspiEventListener* listenToFocus(AtspiEventListenerCB onEvent, void* data) {
  AtspiEventListener* listener = atspi_event_listener_new(onEvent, data, nullptr);
  GError* err = nullptr;
  atspi_event_listener_register(listener, FocusEvent, &err);
  clearError(err);
  return listener;
}

void stopListening(AtspiEventListener* listener) {
  if (!listener) return;
  GError* err = nullptr;
  atspi_event_listener_deregister(listener, FocusEvent, &err);
  clearError(err);
  g_object_unref(listener);
}

std::shared_ptr<BusConnection> sharedBusConnection() {
  static const std::shared_ptr<BusConnection> shared = [] {
    auto c = std::make_shared<BusConnection>();
    std::thread([c] {
      const bool ok = (atspi_is_initialized() || atspi_init() <= 1) && atspi_get_a11y_bus() != nullptr;
      c->state.store(ok ? 1 : 2);
    }).detach();
    return c;
  }();
  return shared;
}

}  // namespace orvex::platform
