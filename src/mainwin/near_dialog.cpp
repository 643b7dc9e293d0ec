/*
 * Builds a dialog that asks the nearby search two questions: which ZIP codes lie within a distance
 * of one ZIP code, and how far apart two ZIP codes are. Each button runs its question through
 * TNearby. Show then turns the result into list rows and matching lines_ entries, and from those
 * sets the status text and enables or disables Copy and Print. Copy and print read lines_ together
 * with the list's selection through OutputLines, and run inside the main window's Guarded call.
 * Data and I/O errors thrown by a search are caught and shown in the status line, the same way as
 * a failed result.
 */
#include "mainwin/near_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "data/errors.h"
#include "mainwin/config_menu.h"
#include "mainwin/main_win.h"
#include "print/copy_or_print_dialog.h"
#include "settings/config_dialog.h"

namespace orvex {

namespace {

// Sets the object name and the accessible name, both read as Latin-1, and returns the widget so
// that creating and naming fit in one expression.
template <typename W>
W* Named(W* w, const char* name, const char* accessible) {
  w->setObjectName(QString::fromLatin1(name));
  w->setAccessibleName(QString::fromLatin1(accessible));
  return w;
}

// The caption's & letter moves focus to the buddy widget, so each field gets its own mnemonic.
QLabel* Buddy(const char* caption, QWidget* to, QWidget* parent) {
  auto* label = new QLabel(QString::fromLatin1(caption), parent);
  label->setBuddy(to);
  return label;
}

}  // namespace

TNearDialog::TNearDialog(TMainWin& window, PostalData& data)
    : QDialog(&window), window_(window), data_(data), nearby_(data) {
  setObjectName(QStringLiteral("NearDialog"));
  setWindowTitle(QStringLiteral("Near a ZIP Code"));
  // zipOnly accepts up to five digits, the empty text included, and both ZIP edits share it;
  // decimal accepts up to five whole digits and up to three after a point, so "12.5" and "7." are
  // both accepted.
  auto* zipOnly = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), this);
  auto* decimal = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}([.][0-9]{0,3})?")), this);

  ZipEdit = Named(new QLineEdit(this), "ZipEdit", "ZIP code");
  ZipEdit->setValidator(zipOnly);
  DistanceEdit = Named(new QLineEdit(QStringLiteral("10"), this), "DistanceEdit", "Distance");
  DistanceEdit->setValidator(decimal);
  KmCheck = Named(new QCheckBox(QStringLiteral("in &kilometres"), this), "KmCheck", "Distance in kilometres");
  FindButton = Named(new QPushButton(QStringLiteral("&Find"), this), "FindButton", "Find the ZIP codes within the distance");
  ToZipEdit = Named(new QLineEdit(this), "ToZipEdit", "Second ZIP code");
  ToZipEdit->setValidator(zipOnly);
  MeasureButton = Named(new QPushButton(QStringLiteral("&Measure"), this), "MeasureButton",
                        "Measure the distance between the two ZIP codes");
  AnswerList = Named(new QListWidget(this), "AnswerList", "Answers, nearest first");
  // Several answers may be selected; OutputLines reads the selection row by row.
  AnswerList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  AnswerList->setMinimumSize(480, 240);
  Status = Named(new QLabel(this), "Status", "Status");
  // Selectable so that the summary or an error text can be copied out.
  Status->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  CopyButton = Named(new QPushButton(QStringLiteral("&Copy"), this), "CopyButton", "Copy through a pasting format");
  PrintButton = Named(new QPushButton(QStringLiteral("&Print"), this), "PrintButton", "Print through a pasting format");
  CloseButton = Named(new QPushButton(QStringLiteral("Close"), this), "CloseButton", "Close");

  auto* grid = new QGridLayout(this);
  grid->addWidget(Buddy("&ZIP code:", ZipEdit, this), 0, 0);
  grid->addWidget(ZipEdit, 0, 1);
  grid->addWidget(Buddy("&Distance:", DistanceEdit, this), 0, 2);
  grid->addWidget(DistanceEdit, 0, 3);
  grid->addWidget(KmCheck, 0, 4);
  grid->addWidget(FindButton, 0, 5);
  grid->addWidget(Buddy("&To ZIP code:", ToZipEdit, this), 1, 0);
  grid->addWidget(ToZipEdit, 1, 1);
  grid->addWidget(MeasureButton, 1, 5);
  grid->addWidget(Buddy("&Answers:", AnswerList, this), 2, 0, 1, 6);
  grid->addWidget(AnswerList, 3, 0, 1, 6);
  grid->addWidget(Status, 4, 0, 1, 6);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton* b : {CopyButton, PrintButton, CloseButton}) buttons->addWidget(b);
  grid->addLayout(buttons, 5, 0, 1, 6);
  // With auto-default off, a focused button never becomes the default, so Find stays the default
  // button wherever the focus is.
  for (QPushButton* b : {FindButton, MeasureButton, CopyButton, PrintButton, CloseButton}) b->setAutoDefault(false);
  FindButton->setDefault(true);

  connect(FindButton, &QPushButton::clicked, this, [this] { FindClick(); });
  connect(MeasureButton, &QPushButton::clicked, this, [this] { MeasureClick(); });
  // Return in the second ZIP code measures; anywhere else it finds.
  connect(ToZipEdit, &QLineEdit::returnPressed, this, [this] { MeasureClick(); });
  connect(CopyButton, &QPushButton::clicked, this, [this] { CopyOrPrint(false); });
  connect(PrintButton, &QPushButton::clicked, this, [this] { CopyOrPrint(true); });
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
  // Disabled until Show has put at least one line into lines_.
  CopyButton->setEnabled(false);
  PrintButton->setEnabled(false);
}

