// Test helpers: the compound-file fixtures of tests/fixtures (made by
// make.js there) and little-endian patching of their bytes.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace fixture {

inline std::string load(const std::string& name) {
  std::ifstream in(std::string(ORVEL_SOURCE_DIR) + "/orvel-embed/tests/fixtures/" + name,
                   std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline std::uint32_t get32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}
inline void set16(std::string& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}
inline void set32(std::string& b, std::size_t at, std::uint32_t v) {
  set16(b, at, v & 0xFFFF);
  set16(b, at + 2, v >> 16);
}

// The bytes the fixture writer fills a stream with.
inline std::string pattern(std::size_t length, unsigned seed) {
  std::string out(length, '\0');
  for (std::size_t i = 0; i < length; ++i) out[i] = static_cast<char>((i * 31 + seed) & 0xFF);
  return out;
}

}  // namespace fixture
