#pragma once
// What keyboard and screen-reader users meet in a window, read from the
// widgets and their accessibility interfaces: controls the Tab key reaches
// without a name, Alt letters two controls share, and buttons without one.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <map>
#include <string>
#include <vector>

namespace orvex::testing {

// The Alt letter of a caption, in lower case; 0 when it has none.
inline QChar AltLetter(const QString& caption) {
  for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != QLatin1Char('&')) continue;
    if (caption[i + 1] == QLatin1Char('&')) {
      ++i;  // "&&" is a plain ampersand
      continue;
    }
    return caption[i + 1].toLower();
  }
  return QChar();
}

// The controls under root that Tab reaches now (shown, enabled, a Tab stop).
inline std::vector<QWidget*> TabStops(QWidget* root) {
  std::vector<QWidget*> out;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)) continue;
    if (w->focusProxy()) continue;  // the proxy is the control
    out.push_back(w);
  }
  return out;
}

// "objectName: what is wrong" for each control Tab reaches whose interface
// has no role of a control, no name, or only its own contents as its name
// (a drop-down list named after its entry, a list after its current line).
inline std::vector<std::string> UnnamedControls(QWidget* root) {
  std::vector<std::string> out;
  for (QWidget* w : TabStops(root)) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    const std::string id = (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                       : w->objectName()).toStdString();
    if (!a) {
      out.push_back(id + ": no interface");
      continue;
    }
    const QAccessible::Role role = a->role();
    if (role == QAccessible::NoRole || role == QAccessible::Client) out.push_back(id + ": no role");
    const QString name = a->text(QAccessible::Name);
    if (name.trimmed().isEmpty()) {
      out.push_back(id + ": no name");
      continue;
    }
    // A list's contents are its lines; another control's, its value.
    QString contents = a->text(QAccessible::Value);
    if (auto* view = qobject_cast<QAbstractItemView*>(w))
      contents = view->currentIndex().isValid() ? view->currentIndex().data().toString() : QString();
    if (!contents.isEmpty() && name == contents)
      out.push_back(id + ": named after its contents \"" + contents.toStdString() + "\"");
  }
  return out;
}

// "letter: caption, caption" for each Alt letter that more than one control
// of the window answers to (buttons, labels that lead to a control, the
// menu bar's menus).
inline std::vector<std::string> SharedAltLetters(QWidget* window) {
  std::map<QChar, QStringList> users;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisible() || w->window() != window) continue;
    QString caption;
    if (auto* b = qobject_cast<QAbstractButton*>(w)) caption = b->text();
    else if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy()) caption = l->text();
    if (const QChar c = AltLetter(caption); !c.isNull()) users[c] << caption;
  }
  if (auto* main = qobject_cast<QMainWindow*>(window); main && main->menuWidget())
    for (QAction* a : static_cast<QMenuBar*>(main->menuWidget())->actions())
      if (const QChar c = AltLetter(a->text()); !c.isNull()) users[c] << a->text();
  std::vector<std::string> out;
  for (const auto& [letter, captions] : users)
    if (captions.size() > 1) out.push_back(QString(letter).toStdString() + ": " + captions.join(", ").toStdString());
  return out;
}

// The same within one menu: its items' letters.
inline std::vector<std::string> SharedMenuLetters(QMenu* menu) {
  std::map<QChar, QStringList> users;
  for (QAction* a : menu->actions())
    if (const QChar c = AltLetter(a->text()); !c.isNull()) users[c] << a->text();
  std::vector<std::string> out;
  for (const auto& [letter, captions] : users)
    if (captions.size() > 1) out.push_back(QString(letter).toStdString() + ": " + captions.join(", ").toStdString());
  return out;
}

// Captions of the shown buttons, check boxes and radio buttons that have a
// letter or digit to give but no Alt letter.
inline std::vector<std::string> ButtonsWithoutLetter(QWidget* window) {
  std::vector<std::string> out;
  for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
    if (!b->isVisible() || b->text().isEmpty()) continue;
    bool letters = false;
    for (QChar c : b->text()) letters = letters || c.isLetterOrNumber();
    if (letters && AltLetter(b->text()).isNull()) out.push_back(b->text().toStdString());
  }
  return out;
}

}  // namespace orvex::testing
