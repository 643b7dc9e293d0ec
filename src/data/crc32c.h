#pragma once
// CRC-32C (Castagnoli), the checksum of the data set's manifest.
#include <cstddef>
#include <cstdint>

namespace orvex {

// Continues crc over n more bytes; start with 0. Crc32c(0, "123456789", 9) is 0xE3069283.
std::uint32_t Crc32c(std::uint32_t crc, const void* data, std::size_t n);

}  // namespace orvex
