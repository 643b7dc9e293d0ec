// Reading a field through the keyboard where selections are announced late
// and out of order (a Wayland program's primary selection offers): a text
// counts as the keys' own only when its echo follows, so a selection made
// before the keys is never read as the field, and the field ends as it was.
#include <gtest/gtest.h>

#include <QTimer>
#include <string>
#include <vector>

#include "platform/atspi/selection_read.h"

namespace orvex::platform {
namespace {

// A one-line field in a program that takes the keys at once and offers each
// new selection some milliseconds later; only the latest offer can be read.
class FieldProgram : public KeySender {
 public:
  FieldProgram(std::string text, std::size_t caret) : text_(std::move(text)), anchor_(caret), focus_(caret) {}

  int offerDelayMs = 5;
  bool takesKeys = true;
  unsigned offers = 0;
  std::string latest;
  int keysPressed = 0;

  // A selection made before the keys, announced after delayMs.
  void staleOffer(std::string text, int delayMs) { offer(std::move(text), delayMs); }

  std::string selected() const {
    return text_.substr(std::min(anchor_, focus_), anchor_ > focus_ ? anchor_ - focus_ : focus_ - anchor_);
  }
  bool collapsedAt(std::size_t caret) const { return anchor_ == caret && focus_ == caret; }

  bool capsLockOn() override { return false; }
  TypeOutcome typeKeys(std::string_view keys, bool, WindowId) override {
    for (char k : keys) {
      ++keysPressed;
      if (!takesKeys) continue;
      const auto key = static_cast<unsigned char>(k);
      if (key == KeyMarkerRight) anchor_ = focus_ = std::max(anchor_, focus_);
      else if (key == KeyMarkerLeft) anchor_ = focus_ = std::min(anchor_, focus_);
    }
    return TypeOutcome::Typed;
  }
  TypeOutcome extendSelection(SelectionStep step, WindowId) override {
    ++keysPressed;
    if (!takesKeys) return TypeOutcome::Typed;
    const std::string before = selected();
    if (step == SelectionStep::ToLineStart) focus_ = 0;
    else if (step == SelectionStep::Right && focus_ < text_.size()) ++focus_;
    else if (step == SelectionStep::Left && focus_ > 0) --focus_;
    // Like a browser: a selection that went away is not announced.
    if (selected() != before && !selected().empty()) offer(selected(), offerDelayMs);
    return TypeOutcome::Typed;
  }

 private:
  void offer(std::string text, int delayMs) {
    QTimer::singleShot(delayMs, [this, text = std::move(text)] {
      latest = text;
      ++offers;
    });
  }

  std::string text_;
  std::size_t anchor_, focus_;
};

struct Reader {
  explicit Reader(FieldProgram& program) : read(program) {
    read.confirmByEcho = true;
    read.waitMs = 400;
    read.changes = [&program] { return program.offers; };
    read.text = [&program](WindowId) -> std::optional<std::string> { return program.latest; };
  }
  SelectionRead read;
};

TEST(SelectionRead, OnlyASelectionWithItsEchoIsTheFields) {
  struct Case {
    const char* what;
    std::string field;
    std::size_t caret;
    const char* stale;  // a selection made before the keys, or none
    int staleDelayMs;
    bool takesKeys;
    std::optional<std::string> read;
  };
  const Case cases[] = {
      {"nothing else offered", "84101", 5, nullptr, 0, true, "84101"},
      {"the caret inside the line", "Ship to 84101 today", 13, nullptr, 0, true, "Ship to 84101"},
      {"a stale offer after the keys' own", "84101", 5, "kept", 30, true, "84101"},
      {"a stale offer right behind the keys' own, hiding it", "84101", 5, "kept", 6, true, "84101"},
      {"a stale offer while the program ignores the keys", "84101", 5, "kept", 10, false, std::nullopt},
      {"nothing before the caret, nothing offered", "84101", 0, nullptr, 0, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FieldProgram program(c.field, c.caret);
    program.takesKeys = c.takesKeys;
    Reader r(program);
    if (c.stale) program.staleOffer(c.stale, c.staleDelayMs);
    const std::optional<ControlText> t = r.read.read(1);
    if (c.read) {
      ASSERT_TRUE(t);
      EXPECT_EQ(t->text, *c.read);
    } else {
      EXPECT_FALSE(t) << t->text;
    }
    // The field as it was: nothing selected, the caret where the user left it.
    EXPECT_TRUE(program.collapsedAt(c.caret)) << "selected: \"" << program.selected() << "\"";
  }
}

TEST(SelectionRead, EchoedSelectionNeedsTheTextAndItsEcho) {
  EXPECT_EQ(EchoedSelection({"kept", "84101", "4101"}), "84101");
  EXPECT_EQ(EchoedSelection({"4101", "kept", "84101"}), "84101");
  EXPECT_EQ(EchoedSelection({"kept", "84101"}), std::nullopt);
  EXPECT_EQ(EchoedSelection({"8", ""}), std::nullopt);
  EXPECT_EQ(EchoedSelection({}), std::nullopt);
}

}  // namespace
}  // namespace orvex::platform
