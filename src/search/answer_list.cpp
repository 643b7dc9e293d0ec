#include "search/answer_list.h"

#include <algorithm>

namespace orvex {

namespace {
unsigned char Fold(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') ? static_cast<unsigned char>(u - 'a' + 'A') : u;
}
}  // namespace

bool AnswerTextLess(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return Fold(x) < Fold(y); });
}

void AnswerList::Add(std::string text, std::uint32_t number) {
  // Most searches give their lines in order already; only a line that sorts
  // before the last one leaves the list to be sorted.
  if (sorted_ && !items_.empty() && AnswerTextLess(text, items_.back().Text)) sorted_ = false;
  items_.push_back(TAnswerItem{std::move(text), number});
}

const std::vector<TAnswerItem>& AnswerList::Items() const {
  if (!sorted_) {
    // Stable, so that equal texts stay in the order added.
    std::stable_sort(items_.begin(), items_.end(), [](const TAnswerItem& a, const TAnswerItem& b) {
      return AnswerTextLess(a.Text, b.Text);
    });
    sorted_ = true;
  }
  return items_;
}

}  // namespace orvex
