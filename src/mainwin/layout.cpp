/*
 * Converts the window's 640 x 480 design into the other screen sizes. The code looks up the six
 * sizes and chooses one at start-up or from the menu. It scales single values with the truncations
 * the layout relies on and places the search input line for each mode. SaveDims takes a window's
 * components once into a TDesignRecord; ScaleDims later recomputes them from that record alone. A
 * last helper tests whether a stored window place can still be reached.
 */
#include "mainwin/layout.h"

#include <algorithm>
#include <cmath>

namespace orvex {

// Each row holds the menu item's name, its caption, the Ctrl+F number, the stored WindowSize, the
// scale and the least screen width and height needed. The three smaller sizes need no particular
// screen (0, 0).
const std::array<TScreenSize, 6> ScreenSizes = {{
    {"N400x300", "400 x 300", 1, 400, 0.66, 0, 0},
    {"N480x360", "480 x 360", 2, 480, 0.75, 0, 0},
    {"N640x480", "&640 x 480", 3, 640, 1.0, 0, 0},
    {"N800x600", "&800 x 600", 4, 800, 1.25, 800, 600},
    {"N1024x768", "&1024 x 768", 5, 1024, 1.6, 1024, 768},
    {"N1280x1024", "1&280 x 1024", 6, 1280, 2.0, 1280, 1024},
}};

const TScreenSize* FindScreenSize(int windowSize) {
  for (const auto& s : ScreenSizes)
    if (s.WindowSize == windowSize) return &s;
  return nullptr;
}

// The products are taken in extended precision: 0.66 and 1.6 are stored a
// hair above their decimal values, so v x 0.66 x 100 lands on or just above
// the exact product and truncation gives the decimal result (45 -> 29).
int ScaleValue(int v, double scale) {
  // 100 at 1.25 gives 12500, divided by 100 is 125; 17 at 1.6 gives 2720, which is 27.
  const long double p = static_cast<long double>(v) * static_cast<long double>(scale) * 100.0L;
  return static_cast<int>(std::trunc(p)) / 100;
}

int TruncScaled(int v, double scale) {
  // 69 at 0.75 is 51.75, which truncates to 51.
  return static_cast<int>(std::trunc(static_cast<long double>(v) * static_cast<long double>(scale)));
}

int CollapsedClientHeight(double scale) { return TruncScaled(69, scale); }
int ExpandedClientHeight(double scale) { return TruncScaled(306, scale); }

static bool ScreenHolds(const TScreenSize& s, int screenWidth, int screenHeight) {
  return screenWidth >= s.MinWidth && screenHeight >= s.MinHeight;
}

const TScreenSize& StartupScreenSize(int windowSize, int screenWidth, int screenHeight) {
  const TScreenSize* s = FindScreenSize(windowSize);
  if (s && ScreenHolds(*s, screenWidth, screenHeight)) return *s;
  // The table holds a size with WindowSize 640, so this fallback always finds a row.
  return *FindScreenSize(640);
}

TSizeChoice ChooseScreenSize(int currentWindowSize, const TScreenSize& chosen, int screenWidth,
                             int screenHeight) {
  // Choosing the size already in use does nothing and shows no message.
  if (currentWindowSize == chosen.WindowSize) return {};
  if (!ScreenHolds(chosen, screenWidth, screenHeight)) {
    return {TSizeChoice::Refuse, "Your current screen resolution does not support " +
                                     std::to_string(chosen.MinWidth) + " x " +
                                     std::to_string(chosen.MinHeight) + " pixels."};
  }
  return {TSizeChoice::Apply, {}};
}

TInputLayout AdjustLayout(int searchMode, double scale) {
  struct Row {
    int EditLeft, EditWidth, LabelWidth;
  };
  static constexpr Row rows[5] = {
      {73, 50, 65},   // ZIP code
      {48, 170, 40},  // city
      {54, 30, 46},   // state
      {53, 170, 45},  // county
      {73, 35, 65},   // area code
  };
  TInputLayout l;
  // A mode outside 1 to 5 leaves HasModeValues false, and only the two combo widths are set.
  if (searchMode >= 1 && searchMode <= 5) {
    const Row& r = rows[searchMode - 1];
    l.HasModeValues = true;
    l.EditLeft = TruncScaled(r.EditLeft, scale);
    l.EditWidth = TruncScaled(r.EditWidth, scale);
    l.LabelWidth = TruncScaled(r.LabelWidth, scale);
  }
  // At scale 1.6, Trunc(25 x 1.6) is 40, giving widths of 65 and 60.
  l.FirstComboWidth = TruncScaled(25, scale) + 25;
  l.StateComboWidth = TruncScaled(25, scale) + 20;
  return l;
}

bool IsRecordedKind(TComponentKind kind) { return kind != TComponentKind::Other; }

bool KindHasFont(TComponentKind kind) {
  return kind != TComponentKind::SpinButton && kind != TComponentKind::Bevel &&
         kind != TComponentKind::Other;
}

std::optional<std::string> SaveDims(TLayoutForm& form, TDesignRecord& record) {
  record.ClientWidth = form.ClientWidth();
  record.ClientHeight = form.ClientHeight();
  for (int i = 0; i < form.ComponentCount(); ++i) {
    // The client size is already recorded at this point. On the 102nd component the message is
    // returned with the first 101 entries filled and the rest of the components left out.
    if (i >= TDesignRecord::Capacity) return std::string(TooManyComponentsMessage);
    TLayoutComponent& c = form.Component(i);
    // Entries are indexed by component position, not by recorded count. An unrecorded kind leaves
    // its slot untouched, so ScaleDims matches each component to the same slot by position.
    if (!IsRecordedKind(c.Kind())) continue;
    const TBounds b = c.Bounds();
    TDesignEntry& e = record.Entries[static_cast<std::size_t>(i)];
    e = {b.Left, b.Top, b.Width, b.Height, KindHasFont(c.Kind()) ? c.FontSize() : 0};
  }
  return std::nullopt;
}

void ScaleDims(TLayoutForm& form, const TDesignRecord& record, double scale) {
  form.SetScale(scale);
  form.SetClientSize(ScaleValue(record.ClientWidth, scale), ScaleValue(record.ClientHeight, scale));
  // Components beyond the record's capacity are left at whatever size they have.
  const int last = std::min(TDesignRecord::Capacity - 1, form.ComponentCount() - 1);
  for (int i = 0; i <= last; ++i) {
    TLayoutComponent& c = form.Component(i);
    if (!IsRecordedKind(c.Kind())) continue;
    const TDesignEntry& e = record.Entries[static_cast<std::size_t>(i)];
    c.SetBounds({ScaleValue(e.Left, scale), ScaleValue(e.Top, scale), ScaleValue(e.Width, scale),
                 ScaleValue(e.Height, scale)});
    if (KindHasFont(c.Kind())) c.SetFontSize(ScaleValue(e.FontSize, scale));
  }
}

bool PlacementReachable(int left, int top, int width, int screenWidth, int screenHeight) {
  // Example: on a 1024 x 768 screen, a window 481 wide at left 1000 fails, because 1000 is more
  // than 1024 - 40. At left -450 it still passes, because -450 + 481 = 31 is less than 40 and
  // fails the other test only when below it. The sums are done in long long so that extreme stored
  // values cannot overflow.
  constexpr long long grip = 40;  // pixels of the caption that must stay on the screen
  const long long l = left, t = top, w = width;
  return l <= screenWidth - grip && l + w >= grip && t >= -10 && t <= screenHeight - grip;
}

}  // namespace orvex
