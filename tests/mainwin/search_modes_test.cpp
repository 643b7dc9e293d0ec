// Typing in each search mode fills the list the way the searches say, in
// the list's own order, with the switches applied to the window.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "data/errors.h"
#include "data/messages.h"
#include "main_win_fixture.h"

namespace orvex {
namespace {

class SearchModes : public MainWinTest {
 protected:
  void StartIn(int mode, const std::string& extra = "") {
    WriteIni("[Misc]\r\nLast Search=" + std::to_string(mode) + "\r\n" + extra +
             "[Preferences]\r\nShow Current Time=No\r\n");
    ASSERT_TRUE(Start());
  }
  struct Case {
    const char* input;
    bool shown;     // the answer area is open
    bool outputs;   // copy, print and range selecting are offered
    const char* label;
    std::vector<std::string> lines;
  };
  void Check(QLineEdit* edit, const Case& c) {
    Retype(edit, c.input);
    EXPECT_EQ(win->ClientHeight(), c.shown ? 306 : 69) << c.input;
    EXPECT_EQ(win->AnswerBox->isVisible(), c.shown) << c.input;
    EXPECT_EQ(win->ButtonCopy->isVisible(), c.outputs) << c.input;
    EXPECT_EQ(win->MenuCopy->isEnabled(), c.outputs) << c.input;
    if (!c.shown) return;
    EXPECT_EQ(win->AnswerBoxLabel->text().toStdString(), c.label) << c.input;
    EXPECT_EQ(Lines(), c.lines) << c.input;
  }
};

const std::string SLC1 = "84101 Salt Lake City, UT (Salt Lake) (801)";
const std::string SLC2 = "84102 Salt Lake City, UT (Salt Lake) (801)";
const std::string SLC3 = "84111 Salt Lake City, UT (Salt Lake) (801)";
const std::string Sandy = "84070 Sandy, UT (Salt Lake) (801)";
const std::string Salida = "81201 Salida, CO (Denver) (719)";
const std::string Denver = "80201 Denver, CO (Denver) (303)";

TEST_F(SearchModes, ZipCode) {
  StartIn(1);
  const Case cases[] = {
      {"8", true, false, "Potential States", {"Colorado", "Utah", "Utah"}},  // one per state line
      {"84", true, false, "Cities With Most Zip Codes In Area", {"840 Sandy, UT", "841 Salt Lake City, UT"}},
      {"841", true, true, "Possible Cities", {SLC1, SLC2, SLC3}},
      {"8411", true, true, "Possible Cities", {SLC3}},
      {"84105", true, true, "Possible Cities", {"No matching zip codes found."}},
      {"", false, false, "", {}},
  };
  for (const auto& c : cases) Check(win->SearchFirstEdit, c);
  // Each ZIP line carries its record number.
  Retype(win->SearchFirstEdit, "841");
  const auto b = Fixture();
  EXPECT_EQ(win->AnswerNumbers(), (std::vector<long>{b.RecordOf("84101"), b.RecordOf("84102"), b.RecordOf("84111")}));
}

TEST_F(SearchModes, CityOverAllStatesAndOneState) {
  StartIn(2);
  const Case cases[] = {
      {"s", false, false, "", {}},
      {"sa", true, false, "Possible Cities", {"Salida, CO", "Salt Lake City, UT", "Sandy, UT"}},
      {"Sal", true, true, "Possible Zip Codes", {Salida, SLC1, SLC2, SLC3}},
      {"  Sal  ", true, true, "Possible Zip Codes", {Salida, SLC1, SLC2, SLC3}},
  };
  for (const auto& c : cases) Check(win->SearchFirstEdit, c);

  // Choosing a state while all states are searched changes nothing...
  win->StateCombo->setCurrentText("CO");
  EXPECT_EQ(Lines(), (std::vector<std::string>{Salida, SLC1, SLC2, SLC3}));
  // ...until the single state is chosen, which runs the search again.
  win->SingleState->setChecked(true);
  EXPECT_FALSE(settings.AllState);
  EXPECT_EQ(Lines(), (std::vector<std::string>{Salida}));
  win->StateCombo->setCurrentText("UT");
  EXPECT_EQ(Lines(), (std::vector<std::string>{SLC1, SLC2, SLC3}));
  win->AllStates->setChecked(true);
  EXPECT_EQ(Lines().size(), 4u);
}

TEST_F(SearchModes, StateThenCity) {
  StartIn(3);
  Type(win->SearchFirstCombo->lineEdit(), "ut");
  ASSERT_TRUE(win->SearchSecondEdit->isVisible());
  EXPECT_FALSE(win->AnswerBox->isVisible()) << "no city typed yet";
  const Case cases[] = {
      {"s", true, false, "Possible Cities", {"Salt Lake City, UT", "Sandy, UT"}},
      {"sa", true, true, "Possible Zip Codes", {Sandy, SLC1, SLC2, SLC3}},
      {"x", true, false, "Possible Cities", {"No matching cities found."}},
  };
  for (const auto& c : cases) Check(win->SearchSecondEdit, c);

  // Stepping to the other state runs the search with the city text as it is.
  Retype(win->SearchSecondEdit, "sa");
  win->TheSpinnerDownClick();  // UT is the last: wraps to CO
  EXPECT_EQ(win->SearchFirstCombo->currentText(), "CO");
  EXPECT_EQ(Lines(), (std::vector<std::string>{Salida}));
  // Deleting a letter of the abbreviation hides the city box, keeps the list.
  QTest::keyClick(win->SearchFirstCombo->lineEdit(), Qt::Key_Backspace);
  EXPECT_FALSE(win->SearchSecondEdit->isVisible());
  EXPECT_EQ(Lines(), (std::vector<std::string>{Salida}));
}

// A mode's Alt shortcut and the letters typed right behind it, delivered as
// the window system delivers them (to whatever has the focus): every letter
// lands in the new mode's box, also when the mode is already chosen.
TEST_F(SearchModes, AltShortcutPutsWhatIsTypedNextIntoTheModesBox) {
  StartIn(1);
  win->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
  const struct {
    Qt::Key key;
    int mode;
    const char* typed;
  } cases[] = {{Qt::Key_I, 2, "salem"}, {Qt::Key_U, 4, "salt"}, {Qt::Key_A, 5, "801"},
               {Qt::Key_S, 3, "ut"},    {Qt::Key_Z, 1, "841"},  {Qt::Key_Z, 1, "02"}};
  for (const auto& c : cases) {
    QTest::keyClick(win->windowHandle(), c.key, Qt::AltModifier);
    for (const char* p = c.typed; *p; ++p) QTest::keyClick(win->windowHandle(), *p);
    EXPECT_EQ(win->SearchMode, c.mode) << c.typed;
    const QString text =
        c.mode == 3 ? win->SearchFirstCombo->currentText() : win->SearchFirstEdit->text();
    // The ZIP box keeps its text when Alt+Z is pressed in the ZIP mode.
    const QString expected = c.mode == 3 ? QString::fromLatin1(c.typed).toUpper()
                             : std::string(c.typed) == "02" ? QStringLiteral("84102")
                                                            : QString::fromLatin1(c.typed);
    EXPECT_EQ(text.toStdString(), expected.toStdString()) << c.typed;
  }
}

TEST_F(SearchModes, County) {
  StartIn(4);
  const Case cases[] = {
      {"d", true, false, "Possible Counties", {"Denver, CO"}},
      {"den", true, true, "Possible Zip Codes", {Denver, Salida}},
      {"zzz", true, true, "Possible Zip Codes", {"No matching counties found."}},
  };
  for (const auto& c : cases) Check(win->SearchFirstEdit, c);
}

TEST_F(SearchModes, AreaCode) {
  StartIn(5);
  const Case cases[] = {
      {"80", false, false, "", {}},
      {"801", true, true, "Possible Zip Codes", {Sandy, SLC1, SLC2, SLC3}},
      {"999", true, true, "Possible Zip Codes", {"No matching area codes found."}},
  };
  for (const auto& c : cases) Check(win->SearchFirstEdit, c);
}

// A file lost after the start: the search the user types names it and the
// program goes on; once the file is back the next keystroke answers.
TEST_F(SearchModes, DataFileLostAfterStartIsNamedAndTheProgramGoesOn) {
  StartIn(1);
  std::filesystem::rename(Data() / "ZIPCODE.DAT", Data() / "ZIPCODE.OLD");
  win->SearchCity->setChecked(true);
  Type(win->SearchFirstEdit, "Sal");
  ASSERT_EQ(BoxCaptions(), (std::vector<std::string>{"Error"}));
  EXPECT_EQ(rp.boxes.shown[0].text, testing::MissingFileMessage(msg::ZipFileNotFound, Data() / "ZIPCODE.DAT"));
  EXPECT_FALSE(win->Closed());
  EXPECT_FALSE(win->Failed());
  EXPECT_TRUE(win->isVisible());
  std::filesystem::rename(Data() / "ZIPCODE.OLD", Data() / "ZIPCODE.DAT");
  rp.boxes.shown.clear();
  Type(win->SearchFirstEdit, "t");
  EXPECT_TRUE(rp.boxes.shown.empty());
  EXPECT_FALSE(Lines().empty());
}

TEST_F(SearchModes, InputOutputErrorIsShownAndTheProgramGoesOn) {
  StartIn(1);
  win->Guarded([] { throw IoError("Input/output error"); });
  ASSERT_EQ(rp.boxes.shown.size(), 1u);
  EXPECT_EQ(rp.boxes.shown[0].text, "Input/output error");
  EXPECT_NE(rp.boxes.shown[0].caption, "FATAL ERROR");
  EXPECT_FALSE(win->Closed());
  Type(win->SearchFirstEdit, "841");
  EXPECT_EQ(Lines().size(), 3u) << "the next search works";
}

}  // namespace
}  // namespace orvex

