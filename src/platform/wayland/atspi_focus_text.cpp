// AT-SPI (GLib) headers first: Qt's keyword macros clash with GLib's.
#include <atspi/atspi.h>

#include "platform/wayland/atspi_focus_text.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

namespace orvex::platform {
namespace {

constexpr int MaxNodesVisited = 400;  // bound of a search when no focus event was seen
constexpr int MaxDepth = 12;

template <typename T>
struct GUnref {
  void operator()(T* p) const {
    if (p) g_object_unref(p);
  }
};
template <typename T>
using GRef = std::unique_ptr<T, GUnref<T>>;

void ClearError(GError*& e) {
  if (e) g_error_free(e);
  e = nullptr;
}

bool HasState(AtspiAccessible* acc, AtspiStateType state) {
  GRef<AtspiStateSet> states(atspi_accessible_get_state_set(acc));
  return states && atspi_state_set_contains(states.get(), state);
}

guint ProcessOf(AtspiAccessible* acc) {
  GError* err = nullptr;
  guint pid = atspi_accessible_get_process_id(acc, &err);
  if (err) {
    ClearError(err);
    return 0;
  }
  return pid;
}

std::optional<ControlText> TextOf(AtspiAccessible* acc) {
  GRef<AtspiText> text(atspi_accessible_get_text_iface(acc));
  if (!text) return std::nullopt;
  GError* err = nullptr;
  gint count = atspi_text_get_character_count(text.get(), &err);
  if (err || count < 0) {
    ClearError(err);
    return std::nullopt;
  }
  gchar* chars = atspi_text_get_text(text.get(), 0, std::min(count, ControlText::MaxRead), &err);
  if (err) {
    ClearError(err);
    g_free(chars);
    return std::nullopt;
  }
  ControlText out{QString::fromUtf8(chars ? chars : "").toLatin1().toStdString(), count};
  g_free(chars);
  return out;
}

// Depth-first search for the focused object below acc, through showing
// objects only and within a budget of visited objects.
AtspiAccessible* FindFocused(AtspiAccessible* acc, int depth, int& budget) {
  if (--budget < 0 || depth > MaxDepth) return nullptr;
  if (HasState(acc, ATSPI_STATE_FOCUSED)) return static_cast<AtspiAccessible*>(g_object_ref(acc));
  GError* err = nullptr;
  gint n = atspi_accessible_get_child_count(acc, &err);
  if (err) {
    ClearError(err);
    return nullptr;
  }
  for (gint i = 0; i < n && budget > 0; ++i) {
    GRef<AtspiAccessible> child(atspi_accessible_get_child_at_index(acc, i, &err));
    if (err) {
      ClearError(err);
      continue;
    }
    if (!child || (depth > 0 && !HasState(child.get(), ATSPI_STATE_SHOWING))) continue;
    if (AtspiAccessible* f = FindFocused(child.get(), depth + 1, budget)) return f;
  }
  return nullptr;
}

// Our own focused field, read directly.
std::optional<ControlText> OwnFocusedText() {
  QWidget* w = QApplication::focusWidget();
  QString s;
  if (auto* e = qobject_cast<QLineEdit*>(w)) s = e->text();
  else if (auto* t = qobject_cast<QTextEdit*>(w)) s = t->toPlainText();
  else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) s = p->toPlainText();
  else return std::nullopt;
  return ControlText{s.left(ControlText::MaxRead).toLatin1().toStdString(), static_cast<int>(s.size())};
}

// Connecting can hang for the D-Bus default time-out (25 s) when the bus
// launcher misbehaves: it happens on a thread of its own.
struct BusConnection {
  std::atomic<int> state{0};  // 0 connecting, 1 connected, 2 failed
};

}  // namespace

struct AtspiFocusText::Impl {
  std::shared_ptr<BusConnection> connection;
  bool bus = false;
  QTimer connected;
  AtspiEventListener* listener = nullptr;
  AtspiAccessible* last = nullptr;  // owned reference; another program's
  bool anyEvent = false;            // a focus event has come in

