#include "platform/atspi/atspi_active_cell.h"  // GLib before Qt

#include <algorithm>
#include <string>

#include "base/press_log.h"

namespace orvex::platform {
namespace {

constexpr const char* DescendantEvent = "object:active-descendant-changed";
// A screen of cells on a large display: 40 rows of 25.
constexpr int MaxCellsLooked = 1000;
// Objects looked at beside a table for its cell editor (a sheet's drawings
// are there too).
constexpr int MaxEditorSearch = 100;

bool isTable(AtspiAccessible* acc) { return GRef<AtspiTable>(atspi_accessible_get_table_iface(acc)) != nullptr; }

// Row and column of a cell that the table handed out.
bool cellPosition(AtspiTable* table, AtspiAccessible* cell, gint& row, gint& col) {
  GError* err = nullptr;
  const gint index = atspi_accessible_get_index_in_parent(cell, &err);
  if (!err && index >= 0) row = atspi_table_get_row_at_index(table, index, &err);
  if (!err && index >= 0) col = atspi_table_get_column_at_index(table, index, &err);
  const bool ok = !err && index >= 0 && row >= 0 && col >= 0;
  clearError(err);
  return ok;
}

// Row and column of the cell at a point of the screen.
bool cellAt(AtspiComponent* area, AtspiTable* table, gint x, gint y, gint& row, gint& col) {
  GError* err = nullptr;
  GRef<AtspiAccessible> cell(atspi_component_get_accessible_at_point(area, x, y, ATSPI_COORD_TYPE_SCREEN, &err));
  if (err || !cell) {
    clearError(err);
    return false;
  }
  return cellPosition(table, cell.get(), row, col);
}

// Whether two objects lie on the same line of the screen (their heights
// overlap); true when either cannot say. A cell editor's own extents move
// sideways with what is typed into it, but never leave the cell's row.
bool sameLine(AtspiAccessible* a, AtspiAccessible* b) {
  GRef<AtspiComponent> ca(atspi_accessible_get_component_iface(a));
  GRef<AtspiComponent> cb(atspi_accessible_get_component_iface(b));
  if (!ca || !cb) return true;
  GError* err = nullptr;
  AtspiRect* ra = atspi_component_get_extents(ca.get(), ATSPI_COORD_TYPE_SCREEN, &err);
  AtspiRect* rb = err ? nullptr : atspi_component_get_extents(cb.get(), ATSPI_COORD_TYPE_SCREEN, &err);
  bool result = true;
  if (ra && rb && !err)
    result = ra->y < rb->y + rb->height && rb->y < ra->y + ra->height;
  if (PressLogOn() && ra && rb)
    PressLog("cell: editor at " + std::to_string(ra->x) + "," + std::to_string(ra->y) + " " + std::to_string(ra->width) +
             "x" + std::to_string(ra->height) + ", cell at " + std::to_string(rb->x) + "," + std::to_string(rb->y) + " " +
             std::to_string(rb->width) + "x" + std::to_string(rb->height));
  clearError(err);
  g_free(ra);
  g_free(rb);
  return result;
}

// The text of the editor of a table's cell while the cell is edited: a
// focused field beside the table (LibreOffice puts it there and leaves the
// table marked focused). Looked for in the tree rather than followed from
// focus announcements, which a reader made during the edit never heard.
// The editor of an edit just ended may still be marked focused: one that is
// not on the active cell's row (when that cell is known) is not it.
std::optional<ControlText> editorText(AtspiAccessible* table, AtspiAccessible* activeCell) {
  GError* err = nullptr;
  GRef<AtspiAccessible> parent(atspi_accessible_get_parent(table, &err));
  const gint n = parent && !err ? atspi_accessible_get_child_count(parent.get(), &err) : 0;
  clearError(err);
  WalkBudget budget(MaxEditorSearch);
  for (gint i = 0; i < n && budget.left(); ++i) {
    GRef<AtspiAccessible> sibling(atspi_accessible_get_child_at_index(parent.get(), i, &err));
    clearError(err);
    if (!sibling || sibling.get() == table || isTable(sibling.get())) continue;
    GRef<AtspiAccessible> editor(findFocused(sibling.get(), 1, budget));
    if (!editor || !hasState(editor.get(), ATSPI_STATE_EDITABLE)) continue;
    if (activeCell && !sameLine(editor.get(), activeCell)) {
      PressLog("cell: an editor marked focused off the active cell's row passed over");
      continue;
    }
    if (auto t = platform::textOf(editor.get())) {
        if (PressLogOn()) PressLog("cell: the editor beside the table holds \"" + t->text + "\"");
        return t;
      }
  }
  return std::nullopt;
}

}  // namespace

ActiveCells::~ActiveCells() {
  if (!listener_) return;
  GError* err = nullptr;
  atspi_event_listener_deregister(listener_, DescendantEvent, &err);
  clearError(err);
  g_object_unref(listener_);
}

void ActiveCells::listen() {
  if (listener_) return;
  listener_ = atspi_event_listener_new(&ActiveCells::onEvent, this, nullptr);
  GError* err = nullptr;
  atspi_event_listener_register(listener_, DescendantEvent, &err);
  clearError(err);
}

void ActiveCells::onEvent(AtspiEvent* event, void* self) {
  auto* cells = static_cast<ActiveCells*>(self);
  // Only references are kept: a cell is asked for its text only once its
  // table is the focused object being read, which is never one of ours.
  if (event->source && G_VALUE_HOLDS(&event->any_data, ATSPI_TYPE_ACCESSIBLE)) {
    cells->cell_ = ref(static_cast<AtspiAccessible*>(g_value_get_object(&event->any_data)));
    cells->table_ = ref(event->source);
  }
  g_boxed_free(ATSPI_TYPE_EVENT, event);
}

AtspiAccessible* ActiveCells::announcedCell(AtspiAccessible* table) {
  GRef<AtspiAccessible> cell = table_.get() == table ? ref(cell_.get()) : nullptr;
  if (!cell || !isFocused(cell.get())) return nullptr;
  return cell.release();
}

AtspiAccessible* ActiveCells::activeCell(AtspiAccessible* table) {
  if (GRef<AtspiAccessible> cell = table_.get() == table ? ref(cell_.get()) : nullptr; cell && isFocused(cell.get())) {
    if (PressLogOn()) {
      gint row = -1, col = -1;
      if (GRef<AtspiTable> grid(atspi_accessible_get_table_iface(table)); grid) cellPosition(grid.get(), cell.get(), row, col);
      PressLog("cell: the announced cell, row " + std::to_string(row) + " column " + std::to_string(col));
    }
    return cell.release();
  }
  GRef<AtspiTable> grid(atspi_accessible_get_table_iface(table));
  if (!grid) return nullptr;
  // No announcement seen (the cell became active before we listened): the
  // cells on screen, from the one at the table's top left corner to the one
  // at its bottom right; a screenful from the first cell when the table
  // cannot say.
  GError* err = nullptr;
  const gint rows = atspi_table_get_n_rows(grid.get(), &err);
  const gint cols = err ? 0 : atspi_table_get_n_columns(grid.get(), &err);
  if (err) {
    clearError(err);
    return nullptr;
  }
  gint top = 0, left = 0, bottom = -1, right = -1;
  if (GRef<AtspiComponent> area(atspi_accessible_get_component_iface(table)); area) {
    AtspiRect* r = atspi_component_get_extents(area.get(), ATSPI_COORD_TYPE_SCREEN, &err);
    if (r && !err) {
      gint row = 0, col = 0;
      if (cellAt(area.get(), grid.get(), r->x + 1, r->y + 1, row, col)) top = row, left = col;
      if (cellAt(area.get(), grid.get(), r->x + r->width - 2, r->y + r->height - 2, row, col) && row >= top &&
          col >= left)
        bottom = row, right = col;
    }
    clearError(err);
    g_free(r);
  }
  if (bottom < 0) bottom = std::min(rows - 1, top + 39), right = std::min(cols - 1, left + 24);
  // The edges first: a cell that the keyboard moved off screen brings the
  // sheet along until it is on the edge. Then the cells inside them.
  int budget = MaxCellsLooked;
  bool stop = false;
  GRef<AtspiAccessible> found;
  auto look = [&](gint row, gint col) {
    if (stop || found || --budget < 0) return;
    GRef<AtspiAccessible> cell(atspi_table_get_accessible_at(grid.get(), row, col, &err));
    if (err) {  // a program that stopped answering: no more waits on it
      clearError(err);
      stop = true;
    } else if (cell && isFocused(cell.get())) {
      found = std::move(cell);
    }
  };
  for (gint col = left; col <= right; ++col) look(bottom, col);
  for (gint col = left; col <= right && top < bottom; ++col) look(top, col);
  for (gint row = top + 1; row < bottom; ++row) look(row, left);
  for (gint row = top + 1; row < bottom && left < right; ++row) look(row, right);
  for (gint row = top + 1; row < bottom && !stop && !found && budget > 0; ++row)
    for (gint col = left + 1; col < right; ++col) look(row, col);
  if (!found) return nullptr;
  PressLog("cell: a focused cell among those on screen");
  table_ = ref(table);
  cell_ = ref(found.get());
  return found.release();
}

AtspiAccessible* ActiveCells::cellUnderKeys(AtspiAccessible* focused) {
  if (!focused) return nullptr;
  GRef<AtspiAccessible> table = ref(focused);
  if (!isTable(focused)) {
    if (GRef<AtspiText> text(atspi_accessible_get_text_iface(focused)); text) return nullptr;
    WalkBudget budget;
    table.reset(findFocused(focused, 1, budget));
    if (!table || table.get() == focused || !isTable(table.get())) return nullptr;
  }
  if (GRef<AtspiAccessible> announced(announcedCell(table.get())); editorText(table.get(), announced.get()))
    return nullptr;
  return activeCell(table.get());
}

std::optional<ControlText> ActiveCells::textOf(AtspiAccessible* focused) {
  if (!focused) return std::nullopt;
  if (auto t = platform::textOf(focused)) return t;
  GRef<AtspiAccessible> target = ref(focused);
  if (!isTable(focused)) {
    // A pane left marked focused after the field inside it took the focus
    // (LibreOffice announces its window's root pane last): the focused
    // object below it is the one meant.
    WalkBudget budget;
    target.reset(findFocused(focused, 1, budget));
    if (!target || target.get() == focused) return std::nullopt;
    if (auto t = platform::textOf(target.get())) return t;
    if (!isTable(target.get())) return std::nullopt;
  }
  if (GRef<AtspiAccessible> announced(announcedCell(target.get()));
      auto t = editorText(target.get(), announced.get()))
    return t;
  GRef<AtspiAccessible> cell(activeCell(target.get()));
  return cell ? platform::textOf(cell.get()) : std::nullopt;
}

}  // namespace orvex::platform