namespace orvex {
namespace {

// A data set put in use while the window runs (the link data/ switched to a
// set of its own, as orvex-mkdata does): the next search answers from the new
// set whole, and the state boxes list its abbreviations.
TEST_F(SearchModes, RefreshedDataSetIsTakenUpAtTheNextSearch) {
  StartIn(1);
  Check(win->SearchFirstEdit, {"841", true, true, "Possible Cities", {SLC1, SLC2, SLC3}});

  orvex::testing::DataDirBuilder b;
  const int ut = b.AddState("UT8");
  const int nv = b.AddState("NV8");
  const int county = b.AddCounty("Davis", ut);
  b.AddCity("Bountiful", ut, {{"84101", static_cast<std::uint16_t>(county), 385, 2}});
  b.AddCity("Elko", nv, {{"89801", static_cast<std::uint16_t>(county), 775, 2}});
  b.WriteWithManifest(Data() / "data.00000002");
  std::filesystem::create_directory_symlink("data.00000002", Data() / "data");

  Check(win->SearchFirstEdit, {"8410", true, true, "Possible Cities", {"84101 Bountiful, UT (Davis) (385)"}});
  QCoreApplication::processEvents();
  std::vector<std::string> states;
  for (int i = 0; i < win->SearchFirstCombo->count(); ++i) states.push_back(win->SearchFirstCombo->itemText(i).toStdString());
  EXPECT_EQ(states, (std::vector<std::string>{"NV", "UT"}));
  EXPECT_EQ(BoxCaptions(), std::vector<std::string>{});
}

}  // namespace
}  // namespace orvex
