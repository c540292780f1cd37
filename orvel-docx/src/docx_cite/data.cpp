/*
 * Reduces field data to its characters other than white space, then either checks it for keeping
 * or turns it into bytes. Both public functions share the stripping and the test of length and
 * alphabet, but the decoder tries the whole text before it applies that test.
 */
#include "docx_cite/data.h"

#include <algorithm>

#include "docx_model/chars.h"
#include "orvel_base/base64.h"
#include "orvel_base/text.h"

namespace orvel_docx::docx_cite {

namespace chars = docx_model::chars;

namespace {

// The buffer starts at the input's size and is cut at the end: a character is copied unchanged or
// skipped, so the write position cannot pass the end.
std::string without_white(std::string_view data) {
  std::string out(data.size(), '\0');
  char* o = out.data();
  for (std::size_t i = 0; i < data.size();) {
    const unsigned char b = static_cast<unsigned char>(data[i]);
    if (b < 0x80) {
      // White_Space in ASCII: tab to carriage return, and the space.
      if (b != ' ' && (b < '\t' || b > '\r')) *o++ = static_cast<char>(b);
      ++i;
      continue;
    }
    const chars::Char c = chars::at(data, i);
    if (!orvel_base::white_space(c.code)) o = std::copy_n(data.data() + i, c.length, o);
    i += c.length;
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

bool base64_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/' || c == '=';
}

bool acceptable(std::string_view text) {
  if (text.empty() || text.size() > kMaxFieldData) return false;
  for (const char c : text) {
    if (!base64_char(c)) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> clean_data(std::string_view data) {
  std::string text = without_white(data);
  if (!acceptable(text)) return std::nullopt;
  return text;
}

std::optional<std::string> decode_data(std::string_view data) {
  const std::string text = without_white(data);
  // Tried before the length limit, so one well-formed text longer than kMaxFieldData can still
  // decode.
  if (auto whole = orvel_base::base64::decode(text)) return std::move(*whole);
  if (!acceptable(text)) return std::nullopt;
  std::string bytes;
  std::size_t start = 0;
  while (start < text.size()) {
    // A piece ends after its padding: "QQ==Qg==" is cut into "QQ==" and "Qg==", which give the
    // bytes "AB".
    std::size_t end = text.find('=', start);
    if (end == std::string::npos) {
      end = text.size();
    } else {
      while (end < text.size() && text[end] == '=') ++end;
    }
    auto piece = orvel_base::base64::decode(std::string_view(text).substr(start, end - start));
    if (!piece) return std::nullopt;
    bytes += *piece;
    start = end;
  }
  return bytes;
}

}  // namespace orvel_docx::docx_cite
