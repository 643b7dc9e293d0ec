#pragma once
// The command line of orvex-query, apart from the process: arguments in,
// standard output and error text and an exit status out.
#include <string>
#include <vector>

namespace orvex {

struct QueryResult {
  int status = 0;  // 0 done, 1 usage/unknown, 2 fatal data error, 3 I/O error
  std::string out;
  std::string err;
};

// utf8Locale: the terminal's encoding is UTF-8, so the data's Windows-1252
// answers are printed in UTF-8 and TEXT arguments typed in UTF-8 are taken
// as Windows-1252 (both unless --raw is given).
QueryResult RunQuery(const std::vector<std::string>& args, bool utf8Locale = false);

}  // namespace orvex
