#pragma once
// The program's help file and the keywords of its topics.
#include <string>

namespace orvex {

inline constexpr const char* HelpFileName = "ORVEX.HLP";
inline constexpr const char* HelpKeywordUpdates = "Zip Code Updates";
inline constexpr const char* HelpKeywordPreferences = "Preferences";
inline constexpr const char* HelpKeywordPastingFormats = "Pasting Formats";
inline constexpr const char* HelpKeywordModifyingHotKeys = "Modifying Hot Keys";

// dataDir + "/ORVEX.HLP", built afresh for each request.
inline std::string HelpFilePath(const std::string& dataDir) {
  if (!dataDir.empty() && dataDir.back() == '/') return dataDir + HelpFileName;
  return dataDir + "/" + HelpFileName;
}

}  // namespace orvex
