/*
 * Two modal dialogs edit the hot key slots kept in the settings. TMyHotKeys lists one line per
 * slot from HotKeyListLines; Modify, Enter or a double click on a line opens a TModHotKeys for
 * that row. The opener sets the editor's label text and HotKeyIndex before exec, then refills the
 * list and puts the cursor back on the same row. TModHotKeys reads the slot in FormShow, lets the
 * user change its nickname, source, destination and format, and writes it back through
 * UpdateHotKey or RemoveHotKey. Closing the list passes the settings to ApplyHotKeys for the
 * platform hooks.
 */
#include "mainwin/hotkey_dialogs.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QStyle>

#include "formats/modify_formats_dialog.h"
#include "gui/keyboard_access.h"
#include "paste/hotkey_dialog_model.h"
#include "paste/hotkey_table.h"
#include "settings/dialog_parts.h"

namespace orvex {

using namespace parts;

TModHotKeys::TModHotKeys(const TDialogContext& ctx, QWidget* owner) : TConfigDialog(ctx, ctx.HotKeyEditOpen, owner) {
  setObjectName(QStringLiteral("ModHotKeys"));
  setWindowTitle(QStringLiteral("Modify Hot Key"));
  SetDesignClientSize(420, 296);

  // The panel fills its own background, so the dark blue and yellow palette shows behind the
  // slot's name.
  QFrame* panel = Group(this, 4, 4, 412, 40);
  panel->setAutoFillBackground(true);
  QPalette pal = panel->palette();
  pal.setColor(QPalette::Window, QColor(0, 0, 128));
  pal.setColor(QPalette::WindowText, Qt::yellow);
  panel->setPalette(pal);
  HotKeyLabel = Title(panel, "", 4, 4, 404, 32, 16);
  HotKeyLabel->setObjectName(QStringLiteral("HotKeyLabel"));

  QLabel* nickCaption = Label(this, "&Nickname", 8, 54, 80);
  NickName = new QLineEdit(this);
  SetCaption(nickCaption, NickName);
  NickName->setObjectName(QStringLiteral("NickName"));
  NickName->setGeometry(90, 52, 322, 22);
  // Typing stops at 40 characters, but a longer nickname from the settings
  // file (up to 50) is shown whole and may be shortened.
  connect(NickName, &QLineEdit::textChanged, this, [this](const QString& t) {
    // The limit rises to the length of the text but never falls below NickNameEditLength. A
    // 50-character name loaded from the file gets a limit of 50. Deleting 5 characters lowers the
    // limit to 45, so a name, once shortened, cannot be lengthened again past the new length or
    // past the typing limit.
    NickName->setMaxLength(std::max(static_cast<int>(NickNameEditLength), static_cast<int>(t.size())));
  });

  QLabel* formatCaption = Title(this, "&Output Format", 8, 82, 404);
  FormatList = new QComboBox(this);
  SetCaption(formatCaption, FormatList);
  FormatList->setObjectName(QStringLiteral("FormatList"));
  // The box is editable but NoInsert, so a typed format is kept only as the edit text and is never
  // added to the list as a new item.
  FormatList->setEditable(true);
  FormatList->setInsertPolicy(QComboBox::NoInsert);
  // What the user types is the slot's format as typed: no completing it from
  // the list ("[CITY]" would become "[CITY], [STATE] [ZIP]").
  FormatList->setCompleter(nullptr);
  // A format longer than the box is shown whole: the closed box and each line
  // of the list carry it as their tip.
  connect(FormatList, &QComboBox::editTextChanged, FormatList, &QWidget::setToolTip);
  FormatList->setGeometry(8, 102, 296, 22);
  ModifyButton = Button(this, "&Modify Formats", "ModifyButton", 310, 101, 102, 24);

  // Each set of three radio buttons has its own frame as parent, so their auto-exclusivity works
  // inside the frame: one source and one output can be checked at the same time.
  QFrame* source = Group(this, 4, 132, 204, 92);
  Title(source, "Zip Code Source", 4, 3, 196);
  FromProgram = Radio(source, "&From Calling Program", "FromProgram", 10, 24, 188);
  FromClipboard = Radio(source, "From Clip&board", "FromClipboard", 10, 45, 188);
  FromKeyIn = Radio(source, "&Key it In", "FromKeyIn", 10, 66, 188);

  QFrame* output = Group(this, 212, 132, 204, 92);
  Title(output, "Zip Code Output", 4, 3, 196);
  IntoProgram = Radio(output, "&Into Calling Program", "IntoProgram", 10, 24, 188);
  IntoClipboard = Radio(output, "Into C&lipboard", "IntoClipboard", 10, 45, 188);
  IntoDisplay = Radio(output, "&Display Only", "IntoDisplay", 10, 66, 188);

  UpdateButton = Button(this, "&Update", "UpdateButton", 28, 236, 80, 24);
  RemoveButton = Button(this, "&Remove", "RemoveButton", 124, 236, 80, 24);
  CancelButton = Button(this, "&Cancel", "CancelButton", 220, 236, 80, 24);
  HelpButton = Button(this, "&Help", "HelpButton", 316, 236, 80, 24);

  connect(UpdateButton, &QPushButton::clicked, this, &TModHotKeys::UpdateButtonClick);
  connect(RemoveButton, &QPushButton::clicked, this, &TModHotKeys::RemoveButtonClick);
  connect(CancelButton, &QPushButton::clicked, this, &TModHotKeys::CancelButtonClick);
  connect(ModifyButton, &QPushButton::clicked, this, &TModHotKeys::ModifyButtonClick);
  connect(HelpButton, &QPushButton::clicked, this, &TModHotKeys::HelpButtonClick);
}

void TModHotKeys::FormShow() {
  // The slot comes from HotKeyIndex, which the opener must set before the dialog is shown.
  const THotKeyEdit edit = HotKeyEditFromSettings(*ctx_.Settings, HotKeyIndex);
  // The limit is raised to the full capacity before setText, so a stored name longer than the
  // typing limit is not cut by whatever limit the last text left behind; the textChanged handler
  // then lowers it again.
  NickName->setMaxLength(static_cast<int>(HotKeyNameCapacity));
  NickName->setText(QText(edit.NickName));
  for (auto* r : {FromProgram, FromClipboard, FromKeyIn, IntoProgram, IntoClipboard, IntoDisplay}) {
    // Unchecking needs the group's exclusivity lifted for a moment.
    r->setAutoExclusive(false);
    r->setChecked(false);
    r->setAutoExclusive(true);
  }
  // Source and Dest take the values 1 to 3. Any other value leaves all three buttons of that group
  // unchecked.
  if (edit.Source == 1) FromProgram->setChecked(true);
  if (edit.Source == 2) FromClipboard->setChecked(true);
  if (edit.Source == 3) FromKeyIn->setChecked(true);
  if (edit.Dest == 1) IntoProgram->setChecked(true);
  if (edit.Dest == 2) IntoClipboard->setChecked(true);
  if (edit.Dest == 3) IntoDisplay->setChecked(true);
  // LoadFormatList clears the edit text, so the slot's own format has to be put in after it.
  LoadFormatList();
  FormatList->setEditText(QText(edit.Format));
  NickName->setFocus();
}

void TModHotKeys::LoadFormatList() {
  const TSettings& s = *ctx_.Settings;
  FormatList->clear();
  FormatList->setEditText(QString());
  // At most NumberOfFormats entries are read, and never more than the vector holds, so a count
  // larger than the stored formats never reads past them.
  const std::size_t count = std::min<std::size_t>(s.NumberOfFormats, s.ZipFormats.size());
  int widest = 0;
  const QFontMetrics metrics(FormatList->view()->font());
  for (std::size_t i = 0; i < count; ++i) {
    const QString format = QText(s.ZipFormats[i]);
    FormatList->addItem(format);
    FormatList->setItemData(FormatList->count() - 1, format, Qt::ToolTipRole);
    widest = std::max(widest, metrics.horizontalAdvance(format));
  }
  // The open list is as wide as its longest format, as far as the screen allows.
  const int frame = 2 * FormatList->view()->frameWidth() + 16 +
                    FormatList->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FormatList);
  const QScreen* screen = FormatList->screen();
  const int room = screen ? screen->availableGeometry().width() - 16 : widest + frame;
  FormatList->view()->setMinimumWidth(std::min(widest + frame, room));
  // No item is chosen after the reload, so the edit text stays empty until the caller sets it.
  FormatList->setCurrentIndex(-1);
}

