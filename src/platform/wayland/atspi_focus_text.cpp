#include "platform/qt/atspi_common.h"  // GLib before Qt
#include "platform/qt/atspi_active_cell.h"
#include "platform/wayland/atspi_focus_text.h"

#include <unistd.h>

#include <memory>

#include <QGuiApplication>
#include <QWindow>
#include <QTimer>

namespace orvex::platform {

struct AtspiFocusText::Impl {
  std::shared_ptr<BusConnection> connection;
  bool bus = false;
  QTimer connected;
  AtspiEventListener* listener = nullptr;
  AtspiAccessible* last = nullptr;  // owned reference; another program's
  bool anyEvent = false;            // a focus event has come in
  ActiveCells cells;                // what a focused table or pane stands for

  static void OnEvent(AtspiEvent* event, void* self) {
    auto* impl = static_cast<Impl*>(self);
    if (event->source && event->detail1 == 1) {
      impl->anyEvent = true;
      // Asking the bus daemon for the process is safe; asking the object
      // itself would not be if it were ours.
      const guint pid = processOf(event->source);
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
    listener = listenToFocus(&Impl::OnEvent, this);
    cells.listen();
    bus = true;
  }
  // No focus event seen yet (the program had the focus before we started):
  // the focused object of the application whose window is active.
  AtspiAccessible* search() {
    GRef<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop) return nullptr;
    GError* err = nullptr;
    gint apps = atspi_accessible_get_child_count(desktop.get(), &err);
    clearError(err);
    const guint self = static_cast<guint>(::getpid());
    for (gint i = 0; i < apps; ++i) {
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
        int budget = MaxNodesVisited;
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
}

bool AtspiFocusText::busAvailable() const {
  impl_->checkConnected();
  return impl_->bus;
}

std::optional<ControlText> AtspiFocusText::read(WindowId window) {
  // One of our windows has the focus: its field, without the bus. The
  // caller's window must say so too: on Xwayland, Qt keeps its focus window
  // when the desktop gives the focus to a Wayland program.
  const QWindow* own = QGuiApplication::focusWindow();
  if (own && window == static_cast<WindowId>(own->winId())) return ownFocusedText();
  impl_->checkConnected();
  if (!impl_->bus) return std::nullopt;
  // The object that took the focus last, while it still has it. When it has
  // lost it (its program lost the focus to one that announces nothing),
  // nothing readable has the focus.
  if (impl_->last && isFocused(impl_->last)) return impl_->cells.textOf(impl_->last);
  GRef<AtspiAccessible> found(impl_->search());
  if (!found) return std::nullopt;
  impl_->setLast(found.get());
  return impl_->cells.textOf(found.get());
}

}  // namespace orvex::platform
