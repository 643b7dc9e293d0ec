// Any file text must load without harm, and whatever the record then holds
// must come back unchanged after a save into that same text and a new load.
// The save never adds pasting formats beyond those the text held (or the
// defaults, when it held none), however odd its count.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "settings/ini_file.h"
#include "settings/settings_file.h"

namespace {

// The highest n of a "Zip Format n" key in the file, spelt as the save spells it.
std::size_t HighestFormatKey(const orvex::TIniFile& file) {
  constexpr std::string_view prefix = "zip format ";
  std::size_t highest = 0;
  for (const auto& [key, value] : file.Entries("Zip Formats")) {
    if (key.size() <= prefix.size() || key.size() > prefix.size() + 6) continue;
    std::string lower = key.substr(0, prefix.size());
    for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    const std::string_view digits = std::string_view(key).substr(prefix.size());
    if (lower != prefix || digits.front() == '0' ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    highest = std::max(highest, std::size_t(std::stoul(std::string(digits))));
  }
  return highest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvex;
  TIniFile file = TIniFile::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  TSettings loaded;
  ReadSettings(file, loaded);
  if (loaded.NumberOfFormats != loaded.ZipFormats.size() || loaded.ZipFormats.empty() ||
      loaded.ZipFormats.size() > MaxZipFormats)
    std::abort();
  const std::size_t before = HighestFormatKey(file);

  WriteSettings(loaded, file);
  if (HighestFormatKey(file) > std::max(before, DefaultFormatCount)) std::abort();
  TSettings again;
  ReadSettings(TIniFile::Parse(file.Text()), again);
  if (!(again == loaded)) std::abort();
  return 0;
}
