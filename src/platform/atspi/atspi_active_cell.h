#pragma once
// The text a focused object stands for when it holds none itself. A
// spreadsheet keeps the focus on its table (with more cells than can be
// walked) while the user moves between cells; the table names its active
// cell in active-descendant events, and that cell holds the text, unless the
// cell is being edited: then its editor beside the table holds what is typed
// (the cell keeps its old text until the edit ends). A pane can
// stay marked focused, and even be announced last, while a field inside it
// has the focus; then that field is the one meant.
// GLib before Qt: include this header ahead of any Qt header.
#include "platform/atspi/atspi_common.h"

namespace orvex::platform {

class ActiveCells {
 public:
  ActiveCells() = default;
  ActiveCells(const ActiveCells&) = delete;
  ActiveCells& operator=(const ActiveCells&) = delete;
  ~ActiveCells();

  // Once the bus is connected: follows the active cell that tables announce.
  void listen();

  // focused's own text; for a table, its cell editor's or active cell's; otherwise the text
  // (or active cell) of a focused object below it. Null when none is found.
  std::optional<ControlText> textOf(AtspiAccessible* focused);

  // The table's active cell (a new reference), or null: the one it announced
  // last while that still has the focus, otherwise a focused cell among those
  // on screen (at most a screenful of them is looked at).
  AtspiAccessible* activeCell(AtspiAccessible* table);

  // The active cell (a new reference) that keys sent now would act on: for
  // a table, its active cell; for a pane, the one of the focused table below
  // it. Null for anything else, and while the cell is edited (the keys then
  // go to its editor).
  AtspiAccessible* cellUnderKeys(AtspiAccessible* focused);

 private:
  static void onEvent(AtspiEvent* event, void* self);
  // The cell `table` announced last while that still has the focus (a new
  // reference), or null; nothing is looked up.
  AtspiAccessible* announcedCell(AtspiAccessible* table);
  AtspiEventListener* listener_ = nullptr;
  GRef<AtspiAccessible> table_;  // the table that announced last, and its cell
  GRef<AtspiAccessible> cell_;
};

}  // namespace orvex::platform
