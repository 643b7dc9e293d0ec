#pragma once
// Where a user's files go by the XDG base directory rules.
#include <string>

namespace orvex {

// $HOME when it is an absolute path, else the password database's home
// folder; empty when neither is known.
std::string HomeDir();

// $name when it holds an absolute path (relative values are ignored, as the
// rules say), else HomeDir() + "/" + underHome; empty without a home folder.
std::string XdgBaseDir(const char* name, const char* underHome);

}  // namespace orvex
