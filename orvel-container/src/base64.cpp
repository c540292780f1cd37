/*
 * Converts between bytes and base64 by packing three bytes into 24 bits and splitting them into
 * four 6-bit symbols, or the reverse. Encoding sizes its output up front and writes through a
 * pointer. Decoding uses a reverse table built at compile time from the same alphabet, and refuses
 * a text that the encoder could not have produced.
 */
#include "base64.hpp"

#include <array>
#include <cstdint>

namespace orvel_container::base64 {

using orvel_base::fail;
using orvel_base::Result;

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> make_table() {
  std::array<std::int8_t, 256> table{};
  // -1 marks a byte outside the alphabet. The padding sign is one of these, so padding in the
  // middle of a text is refused as an invalid character.
  for (auto& v : table) v = -1;
  for (int i = 0; i < 64; ++i)
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return table;
}
constexpr auto kTable = make_table();

}  // namespace

void encode_into(std::string& out, std::string_view bytes) {
  const std::size_t start = out.size();
  // Rounds up to whole groups: 5 bytes give (5 + 2) / 3 * 4 = 8 characters. The resize may move
  // the storage, so the input must not be a view into the output string.
  out.resize(start + (bytes.size() + 2) / 3 * 4);
  char* o = out.data() + start;
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
    *o++ = kAlphabet[v >> 18];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = kAlphabet[(v >> 6) & 63];
    *o++ = kAlphabet[v & 63];
  }
  if (const std::size_t rest = bytes.size() - i; rest > 0) {
    // The missing bytes count as zero, which leaves the unused low bits of the last symbol zero,
    // as the decoder demands.
    const std::uint32_t v = (in[i] << 16) | (rest == 2 ? in[i + 1] << 8 : 0);
    *o++ = kAlphabet[v >> 18];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    *o++ = '=';
  }
}

std::string encode(std::string_view bytes) {
  std::string out;
  encode_into(out, bytes);
  return out;
}

Result<std::string> decode(std::string_view text) {
  if (text.size() % 4 != 0)
    return fail("the length " + std::to_string(text.size()) + " is not a multiple of 4");
  std::size_t pad = 0;
  if (!text.empty() && text.back() == '=')
    pad = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
  std::string out;
  // Exact, not an upper bound: 8 characters with one padding sign give 8 / 4 * 3 - 1 = 5 bytes.
  out.resize(text.size() / 4 * 3 - pad);
  char* o = out.data();
  const std::size_t body = text.size() - pad;
  std::uint32_t acc = 0;
  for (std::size_t i = 0; i < body; ++i) {
    const std::int8_t v = kTable[static_cast<unsigned char>(text[i])];
    if (v < 0) return fail("invalid character at offset " + std::to_string(i));
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    if (i % 4 == 3) {
      *o++ = static_cast<char>(acc >> 16);
      *o++ = static_cast<char>(acc >> 8);
      *o++ = static_cast<char>(acc);
      // Cleared after each group, so that what remains after the loop is only the bits of a padded
      // last group.
      acc = 0;
    }
  }
  if (pad == 1) {  // three symbols: 18 bits, the low 2 unused
    // "TWE=" decodes to "Ma"; "TWF=" would give the same two bytes but has a low bit set, so it is
    // refused. Each byte string thus has one accepted text.
    if (acc & 0x3) return fail("the last symbol has bits that carry nothing");
    *o++ = static_cast<char>(acc >> 10);
    *o++ = static_cast<char>(acc >> 2);
  } else if (pad == 2) {  // two symbols: 12 bits, the low 4 unused
    if (acc & 0xF) return fail("the last symbol has bits that carry nothing");
    *o++ = static_cast<char>(acc >> 4);
  }
  return out;
}

// Looks only at the length and the trailing signs, without checking the text. For "====" the
// padding of 4 exceeds the 3 whole bytes, and the result is 0.
std::uint64_t decoded_estimate(std::string_view text) {
  std::uint64_t k = 0;
  for (auto it = text.rbegin(); it != text.rend() && *it == '='; ++it) ++k;
  const std::uint64_t whole = text.size() / 4 * 3;
  return whole > k ? whole - k : 0;
}

}  // namespace orvel_container::base64
