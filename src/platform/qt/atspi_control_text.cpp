// AT-SPI (GLib) headers first: Qt's keyword macros clash with GLib's.
#include <atspi/atspi.h>

#include "platform/qt/atspi_control_text.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

#include "platform/x11/x11_focus.h"

namespace orvex::platform {
namespace {

constexpr int MaxNodesVisited = 400;  // bound of the search when no focus event was seen
constexpr int MaxDepth = 12;

template <typename T>
struct GUnref {
  void operator()(T* p) const { if (p) g_object_unref(p); }
};
template <typename T>
using GRef = std::unique_ptr<T, GUnref<T>>;

void clearError(GError*& e) {
  if (e) g_error_free(e);
  e = nullptr;
}

ControlText fromUtf8(const char* utf8, int length) {
  QString s = QString::fromUtf8(utf8 ? utf8 : "");
  return ControlText{s.toLatin1().toStdString(), length};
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
  ControlText out = fromUtf8(chars, count);
  g_free(chars);
  return out;
}

bool isFocused(AtspiAccessible* acc) {
  GRef<AtspiStateSet> states(atspi_accessible_get_state_set(acc));
  return states && atspi_state_set_contains(states.get(), ATSPI_STATE_FOCUSED);
}

bool isShowing(AtspiAccessible* acc) {
  GRef<AtspiStateSet> states(atspi_accessible_get_state_set(acc));
  return states && atspi_state_set_contains(states.get(), ATSPI_STATE_SHOWING);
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

// Depth-first search for the focused object below `acc`, through showing
// objects only and within a fixed budget of visited objects.
AtspiAccessible* findFocused(AtspiAccessible* acc, int depth, int& budget) {
  if (--budget < 0 || depth > MaxDepth) return nullptr;
  if (isFocused(acc)) return static_cast<AtspiAccessible*>(g_object_ref(acc));
  GError* err = nullptr;
  gint n = atspi_accessible_get_child_count(acc, &err);
  if (err) {
    clearError(err);
    return nullptr;
  }
  for (gint i = 0; i < n && budget > 0; ++i) {
    GRef<AtspiAccessible> child(atspi_accessible_get_child_at_index(acc, i, &err));
    if (err) {
      clearError(err);
      continue;
    }
    if (!child || (depth > 0 && !isShowing(child.get()))) continue;
    if (AtspiAccessible* f = findFocused(child.get(), depth + 1, budget)) return f;
  }
  return nullptr;
}

// Our own widgets are read directly.
std::optional<ControlText> ownFocusedText() {
  QWidget* w = QApplication::focusWidget();
  QString s;
  if (auto* e = qobject_cast<QLineEdit*>(w)) s = e->text();
  else if (auto* t = qobject_cast<QTextEdit*>(w)) s = t->toPlainText();
  else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) s = p->toPlainText();
  else return std::nullopt;
  return ControlText{s.left(ControlText::MaxRead).toLatin1().toStdString(), static_cast<int>(s.size())};
}

// Whether the PRIMARY selection belongs to the program owning `window`: the
// same X client, or another connection of the same process. A selection made
// earlier in some other program says nothing about the calling field.
bool primaryOwnedBy(WindowId window, X11Focus* focus) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* conn = x11 ? x11->connection() : nullptr;
  if (!conn || window == 0) return false;
  std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
      xcb_get_selection_owner_reply(conn, xcb_get_selection_owner(conn, XCB_ATOM_PRIMARY), nullptr),
      &std::free);
  const xcb_window_t owner = reply ? reply->owner : XCB_NONE;
  if (owner == XCB_NONE) return false;
  // Every window id carries its client's resource base above the mask.
  const std::uint32_t clientBits = ~xcb_get_setup(conn)->resource_id_mask;
  if ((owner & clientBits) == (window & clientBits)) return true;
  if (!focus) return false;
  const long pid = focus->processOf(owner);
  return pid != 0 && pid == focus->processOf(window);
}

}  // namespace

// Connecting to the accessibility bus can hang for the D-Bus default time-out
// (25 s) when the bus launcher misbehaves, so it happens on a thread of its
// own; until it is done, reads go without the bus.
struct BusConnection {
  std::atomic<int> state{0};  // 0 connecting, 1 connected, 2 failed
};

struct AtspiControlText::Impl {
  X11Focus* focus = nullptr;
  std::shared_ptr<BusConnection> connection = std::make_shared<BusConnection>();
  bool bus = false;  // connected and listening for focus changes
  QTimer connected;  // looks for the end of the connecting
  AtspiEventListener* listener = nullptr;
  AtspiAccessible* lastFocused = nullptr;  // owned reference
  guint lastFocusedPid = 0;

