#pragma once
// The answer list the searches fill and the main window shows: items kept in
// display order, the caption above them, and the two switches that open the
// answer area and show the copy/print controls.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvex {

struct TAnswerItem {
  std::string Text;
  std::uint32_t Number = 0;  // ZIP record number of a ZIP answer line, else 0

  bool operator==(const TAnswerItem&) const = default;
};

// The display order: bytes compared after folding a-z to A-Z (the order of
// the data files); true when a sorts before b.
bool AnswerTextLess(std::string_view a, std::string_view b);

class AnswerList {
 public:
  // Items in display order. Equal texts (after folding) keep the order in
  // which they were added. Lines are collected as they come and put in order
  // once, when the items are next read.
  const std::vector<TAnswerItem>& Items() const;
  std::size_t Count() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }

  void Clear() {
    items_.clear();
    sorted_ = true;
  }
  void Add(std::string text, std::uint32_t number = 0);

  std::string Label;  // the caption above the list

  // The two switches every search sets first; the main window applies them
  // (window height, visibility, the Copy and Print menu items).
  void ShowAnswerBox(bool show) { answerBoxShown_ = show; }
  void ShowOutputControls(bool show) { outputControlsShown_ = show; }
  bool AnswerBoxShown() const { return answerBoxShown_; }
  bool OutputControlsShown() const { return outputControlsShown_; }

 private:
  mutable std::vector<TAnswerItem> items_;
  mutable bool sorted_ = true;
  bool answerBoxShown_ = false;
  bool outputControlsShown_ = false;
};

}  // namespace orvex
