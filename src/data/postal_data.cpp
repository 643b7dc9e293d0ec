/*
 * Reads the pinned data set's state, county, ZIP-prefix and area-code lists into PostalData, opens
 * each per-operation file from that same set, and turns a five-digit ZIP into ZipInfo. LoadInData
 * opens the set, checks its manifest and every search file, then reads STATE.DAT, COUNTY.DAT and
 * the two indexes. SwitchToCurrentSet repeats those steps on a separate PostalData and moves its
 * lists in only when all of them succeed. Every opener counts the open and calls OnFileOpen, and
 * all files come from the one DataSetDir held in set_.
 */
#include "data/postal_data.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "data/errors.h"
#include "data/messages.h"
#include "data/postal_text.h"

namespace orvex {

std::filesystem::path ExecutableDir() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // On any error, or an empty link target, the data directory falls back to the working directory.
  if (ec || exe.empty()) return ".";
  return exe.parent_path();
}

PostalData::PostalData() : PostalData(ExecutableDir()) {}

PostalData::PostalData(std::filesystem::path dataDir) : DataDir(std::move(dataDir)) {
  // Empty entries until LoadZIdx runs, so an early lookup finds nothing rather than reading
  // garbage.
  ZipIndex.fill(TZipIndexEntry{});
  AreaIndex.fill(NoEntry);
}

const DataSetDir& PostalData::Set() const {
  // Opened lazily and kept: later calls reuse the same pinned set until LoadInData or a switch
  // replaces set_.
  if (!set_) set_ = std::make_shared<DataSetDir>(DataSetDir::Open(DataDir));
  return *set_;
}

namespace {

// Every file a search or lookup opens, with the message for its absence, in
// the order the load reads them.
constexpr std::pair<std::string_view, std::string_view> SearchFiles[] = {
    {"STATE.DAT", msg::StateNotFound},   {"COUNTY.DAT", msg::CountyNotFound},
    {"ZIPCODE.IDX", msg::ZipIdxNotFound}, {"AREA.DAT", msg::AreaDatNotFound},
    {"CITY.DAT", msg::CityNotFound},     {"CITY.IDX", msg::CityIdxNotFound},
    {"ZIPCODE.DAT", msg::ZipFileNotFound}, {"COUNTY.IDX", msg::CountyIdxNotFound},
    {"AREA.IDX", msg::AreaIdxNotFound},  {"AREA2.DAT", msg::AreaAnxNotFound},
};

std::string NotOpenedMessage(const DataSetDir& set, std::string_view name, std::string_view notFound) {
  const std::optional<DataSetDir::Problem> problem = set.FileProblem(name);
  // Gone between the failed open and this look: a file replaced meanwhile.
  if (!problem) return std::string(notFound);
  return msg::FileNotOpened(notFound, problem->Missing, problem->Text);
}

// A missing or unreadable file is found at start, not in the middle of a
// search: one message per such file.
void CheckSearchFiles(const DataSetDir& set) {
  std::vector<std::string> messages;
  for (const auto& [name, notFound] : SearchFiles) {
    if (const std::optional<DataSetDir::Problem> problem = set.FileProblem(name)) {
      messages.push_back(msg::FileNotOpened(notFound, problem->Missing, problem->Text));
      // With the set's directory unopened every file reports the same problem, so the loop stops
      // after the first message.
      if (!set.Opened()) break;  // the set's folder: one message says it
    }
  }
  if (!messages.empty()) throw FatalDataError(std::move(messages));
}

}  // namespace

DataFile PostalData::OpenData(std::string_view name, std::string_view notFoundMessage) const {
  // Counted and reported before the open, so a failed open is counted too.
  ++openCount_;
  if (OnFileOpen) OnFileOpen(name);
  std::optional<DataFile> f = Set().OpenFile(name);
  if (!f) throw FatalDataError(NotOpenedMessage(Set(), name, notFoundMessage));
  return std::move(*f);
}

void PostalData::LoadInData() {
  // Always opens the set afresh, dropping any set pinned earlier through Set().
  set_ = std::make_shared<DataSetDir>(DataSetDir::Open(DataDir));
  // The manifest is checked first, so a damaged file yields the manifest message instead of a
  // reader's corrupt message.
  if (const std::optional<std::string> damage = set_->VerifyManifest()) throw FatalDataError(*damage);
  CheckSearchFiles(*set_);
  {
    DataFile f = OpenData("STATE.DAT", msg::StateNotFound);
    StateList = ReadStateLines(f);
  }
  {
    DataFile f = OpenData("COUNTY.DAT", msg::CountyNotFound);
    // County entries are checked against the state count, so states must be read first.
    CountyList = ReadCountyList(f, StateList.size());
  }
  LoadZIdx();
}

