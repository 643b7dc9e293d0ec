#include "mainwin/config_menu.h"

#include <QItemSelectionModel>
#include <QListView>

#include "formats/modify_formats_dialog.h"
#include "mainwin/hotkey_dialogs.h"
#include "mainwin/main_win.h"
#include "mainwin/main_win_hotkeys.h"
#include "print/copy_or_print_dialog.h"
#include "settings/preferences_dialog.h"
#include "settings/settings_file.h"
#include "settings/time_zone_dialog.h"

namespace orvex {

namespace {

void Save(TMainWin& w) {
  w.Guarded([&w] { SaveSettings(w.Settings); });
}

// Creates the dialog owned by the window, shows it modally, destroys it and
// writes the settings, whichever way it was closed.
template <typename D, typename... Args>
int RunAndSave(TMainWin& w, Args&... args) {
  int result;
  {
    D dialog(DialogContextOf(w), args..., &w);
    result = dialog.exec();
  }
  Save(w);
  return result;
}

}  // namespace

TDialogContext DialogContextOf(TMainWin& w) {
  TDialogContext ctx;
  ctx.Settings = &w.Settings;
  ctx.Platform = &w.Platform;
  ctx.HelpFile = w.HelpFile();
  ctx.ScreenScale = w.ScreenScale;
  ctx.ScreenWidth = w.ScreenWidth;
  ctx.ScreenHeight = w.ScreenHeight;
  ctx.PreferencesOpen = &w.PreferencesOpen;
  ctx.TimeZoneOpen = &w.TimeZoneOpen;
  ctx.HotKeyListOpen = &w.HotKeyListOpen;
  ctx.HotKeyEditOpen = &w.HotKeyEditOpen;
  ctx.FormatsOpen = &w.FormatsOpen;
  ctx.SaveSettings = [&w] { Save(w); };
  return ctx;
}

std::vector<TOutputLine> OutputLinesOf(const QListView& answerBox) {
  std::vector<TOutputLine> lines;
  const QAbstractItemModel& rows = *answerBox.model();
  const QItemSelectionModel& selection = *answerBox.selectionModel();
  lines.reserve(static_cast<std::size_t>(rows.rowCount()));
  for (int i = 0; i < rows.rowCount(); ++i) {
    const QModelIndex item = rows.index(i, 0);
    TOutputLine line;
    line.Text = StdText(item.data().toString());
    // Only ZIP answer lines carry a record number; the explanatory lines of
    // an area code are listed with the output controls but name no ZIP code.
    if (IsZipAnswerText(line.Text)) line.Record = static_cast<std::uint32_t>(item.data(Qt::UserRole).toLongLong());
    line.Selected = selection.isSelected(item);
    lines.push_back(std::move(line));
  }
  return lines;
}

void RunPreferencesDialog(TMainWin& w) {
  if (RunAndSave<TPreferences>(w, *w.HotKeys) == QDialog::Accepted) w.RedrawAnswers();
}
void RunTimeZoneDialog(TMainWin& w) { RunAndSave<TSetTimeZone>(w); }
void RunHotKeysDialog(TMainWin& w) { RunAndSave<TMyHotKeys>(w); }
void RunFormatsDialog(TMainWin& w) { RunAndSave<TModifyFormats>(w); }

void RunCopyOrPrint(TMainWin& w, PostalData& data, bool print) {
  w.Guarded([&] {
    std::vector<TOutputLine> lines = OutputLinesOf(*w.AnswerBox);
    w.AddCoordinates(lines);
    DoCopyOrPrint(print, DialogContextOf(w), data, lines, &w);
  });
}

}  // namespace orvex
