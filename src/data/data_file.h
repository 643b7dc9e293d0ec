#pragma once
// A read-only data file with its own read buffer. Positions are byte offsets;
// reads report how much they got so that callers can tell a short record from
// a complete one. System failures (a read error, a failed seek) throw IoError
// with the system's text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace orvex {

// Unmaps a mapped file of length bytes.
struct FileUnmapper {
  std::size_t length = 0;
  void operator()(const unsigned char* p) const;
};

class DataFile {
 public:
  // Empty when the file cannot be opened (missing, unreadable, a directory).
  static std::optional<DataFile> Open(const std::filesystem::path& path);
  // Takes over a stream already open for reading at its start, size bytes long.
  static DataFile FromStream(std::FILE* f, std::uint64_t size) { return DataFile(f, size); }
  // The same, but the file is mapped into memory when it can be, so that
  // reads are copies rather than system calls. Only for files that are never
  // written in place while open (a set written whole and switched by a link):
  // a mapped file cut short under the reader would fault.
  static DataFile MappedFromStream(std::FILE* f, std::uint64_t size);

  std::uint64_t Size() const { return size_; }
  std::uint64_t Position() const { return pos_; }
  bool AtEnd() const { return pos_ >= size_; }

  // False, with the position unchanged, when offset lies beyond the end.
  bool Seek(std::uint64_t offset);

  // Reads up to n bytes; returns how many came (fewer only at the end).
  std::size_t Read(void* dst, std::size_t n);

  // Little-endian helpers; false when the value could not be read in full.
  bool ReadU8(std::uint8_t& v);
  bool ReadU16(std::uint16_t& v);
  bool ReadU32(std::uint32_t& v);

 private:
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };

  DataFile(std::FILE* f, std::uint64_t size);
  void Fill();

  std::unique_ptr<std::FILE, Closer> file_;
  std::unique_ptr<const unsigned char, FileUnmapper> map_;
  std::uint64_t size_ = 0;
  std::uint64_t pos_ = 0;
  std::vector<unsigned char> buf_;
  std::uint64_t bufStart_ = 0;
  std::size_t bufLen_ = 0;
};

// Little-endian decoding of bytes already read.
inline std::uint16_t Le16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t Le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace orvex
