/*
 * Wraps GLib's base64 step functions. Both decoders share glib_decode; decode first checks length,
 * alphabet, padding and unused bits itself, because GLib skips what it does not know, while
 * decode_loose hands the text straight over.
 */
#include "orvel_base/base64.h"

#include <glib.h>

#include <array>
#include <cstdint>

namespace orvel_base::base64 {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> make_table() {
  std::array<std::int8_t, 256> table{};
  // -1 marks bytes outside the alphabet. '=' is among them, so decode refuses padding anywhere but
  // in the last two places.
  for (auto& v : table) v = -1;
  for (int i = 0; i < 64; ++i)
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return table;
}
constexpr auto kTable = make_table();

// GLib's decoder over text already checked, into a buffer of the decoded size.
std::string glib_decode(std::string_view text, std::size_t size) {
  // The three spare bytes cover GLib's rule for the output buffer, (length / 4) * 3 + 3.
  std::string out(size + 3, '\0');
  gint state = 0;
  guint save = 0;
  const gsize n = g_base64_decode_step(text.data(), text.size(),
                                       reinterpret_cast<guchar*>(out.data()), &state, &save);
  out.resize(n);
  return out;
}

}  // namespace

void encode_into(std::string& out, std::string_view bytes) {
  // Text already in `out` stays. `bytes` must not point into `out`, since the resize may move its
  // buffer.
  const std::size_t start = out.size();
  // GLib's bound for one step and its close: (n / 3 + 1) * 4 + 4.
  out.resize(start + (bytes.size() / 3 + 1) * 4 + 4);
  auto* o = out.data() + start;
  gint state = 0, save = 0;
  gsize n = g_base64_encode_step(reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), FALSE,
                                 o, &state, &save);
  // The close writes the last incomplete group and its padding. One byte reserves 8 characters and
  // uses 4, and the resize below trims the rest.
  n += g_base64_encode_close(FALSE, o + n, &state, &save);
  out.resize(start + n);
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
  const std::size_t body = text.size() - pad;
  // Ends as the value of the last symbol before the padding. "QQ==" passes, as Q is 16 and 16 &
  // 0xF is 0; "QR==" is refused, as R is 17 and leaves 1.
  std::int8_t last = 0;
  for (std::size_t i = 0; i < body; ++i) {
    last = kTable[static_cast<unsigned char>(text[i])];
    if (last < 0) return fail("invalid character at offset " + std::to_string(i));
  }
  // Three symbols carry 18 bits, the low 2 unused; two carry 12, the low 4.
  if ((pad == 1 && (last & 0x3)) || (pad == 2 && (last & 0xF)))
    return fail("the last symbol has bits that carry nothing");
  return glib_decode(text, text.size() / 4 * 3 - pad);
}

std::string decode_loose(std::string_view text) {
  return glib_decode(text, text.size() / 4 * 3 + 3);
}

std::uint64_t decoded_estimate(std::string_view text) {
  std::uint64_t k = 0;
  for (auto it = text.rbegin(); it != text.rend() && *it == '='; ++it) ++k;
  const std::uint64_t whole = text.size() / 4 * 3;
  // "QUI=" gives 3 - 1 = 2; "====" would fall below zero in unsigned arithmetic, so it gives 0.
  return whole > k ? whole - k : 0;
}

}  // namespace orvel_base::base64
