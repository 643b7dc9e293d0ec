#pragma once
// Screen sizes and the layout arithmetic of the main window. The window is
// designed for a 640 x 480 screen; every other size recomputes positions,
// sizes and fonts from the design values recorded once at start-up, so that
// switching sizes back and forth never accumulates rounding.
#include <array>
#include <optional>
#include <string>

namespace orvex {

struct TScreenSize {
  const char* ItemName;  // menu item's component name
  const char* Caption;   // menu item's caption
  int ShortcutF;         // Ctrl+F<n>
  int WindowSize;        // the value kept in Settings.WindowSize
  double Scale;          // ScreenScale
  int MinWidth;          // screen required (0: any)
  int MinHeight;
};

extern const std::array<TScreenSize, 6> ScreenSizes;

// The size with this WindowSize, or nullptr.
const TScreenSize* FindScreenSize(int windowSize);

// Trunc(v x scale x 100) div 100: the scaled value of a design dimension.
int ScaleValue(int v, double scale);
// Trunc(v x scale).
int TruncScaled(int v, double scale);

// Client heights of the window with the answer area collapsed and shown.
int CollapsedClientHeight(double scale);  // Trunc(69 x scale)
int ExpandedClientHeight(double scale);   // Trunc(306 x scale)

// The size taken at start-up for a stored WindowSize: 400, 480, 640 as they
// are; the larger ones only when the screen holds them; anything else 640.
const TScreenSize& StartupScreenSize(int windowSize, int screenWidth, int screenHeight);

// What choosing a size in the menu does.
struct TSizeChoice {
  enum Action { Nothing, Refuse, Apply } What = Nothing;
  std::string Message;  // for Refuse, shown with the caption "Error"
};
TSizeChoice ChooseScreenSize(int currentWindowSize, const TScreenSize& chosen, int screenWidth,
                             int screenHeight);

// Mode-dependent placing of the search input line (AdjustIt), scaled.
struct TInputLayout {
  bool HasModeValues = false;  // SearchMode 1..5: the three edit/label values apply
  int EditLeft = 0;
  int EditWidth = 0;
  int LabelWidth = 0;
  int FirstComboWidth = 0;  // Trunc(25 x scale) + 25
  int StateComboWidth = 0;  // Trunc(25 x scale) + 20
};
TInputLayout AdjustLayout(int searchMode, double scale);
// TheSpinner's left edge: 10 pixels right of SearchFirstCombo's right edge.
inline int SpinnerLeft(int comboLeft, int comboWidth) { return comboLeft + comboWidth + 10; }

// The design record: the client size and, per component index, its bounds
// and font size. Only the component kinds below are recorded.
enum class TComponentKind {
  Button, ComboBox, SpinButton, Label, ListBox, Image, SpeedButton, StringGrid, CheckBox, Edit,
  MaskEdit, RadioButton, RadioGroup, Gauge, Panel, Bevel,
  Other  // menus, menu items, dialogs, timers, the tray icon: never recorded
};
bool IsRecordedKind(TComponentKind kind);
// Spin buttons and bevels carry no font.
bool KindHasFont(TComponentKind kind);

struct TBounds {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const TBounds&) const = default;
};

// What SaveDims and ScaleDims see of a window: its client size and its
// components in component order.
class TLayoutComponent {
 public:
  virtual ~TLayoutComponent() = default;
  virtual TComponentKind Kind() const = 0;
  virtual TBounds Bounds() const = 0;
  virtual void SetBounds(const TBounds& b) = 0;
  virtual int FontSize() const = 0;  // points
  virtual void SetFontSize(int points) = 0;
};

class TLayoutForm {
 public:
  virtual ~TLayoutForm() = default;
  virtual int ClientWidth() const = 0;
  virtual int ClientHeight() const = 0;
  virtual void SetClientSize(int width, int height) = 0;
  virtual int ComponentCount() const = 0;
  virtual TLayoutComponent& Component(int index) = 0;
  // The factor about to be applied, for what scales beyond bounds and fonts
  // (the check marks and radio circles).
  virtual void SetScale(double /*scale*/) {}
};

struct TDesignEntry {
  int Left = 0, Top = 0, Width = 0, Height = 0, FontSize = 0;
};

struct TDesignRecord {
  static constexpr int Capacity = 101;
  int ClientWidth = 0;
  int ClientHeight = 0;
  std::array<TDesignEntry, Capacity> Entries{};
};

inline constexpr const char* TooManyComponentsMessage = "Too many compenents to save dimensions.";

// Records the design values. Returns the "Error" message when the window
// has more components than the record holds; the first 101 are recorded.
std::optional<std::string> SaveDims(TLayoutForm& form, TDesignRecord& record);
// Recomputes the window from the design record for this scale.
void ScaleDims(TLayoutForm& form, const TDesignRecord& record, double scale);

// Whether a window of this width placed at left, top can still be reached:
// enough of its top edge (where the caption is) lies on the screen to take
// hold of it. A stored place that fails this (another screen, a hand-edited
// file) puts the window at 0, 0 instead.
bool PlacementReachable(int left, int top, int width, int screenWidth, int screenHeight);

}  // namespace orvex
