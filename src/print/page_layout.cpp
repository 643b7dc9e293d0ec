#include "print/page_layout.h"

#include <algorithm>
#include <climits>

namespace orvex {

namespace {

// Calls f(line) for each line of a memo text; lines end in CR LF, a last line
// without one still counts.
template <typename F>
void ForEachMemoLine(std::string_view text, F f) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string_view::npos) {
      f(text.substr(start));
      return;
    }
    f(text.substr(start, end - start));
    start = end + 2;
  }
}

}  // namespace

TPageLayout ComputePageLayout(TPrintCanvas& canvas, int pageWidth, int pageHeight, std::string_view memoText) {
  TPageLayout layout;
  layout.LeftMargin = pageWidth / 17;
  layout.TopMargin = pageHeight / 22;
  layout.PrintableHeight = pageHeight - 2 * layout.TopMargin;
  int tallest = 0;
  ForEachMemoLine(memoText, [&](std::string_view line) { tallest = std::max(tallest, canvas.TextHeight(line)); });
  // Only empty lines measure 0; a zero line height would stack every line on
  // the top margin and divide by zero below.
  if (tallest <= 0) tallest = std::max(1, canvas.FontHeight());
  // Trunc(1.1 x h), in integers so no rounding can creep in.
  layout.LineHeight = static_cast<int>(std::clamp<long long>(tallest * 11LL / 10, 1, INT_MAX));
  // A font taller than the page still prints one line per page rather than
  // running every line off the bottom.
  layout.LinesPerPage = std::max(1, layout.PrintableHeight / layout.LineHeight);
  return layout;
}

void PrintMemo(TPrintCanvas& canvas, const TPageLayout& layout, std::string_view memoText, int copies) {
  for (int copy = 0; copy < copies; ++copy) {
    if (copy > 0) canvas.NewPage();
    int position = 0;
    std::string buffer;
    for (char c : memoText) {
      if (c == '\r') {
        // The page break waits for a line to put on the new page, so a copy
        // that fills its last page exactly leaves no blank page behind.
        if (position >= layout.LinesPerPage) {
          canvas.NewPage();
          position = 0;
        }
        canvas.TextOut(layout.LeftMargin, layout.TopMargin + position * layout.LineHeight, buffer);
        buffer.clear();
        ++position;
      } else if (c != '\n') {
        if (buffer.size() < PrintLineCapacity) buffer += c;
      }
    }
  }
}

}  // namespace orvex
