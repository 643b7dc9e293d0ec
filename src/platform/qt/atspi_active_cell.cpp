#include "platform/qt/atspi_active_cell.h"  // GLib before Qt

namespace orvex::platform {
namespace {

constexpr const char* DescendantEvent = "object:active-descendant-changed";

GRef<AtspiAccessible> ref(AtspiAccessible* acc) {
  return GRef<AtspiAccessible>(acc ? static_cast<AtspiAccessible*>(g_object_ref(acc)) : nullptr);
}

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

AtspiAccessible* ActiveCells::activeCell(AtspiAccessible* table) {
  if (table_.get() == table && cell_ && isFocused(cell_.get()))
    return static_cast<AtspiAccessible*>(g_object_ref(cell_.get()));
  GRef<AtspiTable> grid(atspi_accessible_get_table_iface(table));
  if (!grid) return nullptr;
  // No announcement seen (the cell became active before we listened): the
  // cells on screen, from the one at the table's top left corner to the one
  // at its bottom right, or from the first cell when the table cannot say.
  GError* err = nullptr;
  gint top = 0, left = 0;
  gint bottom = atspi_table_get_n_rows(grid.get(), &err) - 1;
  gint right = err ? -1 : atspi_table_get_n_columns(grid.get(), &err) - 1;
  if (err) {
    clearError(err);
    return nullptr;
  }
  if (GRef<AtspiComponent> area(atspi_accessible_get_component_iface(table)); area) {
    if (AtspiRect* r = atspi_component_get_extents(area.get(), ATSPI_COORD_TYPE_SCREEN, &err); r && !err) {
      gint row = 0, col = 0;
      if (cellAt(area.get(), grid.get(), r->x + 1, r->y + 1, row, col)) top = row, left = col;
      if (cellAt(area.get(), grid.get(), r->x + r->width - 2, r->y + r->height - 2, row, col) && row >= top &&
          col >= left)
        bottom = row, right = col;
      g_free(r);
    }
    clearError(err);
  }
  int budget = MaxNodesVisited;
  for (gint row = top; row <= bottom; ++row) {
    for (gint col = left; col <= right; ++col) {
      if (--budget < 0) return nullptr;
      GRef<AtspiAccessible> cell(atspi_table_get_accessible_at(grid.get(), row, col, &err));
      if (err) {  // a program that stopped answering: no more waits on it
        clearError(err);
        return nullptr;
      }
      if (cell && isFocused(cell.get())) {
        table_ = ref(table);
        cell_ = ref(cell.get());
        return cell.release();
      }
    }
  }
  return nullptr;
}

std::optional<ControlText> ActiveCells::textOf(AtspiAccessible* focused) {
  if (!focused) return std::nullopt;
  if (auto t = platform::textOf(focused)) return t;
  GRef<AtspiAccessible> target = ref(focused);
  if (!isTable(focused)) {
    // A pane left marked focused after the field inside it took the focus
    // (LibreOffice announces its window's root pane last): the focused
    // object below it is the one meant.
    int budget = MaxNodesVisited;
    target.reset(findFocused(focused, 1, budget));
    if (!target || target.get() == focused) return std::nullopt;
    if (auto t = platform::textOf(target.get())) return t;
    if (!isTable(target.get())) return std::nullopt;
  }
  GRef<AtspiAccessible> cell(activeCell(target.get()));
  return cell ? platform::textOf(cell.get()) : std::nullopt;
}

}  // namespace orvex::platform
