// Any file text must load without harm, and whatever the record then holds
// must come back unchanged after a save into that same text and a new load.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "settings/ini_file.h"
#include "settings/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvex;
  TIniFile file = TIniFile::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  TSettings loaded;
  ReadSettings(file, loaded);

  WriteSettings(loaded, file);
  TSettings again;
  ReadSettings(TIniFile::Parse(file.Text()), again);
  if (!(again == loaded)) std::abort();
  return 0;
}
