/*
 * Turns a byte string and two key words into one 64-bit hash. The keys seed four state words, and
 * the input is mixed in as 8-byte blocks with `c` rounds after each. A last block carries the tail
 * and length, then `d` closing rounds run and the four words are xored together.
 */
#include "orvel_base/siphash.h"

namespace orvel_base {
namespace {

inline std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct State {
  std::uint64_t v0, v1, v2, v3;
  void round() {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }
};

}  // namespace

std::uint64_t siphash(int c, int d, std::uint64_t k0, std::uint64_t k1, std::string_view in) {
  State s{k0 ^ 0x736f6d6570736575ull, k1 ^ 0x646f72616e646f6dull, k0 ^ 0x6c7967656e657261ull,
          k1 ^ 0x7465646279746573ull};
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  const size_t n = in.size();
  const size_t whole = n - n % 8;
  for (size_t i = 0; i < whole; i += 8) {
    std::uint64_t m = 0;
    for (int k = 0; k < 8; ++k) m |= static_cast<std::uint64_t>(p[i + k]) << (8 * k);
    s.v3 ^= m;
    for (int r = 0; r < c; ++r) s.round();
    s.v0 ^= m;
  }
  // The length's low byte sits on top and at most seven tail bytes fill the space below, so they
  // cannot overlap. For 11 bytes, `whole` is 8 and three bytes join 11 << 56.
  std::uint64_t b = static_cast<std::uint64_t>(n & 0xff) << 56;
  for (size_t k = 0; k < n % 8; ++k) b |= static_cast<std::uint64_t>(p[whole + k]) << (8 * k);
  s.v3 ^= b;
  for (int r = 0; r < c; ++r) s.round();
  s.v0 ^= b;
  s.v2 ^= 0xff;
  for (int r = 0; r < d; ++r) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace orvel_base
