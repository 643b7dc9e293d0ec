/*
 * Tests the copy-or-print dialog through DoCopyOrPrint over a data directory built for the test:
 * ten ZIP lines of one city, some of them marked selected. Each test queues a step with WhenModal
 * that acts on the dialog while its modal loop runs. It then checks what the recording platform
 * saw (clipboard contents, message boxes) and what was written back to the settings. The
 * MyFontDialog and MyPrintDialog hooks replace the real choosers. PrintToPdf sends the printer to
 * a PDF file and reads it back with pdfinfo and pdftotext.
 */
#include "print/copy_or_print_dialog.h"

#include <QFontDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QStandardPaths>

#include "data/errors.h"
#include "data/messages.h"
#include "formats/modify_formats_dialog.h"
#include "dialogs/dialog_fixture.h"
#include "support/datadir_builder.h"

namespace orvex {
namespace {

using platform::BoxAnswer;

// Ten ZIP codes of one city, listed as a ZIP search lists them.
class CopyOrPrintDialog : public testing::DialogTest {
 protected:
  // Loads the data only after Write, so the loaded data sees the files just built. The lines come
  // afterwards because each one takes its record from the builder.
  void SetUp() override {
    const int ut = b.AddState("UT8");
    b.AddCounty("Salt Lake", ut);
    std::vector<testing::ZipSpec> zips;
    // i from 0 to 9 gives the ZIPs 84100 through 84109, so lines[i] always holds ZIP 8410i.
    for (int i = 0; i < 10; ++i) zips.push_back({"8410" + std::to_string(i), 0, 801, 0x85});
    b.AddCity("Salt Lake City", ut, zips);
    b.Write(dir.path());
    data.LoadInData();
    for (int i = 0; i < 10; ++i) {
      const std::string zip = "8410" + std::to_string(i);
      // Every line starts unselected. Tests mark lines by index, so lines[7] is the 84107 line.
      lines.push_back({zip + " Salt Lake City, UT", b.RecordOf(zip), false});
    }
  }

  // Runs DoCopyOrPrint with step acting on the dialog while it is open.
  void Run(bool print, const std::function<void(TCopyOrPrint&)>& step) {
    // The step must be queued before DoCopyOrPrint, which blocks in the dialog's exec until the
    // step closes it.
    WhenModal<TCopyOrPrint>(step);
    DoCopyOrPrint(print, ctx, data, lines, nullptr, printer);
  }