void PostalData::LoadZIdx() {
  std::vector<std::string> messages;
  // Cleared first so no entries of a previously loaded index survive a failed read.
  ZipIndex.fill(TZipIndexEntry{});
  try {
    DataFile f = OpenData("ZIPCODE.IDX", msg::ZipIdxNotFound);
    ReadZipIndex(f, ZipIndex);
  } catch (const FatalDataError& e) {
    // Half an index would answer wrongly: keep none of it.
    ZipIndex.fill(TZipIndexEntry{});
    messages.insert(messages.end(), e.messages().begin(), e.messages().end());
  }
  AreaIndex.fill(NoEntry);
  try {
    DataFile f = OpenData("AREA.DAT", msg::AreaDatNotFound);
    ReadAreaIndex(f, AreaIndex);
  } catch (const FatalDataError& e) {
    AreaIndex.fill(NoEntry);
    messages.insert(messages.end(), e.messages().begin(), e.messages().end());
  }
  // With ZIPCODE.IDX missing and AREA.DAT corrupt, one error carries both messages, index message
  // first.
  if (!messages.empty()) throw FatalDataError(std::move(messages));
}

CityFile PostalData::OpenCityFile() {
  // The city reader also needs the state count, taken from the StateList loaded now.
  return CityFile(OpenData("CITY.DAT", msg::CityNotFound), StateList.size());
}
CityIdxFile PostalData::OpenCityIdxFile() {
  return CityIdxFile(OpenData("CITY.IDX", msg::CityIdxNotFound));
}
ZipFile PostalData::OpenZipFile() { return ZipFile(OpenData("ZIPCODE.DAT", msg::ZipFileNotFound)); }
ZipBlockFile PostalData::OpenCountyIdxFile() {
  return ZipBlockFile(OpenData("COUNTY.IDX", msg::CountyIdxNotFound), msg::CountyIdxCorrupt);
}
ZipBlockFile PostalData::OpenAreaIdxFile() {
  return ZipBlockFile(OpenData("AREA.IDX", msg::AreaIdxNotFound), msg::AreaIdxCorrupt);
}
AreaAnxillaryFile PostalData::OpenAreaAnxillaryFile() {
  return AreaAnxillaryFile(OpenData("AREA2.DAT", msg::AreaAnxNotFound));
}

std::optional<DataFile> PostalData::OpenPointFile() {
  ++openCount_;
  if (OnFileOpen) OnFileOpen("ZIPPOINT.DAT");
  // Unlike OpenData this never throws: a set without coordinates gives an empty result.
  return Set().OpenFile("ZIPPOINT.DAT");
}

bool PostalData::SwitchToCurrentSet() {
  // Nothing to compare before any set is pinned, and nothing to do while the pinned set is still
  // the one in use.
  if (!set_ || set_->IsCurrent()) return false;
  // Loading into a separate object leaves this one's lists untouched if any step fails.
  PostalData next(DataDir);
  next.set_ = std::make_shared<DataSetDir>(DataSetDir::Open(DataDir));
  const std::string& generation = next.set_->Generation();
  // A generation that failed once is skipped until the link names a different one.
  if (!failedGeneration_.empty() && generation == failedGeneration_) return false;
  try {
    if (const std::optional<std::string> damage = next.set_->VerifyManifest()) throw FatalDataError(*damage);
    CheckSearchFiles(*next.set_);
    next.StateList = [&] {
      DataFile f = next.OpenData("STATE.DAT", msg::StateNotFound);
      return ReadStateLines(f);
    }();
    DataFile county = next.OpenData("COUNTY.DAT", msg::CountyNotFound);
    next.CountyList = ReadCountyList(county, next.StateList.size());
    next.LoadZIdx();
  } catch (const FatalDataError&) {
    // A refresh never ends the program: the set loaded before stays in use.
    failedGeneration_ = generation.empty() ? std::string(1, '\0') : generation;
    return false;
  } catch (const IoError&) {
    failedGeneration_ = generation.empty() ? std::string(1, '\0') : generation;
    return false;
  }
  // Opens made while trying the new set count toward this object's total.
  openCount_ += next.openCount_;
  StateList = std::move(next.StateList);
  CountyList = std::move(next.CountyList);
  ZipIndex = next.ZipIndex;
  AreaIndex = next.AreaIndex;
  // Replacing set_ gives up this object's hold on the old set's directory.
  set_ = std::move(next.set_);
  failedGeneration_.clear();
  ++setSerial_;
  if (OnSetSwitched) OnSetSwitched();
  return true;
}

