#pragma once
// The data version command and the program's data directory.
#include <string>

namespace orvex {

// The text of the "Version" box for the ZIPVER.DAT in dataDir. The file is
// read at each call and closed again; a missing file gives the notice that
// it cannot be found.
std::string ZipVersionMessage(const std::string& dataDir);

// The directory part of the program path, without a trailing separator
// ("/" for a program in the root directory keeps the root).
std::string DataDirOf(const std::string& programPath);

// dataDir + "/" + name.
std::string DataFilePath(const std::string& dataDir, const std::string& name);

}  // namespace orvex