  testing::DataDirBuilder b;
  testing::TempDir dir;
  // Members are built in declaration order, so dir exists before data takes its path. Declaring
  // data above dir would hand it a directory not yet made.
  PostalData data{dir.path()};
  std::vector<TOutputLine> lines;
  QPrinter printer{QPrinter::HighResolution};
};

TEST_F(CopyOrPrintDialog, CopiesTheSelectedLinesThroughTheChosenFormat) {
  // The rows are marked as 7, 2, 4, but the output follows list order: 84102, 84104, 84107.
  lines[7].Selected = lines[2].Selected = lines[4].Selected = true;
  settings.LastCopyFormat = 1;
  Run(false, [&](TCopyOrPrint& d) {
    EXPECT_EQ(d.windowTitle(), "Copy Zip Codes");
    EXPECT_EQ(d.PrintButton->text(), "Cop&y to Clipboard");
    EXPECT_EQ(d.PrintButton->geometry(), QRect(422, 348, 135, 21));
    EXPECT_FALSE(d.PrintFont->isVisibleTo(&d));
    EXPECT_FALSE(d.PrintFontButton->isVisibleTo(&d));
    EXPECT_EQ(d.FormatList->count(), 11);
    EXPECT_EQ(d.FormatList->currentRow(), 1);
    EXPECT_EQ(d.focusWidget(), d.FormatList) << "the arrow keys choose a format";
    // Moving from row 1 to row 0 before the click is what leaves LastCopyFormat at 0. The setting
    // comes from the chosen row, not the starting one.
    d.FormatList->setCurrentRow(0);
    d.PrintButton->click();
  });
  // Line feeds alone: a carriage return would show as ^M in editors and terminals.
  EXPECT_EQ(recording.clipboard.contents,
            "Salt Lake City, UT 84102\nSalt Lake City, UT 84104\nSalt Lake City, UT 84107\n");
  EXPECT_EQ(settings.LastCopyFormat, 0);
  EXPECT_TRUE(recording.boxes.shown.empty());
}

TEST_F(CopyOrPrintDialog, FormatOutOfRangeSelectsNothingAndIsRefused) {
  // 20 lies past the last row, so no row can be selected from the setting.
  settings.LastCopyFormat = 20;
  recording.boxes.answers = {BoxAnswer::Yes};  // none selected: copy all
  Run(false, [&](TCopyOrPrint& d) {
    // The list has the focus, which marks a row as current but selects none.
    EXPECT_TRUE(d.FormatList->selectedItems().empty());
    d.PrintButton->click();
    EXPECT_TRUE(d.isVisible());  // stays open for another try
    ASSERT_FALSE(recording.boxes.shown.empty());
    EXPECT_EQ(recording.boxes.shown.back().text, "No format has been selected.");
    EXPECT_EQ(recording.boxes.shown.back().caption, "Error");
    d.FormatList->setCurrentRow(5);  // "[CITY]"
    d.PrintButton->click();
  });
  // No line was selected, so answering Yes copies all ten lines through format 5, one "Salt Lake
  // City" line each.
  EXPECT_EQ(recording.clipboard.contents.size(), 10 * std::string("Salt Lake City\n").size());
  EXPECT_EQ(settings.LastCopyFormat, 5);
}

TEST_F(CopyOrPrintDialog, PrintModeShowsTheFontAndACancelledPrintKeepsTheDialogOpen) {
  settings.LastPrintFormat = 2;
  // 0x0000FF reads back as red 255, which shows the colour is stored blue-green-red with red in
  // the low byte.
  settings.PrintFont.Color = 0x0000FF;  // red
  lines[0].Selected = true;
  Run(true, [&](TCopyOrPrint& d) {
    EXPECT_EQ(d.windowTitle(), "Print Zip Codes");
    EXPECT_EQ(d.PrintButton->text(), "&Print");
    EXPECT_EQ(d.focusWidget(), d.FormatList);
    EXPECT_EQ(d.PrintFont->text(), "11pt Arial");
    EXPECT_TRUE(d.PrintFont->isReadOnly());
    EXPECT_EQ(d.PrintFont->palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_EQ(d.FormatList->currentRow(), 2);

    // Returning true accepts the font as the hook changed it, so no real font chooser opens.
    d.MyFontDialog = [](TPrintFont& f, QWidget*) {
      f.Name = "Liberation Serif";
      f.Size = 14;
      return true;
    };
    d.PrintFontButton->click();
    EXPECT_EQ(d.PrintFont->text(), "14pt Liberation Serif");

    int dialogs = 0;
    // The comma expression counts the call and still returns false, which acts as a cancelled
    // print dialog.
    d.MyPrintDialog = [&](QPrinter&, QWidget*) { return ++dialogs, false; };
    d.PrintButton->click();
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(d.isVisible());
    d.CancelButton->click();
  });
  // The cancel leaves the print format at 2, yet the font chosen earlier is already in the
  // settings.
  EXPECT_EQ(settings.LastPrintFormat, 2);
  EXPECT_EQ(settings.PrintFont.Name, "Liberation Serif");
}

TEST_F(CopyOrPrintDialog, DamagedCityRecordClosesTheDialogAndMissingFilesReachTheCaller) {
  // The city record at offset 0 is cut short.
  b.SetFile("CITY.DAT", "");
  // Written again so that an empty CITY.DAT replaces the one SetUp wrote; data was loaded before
  // this change.
  b.Write(dir.path());
  lines[3].Selected = true;
  Run(false, [&](TCopyOrPrint& d) {
    d.FormatList->setCurrentRow(0);
    d.PrintButton->click();
  });
  // A damaged city record is shown in one box and the dialog closes with nothing put on the
  // clipboard.
  ASSERT_EQ(recording.boxes.shown.size(), 1u);
  EXPECT_EQ(recording.boxes.shown[0].text, "File containing city definitions is corrupt.");
  EXPECT_EQ(recording.boxes.shown[0].caption, "FATAL ERROR");
  EXPECT_EQ(recording.clipboard.sets.size(), 0u);

  b.RemoveFile("ZIPCODE.DAT");
  // The file is dropped from the builder and also deleted from the directory already written, so
  // the next copy finds no ZIP file.
  std::filesystem::remove(dir.path() / "ZIPCODE.DAT");
  WhenModal<TCopyOrPrint>([&](TCopyOrPrint& d) {
    d.FormatList->setCurrentRow(0);
    d.PrintButton->click();
  });
  // A missing file shows no box here: FatalDataError leaves DoCopyOrPrint and reaches this caller.
  try {
    DoCopyOrPrint(false, ctx, data, lines, nullptr, printer);
    ADD_FAILURE() << "no error";
  } catch (const FatalDataError& e) {
    EXPECT_EQ(e.messages(), std::vector<std::string>{
                                testing::MissingFileMessage(msg::ZipFileNotFound, dir.path() / "ZIPCODE.DAT")});
  }
  EXPECT_EQ(settings.LastCopyFormat, 0);
}

TEST_F(CopyOrPrintDialog, ModifyEditsTheFormatsReloadsTheListAndSaves) {
  settings.LastCopyFormat = 3;
  lines[0].Selected = true;
  Run(false, [&](TCopyOrPrint& d) {
    // Queued before Modify is clicked, because that click opens TModifyFormats in its own modal
    // loop.
    WhenModal<TModifyFormats>([&](TModifyFormats& f) {
      f.CurrentFormats->setCurrentRow(0);
      // This Yes answers the confirmation that DeleteButton asks for.
      recording.boxes.answers = {BoxAnswer::Yes};
      f.DeleteButton->click();
      f.close();
    });
    d.ModifyButton->click();
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(d.FormatList->count(), 10);
    // Deleting row 0 of 11 leaves 10 rows. Row 3 now holds what was format 4.
    EXPECT_EQ(d.FormatList->currentRow(), 3);  // the same place, now the next format
    d.PrintButton->click();
  });
  EXPECT_EQ(recording.clipboard.contents, "Salt Lake City, UT\t84100\n");  // "<BACKTAB>[CITY], [STATE]<TAB>[ZIP]"
}

TEST_F(CopyOrPrintDialog, FontDialogKeepsTheColourAndStylesChosen) {
  TPrintFont font;
  font.Color = 0x008000;  // green
  // Built directly, without exec, so Chosen can be read after each change to the controls.
  TPrintFontDialog d(font, nullptr);
  EXPECT_EQ(d.ColorBox->currentText(), "Green");
  // Confirming at once keeps "Arial", also where another face stands in for it.
  EXPECT_EQ(d.Chosen().Name, "Arial");
  EXPECT_EQ(d.Chosen().Size, 11);
  QFont chosen(QStringLiteral("Liberation Mono"));
  chosen.setPointSize(16);
  chosen.setItalic(true);
  chosen.setStrikeOut(true);
  d.FontChooser->setCurrentFont(chosen);
  d.ColorBox->setCurrentIndex(d.ColorBox->findText("Navy"));
  const TPrintFont result = d.Chosen();
  EXPECT_EQ(result.Name, "Liberation Mono");
  EXPECT_EQ(result.Size, 16);
  EXPECT_TRUE(result.Italic);
  EXPECT_TRUE(result.Strikeout);
  EXPECT_FALSE(result.Bold);
  // Navy comes out as 0x800000, the same blue-green-red order as the green of 0x008000 above.
  EXPECT_EQ(result.Color, 0x800000);
}

TEST_F(CopyOrPrintDialog, FontDialogStoresTheFaceChosenNotItsStandIn) {
  // Only faces that are not installed are checked: the chooser then shows a substitute family, and
  // Chosen must still report the requested name.
  for (const char* face : {"Arial", "Orvex Missing Face"}) {
    SCOPED_TRACE(face);
    if (QFontDatabase::families().contains(QString::fromLatin1(face))) continue;  // no stand-in here
    TPrintFont font;
    font.Name = face;
    font.Size = 14;
    TPrintFontDialog d(font, nullptr);
    const QString standIn = d.FontChooser->currentFont().family();
    EXPECT_NE(standIn, QString::fromLatin1(face));
    // Another size or style of the stand-in still keeps the name.
    QFont bolder = d.FontChooser->currentFont();
    // With the style name cleared, the bold flag decides the weight.
    bolder.setStyleName(QString());  // as the style list's "Bold" would give
    bolder.setBold(true);
    bolder.setPointSize(12);
    d.FontChooser->setCurrentFont(bolder);
    const TPrintFont kept = d.Chosen();
    EXPECT_EQ(kept.Name, face);
    EXPECT_TRUE(kept.Bold);
    EXPECT_EQ(kept.Size, 12);
    // Choosing another family stores that family.
    d.FontChooser->setCurrentFont(QFont(QStringLiteral("Liberation Mono"), 12));
    EXPECT_EQ(d.Chosen().Name, "Liberation Mono");
  }
}

// A real printout into a PDF file, read back with the poppler tools.
class PrintToPdf : public CopyOrPrintDialog {
 protected:
  // Empty when the tool is not on the PATH; the tests use that to skip.
  static QString Tool(const char* name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

  QString Exec(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
  }

  QString PageText(int page) {
    return Exec(Tool("pdftotext"), {"-layout", "-f", QString::number(page), "-l", QString::number(page),
                                   pdf(), "-"});
  }
  int Pages() {
    const QString info = Exec(Tool("pdfinfo"), {pdf()});
    // "Pages:" is six characters, so a line such as "Pages:   2" yields 2. Without such a line the
    // result is -1.
    for (const QString& line : info.split('\n'))
      if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
    return -1;
  }
  QString pdf() const { return QString::fromStdString((dir.path() / "out.pdf").string()); }

  void Print(int copies) {
    Run(true, [&](TCopyOrPrint& d) {
      // Accepts at once and sends the output to the test's PDF with the given number of copies.
      d.MyPrintDialog = [&](QPrinter& p, QWidget*) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf());
        p.setCopyCount(copies);
        return true;
      };
      d.FormatList->setCurrentRow(0);
      d.PrintButton->click();
    });
  }
};

TEST_F(PrintToPdf, TwoCopiesOfThreeLinesGiveTwoPages) {
  if (Tool("pdfinfo").isEmpty() || Tool("pdftotext").isEmpty()) GTEST_SKIP() << "poppler-utils missing";
  lines[1].Selected = lines[5].Selected = lines[9].Selected = true;
  Print(2);
  // Each copy takes one page, and each page repeats the three selected lines in list order.
  ASSERT_EQ(Pages(), 2);
  for (int page : {1, 2}) {
    QStringList text = PageText(page).split('\n', Qt::SkipEmptyParts);
    for (auto& l : text) l = l.trimmed();
    text.removeAll(QString());
    EXPECT_EQ(text, (QStringList{"Salt Lake City, UT 84101", "Salt Lake City, UT 84105", "Salt Lake City, UT 84109"}))
        << page;
  }
  EXPECT_EQ(settings.LastPrintFormat, 0);
}

TEST_F(PrintToPdf, LinesBeyondThePageContinueOnTheNext) {
  if (Tool("pdfinfo").isEmpty() || Tool("pdftotext").isEmpty()) GTEST_SKIP() << "poppler-utils missing";
  // A font this large leaves room for only a few lines per page.
  settings.PrintFont.Size = 90;
  // A ZIP-only format makes each line a single word. Splitting every page on whitespace must then
  // give 84100 through 84109 in order, with no line lost or repeated at a page break.
  settings.ZipFormats[0] = "[ZIP]";
  for (auto& l : lines) l.Selected = true;
  Print(1);
  const int pages = Pages();
  ASSERT_GE(pages, 2);
  QStringList all;
  for (int page = 1; page <= pages; ++page) {
    QStringList text = PageText(page).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    EXPECT_FALSE(text.isEmpty()) << "blank page " << page;
    all += text;
  }
  QStringList expected;
  for (int i = 0; i < 10; ++i) expected << QString("8410%1").arg(i);
  EXPECT_EQ(all, expected);
}

}  // namespace
}  // namespace orvex
