/*
 * Mints ULIDs with the time in the first ten characters and fresh randomness in the last sixteen,
 * so ids from different milliseconds sort by time.
 */
#include "orvel_cite/id.h"

#include "orvel_cite/hlc.h"

namespace orvel_cite::id {

orvel_base::Result<std::string> mint(std::uint64_t millis) {
  static const char kAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
  if (millis >= (std::uint64_t{1} << 48))
    return orvel_base::fail("a time past the 48 bits a ULID has");
  // Ten characters hold 50 bits, so a time below 2^48 keeps the first one at 7 or less; 33 becomes
  // "0000000011".
  std::string id(26, '0');
  for (int i = 9; i >= 0; --i) {
    id[static_cast<std::size_t>(i)] = kAlphabet[millis & 31];
    millis >>= 5;
  }
  unsigned char random[16];
  if (std::string err = hlc::secure_random(random, sizeof random); !err.empty())
    return orvel_base::fail("no secure randomness here, so no id can be minted: " + err);
  for (std::size_t i = 0; i < 16; ++i) id[10 + i] = kAlphabet[random[i] & 31];
  return id;
}

}  // namespace orvel_cite::id
