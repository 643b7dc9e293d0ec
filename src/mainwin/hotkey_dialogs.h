#pragma once
// TMyHotKeys, the list of the 82 hot key slots, and TModHotKeys, the editor of
// one slot. Closing the list hands the slots in use to the hook library.
#include <string>

#include "settings/config_dialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace orvex {

class TModHotKeys : public TConfigDialog {
  Q_OBJECT
 public:
  TModHotKeys(const TDialogContext& ctx, QWidget* owner);

  int HotKeyIndex = 0;  // the slot edited, set by the opener

  QLabel* HotKeyLabel;
  QLineEdit* NickName;
  QComboBox* FormatList;
  QPushButton* ModifyButton;
  QRadioButton *FromProgram, *FromClipboard, *FromKeyIn;
  QRadioButton *IntoProgram, *IntoClipboard, *IntoDisplay;
  QPushButton *UpdateButton, *RemoveButton, *CancelButton, *HelpButton;

  void LoadFormatList();
  void UpdateButtonClick();
  void RemoveButtonClick();
  void CancelButtonClick();
  void ModifyButtonClick();
  void HelpButtonClick();

 protected:
  void FormShow() override;
};

class TMyHotKeys : public TConfigDialog {
  Q_OBJECT
 public:
  TMyHotKeys(const TDialogContext& ctx, QWidget* owner);

  QLabel* TitleLabel;
  QListWidget* KeyList;
  QPushButton *ModifyButton, *CloseButton;

  void FillList();
  void DoModify();

 protected:
  void FormShow() override;
  void FormClose() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ApplyListFont();
};

}  // namespace orvex
