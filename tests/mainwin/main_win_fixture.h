/*
 * Gives each main window test a temporary directory holding a data subdirectory, built from a
 * small data set, and an ORVEX.INI of its own, which the ORVEX_INI environment variable points to
 * while the test runs. Start builds a TMainWin over the recording platform doubles and the
 * fixture's settings. The helpers read the answer list through its model and selection model, and
 * type through QTest, so input passes through the widgets' own key handling.
 */
#pragma once
// A main window on a small data directory, with the platform doubles and an
// ORVEX.INI of the test's own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QItemSelectionModel>
#include <QListView>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "mainwin/main_win.h"
#include "platform/test/recording_platform.h"
#include "support/datadir_builder.h"

namespace orvex {

class MainWinTest : public ::testing::Test {
 protected:
  platform::test::RecordingPlatform rp;
  orvex::testing::TempDir dir;
  TSettings settings;
  std::unique_ptr<TMainWin> win;

  std::filesystem::path Ini() const { return dir.path() / "ORVEX.INI"; }
  std::filesystem::path Data() const { return dir.path() / "data"; }

  // Utah twice (two lines share the abbreviation), Colorado, one county each.
  static orvex::testing::DataDirBuilder Fixture() {
    orvex::testing::DataDirBuilder b;
    // AddState returns the index the counties and cities use as their state; the second UT8 gets
    // index 2, so a state search for UT finds the codes 0 and 2.
    const int ut = b.AddState("UT8");
    const int co = b.AddState("CO8");
    b.AddState("UT8");
    const int saltLake = b.AddCounty("Salt Lake", ut);
    const int denver = b.AddCounty("Denver", co);
    // The county index is narrowed to the 16 bits the builder's zip entries take.
    b.AddCity("Salt Lake City", ut,
              {{"84101", static_cast<std::uint16_t>(saltLake), 801, 2},
               {"84102", static_cast<std::uint16_t>(saltLake), 801, 2},
               {"84111", static_cast<std::uint16_t>(saltLake), 801, 2}});
    b.AddCity("Sandy", ut, {{"84070", static_cast<std::uint16_t>(saltLake), 801, 2}});
    b.AddCity("Denver", co, {{"80201", static_cast<std::uint16_t>(denver), 303, 2}});
    b.AddCity("Salida", co, {{"81201", static_cast<std::uint16_t>(denver), 719, 2}});
    return b;
  }

  void SetUp() override {
    // Set before any window is made, so the window reads and writes this test's file; TearDown
    // unsets it.
    qputenv("ORVEX_INI", QByteArray::fromStdString(Ini().string()));
    Fixture().Write(Data());
  }
  void TearDown() override {
    // Closing before the reset runs the window's close handling, which saves the settings and
    // releases the hooks, before the window is destroyed.
    if (win) win->close();
    win.reset();
    qunsetenv("ORVEX_INI");
  }

  void WriteIni(const std::string& text) { std::ofstream(Ini(), std::ios::binary) << text; }
  std::string ReadIni() const {
    std::ifstream in(Ini(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Creates the window; shows it when creation succeeds.
  bool Start() {
    // A window left from an earlier Start would be replaced here, so tests that start again close
    // and reset it first.
    win = std::make_unique<TMainWin>(rp.platform(), settings, Data().string());
    // A false FormCreate means start-up ended, by an error or by the user's choice; the window is
    // not shown, but win stays set so a test can inspect it, e.g. through Failed.
    if (!win->FormCreate()) return false;
    win->show();
    return true;
  }

  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    for (int i = 0; i < Rows(); ++i) out.push_back(Row(i).data().toString().toStdString());
    return out;
  }
  // The answer list's rows and their selection, as the view shows them.
  int Rows() const { return win->AnswerBox->model()->rowCount(); }
  QModelIndex Row(int i) const { return win->AnswerBox->model()->index(i, 0); }
  bool IsSelected(int i) const { return win->AnswerBox->selectionModel()->isSelected(Row(i)); }
  qsizetype SelectedCount() const { return win->AnswerBox->selectionModel()->selectedIndexes().size(); }
  // The click lands at the centre of the row in viewport coordinates, so the view applies its own
  // selection mode to it.
  void ClickRow(int i) {
    QTest::mouseClick(win->AnswerBox->viewport(), Qt::LeftButton, {}, win->AnswerBox->visualRect(Row(i)).center());
  }
  std::vector<std::string> BoxCaptions() const {
    std::vector<std::string> out;
    for (const auto& b : rp.boxes.shown) out.push_back(b.caption);
    return out;
  }
  void Type(QWidget* w, const char* text) { QTest::keyClicks(w, QString::fromLatin1(text)); }
  // The box is cleared first so each character is typed into an empty box and goes through the
  // input filters one at a time.
  void Retype(QLineEdit* e, const char* text) {
    e->clear();
    Type(e, text);
  }
};

}  // namespace orvex
