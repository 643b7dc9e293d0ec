#pragma once
// TModifyFormats: the pasting formats editor. The user deletes formats from
// the list and builds new ones with the token buttons, calculator-style, or by
// typing. Closing, however it happens, keeps the list.
#include <QPlainTextEdit>
#include <string>
#include <vector>

#include "formats/format_builder.h"
#include "settings/config_dialog.h"

class QLabel;
class QListWidget;
class QMenu;
class QPushButton;

namespace orvex {

// The new format's text box. A format is one line: the settings file keeps it
// as one value, so line breaks are neither typed nor pasted in.
class TFormatEdit : public QPlainTextEdit {
  Q_OBJECT
 public:
  using QPlainTextEdit::QPlainTextEdit;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void insertFromMimeData(const QMimeData* source) override;
};

class TModifyFormats : public TConfigDialog {
  Q_OBJECT
 public:
  TModifyFormats(const TDialogContext& ctx, QWidget* owner);

  QLabel* CurrentFormatsLabel;
  QListWidget* CurrentFormats;
  QPushButton* DeleteButton;
  QLabel* NewFormatLabel;
  TFormatEdit* NewFormat;
  QPushButton *CityButton, *StateButton, *ZipButton, *CountyButton, *AreaButton, *LongStateButton,
      *TimeZoneButton;
  QPushButton *TabButton, *ReturnButton, *BacktabButton, *SpaceButton, *BackspaceButton, *LeftArrowButton,
      *DelCharButton, *RightArrowButton;
  QPushButton *CommaButton, *LeftBracketButton, *RightBracketButton;
  QPushButton *ClearButton, *UndoButton, *AddButton;
  QPushButton *CloseButton, *HelpButton;
  // The values of a distance question, offered from the Point button's menu.
  QPushButton* PointButton;
  QMenu* PointMenu;

  // The button of a token code (nullptr for the Point menu's tokens).
  QPushButton* TokenButton(FormatToken token) const;

  void TokenButtonClick(FormatToken token);
  void ClearButtonClick();
  void UndoButtonClick();
  void AddButtonClick();
  void DeleteButtonClick();
  void HelpButtonClick();

 protected:
  void FormShow() override;
  void FormClose() override;

 private:
  void BuildAndSetString();

  TFormatBuilder builder_;
  std::vector<std::string> formats_;  // the lines of CurrentFormats, byte for byte
  std::vector<std::pair<FormatToken, QPushButton*>> tokenButtons_;
};

}  // namespace orvex