  static void OnEvent(AtspiEvent* event, void* self) {
    auto* impl = static_cast<Impl*>(self);
    if (event->source && event->detail1 == 1) {
      impl->anyEvent = true;
      // Asking the bus daemon for the process is safe; asking the object
      // itself would not be if it were ours.
      const guint pid = ProcessOf(event->source);
      if (pid != 0 && pid != static_cast<guint>(::getpid())) impl->setLast(event->source);
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
  }
  void setLast(AtspiAccessible* acc) {
    if (last) g_object_unref(last);
    last = acc ? static_cast<AtspiAccessible*>(g_object_ref(acc)) : nullptr;
  }
  void checkConnected() {
    const int state = connection->state.load();
    if (state == 0 || bus) return;
    connected.stop();
    if (state != 1) return;
    atspi_set_timeout(500, 2000);
    listener = atspi_event_listener_new(&Impl::OnEvent, this, nullptr);
    GError* err = nullptr;
    atspi_event_listener_register(listener, "object:state-changed:focused", &err);
    ClearError(err);
    bus = true;
  }
  // No focus event seen yet (the program had the focus before we started):
  // the focused object of the application whose window is active.
  AtspiAccessible* search() {
    GRef<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop) return nullptr;
    GError* err = nullptr;
    gint apps = atspi_accessible_get_child_count(desktop.get(), &err);
    ClearError(err);
    const guint self = static_cast<guint>(::getpid());
    for (gint i = 0; i < apps; ++i) {
      GRef<AtspiAccessible> app(atspi_accessible_get_child_at_index(desktop.get(), i, &err));
      if (err) {
        ClearError(err);
        continue;
      }
      if (!app || ProcessOf(app.get()) == self) continue;
      gint windows = atspi_accessible_get_child_count(app.get(), &err);
      ClearError(err);
      for (gint w = 0; w < windows; ++w) {
        GRef<AtspiAccessible> window(atspi_accessible_get_child_at_index(app.get(), w, &err));
        ClearError(err);
        if (!window || !HasState(window.get(), ATSPI_STATE_ACTIVE)) continue;
        int budget = MaxNodesVisited;
        if (AtspiAccessible* f = FindFocused(window.get(), 1, budget)) return f;
      }
    }
    return nullptr;
  }
};

AtspiFocusText::AtspiFocusText() : impl_(std::make_unique<Impl>()) {
  // atspi_init only connects to the accessibility bus; it never turns the
  // desktop's accessibility setting on. One connection serves the process.
  static std::shared_ptr<BusConnection> shared;
  if (!shared) {
    shared = std::make_shared<BusConnection>();
    std::thread([c = shared] {
      const bool ok = (atspi_is_initialized() || atspi_init() <= 1) && atspi_get_a11y_bus() != nullptr;
      c->state.store(ok ? 1 : 2);
    }).detach();
  }
  impl_->connection = shared;
  QObject::connect(&impl_->connected, &QTimer::timeout, [impl = impl_.get()] { impl->checkConnected(); });
  impl_->connected.start(20);
  impl_->checkConnected();
}

AtspiFocusText::~AtspiFocusText() {
  if (impl_->listener) {
    GError* err = nullptr;
    atspi_event_listener_deregister(impl_->listener, "object:state-changed:focused", &err);
    ClearError(err);
    g_object_unref(impl_->listener);
  }
  impl_->setLast(nullptr);
}

bool AtspiFocusText::busAvailable() const {
  impl_->checkConnected();
  return impl_->bus;
}

std::optional<ControlText> AtspiFocusText::read(WindowId) {
  // One of our windows has the focus: its field, without the bus.
  if (QGuiApplication::focusWindow()) return OwnFocusedText();
  impl_->checkConnected();
  if (!impl_->bus) return std::nullopt;
  // The object that took the focus last, while it still has it. When it has
  // lost it (its program lost the focus to one that announces nothing),
  // nothing readable has the focus.
  if (impl_->last && HasState(impl_->last, ATSPI_STATE_FOCUSED)) return TextOf(impl_->last);
  GRef<AtspiAccessible> found(impl_->search());
  if (!found) return std::nullopt;
  impl_->setLast(found.get());
  return TextOf(found.get());
}

}  // namespace orvex::platform
