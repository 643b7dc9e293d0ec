#pragma once
// The postal data of one program run: the lists read whole at start-up, the
// openers of the files read per operation, and the lookup of one ZIP code
// into the place record. Files are opened per operation and closed when the
// reader object goes out of scope; nothing stays open between operations.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_set.h"
#include "data/name_caps.h"
#include "data/readers.h"
#include "data/records.h"
#include "data/zipinfo.h"

namespace orvex {

// The directory of the running executable ("." when it cannot be told).
std::filesystem::path ExecutableDir();

class PostalData {
 public:
  // DataDir is the executable's directory unless another is given.
  PostalData();
  explicit PostalData(std::filesystem::path dataDir);

  std::filesystem::path DataDir;
  std::vector<std::string> StateList;     // STATE.DAT lines; position = state code
  std::vector<TCountyItem> CountyList;    // COUNTY.DAT entries; position = county number
  std::array<TZipIndexEntry, PrefixCount> ZipIndex{};
  std::array<std::uint32_t, AreaCodeCount> AreaIndex{};
  TZipRecord ZipRec;          // the last ZIPCODE.DAT record read
  TZipInfo ZipInfo;           // the current place
  TCityIndexRecord CityIdxRec;  // the last CITY.IDX record found

  // Pins the data set in use (see data/data_set.h) and checks it against its
  // manifest, checks that every file the searches open is there and readable,
  // then STATE.DAT, COUNTY.DAT and LoadZIdx. A file that differs from the
  // manifest, any file that cannot be opened (all of them named, with path and
  // reason), or a damaged state or county file stops the load (FatalDataError).
  void LoadInData();
  // Called at the start of each search and lookup: when the data set has been
  // replaced since it was loaded, loads the new set whole and then switches to
  // it. The old set is kept, and false returned, while the new one cannot be
  // loaded (it is tried again only once it is replaced once more). True when
  // the set was switched; OnSetSwitched has then run.
  bool SwitchToCurrentSet();
  // Counts the switches, so that answers built from an older set can be told.
  int SetSerial() const { return setSerial_; }
  std::function<void()> OnSetSwitched;
  // ZIPCODE.IDX then AREA.DAT; the two are separate steps, so with both
  // damaged or missing the FatalDataError carries both messages, in order.
  void LoadZIdx();

  // The files read per operation. Each throws FatalDataError with its
  // "could not be found" message, path and reason when the file cannot be
  // opened.
  CityFile OpenCityFile();
  CityIdxFile OpenCityIdxFile();
  ZipFile OpenZipFile();
  ZipBlockFile OpenCountyIdxFile();
  ZipBlockFile OpenAreaIdxFile();
  AreaAnxillaryFile OpenAreaAnxillaryFile();
  // ZIPPOINT.DAT of the set in use; empty when the set has no coordinates.
  std::optional<DataFile> OpenPointFile();

  // Fills ZipInfo from a five-digit ZIP text; false (ZipInfo untouched) when
  // the text is not five digits or the ZIP code is not in the data. A prefix
  // with no ZIP codes opens no file.
  bool SetTheZip(std::string_view zip, TNameCaps settings);

  // The city-state text of the city record at offset of the open CITY.DAT
  // ("Seek in City File failed." when the offset lies beyond the file).
  std::string GetCityState(CityFile& city, std::uint32_t offset, TNameCaps settings) const;
  // Reads the city record at offset, with the same failures.
  TCityRecord ReadCityAt(CityFile& city, std::uint32_t offset) const;
  // Name (capitals when CitiesInCaps) + ", " + the abbreviation as stored.
  std::string CityStateText(const TCityRecord& city, TNameCaps settings) const;

  // The long name of an abbreviation, at most 255 characters; capitals (a-z
  // only) when StatesInCaps is true.
  static std::string GetState(std::string_view abbreviation, TNameCaps settings);

  // Characters 1-2 of the StateList line at code ("" beyond the list).
  std::string StateAbbreviation(std::size_t code) const;
  // Every state code whose abbreviation equals abbreviation, ascending.
  std::vector<int> StateCodesOf(std::string_view abbreviation) const;
  // Each abbreviation of StateList once, sorted.
  std::vector<std::string> DistinctAbbreviations() const;
  // The county name for a ZIP record's CountyNumber (capitals when
  // CountiesInCaps); empty when the number lies beyond CountyList.
  std::string CountyName(std::uint16_t countyNumber, TNameCaps settings) const;

  // Scans CITY.IDX (opened and closed here) for the first record whose
  // two-letter beginning equals key (two characters) or, for a one-character
  // key, whose first letter equals it; sets CityIdxRec. False when none does.
  bool FindCityIndex(std::string_view key);

  // The text of the data version box, from ZIPVER.DAT (read now, closed again).
  std::string DataVersionText() const;

  // How many data files have been opened, and a hook told each file name.
  int FileOpenCount() const { return openCount_; }
  std::function<void(std::string_view fileName)> OnFileOpen;

 private:
  DataFile OpenData(std::string_view name, std::string_view notFoundMessage) const;
  // The pinned set; opened on first use when LoadInData has not run.
  const DataSetDir& Set() const;

  mutable std::shared_ptr<DataSetDir> set_;
  std::string failedGeneration_;
  int setSerial_ = 0;
  mutable int openCount_ = 0;
};

}  // namespace orvex
