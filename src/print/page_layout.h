#pragma once
// Page layout of a printout: the collected output text is laid out as one line
// per CR LF, with margins taken from the page size, page breaks by line count,
// and each copy printed after the previous one. The canvas hides the printer so
// the arithmetic is testable without one.
#include <cstddef>
#include <string>
#include <string_view>

namespace orvex {

class TPrintCanvas {
 public:
  virtual ~TPrintCanvas() = default;
  // Height of one line of text in the canvas font, in device pixels; may be 0
  // for an empty text.
  virtual int TextHeight(std::string_view text) = 0;
  // Line spacing of the canvas font itself, in device pixels.
  virtual int FontHeight() = 0;
  virtual void TextOut(int x, int y, std::string_view text) = 0;
  virtual void NewPage() = 0;
};

struct TPageLayout {
  int LeftMargin = 0;
  int TopMargin = 0;
  int PrintableHeight = 0;
  int LineHeight = 0;
  int LinesPerPage = 0;
  bool operator==(const TPageLayout&) const = default;
};

// A longer line is cut here when printed.
inline constexpr std::size_t PrintLineCapacity = 255;

// pageWidth/pageHeight: the printable page in device pixels. The line height is
// Trunc(1.1 x the tallest line of memoText); when every line measures 0 the
// font's own height is used, and a page always holds at least one line.
TPageLayout ComputePageLayout(TPrintCanvas& canvas, int pageWidth, int pageHeight, std::string_view memoText);

// Prints memoText (lines ending in CR LF; a line feed is ignored) `copies`
// times, each copy starting on a new page. A line longer than
// PrintLineCapacity loses the rest.
void PrintMemo(TPrintCanvas& canvas, const TPageLayout& layout, std::string_view memoText, int copies);

}  // namespace orvex
