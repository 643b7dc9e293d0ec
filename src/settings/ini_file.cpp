/*
 * Parses INI text into sections that keep every original line, so Text gives back the file with
 * only the edited lines changed. Each headed section's first line is its header, so entry loops
 * start at index 1. Lines before the first header go into the section the new file already holds.
 * The index maps lower-cased names to the first section of that name: Read and Write use that one,
 * and RemoveFrom clears a key from every section of the name.
 */
#include "settings/ini_file.h"

#include <algorithm>

namespace orvex {

namespace {

constexpr std::string_view Bom = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// ASCII only, so a Latin-1 letter above 127 only matches itself.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = Lower(c);
  return folded;
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

// Examples: "a" and 'b' count, a lone " or "x' does not.
bool IsQuoted(std::string_view v) { return v.size() >= 2 && IsQuote(v.front()) && v.front() == v.back(); }

// "[name]" gives name; anything else is not a section header.
std::optional<std::string_view> HeaderName(std::string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  const auto close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  // Text after the first ']' is ignored, and blanks inside the brackets are trimmed: "[ Main ] ;x"
  // gives Main.
  return Trim(line.substr(1, close - 1));
}

bool IsComment(std::string_view line) {
  line = Trim(line);
  return !line.empty() && (line.front() == ';' || line.front() == '#');
}

// The key of a "Key=Value" line, and where its value starts.
std::optional<std::pair<std::string_view, std::size_t>> KeyOf(std::string_view line) {
  // A comment never yields a key, even when it holds '='. The key ends at the first '=', so
  // "a=b=c" has key a and value b=c.
  if (IsComment(line)) return std::nullopt;
  const auto eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return std::make_pair(Trim(line.substr(0, eq)), eq + 1);
}

std::string ValueAt(std::string_view line, std::size_t start) {
  std::string_view value = Trim(line.substr(start));
  // Only one pair of matching outer quotes is removed, after trimming, so inner blanks survive: '
  // " x " ' gives " x ".
  if (IsQuoted(value)) value = value.substr(1, value.size() - 2);
  return std::string(value);
}

}  // namespace

TIniFile TIniFile::Parse(std::string_view text) {
  TIniFile file;
  bool crlf = false;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    // The '\r' is only stripped when a '\n' followed it. One CRLF line is enough to make Text end
    // every line with CRLF.
    if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
      crlf = true;
    }
    // A byte-order mark from a Windows editor must not hide the first header.
    std::string_view content = line;
    if (file.sections_.size() == 1 && file.sections_[0].lines.empty() && content.starts_with(Bom))
      content.remove_prefix(Bom.size());
    if (auto name = HeaderName(content)) {
      // The header line itself becomes lines[0] of the new section below. With a duplicate name,
      // emplace keeps the first section's index.
      file.index_.emplace(Folded(*name), file.sections_.size());
      file.sections_.push_back(Section{std::string(*name), true, {}});
    }
    // The raw line is stored, byte-order mark included, so Text writes it back unchanged.
    file.sections_.back().lines.emplace_back(line);
  }
  if (crlf) file.eol_ = "\r\n";
  return file;
}

std::size_t TIniFile::Find(std::string_view section) const {
  const auto found = index_.find(Folded(Trim(section)));
  // sections_.size() stands for not found.
  return found == index_.end() ? sections_.size() : found->second;
}

