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
  // After every equal text, so that equal texts stay in the order added.
  auto at = std::upper_bound(items_.begin(), items_.end(), text,
                             [](const std::string& t, const TAnswerItem& item) {
                               return AnswerTextLess(t, item.Text);
                             });
  items_.insert(at, TAnswerItem{std::move(text), number});
}

}  // namespace orvex
