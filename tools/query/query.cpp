/*
 * Runs the command line of orvex-query without touching the process: RunQuery settles the text
 * encoding, converting UTF-8 arguments to Windows-1252 and the output back, and RunQueryAsIs does
 * the work on bytes as the data holds them. RunQueryAsIs parses options and the mode's words,
 * loads the settings and the data set, then takes one of three paths: a distance search through
 * TNearby, a single lookup printed through a pasting format, or a TSearches search whose
 * AnswerList is printed as the main window would show it. Every outcome comes back as a
 * QueryResult, with exceptions mapped to statuses 2 and 3 and any settings-file note kept in front
 * of the error text.
 */
#include "query.h"

#include <exception>
#include <filesystem>
#include <string_view>

#include "data/errors.h"
#include "data/postal_data.h"
#include "data/postal_text.h"
#include "base/numtext.h"
#include "paste/format_language.h"
#include "search/nearby.h"
#include "search/searches.h"
#include "settings/settings_file.h"

namespace orvex {

namespace {

// Returned as standard output, with status 0, for --help.
constexpr const char* kUsage =
    "Usage: orvex-query [--data DIR] [--ini FILE] [--raw] [--label] [--numbers] [--state XX] MODE TEXT...\n"
    "       orvex-query [--data DIR] [--ini FILE] [--raw] lookup ZIP [--format FMT] [--keys]\n"
    "       orvex-query [--data DIR] [--ini FILE] [--raw] near ZIP DISTANCE [--km] [--format FMT]\n"
    "       orvex-query [--data DIR] [--ini FILE] [--raw] distance ZIP ZIP [--format FMT]\n"
    "       orvex-query [--data DIR] [--ini FILE] [--raw] at LATITUDE LONGITUDE [--format FMT]\n"
    "\n"
    "Runs one search of Orvex 2000 on its data files and prints the answer list\n"
    "as the main window shows it: one line per item, in display order; nothing\n"
    "when the answer area stays hidden.\n"
    "\n"
    "Modes:\n"
    "  zip TEXT         search by ZIP code (digits only, at most 5)\n"
    "  city TEXT        search by city (at most 30 characters)\n"
    "  state XX TEXT    cities of the state abbreviation XX (TEXT at most 30)\n"
    "  county TEXT      search by county (at most 30 characters)\n"
    "  area TEXT        search by telephone area code (at most 3 characters)\n"
    "  lookup ZIP       look one five-digit ZIP code up and print it through a\n"
    "                   pasting format\n"
    "  near ZIP DISTANCE  every ZIP code within DISTANCE miles (kilometres with\n"
    "                   --km) of ZIP, nearest first, each with its distance\n"
    "  distance ZIP ZIP the two ZIP codes, the second with the great-circle\n"
    "                   distance in miles and kilometres\n"
    "  at LATITUDE LONGITUDE  the ZIP code whose point is nearest the place\n"
    "                   (decimal degrees, south and west negative), with its distance\n"
    "The last three need the data set's coordinates (ZIPPOINT.DAT); each\n"
    "answer is the search's answer line and the distance, or, with --format,\n"
    "the pasting format, where [LATITUDE], [LONGITUDE] and [DISTANCE] apply.\n"
    "The words of TEXT are joined by one blank, then treated as the mode's input\n"
    "box holds them (cut to its length, blanks trimmed).\n"
    "\n"
    "Options:\n"
    "  --data DIR       the data directory (default: beside this program)\n"
    "  --ini FILE       the settings file (default: the user's ORVEX.INI);\n"
    "                   display switches and the state filter come from it\n"
    "  --label          print the list's caption first\n"
    "  --numbers        prefix each line with its associated number and a tab\n"
    "  --state XX       city and county modes: only the state XX\n"
    "  --format FMT     lookup: the pasting format (default \"[CITY], [STATE] [ZIP]\");\n"
    "                   near, distance, at: a pasting format instead of the answer line\n"
    "  --km             near: DISTANCE and the distances shown in kilometres\n"
    "  --keys           lookup: keystroke mode; key markers shown as <251>..<255>\n"
    "  --raw            print the data's own Windows-1252 bytes and take TEXT as\n"
    "                   such bytes; without it, a UTF-8 locale gets UTF-8 both ways\n"
    "  --help           this text\n"
    "  --version        the version\n"
    "\n"
    "Exit status: 0 done; 1 usage error, unknown ZIP code or state abbreviation,\n"
    "a ZIP code without coordinates, a set without them, a bad distance or place;\n"
    "2 fatal data error (\"FATAL ERROR: \" and each message on standard error);\n"
    "3 input/output error (the system's text on standard error).\n";

// Status 1 with nothing on standard output; the problem and a pointer to --help go to standard
// error.
QueryResult Usage(const std::string& problem) {
  return {1, "", "orvex-query: " + problem + "\nTry 'orvex-query --help'.\n"};
}

// Joins the words from index from onward with single blanks, e.g. {"city", "new", "york"} from 1
// gives "new york"; empty when from is past the end.
std::string Join(const std::vector<std::string>& words, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < words.size(); ++i) {
    if (i > from) out += ' ';
    out += words[i];
  }
  return out;
}

// The input box's rules: its maximum length (and digits only in ZIP mode),
// then the blanks the search panel trims.
std::string AsBox(const std::string& text, std::size_t maxLength, bool digitsOnly) {
  std::string box;
  for (char c : text) {
    // Non-digits are dropped before the cut, so in ZIP mode "9a021-0" becomes "90210" and "123456"
    // is then cut to "12345".
    if (digitsOnly && (c < '0' || c > '9')) continue;
    box += c;
  }
  if (box.size() > maxLength) box.resize(maxLength);
  // Trimming comes after the cut, so a blank left at the end of the cut text is removed too.
  return TrimBlanks(box);
}

// Makes keystroke-mode text readable: a key marker byte is shown as its decimal code in angle
// brackets, e.g. 251 as "<251>", while a byte after KeyLiteralEscape is copied as is and the
// escape itself is dropped.
std::string ShowKeys(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == KeyLiteralEscape && i + 1 < text.size()) {
      out += text[++i];
    } else if (IsKeyMarker(c)) {
      out += "<" + std::to_string(static_cast<unsigned char>(c)) + ">";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

// The query on the bytes as they are given and as the data holds them.
static QueryResult RunQueryAsIs(const std::vector<std::string>& args);

QueryResult RunQuery(const std::vector<std::string>& args, bool utf8Locale) {
  bool raw = false;
  // --raw is looked for among all the arguments, wherever it stands.
  for (const std::string& a : args) raw = raw || a == "--raw";
  if (!utf8Locale || raw) return RunQueryAsIs(args);
  // Arguments that are not UTF-8 (or hold what Windows-1252 cannot) are
  // taken as they stand.
  std::vector<std::string> converted;
  // An argument for which the conversion gives no value is passed on unchanged.
  for (const std::string& a : args) converted.push_back(Utf8ToWindows1252(a).value_or(a));
  QueryResult r = RunQueryAsIs(converted);
  // Only standard output is converted back to UTF-8; the error text is returned as RunQueryAsIs
  // built it.
  r.out = Windows1252ToUtf8(r.out);
  return r;
}

static QueryResult RunQueryAsIs(const std::vector<std::string>& args) {
  std::string dataDir, iniPath, stateFilter, format = "[CITY], [STATE] [ZIP]";
  bool label = false, numbers = false, keys = false, haveData = false, haveIni = false, haveState = false;
  bool km = false, haveFormat = false;
  std::vector<std::string> words;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the option's value, even one starting with "--"; false, with i
    // unchanged, when the option is last.
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) return false;
      into = args[++i];
      return true;
    };
    // --help and --version answer as soon as they are met; an earlier bad option returns its usage
    // error first.
    if (a == "--help") return {0, kUsage, ""};
    if (a == "--version") return {0, std::string("orvex-query (Orvex 2000) ") + ORVEX_VERSION_TEXT + "\n", ""};
    // An empty name would quietly stand for the defaults.
    if (a == "--data") {
      if (!value(dataDir) || dataDir.empty()) return Usage("--data needs a directory");
      haveData = true;
    } else if (a == "--ini") {
      if (!value(iniPath) || iniPath.empty()) return Usage("--ini needs a file");
      haveIni = true;
    } else if (a == "--state") {
      // The abbreviation is upper-cased once here, so later comparisons see only A-Z.
      if (!value(stateFilter)) return Usage("--state needs an abbreviation");
      stateFilter = UpperCaseAscii(stateFilter);
      haveState = true;
    } else if (a == "--format") {
      if (!value(format)) return Usage("--format needs a pasting format");
      haveFormat = true;
    } else if (a == "--km") {
      km = true;
    } else if (a == "--label") {
      label = true;
    } else if (a == "--numbers") {
      numbers = true;
    } else if (a == "--keys") {
      keys = true;
    } else if (a == "--raw") {
      // conversions are decided by RunQuery
    } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      return Usage("unknown option " + a);
    } else {
      words.push_back(a);
    }
  }
  // The first word is the mode and the rest are its text.
  if (words.empty()) return Usage("no mode given");
  const std::string mode = words[0];
  const bool distanceMode = mode == "near" || mode == "distance" || mode == "at";
  if (mode != "zip" && mode != "city" && mode != "state" && mode != "county" && mode != "area" && mode != "lookup" &&
      !distanceMode) {
    return Usage("unknown mode " + mode);
  }
  if (mode == "state" && words.size() < 2) return Usage("state needs an abbreviation");
  if (mode == "lookup" && words.size() != 2) return Usage("lookup needs one ZIP code");
  if (mode == "near" && words.size() != 3) return Usage("near needs a ZIP code and a distance");
  if (mode == "distance" && words.size() != 3) return Usage("distance needs two ZIP codes");
  if (mode == "at" && words.size() != 3) return Usage("at needs a latitude and a longitude");
  // --state is accepted with every mode but used only by city and county.
  if (km && mode != "near") return Usage("--km goes with near only");

  QueryResult r;
  try {
    TSettings settings;
    // As in the program: an unreadable settings file is noted and the defaults are used.
    if (const auto problem = LoadSettings(settings, haveIni ? iniPath : SettingsFilePath())) {
      r.err += "orvex-query: " + *problem + "\n";
    }
    PostalData data = haveData ? PostalData(dataDir) : PostalData();
    // A damaged data set throws FatalDataError here, and a file that cannot be read throws
    // IoError.
    data.LoadInData();

    if (distanceMode) {
      TNearby nearby(data);
      const DistanceUnit unit = km ? DistanceUnit::Kilometres : DistanceUnit::Miles;
      const TNearResult found = mode == "near"       ? nearby.Near(words[1], words[2], unit)
                                : mode == "distance" ? nearby.Distance(words[1], words[2])
                                                     : nearby.At(words[1], words[2]);
      if (!found.Ok()) return {1, "", r.err + found.Error + "\n"};
      const std::vector<TNearAnswer>& answers = found.Answers;
      const std::vector<TNearby::TLine> lines =
          haveFormat ? std::vector<TNearby::TLine>() : nearby.AnswerLines(answers, settings, unit);
      for (std::size_t i = 0; i < answers.size(); ++i) {
        const TNearAnswer& a = answers[i];
        std::string line;
        if (haveFormat) {
          TZipInfo place;
          // An answer that PlaceOf cannot turn into a place is left out of the output.
          if (!nearby.PlaceOf(a, settings, unit, place)) continue;
          line = BuildOutString(format, place, false);
        } else {
          line = lines[i].Text;
          if (line.empty()) continue;
          // In distance mode the first answer's line is cut before its last run of two blanks, and
          // the second gets the distance in kilometres added in parentheses.
          if (mode == "distance" && i == 0) line.resize(line.rfind("  "));
          if (mode == "distance" && i == 1) line += " (" + DistanceText(a.Miles, DistanceUnit::Kilometres) + ")";
        }
        r.out += line + "\n";
      }
      return r;
    }

    if (mode == "lookup") {
      const std::string& zip = words[1];
      // SetTheZip fills data.ZipInfo, which the pasting format then reads.
      if (!data.SetTheZip(zip, settings)) {
        return {1, "", r.err + "No valid entries found for zip code " + zip + ".\n"};
      }
      const std::string text = BuildOutString(format, data.ZipInfo, keys);
      r.out = (keys ? ShowKeys(text) : text) + "\n";
      return r;
    }

    AnswerList list;
    TSearches search(data, list);
    if (mode == "zip") {
      // ZIP mode keeps digits only, at most five; area mode keeps any three characters.
      search.SearchTheZip(AsBox(Join(words, 1), 5, true), settings);
    } else if (mode == "area") {
      search.SearchTheArea(AsBox(Join(words, 1), 3, false), settings);
    } else if (mode == "city" || mode == "county") {
      if (haveState) {
        if (data.StateCodesOf(stateFilter).empty())
          return {1, "", r.err + "No matching state abbreviations found.\n"};
        // The state filter works as the main window's combo does: all-states turned off and the
        // combo's text set to the abbreviation.
        settings.AllState = false;
        search.StateComboText = stateFilter;
      }
      const std::string text = AsBox(Join(words, 1), 30, false);
      if (mode == "city") {
        search.SearchTheCity(text, settings);
      } else {
        search.SearchTheCounty(text, settings);
      }
    } else {  // state
      // In state mode the abbreviation is words[1] and the search text begins at words[2].
      const std::string abbreviation = UpperCaseAscii(words[1]);
      if (!search.SetStateAbbreviation(abbreviation)) {
        return {1, "", r.err + "No matching state abbreviations found.\n"};
      }
      search.SearchTheCityWithState(AsBox(Join(words, 2), 30, false), settings);
    }

    // When the answer area stays hidden nothing is printed and the status is still 0.
    if (list.AnswerBoxShown()) {
      if (label) r.out += list.Label + "\n";
      for (const TAnswerItem& item : list.Items()) {
        if (numbers) r.out += std::to_string(item.Number) + "\t";
        r.out += item.Text + "\n";
      }
    }
    return r;
  } catch (const FatalDataError& e) {
    QueryResult fatal{2, "", r.err};
    for (const std::string& m : e.messages()) fatal.err += "FATAL ERROR: " + m + "\n";
    return fatal;
  } catch (const IoError& e) {
    return {3, "", r.err + e.systemText() + "\n"};
  } catch (const std::filesystem::filesystem_error& e) {
    const std::string path = e.path1().empty() ? std::string() : e.path1().string() + ": ";
    return {3, "", r.err + "orvex-query: " + path + e.code().message() + "\n"};
  } catch (const std::exception& e) {
    return {3, "", r.err + "orvex-query: " + e.what() + "\n"};
  }
}

}  // namespace orvex
