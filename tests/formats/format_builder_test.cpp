#include "formats/format_builder.h"

#include <gtest/gtest.h>

#include <string>

#include "paste/format_language.h"

namespace orvex {
namespace {

using Result = TFormatBuilder::PressResult;

TEST(FormatBuilder, PressesBuildTheFormatAndUndoTakesBackTheLastEntry) {
  TFormatBuilder b;
  for (auto t : {FormatToken::City, FormatToken::Comma, FormatToken::Space, FormatToken::State, FormatToken::Space,
                 FormatToken::Zip})
    EXPECT_EQ(b.Press(t), Result::Added);
  EXPECT_EQ(b.FormatText(), "[CITY], [STATE] [ZIP]");
  EXPECT_EQ(b.EntryCount(), 6);

  b.Undo();
  EXPECT_EQ(b.FormatText(), "[CITY], [STATE] ");
  b.Clear();
  EXPECT_EQ(b.FormatText(), "");
  b.Undo();  // nothing to undo
  EXPECT_EQ(b.EntryCount(), 0);
  EXPECT_EQ(b.FormatText(), "");
  // After a clear the next press starts a new format rather than resurrecting
  // the old entries.
  b.Press(FormatToken::Tab);
  EXPECT_EQ(b.FormatText(), "<TAB>");
}

TEST(FormatBuilder, LengthLimitRefusesTheEntryThatWouldPassIt) {
  TFormatBuilder b;
  for (int i = 0; i < 19; ++i) ASSERT_EQ(b.Press(FormatToken::RightArrow), Result::Added) << i;
  ASSERT_EQ(b.FormatText().size(), 247u);
  EXPECT_EQ(b.Press(FormatToken::RightArrow), Result::TooLong);
  EXPECT_EQ(b.FormatText().size(), 247u);
  EXPECT_EQ(b.EntryCount(), 19);
  // Eight more characters still fit exactly: 247 + "<DEL CHAR>" (10) does not,
  // "<TAB>" (5) and three commas do, up to 255.
  EXPECT_EQ(b.Press(FormatToken::DelChar), Result::TooLong);
  EXPECT_EQ(b.Press(FormatToken::Tab), Result::Added);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(b.Press(FormatToken::Comma), Result::Added);
  EXPECT_EQ(b.FormatText().size(), 255u);
  EXPECT_EQ(b.Press(FormatToken::Space), Result::TooLong);
  // Undo after a refusal removes the last accepted entry.
  b.Undo();
  EXPECT_EQ(b.FormatText().size(), 254u);
}

TEST(FormatBuilder, FiftySecondEntryIsRefused) {
  TFormatBuilder b;
  for (int i = 0; i < 51; ++i) ASSERT_EQ(b.Press(FormatToken::Comma), Result::Added) << i;
  EXPECT_FALSE(b.CheckIdxOk());
  EXPECT_EQ(b.Press(FormatToken::Comma), Result::TooManyEntries);
  EXPECT_EQ(b.FormatText(), std::string(51, ','));
  b.Undo();
  EXPECT_TRUE(b.CheckIdxOk());
  EXPECT_EQ(b.Press(FormatToken::Space), Result::Added);
  EXPECT_EQ(b.FormatText(), std::string(50, ',').append(1, ' '));
}

// Every button's text must be a token that the pasting language recognises (or
// the literal character it stands for): a misspelt token would be pasted
// literally instead of expanding.
TEST(FormatBuilder, EveryButtonTextIsUnderstoodByTheFormatLanguage) {
  TZipInfo place{"NY", "New York", "Kings", "718", "11201", "Brooklyn", "EST"};
  struct Case {
    FormatToken token;
    std::string text;      // text-mode expansion
    std::string keystroke; // keystroke-mode expansion
  };
  const Case cases[] = {
      {FormatToken::City, "Brooklyn", "Brooklyn"},
      {FormatToken::State, "NY", "NY"},
      {FormatToken::Zip, "11201", "11201"},
      {FormatToken::County, "Kings", "Kings"},
      {FormatToken::AreaCode, "718", "718"},
      {FormatToken::LongState, "New York", "New York"},
      {FormatToken::TimeZone, "EST", "EST"},
      {FormatToken::Tab, "\t", "\t"},
      {FormatToken::Return, "\r\n", "\xFB"},
      {FormatToken::Backtab, "", "\xFF"},
      {FormatToken::Space, " ", " "},
      {FormatToken::Backspace, "", "\b"},
      {FormatToken::LeftArrow, "", "\xFE"},
      {FormatToken::DelChar, "", "\xFD"},
      {FormatToken::RightArrow, "", "\xFC"},
      {FormatToken::Comma, ",", ","},
      {FormatToken::LeftBracket, "(", "("},
      {FormatToken::RightBracket, ")", ")"},
  };
  for (const auto& c : cases) {
    TFormatBuilder b;
    ASSERT_EQ(b.Press(c.token), Result::Added);
    EXPECT_EQ(BuildOutString(b.FormatText(), place, false), c.text) << static_cast<int>(c.token);
    EXPECT_EQ(BuildOutString(b.FormatText(), place, true), c.keystroke) << static_cast<int>(c.token);
  }
}

}  // namespace
}  // namespace orvex
