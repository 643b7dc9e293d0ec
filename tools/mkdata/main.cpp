// orvex-mkdata: compiles the CSV tables into the program's data files, or
// checks a data directory.
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>

#include "mkdata.h"

namespace {

// Printed to standard output for --help, and to standard error, with exit status 2, after any
// command line that does not fit one of its forms.
constexpr const char* kUsage =
    "usage: orvex-mkdata [--date TEXT] CSV... OUTDIR\n"
    "       orvex-mkdata --check DIR\n"
    "       orvex-mkdata --install [--rebuild-manifest] SETDIR OUTDIR\n"
    "       orvex-mkdata --help | --version\n"
    "\n"
    "Compiles ZIP code tables (header zip,city,state,county,area_code,utc_offset,observes_dst)\n"
    "and tables of area codes without ZIP codes (header area_code,line1,line2) into the data\n"
    "files in OUTDIR. An empty area_code means none; an empty utc_offset means no time zone\n"
    "(APO/FPO). --date sets the text of ZIPVER.DAT (default: this month and year).\n"
    "--check validates the data set in DIR (its files against its manifest, and every\n"
    "invariant the program relies on) and names every problem found.\n"
    "\n"
    "--install checks the data set in SETDIR as --check does and, when it is sound, puts\n"
    "it in use in OUTDIR as a compiled set would be. A set without a sound manifest is\n"
    "refused; --rebuild-manifest installs it all the same, with a new manifest, when\n"
    "every other check passes.\n"
    "\n"
    "OUTDIR receives the data set as a directory of its own, data.<id>, with a MANIFEST\n"
    "(size and CRC-32C of each file); the link OUTDIR/data is switched to it at once, so\n"
    "running programs go on with the old set or take up the new one whole. Sets no\n"
    "program uses any more are removed. A table may hold at most 64 MiB.\n";

// The default text of ZIPVER.DAT, taken in UTC so that the month does not depend on the local time
// zone; tm_mon indexes the table from 0 to 11, and tm_year counts years from 1900.
std::string ThisMonth() {
  static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  return std::string(kMonths[tm.tm_mon]) + " " + std::to_string(tm.tm_year + 1900);
}

// What went wrong, with the path and the system's reason where there are.
std::string ErrorText(const std::exception& e) {
  // The what() of a filesystem_error carries the library's own wording, so the message is rebuilt
  // from the first path, when there is one, and the system's text for the error code.
  if (const auto* fs = dynamic_cast<const std::filesystem::filesystem_error*>(&e)) {
    std::string text = fs->path1().empty() ? std::string() : fs->path1().string() + ": ";
    return text + fs->code().message();
  }
  return e.what();
}

// A directory to read a set from: 0 when it is one, else the exit status
// after the message (1 not a directory, 3 cannot be looked at).
int RequireDirectory(const std::string& dir) {
  // The error_code overload reports a directory that cannot be examined (status 3) instead of
  // throwing, which keeps it apart from a path that is simply not a directory (status 1).
  std::error_code ec;
  const bool isDir = std::filesystem::is_directory(dir, ec);
  if (ec) {
    std::cerr << "orvex-mkdata: " << dir << ": " << ec.message() << "\n";
    return 3;
  }
  if (!isDir) {
    std::cerr << "orvex-mkdata: " << dir << ": not a directory\n";
    return 1;
  }
  return 0;
}

// The problems --check reports; a failure to read is a std::exception. The
// manifest is left out when it is to be written anew.
std::vector<std::string> Problems(const std::string& dir, bool& hasManifest, bool checkManifest = true) {
  namespace mk = orvex::mkdata;
  std::vector<std::string> problems;
  // Without the manifest check hasManifest is left as the caller set it, so RunInstall sees false
  // when rebuilding.
  if (checkManifest) problems = mk::CheckManifest(dir, hasManifest);
  std::vector<std::string> unread;
  // Files too large to read land in unread, each message beginning with the file name and a colon.
  const mk::DataFiles files = mk::ReadDataDir(dir, &unread);
  for (const std::string& p : mk::Check(files)) {
    // A file too large to read is named once, not also as missing.
    bool skip = false;
    // Takes the name before the first colon of each unread message; Check's "NAME: the file is
    // missing" for that same name is dropped, because the file was left out only for its size.
    for (const std::string& u : unread) skip = skip || p == u.substr(0, u.find(':')) + ": the file is missing";
    if (!skip) problems.push_back(p);
  }
  // The size messages follow the manifest and invariant problems, so each file's trouble is still
  // reported exactly once.
  problems.insert(problems.end(), unread.begin(), unread.end());
  return problems;
}

// Prints at most the first 100 problems and then a count of the rest; true, with nothing printed,
// when the list is empty.
bool Report(const std::string& dir, const std::vector<std::string>& problems) {
  constexpr std::size_t kShown = 100;
  for (std::size_t i = 0; i < problems.size() && i < kShown; ++i) std::cerr << dir << ": " << problems[i] << "\n";
  if (problems.size() > kShown) std::cerr << "... and " << problems.size() - kShown << " more problems\n";
  if (problems.empty()) return true;
  std::cerr << "orvex-mkdata: " << dir << ": " << problems.size() << " problem(s) found\n";
  return false;
}

// A set is put in use only with a manifest that vouches for its files; one
// whose manifest is missing or damaged only when the user says so, and then
// every other check must pass.
int RunInstall(const std::string& from, const std::string& outDir, bool rebuildManifest) {
  namespace mk = orvex::mkdata;
  if (const int rc = RequireDirectory(from)) return rc;
  try {
    bool hasManifest = false;
    // Any problem, including a manifest mismatch when the manifest is checked, stops the install
    // with status 1 before OUTDIR is touched.
    if (!Report(from, Problems(from, hasManifest, !rebuildManifest))) {
      std::cerr << "orvex-mkdata: nothing was installed\n";
      return 1;
    }
    // A set that passed every check but had no manifest is still refused unless --rebuild-manifest
    // was given.
    if (!hasManifest && !rebuildManifest) {
      std::cerr << "orvex-mkdata: " << from
                << ": the data set has no manifest to check its files against; nothing was installed\n"
                   "(--install --rebuild-manifest installs it with a new one when every other check passes)\n";
      return 1;
    }
    // The set is read again and written as a compiled set would be, so the installed copy gets its
    // own MANIFEST computed from the files just read.
    mk::WriteDataDir(mk::ReadDataDir(from), outDir);
  } catch (const std::exception& e) {
    std::cerr << "orvex-mkdata: " << ErrorText(e) << "\n";
    return 3;
  }
  std::cout << "orvex-mkdata: installed the data set of " << from << " in " << outDir << "\n";
  return 0;
}

// Exit status 0 when consistent, 1 for problems or a path that is not a directory, 3 when
// something could not be read.
int RunCheck(const std::string& dir) {
  if (const int rc = RequireDirectory(dir)) return rc;
  std::vector<std::string> problems;
  bool hasManifest = false;
  try {
    problems = Problems(dir, hasManifest);
  } catch (const std::exception& e) {
    std::cerr << "orvex-mkdata: " << ErrorText(e) << "\n";
    return 3;
  }
  if (!Report(dir, problems)) return 1;
  std::cout << dir << ": the data set is consistent"
            << (hasManifest ? ", and its files match its manifest\n" : " (it has no manifest to check)\n");
  return 0;
}

// args excludes the program name. --help and --version count only as the sole argument, and
// --check and --install only as the first; every other command line is the compile form.
int Run(std::vector<std::string> args) {
  namespace mk = orvex::mkdata;
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::cout << "orvex-mkdata " << ORVEX_VERSION_TEXT << "\n";
    return 0;
  }
  if (!args.empty() && args[0] == "--check") {
    if (args.size() != 2) {
      std::cerr << kUsage;
      return 2;
    }
    return RunCheck(args[1]);
  }
  if (!args.empty() && args[0] == "--install") {
    bool rebuildManifest = false;
    std::vector<std::string> dirs;
    for (std::size_t i = 1; i < args.size(); ++i) {
      if (args[i] == "--rebuild-manifest") {
        rebuildManifest = true;
      } else if (args[i].rfind("--", 0) == 0) {
        std::cerr << "orvex-mkdata: unknown option " << args[i] << "\n" << kUsage;
        return 2;
      } else {
        dirs.push_back(args[i]);
      }
    }
    if (dirs.size() != 2) {
      std::cerr << kUsage;
      return 2;
    }
    return RunInstall(dirs[0], dirs[1], rebuildManifest);
  }
  mk::DataSet data;
  data.versionDate = ThisMonth();
  std::vector<std::string> paths;
  // Options and paths may be mixed in any order; a repeated --date keeps the last text, and the
  // word after --date is taken as it stands even when it starts with "--".
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--date") {
      if (i + 1 >= args.size()) {
        std::cerr << "orvex-mkdata: --date needs a text (such as \"October 2026\")\n" << kUsage;
        return 2;
      }
      data.versionDate = args[++i];
    } else if (args[i].rfind("--", 0) == 0) {
      std::cerr << "orvex-mkdata: unknown option " << args[i] << "\n" << kUsage;
      return 2;
    } else {
      paths.push_back(args[i]);
    }
  }
  // At least one CSV table and the OUTDIR are needed.
  if (paths.size() < 2) {
    std::cerr << kUsage;
    return 2;
  }
  // The last path is always the output directory; all others are tables.
  std::filesystem::path outDir = paths.back();
  paths.pop_back();
  try {
    // Every table is read into the one DataSet before Compile, so ZIP and area code tables from
    // several files are compiled together; bad input gives status 1, other failures status 3.
    for (const auto& p : paths) mk::ReadCsvFile(p, data);
    auto files = mk::Compile(data);
    mk::WriteDataDir(files, outDir);
    std::cout << "orvex-mkdata: wrote " << data.zips.size() << " ZIP codes and " << data.areaLines.size()
              << " area code lines to " << outDir.string() << "\n";
    return 0;
  } catch (const mk::InputError& e) {
    std::cerr << "orvex-mkdata: " << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "orvex-mkdata: " << ErrorText(e) << "\n";
    return 3;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Whatever the file system refuses ends as an input/output error, never
  // as an abort.
  try {
    // argv[0] is dropped.
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    std::cerr << "orvex-mkdata: " << ErrorText(e) << "\n";
    return 3;
  }
}
