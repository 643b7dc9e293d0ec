/*
 * Runs the pasting formats editor over a private copy of the saved formats. FormShow copies the
 * settings' list into formats_ and CurrentFormats. Add and Delete then change both at the same
 * index, so the two stay row for row, and FormClose writes formats_ back. New formats come from
 * the text box. Token buttons feed builder_, whose text replaces the box's contents after each
 * accepted press or undo. Clear and Add reset both the box and the builder.
 */
#include "formats/modify_formats_dialog.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>

#include "gui/keyboard_access.h"
#include "settings/dialog_parts.h"
#include "settings/settings_file.h"

namespace orvex {

void TFormatEdit::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    e->ignore();  // let the dialog have it, as a one-line edit would
    return;
  }
  QPlainTextEdit::keyPressEvent(e);
}

// Both CR and LF are dropped, so a pasted "[CITY]\r\n[ZIP]" becomes "[CITY][ZIP]" on the one line.
void TFormatEdit::insertFromMimeData(const QMimeData* source) {
  // A drop or paste with no text part inserts nothing.
  if (!source->hasText()) return;
  QString text = source->text();
  text.remove(QLatin1Char('\r'));
  text.remove(QLatin1Char('\n'));
  insertPlainText(text);
}

using namespace parts;

TModifyFormats::TModifyFormats(const TDialogContext& ctx, QWidget* owner)
    : TConfigDialog(ctx, ctx.FormatsOpen, owner) {
  setObjectName(QStringLiteral("ModifyFormats"));
  setWindowTitle(QStringLiteral("Modify Format"));
  SetDesignClientSize(600, 440);

  CurrentFormatsLabel = Title(this, "Current Formats", 8, 6, 584, 20, 12);
  CurrentFormats = new QListWidget(this);
  CurrentFormats->setObjectName(QStringLiteral("CurrentFormats"));
  SetCaption(CurrentFormatsLabel, CurrentFormats);
  CurrentFormats->setGeometry(8, 28, 488, 120);
  DeleteButton = Button(this, "&Delete", "DeleteButton", 504, 28, 90, 24);

  NewFormatLabel = Title(this, "Create New Format", 8, 156, 584, 20, 12);
  NewFormat = new TFormatEdit(this);
  NewFormat->setObjectName(QStringLiteral("NewFormat"));
  SetCaption(NewFormatLabel, NewFormat);
  NewFormat->setGeometry(8, 178, 584, 56);

  QFrame* values = Group(this, 8, 242, 196, 156);
  CityButton = Button(values, "&City", "CityButton", 6, 6, 90, 24);
  StateButton = Button(values, "&State", "StateButton", 100, 6, 90, 24);
  ZipButton = Button(values, "&Zip", "ZipButton", 6, 42, 90, 24);
  CountyButton = Button(values, "Count&y", "CountyButton", 100, 42, 90, 24);
  AreaButton = Button(values, "&Area Code", "AreaButton", 6, 78, 90, 24);
  // L goes to Help, whose other letters the token buttons all have.
  LongStateButton = Button(values, "Lo&ng State", "LongStateButton", 100, 78, 90, 24);
  TimeZoneButton = Button(values, "Ti&me Zone", "TimeZoneButton", 6, 114, 90, 24);
  // Latitude, longitude and distance share one letter-free slot: a menu.
  PointButton = Button(values, "Po&int", "PointButton", 100, 114, 90, 24);
  PointButton->setAccessibleName(QStringLiteral("Point: latitude, longitude or distance"));
  PointMenu = new QMenu(PointButton);
  PointMenu->setObjectName(QStringLiteral("PointMenu"));
  for (auto [token, caption] : {std::pair{FormatToken::Latitude, "L&atitude"},
                                std::pair{FormatToken::Longitude, "L&ongitude"},
                                std::pair{FormatToken::Distance, "&Distance"}}) {
    QAction* a = PointMenu->addAction(QString::fromLatin1(caption));
    // The init-capture copies each token into its own lambda, so every menu action presses its own
    // token.
    connect(a, &QAction::triggered, this, [this, token = token] { TokenButtonClick(token); });
  }
  // With a menu set, pressing Point opens the menu instead of adding a token, so Point is not
  // among tokenButtons_.
  PointButton->setMenu(PointMenu);

  QFrame* keys = Group(this, 210, 242, 196, 156);
  TabButton = Button(keys, "Ta&b", "TabButton", 6, 6, 90, 24);
  ReturnButton = Button(keys, "&Return", "ReturnButton", 100, 6, 90, 24);
  BacktabButton = Button(keys, "Back&tab", "BacktabButton", 6, 42, 90, 24);
  SpaceButton = Button(keys, "S&pace", "SpaceButton", 100, 42, 90, 24);
  BackspaceButton = Button(keys, "Bac&kspace", "BackspaceButton", 6, 78, 90, 24);
  LeftArrowButton = Button(keys, "Left Arro&w", "LeftArrowButton", 100, 78, 90, 24);
  DelCharButton = Button(keys, "Del C&har", "DelCharButton", 6, 114, 90, 24);
  RightArrowButton = Button(keys, "Ri&ght Arrow", "RightArrowButton", 100, 114, 90, 24);

  QFrame* marks = Group(this, 412, 242, 84, 156);
  CommaButton = Button(marks, ",", "CommaButton", 6, 6, 72, 24);
  LeftBracketButton = Button(marks, "(", "LeftBracketButton", 6, 42, 72, 24);
  RightBracketButton = Button(marks, ")", "RightBracketButton", 6, 78, 72, 24);
  // Read out as words rather than as punctuation a screen reader may skip.
  CommaButton->setAccessibleName(QStringLiteral("Comma"));
  LeftBracketButton->setAccessibleName(QStringLiteral("Left Bracket"));
  RightBracketButton->setAccessibleName(QStringLiteral("Right Bracket"));

  QFrame* edits = Group(this, 502, 242, 90, 156);
  ClearButton = Button(edits, "Cl&ear", "ClearButton", 6, 6, 78, 24);
  UndoButton = Button(edits, "&Undo", "UndoButton", 6, 42, 78, 24);
  AddButton = Button(edits, "Add &Format", "AddButton", 6, 78, 78, 24);

  CloseButton = Button(this, "Cl&ose", "CloseButton", 404, 408, 90, 24);
  HelpButton = Button(this, "He&lp", "HelpButton", 502, 408, 90, 24);

  // There are eighteen pairs, one per fixed token button; the three Point tokens are absent, so
  // TokenButton returns nullptr for them.
  tokenButtons_ = {
      {FormatToken::City, CityButton},           {FormatToken::State, StateButton},
      {FormatToken::Zip, ZipButton},             {FormatToken::County, CountyButton},
      {FormatToken::AreaCode, AreaButton},       {FormatToken::LongState, LongStateButton},
      {FormatToken::TimeZone, TimeZoneButton},   {FormatToken::Tab, TabButton},
      {FormatToken::Return, ReturnButton},       {FormatToken::Backtab, BacktabButton},
      {FormatToken::Space, SpaceButton},         {FormatToken::Backspace, BackspaceButton},
      {FormatToken::LeftArrow, LeftArrowButton}, {FormatToken::DelChar, DelCharButton},
      {FormatToken::RightArrow, RightArrowButton}, {FormatToken::Comma, CommaButton},
      {FormatToken::LeftBracket, LeftBracketButton}, {FormatToken::RightBracket, RightBracketButton},
  };
  for (auto [token, button] : tokenButtons_)
    connect(button, &QPushButton::clicked, this, [this, token = token] { TokenButtonClick(token); });
  connect(ClearButton, &QPushButton::clicked, this, &TModifyFormats::ClearButtonClick);
  connect(UndoButton, &QPushButton::clicked, this, &TModifyFormats::UndoButtonClick);
  connect(AddButton, &QPushButton::clicked, this, &TModifyFormats::AddButtonClick);
  connect(DeleteButton, &QPushButton::clicked, this, &TModifyFormats::DeleteButtonClick);
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(HelpButton, &QPushButton::clicked, this, &TModifyFormats::HelpButtonClick);
}

