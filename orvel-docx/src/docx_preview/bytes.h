// Little-endian fields of binary picture formats, read at 64-bit offsets
// that are checked against the data before any byte is touched.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>

namespace orvel_docx::docx_preview {

// True when `len` bytes at `off` lie wholly inside `data` (no overflow: both
// are 64-bit and the sum is checked against the size without adding).
inline bool holds(std::string_view data, std::uint64_t off, std::uint64_t len) {
  return off <= data.size() && len <= data.size() - off;
}

template <class T>
std::optional<T> read_le(std::string_view data, std::uint64_t off) {
  if (!holds(data, off, sizeof(T))) return std::nullopt;
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i)
    v |= std::uint64_t(static_cast<unsigned char>(data[off + i])) << (8 * i);
  if constexpr (sizeof(T) == 4 && std::is_same_v<T, float>) {
    std::uint32_t bits = static_cast<std::uint32_t>(v);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  } else {
    return static_cast<T>(static_cast<std::make_unsigned_t<T>>(v));
  }
}

inline std::optional<std::uint8_t> u8_at(std::string_view d, std::uint64_t o) {
  return read_le<std::uint8_t>(d, o);
}
inline std::optional<std::uint16_t> u16_at(std::string_view d, std::uint64_t o) {
  return read_le<std::uint16_t>(d, o);
}
inline std::optional<std::int16_t> i16_at(std::string_view d, std::uint64_t o) {
  return read_le<std::int16_t>(d, o);
}
inline std::optional<std::uint32_t> u32_at(std::string_view d, std::uint64_t o) {
  return read_le<std::uint32_t>(d, o);
}
inline std::optional<std::int32_t> i32_at(std::string_view d, std::uint64_t o) {
  return read_le<std::int32_t>(d, o);
}
inline std::optional<float> f32_at(std::string_view d, std::uint64_t o) {
  return read_le<float>(d, o);
}

}  // namespace orvel_docx::docx_preview