// Rebuilds the list and lines_ from scratch; on a failed result only the error text is shown and
// both stay empty.
void TNearDialog::Show(const TNearResult& result, DistanceUnit unit, const std::string& summary) {
  AnswerList->clear();
  lines_.clear();
  if (!result.Ok()) {
    Status->setText(QText(result.Error));
  } else {
    // texts is indexed by answer position, so it must hold one entry per answer.
    const std::vector<TNearby::TLine> texts = nearby_.AnswerLines(result.Answers, window_.Settings, unit);
    for (std::size_t i = 0; i < result.Answers.size(); ++i) {
      // Answers without a record are skipped, so list rows and lines_ stay aligned index for
      // index, even when there are fewer of them than answers.
      if (!texts[i].Record) continue;
      TOutputLine line;
      line.Text = texts[i].Text;
      line.Record = texts[i].Record;
      line.Latitude = DegreesText(result.Answers[i].Lat);
      line.Longitude = DegreesText(result.Answers[i].Lon);
      line.Distance = DistanceText(result.Answers[i].Miles, unit);
      AnswerList->addItem(QText(line.Text));
      lines_.push_back(std::move(line));
    }
    Status->setText(QText(summary));
    // Makes the first row current without selecting it.
    if (AnswerList->count() > 0) AnswerList->setCurrentRow(0, QItemSelectionModel::NoUpdate);
  }
  CopyButton->setEnabled(!lines_.empty());
  PrintButton->setEnabled(!lines_.empty());
}

// The summary counts all answers, not the rows shown; for example 3 answers within "10" miles of
// 12345 give "3 ZIP codes within 10 mi of 12345, nearest first." Show ignores the summary when the
// result failed.
void TNearDialog::FindClick() {
  const DistanceUnit unit = KmCheck->isChecked() ? DistanceUnit::Kilometres : DistanceUnit::Miles;
  try {
    const TNearResult r = nearby_.Near(StdText(ZipEdit->text()), StdText(DistanceEdit->text()), unit);
    Show(r, unit,
         std::to_string(r.Answers.size()) + (r.Answers.size() == 1 ? " ZIP code" : " ZIP codes") + " within " +
             StdText(DistanceEdit->text()) + (unit == DistanceUnit::Miles ? " mi" : " km") + " of " +
             StdText(ZipEdit->text()) + ", nearest first.");
  } catch (const FatalDataError& e) {
    // A result holding only the first error message and no answers, so Show reports the message
    // and clears the list.
    Show({e.messages().front(), {}}, unit, {});
  } catch (const IoError& e) {
    Show({e.systemText(), {}}, unit, {});
  }
}

// The list is always shown in miles; an Ok result must hold at least two answers, since the status
// reads the second answer's miles and gives them in both units.
void TNearDialog::MeasureClick() {
  try {
    const TNearResult r = nearby_.Distance(StdText(ZipEdit->text()), StdText(ToZipEdit->text()));
    Show(r, DistanceUnit::Miles,
         r.Ok() ? "Distance: " + DistanceText(r.Answers[1].Miles, DistanceUnit::Miles) + " (" +
                      DistanceText(r.Answers[1].Miles, DistanceUnit::Kilometres) + ")."
                : std::string());
  } catch (const FatalDataError& e) {
    Show({e.messages().front(), {}}, DistanceUnit::Miles, {});
  } catch (const IoError& e) {
    Show({e.systemText(), {}}, DistanceUnit::Miles, {});
  }
}

// Copies lines_ and marks each one selected from the list row with the same index; the bound on
// both counts keeps the indexing inside both.
std::vector<TOutputLine> TNearDialog::OutputLines() const {
  std::vector<TOutputLine> out = lines_;
  for (int i = 0; i < AnswerList->count() && i < static_cast<int>(out.size()); ++i)
    out[static_cast<std::size_t>(i)].Selected = AnswerList->item(i)->isSelected();
  return out;
}

void TNearDialog::CopyOrPrint(bool print) {
  // Data errors go to the main window, which reports them as for its own list.
  window_.Guarded([&] { DoCopyOrPrint(print, DialogContextOf(window_), data_, OutputLines(), this); });
}

// The dialog lives on the stack: exec blocks until it closes, and the dialog is destroyed on
// return.
void RunNearDialog(TMainWin& window, PostalData& data) {
  TNearDialog dialog(window, data);
  dialog.exec();
}

}  // namespace orvex
