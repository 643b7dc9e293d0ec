/*
 * Tests TIniFile, which parses INI text, looks keys up, edits it and writes it back. Parse builds
 * it from text, Read and ReadString look up one key, Entries lists one section, Write changes or
 * adds a key, and Text gives the whole file back. The read cases fix the lookup rules: names
 * compare without case and outer blanks, one matching pair of quotes is removed, and the first
 * duplicate key or section wins. The write tests require that edits touch only their own lines,
 * keep line ends and foreign lines, and that any value reads back exactly.
 */
#include "settings/ini_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvex {
namespace {

// One lookup: the text to parse, the section and key to read, and the value expected, or nullopt
// when the key must not be found.
struct ReadCase {
  const char* name;
  std::string text;
  std::string section, key;
  std::optional<std::string> value;
};

// Failures name the case rather than dumping its bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class IniRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, FindsValueAsProfileFunctionsDo) {
  const ReadCase& c = GetParam();
  // Read returns an optional, so a missing key and an empty value can be told apart, as the
  // EmptyValue case needs.
  EXPECT_EQ(TIniFile::Parse(c.text).Read(c.section, c.key), c.value);
}

// The last argument turns each case's name into the test name, so every name must be unique and
// usable as an identifier.
INSTANTIATE_TEST_SUITE_P(
    Files, IniRead,
    ::testing::Values(
        ReadCase{"NamesIgnoreCase", "[MISC]\nwindow SIZE=800\n", "Misc", "Window Size", "800"},
        ReadCase{"BlanksAroundIgnored", "  [ Misc ]  \n\t Window Size \t=  8 0 0 \t\n", "Misc",
                 "Window Size", "8 0 0"},
        ReadCase{"DoubleQuotesRemoved", "[S]\nK= \"  x  \" \n", "S", "K", "  x  "},
        ReadCase{"SingleQuotesRemoved", "[S]\nK='a b'\n", "S", "K", "a b"},
        ReadCase{"OnlyOnePairRemoved", "[S]\nK=\"\"x\"\"\n", "S", "K", "\"x\""},
        ReadCase{"MismatchedQuotesKept", "[S]\nK=\"a'\n", "S", "K", "\"a'"},
        ReadCase{"LoneQuoteKept", "[S]\nK=\"\n", "S", "K", "\""},
        ReadCase{"EqualsInValue", "[S]\nK=a=b\n", "S", "K", "a=b"},
        ReadCase{"EmptyValue", "[S]\nK=\n", "S", "K", ""},
        ReadCase{"FirstDuplicateKeyWins", "[S]\nK=1\nk=2\n", "S", "K", "1"},
        ReadCase{"FirstDuplicateSectionWins", "[S]\nK=1\n[s]\nK=2\n", "S", "K", "1"},
        ReadCase{"KeyOfOtherSection", "[A]\nK=1\n[B]\n", "B", "K", std::nullopt},
        ReadCase{"KeyBeforeAnySection", "K=1\n[S]\n", "S", "K", std::nullopt},
        ReadCase{"CommentIsNoKey", "[S]\n;K=1\n", "S", "K", std::nullopt},
        ReadCase{"MissingSection", "[S]\nK=1\n", "T", "K", std::nullopt},
        ReadCase{"CrLfLines", "[S]\r\nK=v\r\nL=w", "S", "L", "w"},
        ReadCase{"NoFinalNewline", "[S]\nK=v", "S", "K", "v"},
        ReadCase{"ByteOrderMark", "\xEF\xBB\xBF[S]\nK=v\n", "S", "K", "v"}),
    [](const auto& info) { return std::string(info.param.name); });

// ReadString takes a buffer size and keeps one character less, as a C string with its terminator
// would: a size of 15 keeps 14 characters, and the fallback is cut the same way.
TEST(IniFile, ReadStringCutsToBufferAndFallsBack) {
  const TIniFile f = TIniFile::Parse("[S]\nK=12345678901234567890\n");
  EXPECT_EQ(f.ReadString("S", "K", "x", 15), "12345678901234");
  EXPECT_EQ(f.ReadString("S", "Missing", "fallback", 15), "fallback");
  EXPECT_EQ(f.ReadString("S", "Missing", "0123456789abcdefgh", 15), "0123456789abcd");
}