// This is a linear search over tokenButtons_; the first pair with a matching token wins.
QPushButton* TModifyFormats::TokenButton(FormatToken token) const {
  for (auto [t, button] : tokenButtons_)
    if (t == token) return button;
  return nullptr;
}

void TModifyFormats::FormShow() {
  const TSettings& s = *ctx_.Settings;
  // The count is the smaller of the stored count and the stored strings, so NumberOfFormats 5 with
  // 3 strings lists 3 and never reads past the vector.
  const std::size_t count = std::min<std::size_t>(s.NumberOfFormats, s.ZipFormats.size());
  formats_.assign(s.ZipFormats.begin(), s.ZipFormats.begin() + static_cast<std::ptrdiff_t>(count));
  CurrentFormats->clear();
  for (const auto& f : formats_) CurrentFormats->addItem(QText(f));
  // Each showing starts with an empty box and an empty builder, whatever was left from the last
  // showing.
  NewFormat->clear();
  builder_.Clear();
}

void TModifyFormats::FormClose() {
  TSettings& s = *ctx_.Settings;
  // The count is taken from the list itself, so the saved number and the saved strings agree.
  s.ZipFormats = formats_;
  s.NumberOfFormats = static_cast<std::uint16_t>(formats_.size());
}

void TModifyFormats::BuildAndSetString() {
  // setPlainText replaces the whole box, including anything typed by hand since the last button,
  // with the builder's text.
  NewFormat->setPlainText(QText(builder_.FormatText()));
  NewFormat->moveCursor(QTextCursor::End);  // typing goes on after the built text
}