  static void onEvent(AtspiEvent* event, void* self) {
    auto* impl = static_cast<Impl*>(self);
    if (event->source && event->detail1 == 1) {
      // Asking the bus daemon for the process id is safe; asking the object
      // itself would not be if it were ours, so ours are skipped here.
      guint pid = processOf(event->source);
      if (pid != 0 && pid != static_cast<guint>(::getpid())) {
        impl->setLast(event->source, pid);
      }
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
  }
  void setLast(AtspiAccessible* acc, guint pid) {
    if (lastFocused) g_object_unref(lastFocused);
    lastFocused = acc ? static_cast<AtspiAccessible*>(g_object_ref(acc)) : nullptr;
    lastFocusedPid = pid;
  }
  // Once connected: bounded calls from now on, and follow the focus.
  void checkConnected() {
    int state = connection->state.load();
    if (state == 0) return;
    connected.stop();
    if (state != 1) return;
    atspi_set_timeout(500, 2000);
    listener = atspi_event_listener_new(&Impl::onEvent, this, nullptr);
    GError* err = nullptr;
    atspi_event_listener_register(listener, "object:state-changed:focused", &err);
    clearError(err);
    bus = true;
  }
};

AtspiControlText::AtspiControlText(X11Focus* focus) : impl_(std::make_unique<Impl>()) {
  impl_->focus = focus;
  // atspi_init only connects to the accessibility bus; it never turns the
  // desktop's accessibility setting on. One connection serves the process.
  static std::shared_ptr<BusConnection> shared;
  if (!shared) {
    shared = std::make_shared<BusConnection>();
    std::thread([c = shared] {
      bool ok = (atspi_is_initialized() || atspi_init() <= 1) && atspi_get_a11y_bus() != nullptr;
      c->state.store(ok ? 1 : 2);
    }).detach();
  }
  impl_->connection = shared;
  QObject::connect(&impl_->connected, &QTimer::timeout, [impl = impl_.get()] { impl->checkConnected(); });
  impl_->connected.start(20);
  impl_->checkConnected();
}

AtspiControlText::~AtspiControlText() {
  if (impl_->listener) {
    GError* err = nullptr;
    atspi_event_listener_deregister(impl_->listener, "object:state-changed:focused", &err);
    clearError(err);
    g_object_unref(impl_->listener);
  }
  impl_->setLast(nullptr, 0);
}

bool AtspiControlText::busAvailable() const {
  impl_->checkConnected();
  return impl_->bus;
}

void AtspiControlText::setTimeout(int ms) { atspi_set_timeout(ms, ms * 4); }

std::optional<ControlText> AtspiControlText::read(WindowId window) {
  if (!impl_->bus) impl_->checkConnected();
  const guint self = static_cast<guint>(::getpid());
  const guint owner = impl_->focus && window ? static_cast<guint>(impl_->focus->processOf(window)) : 0;
  if (owner == self) return ownFocusedText();

  if (impl_->bus) {
    // The object that last announced focus, if it is the target program's and
    // still focused. When it is, and shows no text, there is nothing else to
    // look for in that program.
    bool focusKnown = false;
    if (impl_->lastFocused && (owner == 0 || owner == impl_->lastFocusedPid) &&
        isFocused(impl_->lastFocused)) {
      focusKnown = true;
      if (auto t = textOf(impl_->lastFocused)) return t;
    }
    // No announcement seen (the program had the focus before we started):
    // look for the focused object in the target program's tree.
    if (!focusKnown && owner != 0) {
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
        if (!app || processOf(app.get()) != owner) continue;
        int budget = MaxNodesVisited;
        GRef<AtspiAccessible> focused(findFocused(app.get(), 0, budget));
        if (focused) {
          impl_->setLast(focused.get(), owner);
          if (auto t = textOf(focused.get())) return t;
        }
        break;
      }
    }
  }

  if (usePrimarySelection && primaryOwnedBy(window, impl_->focus)) {
    if (QClipboard* c = QGuiApplication::clipboard(); c && c->supportsSelection()) {
      QString s = c->text(QClipboard::Selection);
      // Taken over by another program while it was being read: not the field's.
      if (!s.isEmpty() && primaryOwnedBy(window, impl_->focus))
        return ControlText{s.left(ControlText::MaxRead).toLatin1().toStdString(), static_cast<int>(s.size())};
    }
  }
  return std::nullopt;
}

}  // namespace orvex::platform
