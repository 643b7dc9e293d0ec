#include "platform/atspi/selection_read.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string_view>

#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QTimer>

#include "base/press_log.h"
#include "platform/x11/x11_focus.h"

namespace orvex::platform {
namespace {

bool PrimaryOwnedBy(WindowId window, X11Focus* focus) {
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

std::optional<std::string> X11PrimaryText(WindowId window, X11Focus* focus) {
  if (!PrimaryOwnedBy(window, focus)) return std::nullopt;
  QClipboard* c = QGuiApplication::clipboard();
  if (!c || !c->supportsSelection()) return std::nullopt;
  const QString s = c->text(QClipboard::Selection);
  // Taken over by another program while it was being read: not the field's.
  if (s.isEmpty() || !PrimaryOwnedBy(window, focus)) return std::nullopt;
  return s.left(ControlText::MaxRead).toLatin1().toStdString();
}

void UseX11Primary(SelectionRead& read, X11Focus* focus) {
  auto count = std::make_shared<unsigned>(0);
  if (QClipboard* c = QGuiApplication::clipboard())
    QObject::connect(c, &QClipboard::selectionChanged, [count] { ++*count; });
  read.changes = [count] { return *count; };
  read.settle = [] {
    // A round trip: every selection event the server sent before it is then
    // in the queue, and taken in.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (xcb_connection_t* conn = x11 ? x11->connection() : nullptr)
      std::free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
    QCoreApplication::processEvents();
  };
  read.text = [focus](WindowId window) { return X11PrimaryText(window, focus); };
}

std::optional<std::string> EchoedSelection(const std::vector<std::string>& offered) {
  for (const std::string& a : offered) {
    if (a.size() < 2) continue;
    const std::string_view echo = std::string_view(a).substr(1);
    for (const std::string& b : offered)
      if (b == echo) return a;
  }
  return std::nullopt;
}

std::optional<ControlText> SelectionRead::read(WindowId window) {
  if (!changes || !text) return std::nullopt;
  if (settle) settle();
  const unsigned before = changes();
  if (keys_.extendSelection(SelectionStep::ToLineStart, window) != TypeOutcome::Typed) return std::nullopt;
  std::optional<std::string> selected = confirmByEcho ? echoedOffer(window, before) : firstOffer(window, before);
  if (!selected) return std::nullopt;
  collapse(window);
  const int length = static_cast<int>(selected->size());
  if (length > ControlText::MaxRead) selected->resize(ControlText::MaxRead);
  return ControlText{*selected, length};
}

std::optional<std::string> SelectionRead::firstOffer(WindowId window, unsigned before) {
  // The program offers the selection once it has taken the keys in; it may
  // first drop the one it had (an empty selection is announced too).
  QDeadlineTimer deadline(waitMs);
  QTimer wake;
  wake.start(5);
  unsigned seen = before;
  std::optional<std::string> selected;
  while (!(selected && !selected->empty()) && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    if (changes() == seen) continue;
    seen = changes();
    selected = text(window);
  }
  if (!selected || selected->empty()) return std::nullopt;
  return selected;
}

std::optional<std::string> SelectionRead::echoedOffer(WindowId window, unsigned before) {
  // Each text offered answers with the next step, Shift+Right and Shift+Left
  // in turn, so that the keys' selection and its echo are both offered
  // however many stale offers come between (the latest offer is the only one
  // still readable, so a step can hide the one before it; the next brings it
  // back). Bounded: a program offering selections of its own all the while
  // gets no more keys.
  constexpr int MaxSteps = 8;
  QDeadlineTimer deadline(waitMs);
  QTimer wake;
  wake.start(5);
  unsigned seen = before;
  std::vector<std::string> offered;
  std::optional<std::string> selected;
  int steps = 0;
  bool shrunk = false;  // a Shift+Right not yet taken back
  while (!selected && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    if (changes() == seen) continue;
    seen = changes();
    std::optional<std::string> t = text(window);
    if (!t || t->empty()) continue;
    offered.push_back(std::move(*t));
    selected = EchoedSelection(offered);
    if (selected || steps == MaxSteps) continue;
    const SelectionStep step = shrunk ? SelectionStep::Left : SelectionStep::Right;
    if (keys_.extendSelection(step, window) != TypeOutcome::Typed) break;
    shrunk = !shrunk;
    ++steps;
  }
  if (PressLogOn()) {
    // Lengths only: the record never holds what the user typed.
    std::string log = "read: texts offered after the keys, of lengths";
    for (const std::string& t : offered) log += " " + std::to_string(t.size());
    PressLog(log + "; " + std::to_string(steps) + " steps; " + (selected ? "echoed" : "no echo"));
  }
  if (selected) return selected;
  // Not confirmed: the keys' last step taken back, and a selection that was
  // probably theirs collapsed to the caret, so that the field stays as it was.
  if (shrunk) keys_.extendSelection(SelectionStep::Left, window);
  if (!offered.empty()) collapse(window);
  return std::nullopt;
}

void SelectionRead::collapse(WindowId window) {
  keys_.typeKeys(std::string(1, static_cast<char>(KeyMarkerRight)), false, window);
}

}  // namespace orvex::platform