void TModHotKeys::UpdateButtonClick() {
  THotKeyEdit edit;
  edit.NickName = StdText(NickName->text());
  // A group with no button checked, possible after FormShow met an out-of-range value, is saved as
  // 3.
  edit.Source = FromProgram->isChecked() ? 1 : FromClipboard->isChecked() ? 2 : 3;
  edit.Dest = IntoProgram->isChecked() ? 1 : IntoClipboard->isChecked() ? 2 : 3;
  // In an editable box currentText is the edit text, so a format typed by hand counts just like
  // one picked from the list.
  edit.Format = StdText(FormatList->currentText());
  if (edit.Format.empty()) {  // such a hot key would type nothing
    Box(NoOutputFormatError, "Error");
    FormatList->setFocus();
    return;
  }
  UpdateHotKey(*ctx_.Settings, HotKeyIndex, edit);
  accept();
}

void TModHotKeys::RemoveButtonClick() {
  // The slot is removed at once, without asking, and the dialog closes as accepted.
  RemoveHotKey(*ctx_.Settings, HotKeyIndex);
  accept();
}

void TModHotKeys::CancelButtonClick() { reject(); }

void TModHotKeys::ModifyButtonClick() {
  // The typed text is taken first because LoadFormatList clears it.
  const QString remembered = FormatList->currentText();
  {
    // The formats editor lives in its own scope, so it is destroyed before the list is reloaded
    // from the settings it may have changed.
    TModifyFormats editor(ctx_, this);
    editor.exec();
  }
  LoadFormatList();
  FormatList->setEditText(remembered);
}

