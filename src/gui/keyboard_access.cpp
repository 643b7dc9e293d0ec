#include "gui/keyboard_access.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace orvex {

namespace {

// Drop-down lists as screen readers see them. The toolkit's own version
// names a drop-down list after the entry it shows on this desktop, so a list
// of formats or states is announced as "[CITY], [STATE] [ZIP]" or "UT". This
// one names it after its caption, as every other control is named, and shows
// the entry as its value.
class TComboAccessible : public QAccessibleWidget {
 public:
  explicit TComboAccessible(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) {
      QLineEdit* edit = combo()->lineEdit();
      return combo()->isEditable() && edit ? edit->text() : combo()->currentText();
    }
    QString s = QAccessibleWidget::text(t);  // the name: its own, else its caption's
    if (t == QAccessible::Name && s.isEmpty()) s = text(QAccessible::Value);
    return s;
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.expandable = true;
    s.expanded = combo()->view() && combo()->view()->isVisible();
    s.editable = combo()->isEditable();
    return s;
  }

  // The open list and, for a drop-down one may type into, its edit box.
  int childCount() const override { return combo()->isEditable() ? 2 : 1; }
  QAccessibleInterface* child(int index) const override {
    if (index == 0) return QAccessible::queryAccessibleInterface(combo()->view());
    if (index == 1 && combo()->isEditable()) return QAccessible::queryAccessibleInterface(combo()->lineEdit());
    return nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    if (child->object() == combo()->view()) return 0;
    if (combo()->isEditable() && child->object() == combo()->lineEdit()) return 1;
    return -1;
  }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
  void doAction(const QString& name) override {
    if (name != showMenuAction() && name != pressAction()) return;
    if (combo()->view() && combo()->view()->isVisible())
      combo()->hidePopup();
    else
      combo()->showPopup();
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QComboBox* combo() const { return static_cast<QComboBox*>(object()); }
};

QAccessibleInterface* ComboFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("QComboBox") && object && object->isWidgetType())
    return new TComboAccessible(static_cast<QComboBox*>(object));
  return nullptr;
}


// Only the group's checked button is a Tab stop; with none checked, all are.
void KeepTabOnChecked(QWidget* parent) {
  if (!parent) return;
  const QList<QRadioButton*> group = parent->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
  QRadioButton* checked = nullptr;
  for (QRadioButton* r : group)
    if (r->autoExclusive() && r->isChecked()) checked = r;
  for (QRadioButton* r : group) {
    if (!r->autoExclusive()) continue;
    const bool stop = !checked || r == checked;
    r->setFocusPolicy(stop ? Qt::FocusPolicy(r->focusPolicy() | Qt::TabFocus)
                           : Qt::FocusPolicy(r->focusPolicy() & ~Qt::TabFocus));
  }
}

}  // namespace

void InstallAccessibleNames() {
  // Factories installed later are asked first, so this must come after the
  // widget library's own, which the application object installs.
  static bool installed = false;
  if (installed || !qApp) return;
  installed = true;
  QAccessible::installFactory(ComboFactory);
}

void SetCaption(QLabel* caption, QWidget* control) {
  InstallAccessibleNames();
  caption->setBuddy(control);
  // Lists take their name only from here, not from a buddy.
  SetAccessibleCaption(control, caption->text());
}

void SetAccessibleCaption(QWidget* control, const QString& name) {
  InstallAccessibleNames();
  QString plain = name;
  // An Alt letter's marker is no part of what is read out.
  for (qsizetype i = plain.indexOf(QLatin1Char('&')); i >= 0 && i < plain.size();
       i = plain.indexOf(QLatin1Char('&'), i + 1))
    plain.remove(i, 1);
  // Each search sets the list's caption again: an unchanged name would still
  // be announced to a screen reader as a change.
  if (control->accessibleName() == plain) return;
  control->setAccessibleName(plain);
}

void TabToCheckedRadio(QWidget* root) {
  for (QRadioButton* r : root->findChildren<QRadioButton*>()) {
    if (r->property("orvexTabToChecked").toBool()) continue;
    r->setProperty("orvexTabToChecked", true);
    QObject::connect(r, &QAbstractButton::toggled, r, [r] { KeepTabOnChecked(r->parentWidget()); });
    KeepTabOnChecked(r->parentWidget());
  }
}

QItemSelectionModel::SelectionFlags TKeySelectingList::selectionCommand(const QModelIndex& index,
                                                                        const QEvent* event) const {
  const auto mode = selectionMode();
  if (!event || event->type() != QEvent::KeyPress ||
      (mode != QAbstractItemView::MultiSelection && mode != QAbstractItemView::ExtendedSelection))
    return QListView::selectionCommand(index, event);
  const auto* key = static_cast<const QKeyEvent*>(event);
  const auto rows = QItemSelectionModel::Rows;
  switch (key->key()) {
    case Qt::Key_Space:
    case Qt::Key_Select:
      return QItemSelectionModel::Toggle | rows;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      if (key->modifiers() & Qt::ControlModifier) return QItemSelectionModel::NoUpdate;
      if (key->modifiers() & Qt::ShiftModifier) return QItemSelectionModel::SelectCurrent | rows;
      return QItemSelectionModel::ClearAndSelect | rows;
    default:
      return QListView::selectionCommand(index, event);
  }
}

}  // namespace orvex
