#include "mainwin/data_version.h"

#include <fstream>

namespace orvex {

std::string ZipVersionMessage(const std::string& dataDir) {
  std::ifstream in(DataFilePath(dataDir, "ZIPVER.DAT"), std::ios::binary);
  if (!in) return "Unable to locate file containing version date of Zip Code Data.";
  // Only the first line counts, and of it at most 255 characters; CR LF,
  // a bare LF and a last line without an ending all end it.
  std::string line;
  char c;
  while (line.size() < 255 && in.get(c) && c != '\n') {
    if (c == '\r') break;
    line += c;
  }
  std::string message = "This version of the Zip Code Data was updated in " + line + ".";
  if (message.size() > 255) message.resize(255);
  return message;
}

std::string DataDirOf(const std::string& programPath) {
  const auto slash = programPath.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return programPath.substr(0, slash);
}

std::string DataFilePath(const std::string& dataDir, const std::string& name) {
  if (!dataDir.empty() && dataDir.back() == '/') return dataDir + name;
  return dataDir + "/" + name;
}

}  // namespace orvex