void TModHotKeys::HelpButtonClick() { OpenHelp("Modifying Hot Keys"); }

TMyHotKeys::TMyHotKeys(const TDialogContext& ctx, QWidget* owner) : TConfigDialog(ctx, ctx.HotKeyListOpen, owner) {
  setObjectName(QStringLiteral("MyHotKeys"));
  setWindowTitle(QStringLiteral("Hot Key Setup"));
  SetDesignClientSize(400, 330);

  TitleLabel = Title(this, "Keyboard Shortcuts", 8, 6, 384, 22, 14);
  KeyList = new QListWidget(this);
  KeyList->setObjectName(QStringLiteral("KeyList"));
  SetCaption(TitleLabel, KeyList);
  KeyList->installEventFilter(this);  // Enter on a line modifies it
  KeyList->setGeometry(8, 32, 384, 256);
  // The fixed-pitch font is set here and again in FormShow.
  ApplyListFont();
  ModifyButton = Button(this, "&Modify", "ModifyButton", 108, 298, 80, 24);
  CloseButton = Button(this, "&Close", "CloseButton", 212, 298, 80, 24);

  connect(ModifyButton, &QPushButton::clicked, this, &TMyHotKeys::DoModify);
  connect(KeyList, &QListWidget::itemDoubleClicked, this, [this] { DoModify(); });
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TMyHotKeys::ApplyListFont() {
  // Fixed pitch keeps the nicknames in one column; the scaling step hands
  // every control the dialog font, so this runs again after it.
  QFont f(QStringLiteral("Courier New"));
  f.setStyleHint(QFont::TypeWriter);
  // pixelSize is -1 for a font set in points, so the current pixel size is kept only when there is
  // one; otherwise the list gets 13 pixels.
  f.setPixelSize(KeyList->font().pixelSize() > 0 ? KeyList->font().pixelSize() : 13);
  KeyList->setFont(f);
}

void TMyHotKeys::FormShow() {
  ApplyListFont();
  FillList();
  // The line the cursor stands on is the one selected, from the start.
  KeyList->setCurrentRow(0);
}

bool TMyHotKeys::eventFilter(QObject* watched, QEvent* event) {
  if (watched == KeyList && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Return or Enter counts only with no modifier other than the keypad one. Shift+Enter and
    // similar keys go on to the list as usual.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      DoModify();
      // The key is consumed, so the list itself never acts on it.
      return true;
    }
  }
  return TConfigDialog::eventFilter(watched, event);
}

void TMyHotKeys::FillList() {
  KeyList->clear();
  for (const std::string& line : HotKeyListLines(*ctx_.Settings)) KeyList->addItem(QText(line));
}

void TMyHotKeys::DoModify() {
  const int row = KeyList->currentRow();
  // A current row can exist with nothing selected, for example after a click that toggled the line
  // off. Both are required.
  if (row < 0 || !KeyList->item(row)->isSelected()) {
    Box(NoHotKeySelectedError, "Error");
    return;
  }
  {
    TModHotKeys editor(ctx_, this);
    // Row i is taken as slot i, both for the name in the editor's title and for the index it
    // edits.
    editor.HotKeyLabel->setText(QText(HotKeyNames[static_cast<std::size_t>(row)]));
    editor.HotKeyIndex = row;
    editor.exec();
  }
  // The list is rebuilt whether the editor updated, removed or cancelled. The cursor returns to
  // the row that was edited.
  FillList();
  KeyList->setCurrentRow(row);
}

// The hooks are given the slots each time the list closes, whether or not anything changed.
void TMyHotKeys::FormClose() { ApplyHotKeys(ctx_.Platform->hooks, *ctx_.Settings); }

}  // namespace orvex
