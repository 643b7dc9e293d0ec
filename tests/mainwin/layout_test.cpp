/*
 * Pins down the arithmetic behind scaling the main window: single values, client heights, the
 * screen size chosen at start and from the menu, the input layout per search mode, the design
 * record, window placement and dialog scaling. The tests call the free functions directly.
 * FakeComponent and FakeForm stand in for a real window, so SaveDims and ScaleDims can be driven
 * and their results read back without widgets.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gui/dialog_scale.h"
#include "mainwin/layout.h"

namespace orvex {
namespace {

TEST(ScaleValue, TruncatesTheHundredfoldProduct) {
  struct Case {
    int v;
    double scale;
    int want;
  };
  const Case cases[] = {
      {45, 0.66, 29},   {473, 0.66, 312}, {473, 1.0, 473}, {473, 1.6, 756},
      {92, 0.75, 69},   {189, 1.25, 236}, {13, 1.6, 20},   {10, 0.66, 6},
      {100, 0.66, 66},  {50, 1.6, 80},    {300, 0.66, 198}, {29, 2.0, 58},
  };
  for (const auto& c : cases) EXPECT_EQ(ScaleValue(c.v, c.scale), c.want) << c.v << " x " << c.scale;
}

TEST(ClientHeights, CollapsedAndExpandedPerFactor) {
  struct Case {
    double scale;
    int collapsed, expanded;
  };
  // At 1.0 the heights are 69 collapsed and 306 expanded, and the other factors follow by
  // truncation, e.g. 306 x 0.66 = 201.96 gives 201.
  const Case cases[] = {{0.66, 45, 201}, {0.75, 51, 229}, {1.0, 69, 306},
                        {1.25, 86, 382}, {1.6, 110, 489}, {2.0, 138, 612}};
  for (const auto& c : cases) {
    EXPECT_EQ(CollapsedClientHeight(c.scale), c.collapsed) << c.scale;
    EXPECT_EQ(ExpandedClientHeight(c.scale), c.expanded) << c.scale;
  }
}

TEST(ScreenSizes, StartupChoiceKeepsOnlySizesTheScreenHolds) {
  struct Case {
    int stored, sw, sh, want;
  };
  // A stored size the screen cannot hold falls back to 640, and so does a value not in the list
  // (0, 641, a negative). 800 on a 799-wide screen and 1024 on a 767-high one are refused, but a
  // sufficiently wide screen keeps them.
  const Case cases[] = {
      {400, 640, 480, 400},    {480, 640, 480, 480},    {640, 640, 480, 640},
      {800, 1024, 768, 800},   {800, 799, 600, 640},    {1024, 1024, 768, 1024},
      {1024, 1280, 767, 640},  {1280, 1024, 768, 640},  {1280, 1920, 1080, 1280},
      {0, 1920, 1080, 640},    {641, 1920, 1080, 640},  {-640, 1920, 1080, 640},
  };
  for (const auto& c : cases)
    EXPECT_EQ(StartupScreenSize(c.stored, c.sw, c.sh).WindowSize, c.want) << c.stored;
  // The 400 x 300 size carries the 0.66 factor used across these tests.
  EXPECT_DOUBLE_EQ(StartupScreenSize(400, 640, 480).Scale, 0.66);
}

TEST(ScreenSizes, MenuChoice) {
  const TScreenSize& s800 = *FindScreenSize(800);
  const TScreenSize& s1280 = *FindScreenSize(1280);
  // Nothing when the chosen size is already in force, Apply when the screen holds it, and Refuse
  // with a message naming the size's pixels otherwise.
  EXPECT_EQ(ChooseScreenSize(800, s800, 1024, 768).What, TSizeChoice::Nothing);
  EXPECT_EQ(ChooseScreenSize(640, s800, 1024, 768).What, TSizeChoice::Apply);
  const TSizeChoice refused = ChooseScreenSize(640, s1280, 1024, 768);
  EXPECT_EQ(refused.What, TSizeChoice::Refuse);
  EXPECT_EQ(refused.Message, "Your current screen resolution does not support 1280 x 1024 pixels.");
  EXPECT_EQ(ChooseScreenSize(640, *FindScreenSize(1024), 1024, 767).Message,
            "Your current screen resolution does not support 1024 x 768 pixels.");
  EXPECT_EQ(ChooseScreenSize(640, s800, 800, 599).Message,
            "Your current screen resolution does not support 800 x 600 pixels.");
  // The small sizes need no particular screen.
  EXPECT_EQ(ChooseScreenSize(640, *FindScreenSize(400), 1, 1).What, TSizeChoice::Apply);
}

TEST(AdjustLayout, ModeValuesAndComboWidths) {
  // City mode at factor 2.0 sets the mode values as well as the combo widths.
  const TInputLayout city2 = AdjustLayout(2, 2.0);
  EXPECT_TRUE(city2.HasModeValues);
  EXPECT_EQ(city2.EditLeft, 96);
  EXPECT_EQ(city2.EditWidth, 340);
  EXPECT_EQ(city2.LabelWidth, 80);
  EXPECT_EQ(city2.FirstComboWidth, 75);
  EXPECT_EQ(city2.StateComboWidth, 70);

  const TInputLayout zip066 = AdjustLayout(1, 0.66);
  EXPECT_EQ(zip066.EditLeft, 48);   // Trunc(73 x 0.66) = 48.18
  EXPECT_EQ(zip066.EditWidth, 33);  // 50 x 0.66
  EXPECT_EQ(zip066.FirstComboWidth, 41);

  const TInputLayout area = AdjustLayout(5, 1.0);
  EXPECT_EQ(area.EditLeft, 73);
  EXPECT_EQ(area.EditWidth, 35);
  EXPECT_EQ(area.LabelWidth, 65);

  // Outside 1..5 only the combo widths are set.
  const TInputLayout none = AdjustLayout(0, 1.0);
  EXPECT_FALSE(none.HasModeValues);
  EXPECT_EQ(none.FirstComboWidth, 50);
  EXPECT_EQ(SpinnerLeft(54, 50), 114);
}

// A window of plain components, for the design record.
struct FakeComponent : TLayoutComponent {
  TComponentKind kind;
  TBounds bounds;
  int font;
  FakeComponent(TComponentKind k, TBounds b, int f) : kind(k), bounds(b), font(f) {}
  TComponentKind Kind() const override { return kind; }
  TBounds Bounds() const override { return bounds; }
  void SetBounds(const TBounds& b) override { bounds = b; }
  int FontSize() const override { return font; }
  void SetFontSize(int points) override { font = points; }
};

// Starts at the 481 x 310 design client size, and Component returns a reference into parts, so
// parts must not grow while such a reference is held.
struct FakeForm : TLayoutForm {
  int w = 481, h = 310;
  std::vector<FakeComponent> parts;
  int ClientWidth() const override { return w; }
  int ClientHeight() const override { return h; }
  void SetClientSize(int width, int height) override { w = width, h = height; }
  int ComponentCount() const override { return static_cast<int>(parts.size()); }
  TLayoutComponent& Component(int i) override { return parts[static_cast<std::size_t>(i)]; }
};

TEST(DesignRecord, ScalesFromTheDesignValuesWithoutDrift) {
  FakeForm f;
  // One recorded kind with a font, one recorded kind without a font, and one kind the record
  // leaves alone.
  f.parts.emplace_back(TComponentKind::ListBox, TBounds{4, 92, 473, 189}, 10);
  f.parts.emplace_back(TComponentKind::SpinButton, TBounds{355, 3, 20, 21}, 99);
  f.parts.emplace_back(TComponentKind::Other, TBounds{1, 1, 1, 1}, 7);
  TDesignRecord rec;
  // An empty optional means every component was recorded; an error string is returned otherwise.
  ASSERT_FALSE(SaveDims(f, rec).has_value());

  // At 0.66 the form becomes 481 x 0.66 = 317.46, giving 317, by 310 x 0.66 = 204.6, giving 204;
  // the list's 473 wide gives 312, 189 high gives 124, and font 10 gives 6.
  ScaleDims(f, rec, 0.66);
  EXPECT_EQ(f.w, 317);
  EXPECT_EQ(f.h, 204);
  EXPECT_EQ(f.parts[0].bounds, (TBounds{2, 60, 312, 124}));
  EXPECT_EQ(f.parts[0].font, 6);
  EXPECT_EQ(f.parts[1].font, 99) << "a spin button has no font to scale";
  EXPECT_EQ(f.parts[2].bounds, (TBounds{1, 1, 1, 1})) << "unrecorded kinds keep their bounds";

  // Back and forth many times: every change starts from the design values.
  for (int i = 0; i < 5; ++i) {
    ScaleDims(f, rec, 0.66);
    ScaleDims(f, rec, 1.6);
  }
  // ScaleDims works from the record rather than from the current bounds, so after ten truncating
  // steps 1.0 still gives back the exact design values.
  ScaleDims(f, rec, 1.0);
  EXPECT_EQ(f.parts[0].bounds, (TBounds{4, 92, 473, 189}));
  EXPECT_EQ(f.parts[0].font, 10);
  EXPECT_EQ(f.w, 481);
}

TEST(DesignRecord, TooManyComponentsRecordsTheFirst101) {
  FakeForm f;
  // 103 components exceed what the record holds, so SaveDims reports an error and keeps only the
  // first ones.
  for (int i = 0; i < 103; ++i) f.parts.emplace_back(TComponentKind::Button, TBounds{i, 0, 100, 20}, 10);
  TDesignRecord rec;
  const auto err = SaveDims(f, rec);
  ASSERT_TRUE(err.has_value());
  EXPECT_EQ(*err, "Too many compenents to save dimensions.");
  ScaleDims(f, rec, 2.0);
  // Index 100, the 101st component, is still recorded, so its left 100 and size 100 x 20 double to
  // 200 and 200 x 40.
  EXPECT_EQ(f.parts[100].bounds, (TBounds{200, 0, 200, 40}));
  EXPECT_EQ(f.parts[101].bounds, (TBounds{101, 0, 100, 20})) << "beyond the record keeps design size";
}

TEST(Placement, OnlyPlacesThatLeaveTheCaptionOnScreenAreKept) {
  struct Case {
    int left, top;
    bool reachable;
  };
  // For a 481-wide window on a 1024 x 768 screen, lefts from -441 to 984 and tops from -10 to 728
  // are kept; the int extremes are expected to be refused rather than wrap into range.
  const Case cases[] = {
      {0, 0, true},         {-20, 0, true},        {500, 400, true},  {984, 728, true},
      {985, 0, false},      {0, 729, false},       {-442, 0, false},  {-441, 0, true},
      {0, -11, false},      {2147483647, 0, false}, {-2147483647 - 1, 0, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PlacementReachable(c.left, c.top, 481, 1024, 768), c.reachable) << c.left << "," << c.top;
}

TEST(DialogScaling, PercentAndCentring) {
  EXPECT_EQ(DialogScalePercent(0.66), 66);
  EXPECT_EQ(DialogScalePercent(1.6), 160);
  // (1024 - 477) / 2 = 273.5 gives 273, and (300 - 301) / 2 = -0.5 gives 0, truncating rather than
  // flooring to -1.
  EXPECT_EQ(CentredOrigin(1024, 477), 273);
  EXPECT_EQ(CentredOrigin(300, 301), 0);  // rounds toward zero
}

}  // namespace
}  // namespace orvex