std::optional<std::string> TIniFile::Read(std::string_view section, std::string_view key) const {
  const std::size_t index = Find(section);
  if (index == sections_.size()) return std::nullopt;
  const Section* s = &sections_[index];
  key = Trim(key);
  for (std::size_t i = 1; i < s->lines.size(); ++i) {
    const std::string_view line = s->lines[i];
    const auto k = KeyOf(line);
    // The first matching key in the section wins.
    if (!k || !SameName(k->first, key)) continue;
    return ValueAt(line, k->second);
  }
  return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> TIniFile::Entries(std::string_view section) const {
  std::vector<std::pair<std::string, std::string>> entries;
  const std::size_t index = Find(section);
  if (index == sections_.size()) return entries;
  const Section& s = sections_[index];
  for (std::size_t i = 1; i < s.lines.size(); ++i) {
    if (const auto k = KeyOf(s.lines[i]))
      entries.emplace_back(std::string(k->first), ValueAt(s.lines[i], k->second));
  }
  return entries;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view fallback, std::size_t bufferSize) const {
  std::string value = Read(section, key).value_or(std::string(fallback));
  // bufferSize counts a terminator: with 4, at most 3 characters come back.
  if (bufferSize == 0) return {};
  if (value.size() > bufferSize - 1) value.resize(bufferSize - 1);
  return value;
}

std::string TIniFile::EncodeValue(std::string_view value) {
  std::string v(value);
  // Each entry must stay on one line.
  std::replace(v.begin(), v.end(), '\n', ' ');
  // Read would drop outer blanks, a pair of outer quotes, or a carriage return
  // at the end of the line: a pair of double quotes around the value keeps them.
  const bool needsQuotes =
      !v.empty() && (IsBlank(v.front()) || IsBlank(v.back()) || v.back() == '\r' || IsQuoted(v));
  // Example: " a" is written as "\" a\"", and Read strips the quotes to give " a" back.
  return needsQuotes ? '"' + v + '"' : v;
}

void TIniFile::Write(std::string_view section, std::string_view key, std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  const std::string line = std::string(key) + '=' + EncodeValue(value);

  const std::size_t index = Find(section);
  if (index == sections_.size()) {
    // A blank line between the sections keeps a new file readable.
    Section& last = sections_.back();
    if (!last.lines.empty() && !Trim(last.lines.back()).empty()) last.lines.emplace_back();
    index_.emplace(Folded(section), sections_.size());
    sections_.push_back(Section{std::string(section), true, {'[' + std::string(section) + ']'}});
    sections_.back().lines.push_back(line);
    return;
  }
  Section* s = &sections_[index];
  // A new key goes after the last non-blank line, so the blank lines that separate sections stay
  // below it.
  std::size_t insertAt = 1;
  for (std::size_t i = 1; i < s->lines.size(); ++i) {
    const auto k = KeyOf(s->lines[i]);
    if (k && SameName(k->first, key)) {
      s->lines[i] = line;
      // Drops any other copies of the key, in this section and in later sections of the same name,
      // so that Read finds only this value.
      RemoveFrom(index, key, i);
      return;
    }
    if (!Trim(s->lines[i]).empty()) insertAt = i + 1;
  }
  s->lines.insert(s->lines.begin() + std::ptrdiff_t(insertAt), line);
  RemoveFrom(index, key, insertAt);
}

void TIniFile::Remove(std::string_view section, std::string_view key) {
  const std::size_t index = Find(section);
  if (index != sections_.size()) RemoveFrom(index, Trim(key), 0);
}

// keep is an index into the first section only. Remove passes 0, which the loop never reaches, so
// nothing is kept. Going backwards lets erase run without shifting lines not yet visited.
void TIniFile::RemoveFrom(std::size_t first, std::string_view key, std::size_t keep) {
  const std::string name = Folded(sections_[first].name);
  for (std::size_t n = first; n < sections_.size(); ++n) {
    Section& s = sections_[n];
    if (!s.hasHeader || Folded(s.name) != name) continue;
    for (std::size_t i = s.lines.size(); i-- > 1;) {
      if (n == first && i == keep) continue;
      const auto k = KeyOf(s.lines[i]);
      if (k && SameName(k->first, key)) s.lines.erase(s.lines.begin() + std::ptrdiff_t(i));
    }
  }
}

// Any control byte other than a tab makes a line not count. A headed section counts when its
// header is printable with a non-empty name, or when one of its entries is printable with a
// non-empty key.
bool TIniFile::HoldsAnyEntry() const {
  auto printable = [](std::string_view line) {
    return std::none_of(line.begin(), line.end(), [](char c) {
      const auto u = static_cast<unsigned char>(c);
      return (u < 0x20 && c != '\t') || u == 0x7F;
    });
  };
  for (const Section& s : sections_) {
    if (!s.hasHeader) continue;
    if (printable(s.lines.front()) && !s.name.empty()) return true;
    for (std::size_t i = 1; i < s.lines.size(); ++i) {
      const auto k = KeyOf(s.lines[i]);
      if (k && !k->first.empty() && printable(s.lines[i])) return true;
    }
  }
  return false;
}

std::string TIniFile::Text() const {
  std::string text;
  // Every line gets eol_, the last one too, so a file that had no final line break gains one.
  for (const Section& s : sections_)
    for (const std::string& line : s.lines) text += line + eol_;
  return text;
}

}  // namespace orvex
