#pragma once
// A small initialisation file: "[Section]" lines and "Key=Value" lines, read
// and updated key by key the way the classic profile functions do it, while
// every line we do not touch (comments, foreign sections and keys, odd lines)
// stays exactly as it was.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvex {

class TIniFile {
 public:
  TIniFile() = default;
  static TIniFile Parse(std::string_view text);

  // The value of the first such key in the first such section (names compared
  // without regard to case, blanks around them ignored), with surrounding
  // blanks dropped and one pair of matching quotes (" or ') removed.
  std::optional<std::string> Read(std::string_view section, std::string_view key) const;
  // As the profile functions read into a buffer of bufferSize characters:
  // the value (or fallback when the key is missing) cut to bufferSize - 1.
  std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback,
                         std::size_t bufferSize) const;
  // Every "Key=Value" line of that section in file order: the key trimmed, the
  // value as Read gives it. One pass, for sections too long to read key by key.
  std::vector<std::pair<std::string, std::string>> Entries(std::string_view section) const;

  // Updates the key in place, or appends it to its section, or appends the
  // section. The value is quoted where needed so that Read gives it back
  // exactly; a line feed in it becomes a blank. Further lines of that key (in
  // the section or a later one of the same name) are removed, so the key is
  // written once.
  void Write(std::string_view section, std::string_view key, std::string_view value);
  // Removes every line of that key from every section of that name.
  void Remove(std::string_view section, std::string_view key);

  // Whether any line is one this class reads: a section header or a
  // "Key=Value" line below one, free of control characters.
  bool HoldsAnyEntry() const;

  // The whole file, each line ended the way the parsed text ended its lines.
  std::string Text() const;

  // How a value is written so that Read gives it back unchanged.
  static std::string EncodeValue(std::string_view value);

 private:
  struct Section {
    std::string name;                // trimmed; empty for the lines before any header
    bool hasHeader = false;
    std::vector<std::string> lines;  // header first when hasHeader
  };
  std::size_t Find(std::string_view section) const;  // sections_.size() when absent
  // Removes the lines of key in the sections named like sections_[first],
  // from section first on, sparing line keep of section first.
  void RemoveFrom(std::size_t first, std::string_view key, std::size_t keep);

  std::vector<Section> sections_ = std::vector<Section>(1);  // [0]: lines before any header
  std::map<std::string, std::size_t> index_;  // lower-case name -> first section of that name
  std::string eol_ = "\n";
};

}  // namespace orvex
