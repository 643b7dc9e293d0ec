#pragma once
// What keyboard and screen-reader users need from every window: controls
// that name themselves after their captions, radio button groups that are
// entered at their checked button, and lists whose arrow keys select.
#include <QListView>
#include <QString>

class QLabel;

namespace orvex {

// Has drop-down lists named after their captions for screen readers, as the
// other controls are; every window calls it before it makes its controls.
void InstallAccessibleNames();

// Links a fixed caption to the control it stands beside: the label becomes
// the control's buddy (its Alt letter, if it has one, focuses the control and
// screen readers see the relation) and its text the control's name.
void SetCaption(QLabel* caption, QWidget* control);
// Names a control whose caption is not a label beside it, or changes with
// what the control holds (the search input follows the search mode).
void SetAccessibleCaption(QWidget* control, const QString& name);

// Tab and Shift+Tab enter each group of radio buttons under root (the
// buttons sharing a parent) at its checked button, as they do on the desktop,
// whatever the program or the user checks later; the arrow keys still move
// between the buttons.
void TabToCheckedRadio(QWidget* root);

// A list that selects as the cursor moves, the way desktop lists do, while
// its mouse clicks keep the selection mode's own behaviour: the arrow keys
// select the row they reach alone, Shift with them extends the selection,
// Ctrl with them moves without selecting, Space toggles the current row.
class TKeySelectingList : public QListView {
  Q_OBJECT
 public:
  using QListView::QListView;

 protected:
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override;
};

}  // namespace orvex