bool PostalData::SetTheZip(std::string_view zip, TNameCaps settings) {
  // Text that is not a ZIP never triggers a refresh or opens a file.
  if (!IsFiveDigitZip(zip)) return false;
  SwitchToCurrentSet();
  std::uint32_t v = 0;
  // For "02134", v becomes 2134 and the prefix entry read is ZipIndex[21].
  for (char c : zip) v = v * 10 + static_cast<std::uint32_t>(c - '0');
  const TZipIndexEntry& entry = ZipIndex[v / 100];
  if (!entry.HasZips()) return false;

  CityFile city = OpenCityFile();
  ZipFile zips = OpenZipFile();
  bool found = false;
  TZipInfo info;
  // The whole prefix block is scanned without stopping, so the last record matching v fills info.
  for (std::uint32_t i = 0; i < entry.RecordCount; ++i) {
    // The sum is taken in 64 bits, so a large FirstRecord plus i cannot wrap.
    zips.ReadRecord(std::uint64_t{entry.FirstRecord} + i, ZipRec);
    if (ZipRec.ZipValue() != v) continue;
    found = true;
    info.Zip = CutTo(ZipText(ZipRec), TZipInfo::ZipCapacity);
    info.County = CutTo(CountyName(ZipRec.CountyNumber, settings), TZipInfo::CountyCapacity);
    const TCityRecord rec = ReadCityAt(city, ZipRec.CityOffset);
    info.City = CutTo(settings.CitiesInCaps ? UpperCaseAscii(rec.Name) : rec.Name,
                      TZipInfo::CityCapacity);
    info.State = CutTo(StateAbbreviation(rec.StateCode), TZipInfo::StateCapacity);
    info.LongState = GetState(info.State, settings);
    info.AreaCode = CutTo(AreaCodeText(ZipRec.AreaCode), TZipInfo::AreaCodeCapacity);
    info.TimeZone = CutTo(TimeZoneShortText(ZipRec.TimeZoneCode), TZipInfo::TimeZoneCapacity);
  }
  // ZipInfo is replaced only on a match; ZipRec, though, holds the last record read either way.
  if (found) ZipInfo = std::move(info);
  return found;
}

TCityRecord PostalData::ReadCityAt(CityFile& city, std::uint32_t offset) const {
  // A seek beyond CITY.DAT ends the operation with a fatal error rather than yielding an empty
  // record.
  if (!city.Seek(offset)) throw FatalDataError(std::string(msg::CitySeekFailed));
  return city.ReadRecord();
}

std::string PostalData::GetCityState(CityFile& city, std::uint32_t offset,
                                     TNameCaps settings) const {
  return CityStateText(ReadCityAt(city, offset), settings);
}

std::string PostalData::CityStateText(const TCityRecord& city, TNameCaps settings) const {
  std::string text = settings.CitiesInCaps ? UpperCaseAscii(city.Name) : city.Name;
  text += ", ";
  text += StateAbbreviation(city.StateCode);
  return text;
}

std::string PostalData::GetState(std::string_view abbreviation, TNameCaps settings) {
  // The name is cut to capacity before any uppercasing.
  std::string name = CutTo(LongStateName(abbreviation), TZipInfo::LongStateCapacity);
  return settings.StatesInCaps ? UpperCaseAscii(name) : name;
}

std::string PostalData::StateAbbreviation(std::size_t code) const {
  if (code >= StateList.size()) return std::string();
  // A line shorter than two characters gives a shorter abbreviation.
  return StateList[code].substr(0, 2);
}

std::vector<int> PostalData::StateCodesOf(std::string_view abbreviation) const {
  std::vector<int> codes;
  for (std::size_t i = 0; i < StateList.size(); ++i) {
    if (std::string_view(StateList[i]).substr(0, 2) == abbreviation) codes.push_back(static_cast<int>(i));
  }
  return codes;
}

std::vector<std::string> PostalData::DistinctAbbreviations() const {
  std::vector<std::string> out;
  for (const std::string& line : StateList) out.push_back(line.substr(0, 2));
  std::sort(out.begin(), out.end());
  // Sorting first puts duplicates side by side, so unique keeps each abbreviation once.
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::string PostalData::CountyName(std::uint16_t countyNumber, TNameCaps settings) const {
  if (countyNumber >= CountyList.size()) return std::string();
  const std::string_view name = CountyList[countyNumber].Name();
  return settings.CountiesInCaps ? UpperCaseAscii(name) : std::string(name);
}

bool PostalData::FindCityIndex(std::string_view key) {
  // Keys of any other length fail without opening CITY.IDX.
  if (key.empty() || key.size() > 2) return false;
  CityIdxFile idx = OpenCityIdxFile();
  TCityIndexRecord rec;
  while (idx.Next(rec)) {
    // The first matching record wins; CityIdxRec keeps its old value when none matches.
    const bool match = key.size() == 1 ? rec.Prefix[0] == key[0] : rec.Equals(key);
    if (match) {
      CityIdxRec = rec;
      return true;
    }
  }
  return false;
}

std::string PostalData::DataVersionText() const {
  // Opened directly rather than through OpenData, so a missing file yields the text below instead
  // of a fatal error.
  std::optional<DataFile> f = Set().OpenFile("ZIPVER.DAT");
  ++openCount_;
  if (OnFileOpen) OnFileOpen("ZIPVER.DAT");
  const char* const unable = "Unable to locate file containing version date of Zip Code Data.";
  if (!f) return unable;
  std::string line;
  try {
    line = ReadVersionLine(*f);
  } catch (const IoError&) {
    return unable;  // unreadable counts as missing: the box is only informative
  }
  // The whole sentence is cut to 255 characters, dropping the final period of a long line.
  return CutTo("This version of the Zip Code Data was updated in " + line + ".", 255);
}

}  // namespace orvex