void TModifyFormats::TokenButtonClick(FormatToken token) {
  // A refused press leaves both the builder and the box as they were; only the warning appears.
  switch (builder_.Press(token)) {
    case TFormatBuilder::PressResult::TooManyEntries:
      Box(EntriesWarning, "Warning");
      return;
    case TFormatBuilder::PressResult::TooLong:
      Box(LengthWarning, "Warning");
      return;
    case TFormatBuilder::PressResult::Added:
      BuildAndSetString();
      return;
  }
}

void TModifyFormats::ClearButtonClick() {
  NewFormat->clear();
  builder_.Clear();
}

void TModifyFormats::UndoButtonClick() {
  // Without this guard, BuildAndSetString would rewrite the box from an empty builder and wipe
  // text typed by hand.
  if (builder_.EntryCount() == 0) return;
  builder_.Undo();
  BuildAndSetString();
}

void TModifyFormats::AddButtonClick() {
  // The settings file keeps no more than this; the typed format stays.
  if (formats_.size() >= MaxZipFormats) {
    Box(TooManyFormatsWarning, "Warning");
    return;
  }
  // The box's text is stored as it stands, whether built or typed; the builder is not consulted.
  formats_.push_back(StdText(NewFormat->toPlainText()));
  CurrentFormats->addItem(QText(formats_.back()));
  // Selecting the new row makes it the one Delete acts on next.
  CurrentFormats->setCurrentRow(CurrentFormats->count() - 1);
  NewFormat->clear();
  builder_.Clear();
}

void TModifyFormats::DeleteButtonClick() {
  const int row = CurrentFormats->currentRow();
  // A row can be current without being selected. Both cases count as no selection.
  if (row < 0 || !CurrentFormats->item(row)->isSelected()) {
    Box(NoFormatSelectedError, "Error");
    return;
  }
  // Any answer but Yes leaves the list and formats_ untouched.
  if (Box(DeleteFormatQuestion, "Confirm", platform::BoxButtons::YesNo) != platform::BoxAnswer::Yes) return;
  // takeItem hands over the item, which is then freed. Erasing the same index from formats_ keeps
  // the two aligned row for row.
  delete CurrentFormats->takeItem(row);
  formats_.erase(formats_.begin() + row);
}

void TModifyFormats::HelpButtonClick() { OpenHelp("Pasting Formats"); }

}  // namespace orvex
