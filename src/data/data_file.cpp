/*
 * Reads a file through one of two paths, a read-only memory map or a buffer of up to 4096 bytes.
 * Open and FromStream give the buffered kind, and MappedFromStream maps when mmap succeeds. Read
 * copies from the map if there is one. Otherwise it calls Fill whenever the position leaves the
 * buffered window. The ReadU8, ReadU16 and ReadU32 helpers all rest on Read.
 */
#include "data/data_file.h"

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "data/errors.h"

namespace orvex {

namespace {
constexpr std::size_t kBufferSize = 4096;

[[noreturn]] void ThrowSystemError(int err) {
  throw IoError(std::generic_category().message(err ? err : EIO));
}
}  // namespace

std::optional<DataFile> DataFile::Open(const std::filesystem::path& path) {
  std::error_code ec;
  // The error_code overload returns false instead of throwing, so a missing path or a directory
  // gives nullopt.
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  // The size comes from seeking to the end. A failing seek or tell closes the stream before
  // throwing.
  if (std::fseek(f, 0, SEEK_END) != 0) {
    const int err = errno;
    std::fclose(f);
    ThrowSystemError(err);
  }
  const long end = std::ftell(f);
  if (end < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
    const int err = errno;
    std::fclose(f);
    ThrowSystemError(err);
  }
  return DataFile(f, static_cast<std::uint64_t>(end));
}

DataFile::DataFile(std::FILE* f, std::uint64_t size) : file_(f), size_(size) {}

DataFile DataFile::MappedFromStream(std::FILE* f, std::uint64_t size) {
  DataFile file(f, size);
  // An empty file is left unmapped, since mmap rejects a zero length. So is one too large for
  // size_t.
  if (size == 0 || size > SIZE_MAX) return file;
  const auto length = static_cast<std::size_t>(size);
  void* p = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, ::fileno(f), 0);
  // Unmappable (a file system without mmap): the buffered reads still work.
  if (p != MAP_FAILED) {
    file.map_ = std::unique_ptr<const unsigned char, FileUnmapper>(static_cast<const unsigned char*>(p),
                                                                    FileUnmapper{length});
  }
  return file;
}

void FileUnmapper::operator()(const unsigned char* p) const {
  ::munmap(const_cast<unsigned char*>(p), length);
}

bool DataFile::Seek(std::uint64_t offset) {
  // An offset equal to the size is allowed and leaves the file at its end.
  if (offset > size_) return false;
  pos_ = offset;
  return true;
}

void DataFile::Fill() {
  // The buffer is sized once, as min(4096, size), so a 100-byte file gets a 100-byte buffer.
  if (buf_.empty()) buf_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kBufferSize, size_)));
  if (std::fseek(file_.get(), static_cast<long>(pos_), SEEK_SET) != 0) ThrowSystemError(errno);
  bufStart_ = pos_;
  // Near the end fread may return less than the buffer holds, and bufLen_ counts only the valid
  // bytes.
  bufLen_ = std::fread(buf_.data(), 1, buf_.size(), file_.get());
  if (bufLen_ == 0 && std::ferror(file_.get())) {
    const int err = errno;
    std::clearerr(file_.get());
    ThrowSystemError(err);
  }
}

std::size_t DataFile::Read(void* dst, std::size_t n) {
  auto* out = static_cast<unsigned char*>(dst);
  if (map_) {
    // The inner min keeps the subtraction from wrapping if pos_ ever lay past size_.
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - std::min(pos_, size_)));
    if (take > 0) std::memcpy(out, map_.get() + pos_, take);
    pos_ += take;
    return take;
  }
  std::size_t got = 0;
  while (got < n && pos_ < size_) {
    // A refill happens when pos_ falls outside the window. Example: with bytes 0..4095 buffered, a
    // 10-byte read at 4090 takes 6 bytes, refills at 4096, then takes 4.
    if (pos_ < bufStart_ || pos_ >= bufStart_ + bufLen_) {
      Fill();
      if (bufLen_ == 0) break;  // the file shrank under us: treat as its end
    }
    const std::size_t at = static_cast<std::size_t>(pos_ - bufStart_);
    std::size_t take = bufLen_ - at;
    if (take > n - got) take = n - got;
    std::memcpy(out + got, buf_.data() + at, take);
    got += take;
    pos_ += take;
  }
  return got;
}

bool DataFile::ReadU8(std::uint8_t& v) { return Read(&v, 1) == 1; }

bool DataFile::ReadU16(std::uint16_t& v) {
  unsigned char b[2];
  if (Read(b, 2) != 2) return false;
  v = Le16(b);
  return true;
}

bool DataFile::ReadU32(std::uint32_t& v) {
  unsigned char b[4];
  if (Read(b, 4) != 4) return false;
  v = Le32(b);
  return true;
}

}  // namespace orvex
