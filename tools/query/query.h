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

QueryResult RunQuery(const std::vector<std::string>& args);

}  // namespace orvex