// The one-pass listing gives what Read gives key by key.
TEST(IniFile, EntriesListTheSectionAsReadSeesIt) {
  // The text holds a key in another section, a comment, a padded single-quoted key, a line without
  // an equals sign, a key that differs only in case, an empty value and a second section of the
  // same name.
  const TIniFile f = TIniFile::Parse(
      "[A]\nK=0\n[ s ]\n; K=comment\n K = 'q' \nodd line\nk=dup\nE=\n[S]\nK=second section\n");
  using Entries = std::vector<std::pair<std::string, std::string>>;
  // Entries keeps duplicates and each key's own spelling, drops the comment, the odd line and the
  // later same-named section, and strips blanks and quotes the way Read does.
  EXPECT_EQ(f.Entries("S"), (Entries{{"K", "q"}, {"k", "dup"}, {"E", ""}}));
  EXPECT_EQ(f.Entries("missing"), Entries{});
  EXPECT_EQ(f.Read("S", "K"), "q");
}

// Every value comes back exactly, whatever blanks or quotes stand at its ends.
TEST(IniFile, ValuesRoundTrip) {
  // Values whose ends could be lost by reading: leading or trailing blanks, quotes at one or both
  // ends, text shaped like a section header or comment, high bytes, carriage returns, and a long
  // value.
  const std::string values[] = {
      "",      " lead",      "trail ",      "  both  ", "\tTab",  "\"quoted\"", "'single'",
      "\"",    "'",          "\"half",      "half'",    "\"'",    "''",         "\"\"",
      "a=b",   "[CITY]<CR>", "[Section]",   "; no comment", "# no comment", "x\xFB\xFF", "cr\r", "\r",
      std::string(300, 'z')};
  // Starts from an empty file, so the first Write must create the section as well.
  TIniFile f;
  for (std::size_t i = 0; i < std::size(values); ++i)
    f.Write("S", "K" + std::to_string(i), values[i]);
  // A trip through Text and Parse shows that Write stores each value so that Read gives it back
  // unchanged.
  const TIniFile back = TIniFile::Parse(f.Text());
  for (std::size_t i = 0; i < std::size(values); ++i)
    EXPECT_EQ(back.Read("S", "K" + std::to_string(i)), values[i]) << "value " << i;
}

TEST(IniFile, LineBreaksInAValueCannotSplitTheFile) {
  TIniFile f;
  f.Write("S", "K", "a\r\n[T]\nL=b");
  f.Write("S", "After", "c");
  const TIniFile back = TIniFile::Parse(f.Text());
  // Each newline becomes a blank and the carriage return before it stays, so a\r\n[T]\nL=b reads
  // back as a\r [T] L=b and no [T] section appears.
  EXPECT_EQ(back.Read("S", "K"), "a\r [T] L=b");
  EXPECT_EQ(back.Read("T", "L"), std::nullopt);
  // A key written after the broken value still lands in S, so the file's structure held.
  EXPECT_EQ(back.Read("S", "After"), "c");
}

TEST(IniFile, WritesKeepEverythingElseInPlace) {
  // Hand-written text with a comment, a padded key, a line without an equals sign, a blank line
  // and another section.
  TIniFile f = TIniFile::Parse(
      "; my settings\n"
      "[Misc]\n"
      "  window size = 800\n"
      "Favourite=teal\n"
      "odd line\n"
      "\n"
      "[Other]\n"
      "Key = kept  \n");
  f.Write("MISC", "Window Size", "1024");  // updated in place, in our spelling
  f.Write("Misc", "Last Search", "2");     // appended after the section's last line
  f.Write("Time Zone", "Time Zone", "7");  // a new section at the end
  f.Write("time zone", "Daylight Savings", "No");
  // The updated key keeps its place, the new key goes after the section's last line but before the
  // blank line, and the new section is set off by a blank line; the differently cased second write
  // joins it.
  EXPECT_EQ(f.Text(),
            "; my settings\n"
            "[Misc]\n"
            "Window Size=1024\n"
            "Favourite=teal\n"
            "odd line\n"
            "Last Search=2\n"
            "\n"
            "[Other]\n"
            "Key = kept  \n"
            "\n"
            "[Time Zone]\n"
            "Time Zone=7\n"
            "Daylight Savings=No\n");
}

TEST(IniFile, KeepsWindowsLineEnds) {
  TIniFile f = TIniFile::Parse("[S]\r\nK=1\r\n");
  f.Write("S", "L", "2");
  // The added line takes the file's \r\n line end, not a bare newline.
  EXPECT_EQ(f.Text(), "[S]\r\nK=1\r\nL=2\r\n");
}

TEST(IniFile, UnchangedFileIsWrittenBackAsItWas) {
  // A byte order mark, text before any section, a padded key, a comment, a blank line, an empty
  // section and a header without its closing bracket must all come back byte for byte.
  const std::string text = "\xEF\xBB\xBFjunk before\n[A]\n x = 1 \n;c\n\n[B]\n[C\nK=\"v\"\n";
  EXPECT_EQ(TIniFile::Parse(text).Text(), text);
}

}  // namespace
}  // namespace orvex
