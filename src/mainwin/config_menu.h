#pragma once
// The main window's configuration and output commands: each creates its
// dialog owned by the main window, shows it modally and destroys it; the
// configuration dialogs are followed by a save of the settings file, whether
// they ended with OK or Cancel.
#include <vector>

#include "print/copy_output.h"
#include "settings/dialog_context.h"

class QListView;

namespace orvex {

class TMainWin;

TDialogContext DialogContextOf(TMainWin& window);
// The answer list's lines with their record numbers and selection.
std::vector<TOutputLine> OutputLinesOf(const QListView& answerBox);

void RunPreferencesDialog(TMainWin& window);
void RunTimeZoneDialog(TMainWin& window);
void RunHotKeysDialog(TMainWin& window);
void RunFormatsDialog(TMainWin& window);
void RunCopyOrPrint(TMainWin& window, PostalData& data, bool print);

}  // namespace orvex
