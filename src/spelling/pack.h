// Dictionary packs: a ZIP archive of one Hunspell dictionary, as the
// dictionary index lists it. A pack is checked against the index's SHA-256
// before anything in it is read, unpacked in memory under limits, written
// into a fresh temporary folder beside its place in the store and renamed in
// whole, so the store holds either the old dictionary or the complete new one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "orvel_base/result.h"

namespace ruvivudod::spelling {

// The largest pack downloaded, in bytes.
inline constexpr std::uint64_t kMostPackBytes = 20u << 20;

// One file of a pack: its path inside the pack ("/"-separated, checked: no
// empty, "." or ".." part, no backslash, no leading "/") and its bytes.
struct PackFile {
  std::string path;
  std::string bytes;
};

// The lower-case hexadecimal SHA-256 of `bytes`.
std::string sha256_hex(std::string_view bytes);

// The files of a pack for the dictionary `code`, read in memory: at most 256
// entries, 64 MiB an entry and 128 MiB in all as actually inflated (whatever
// the archive declares), no entry inflating more than 100 to 1 once past
// 1 MiB, folders skipped. The pack must hold `code.aff` and `code.dic` at
// its top. Fails with one sentence that names the dictionary.
orvel_base::Result<std::vector<PackFile>> unpack(std::string_view bytes, const std::string& code);

// Installs a downloaded pack as `dictionaries/code`: the digest is compared
// with `sha256` (hexadecimal, either case) first, then the pack is unpacked
// and written. A dictionary already there is replaced only once the new one
// is complete. Fails with one sentence; the store is then as it was.
orvel_base::Status install_pack(std::string_view bytes, const std::string& sha256,
                                const std::string& code, const std::filesystem::path& dictionaries);

}  // namespace ruvivudod::spelling
