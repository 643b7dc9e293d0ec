#include "print/page_layout.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace orvex {
namespace {

// Records what would reach the paper: one entry per line, numbered by page.
class RecordingCanvas : public TPrintCanvas {
 public:
  struct Line {
    int page, x, y;
    std::string text;
    bool operator==(const Line&) const = default;
  };

  int lineHeight = 20;                    // of any non-empty text
  std::map<std::string, int> heightOf;    // overrides by text
  int fontHeight = 18;
  std::vector<Line> lines;
  int page = 1;

  int TextHeight(std::string_view text) override {
    auto it = heightOf.find(std::string(text));
    if (it != heightOf.end()) return it->second;
    return text.empty() ? 0 : lineHeight;
  }
  int FontHeight() override { return fontHeight; }
  void TextOut(int x, int y, std::string_view text) override { lines.push_back({page, x, y, std::string(text)}); }
  void NewPage() override { ++page; }
};

std::string Memo(int count, const std::string& prefix = "line ") {
  std::string memo;
  for (int i = 1; i <= count; ++i) memo += prefix + std::to_string(i) + "\r\n";
  return memo;
}

TEST(PageLayout, MarginsAndLineHeightComeFromThePageAndTallestLine) {
  RecordingCanvas canvas;
  canvas.heightOf["tall"] = 31;
  // 5100 x 6600 is a letter page at 600 dpi.
  TPageLayout layout = ComputePageLayout(canvas, 5100, 6600, "short\r\ntall\r\n\r\n");
  EXPECT_EQ(layout.LeftMargin, 300);
  EXPECT_EQ(layout.TopMargin, 300);
  EXPECT_EQ(layout.PrintableHeight, 6000);
  EXPECT_EQ(layout.LineHeight, 34);  // Trunc(1.1 x 31)
  EXPECT_EQ(layout.LinesPerPage, 176);
}

TEST(PageLayout, TwoCopiesOfThreeLinesGiveTwoPagesFromTheTopMargin) {
  RecordingCanvas canvas;
  const std::string memo = Memo(3);
  TPageLayout layout = ComputePageLayout(canvas, 1700, 2200, memo);
  ASSERT_EQ(layout.LineHeight, 22);
  PrintMemo(canvas, layout, memo, 2);
  using L = RecordingCanvas::Line;
  const std::vector<L> expected = {
      {1, 100, 100, "line 1"}, {1, 100, 122, "line 2"}, {1, 100, 144, "line 3"},
      {2, 100, 100, "line 1"}, {2, 100, 122, "line 2"}, {2, 100, 144, "line 3"},
  };
  EXPECT_EQ(canvas.lines, expected);
  EXPECT_EQ(canvas.page, 2);
}

TEST(PageLayout, PageBreaksAfterAFullPageWithoutLeavingABlankPage) {
  // Lines measure 10, so the line height is 11; a page 484 high has a top
  // margin of 22 and 440 printable: exactly 40 lines.
  RecordingCanvas canvas;
  canvas.lineHeight = 10;
  const int pageHeight = 484;
  std::string memo = Memo(41);
  TPageLayout layout = ComputePageLayout(canvas, 1700, pageHeight, memo);
  ASSERT_EQ(layout.LinesPerPage, 40);

  PrintMemo(canvas, layout, memo, 1);
  ASSERT_EQ(canvas.lines.size(), 41u);
  EXPECT_EQ(canvas.lines[39].page, 1);
  EXPECT_EQ(canvas.lines[39].y, 22 + 39 * 11);
  EXPECT_EQ(canvas.lines[40], (RecordingCanvas::Line{2, 100, 22, "line 41"}));

  // Exactly forty lines fill one page; two copies of them take two pages,
  // not four.
  RecordingCanvas exact;
  exact.lineHeight = 10;
  memo = Memo(40);
  PrintMemo(exact, ComputePageLayout(exact, 1700, pageHeight, memo), memo, 2);
  EXPECT_EQ(exact.page, 2);
  EXPECT_EQ(exact.lines.back(), (RecordingCanvas::Line{2, 100, 22 + 39 * 11, "line 40"}));
}

TEST(PageLayout, LineFeedsAreIgnoredAndLongLinesCutAt255) {
  RecordingCanvas canvas;
  const std::string longLine(300, 'x');
  const std::string memo = "a\nb\r\n" + longLine + "\r\n\r\n";
  PrintMemo(canvas, ComputePageLayout(canvas, 1700, 2200, memo), memo, 1);
  ASSERT_EQ(canvas.lines.size(), 3u);
  EXPECT_EQ(canvas.lines[0].text, "ab");
  EXPECT_EQ(canvas.lines[1].text, std::string(255, 'x'));
  EXPECT_EQ(canvas.lines[2].text, "");  // an empty line still takes its place
  EXPECT_EQ(canvas.lines[2].y, 100 + 2 * 22);
}

TEST(PageLayout, DegenerateMeasurementsStillGiveReadablePages) {
  // Every line empty: the font's own height spaces them instead of zero.
  RecordingCanvas empty;
  empty.fontHeight = 30;
  const std::string blanks = "\r\n\r\n\r\n";
  TPageLayout layout = ComputePageLayout(empty, 1700, 2200, blanks);
  EXPECT_EQ(layout.LineHeight, 33);
  PrintMemo(empty, layout, blanks, 1);
  ASSERT_EQ(empty.lines.size(), 3u);
  EXPECT_EQ(empty.lines[2].y, 100 + 2 * 33);

  // A font taller than the printable height: one line per page.
  RecordingCanvas huge;
  huge.lineHeight = 5000;
  const std::string memo = Memo(2);
  layout = ComputePageLayout(huge, 1700, 2200, memo);
  EXPECT_EQ(layout.LinesPerPage, 1);
  PrintMemo(huge, layout, memo, 1);
  ASSERT_EQ(huge.lines.size(), 2u);
  EXPECT_EQ(huge.lines[1], (RecordingCanvas::Line{2, 100, 100, "line 2"}));

  // Nothing to print: no page breaks, no lines.
  RecordingCanvas none;
  PrintMemo(none, ComputePageLayout(none, 1700, 2200, ""), "", 3);
  EXPECT_TRUE(none.lines.empty());
}

}  // namespace
}  // namespace orvex
