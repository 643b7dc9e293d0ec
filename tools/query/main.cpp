/*
 * Hands the arguments to RunQuery, with whether the environment's locale uses UTF-8, then writes
 * its output and error text and exits with its status.
 */
#include <clocale>
#include <cstdio>
#include <cstring>
#include <langinfo.h>
#include <string>
#include <vector>

#include "query.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Without this call nl_langinfo reports the C locale's character set, so a UTF-8 terminal would
  // never be detected.
  std::setlocale(LC_CTYPE, "");
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  const orvex::QueryResult r = orvex::RunQuery(args, utf8);
  std::fwrite(r.out.data(), 1, r.out.size(), stdout);
  std::fwrite(r.err.data(), 1, r.err.size(), stderr);
  return r.status;
}
