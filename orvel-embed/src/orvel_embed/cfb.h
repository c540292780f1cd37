// A read-only reader of an OLE2 compound file ([MS-CFB]) held in memory:
// header, sector allocation table (FAT) with its extension (DIFAT),
// directory, mini allocation table and streams by name.
//
// Every count, offset and chain is bounded by the size of the input: a
// damaged or hostile file gives an absent result, never a loop or a read
// outside the input. A `Cfb` keeps a view of the caller's bytes (not a copy)
// and lives no longer than they do; only its tables and the streams asked
// for are allocated. Plain values: several threads may read at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvel_embed {

// A class id as the 16 bytes stored in the file (the first three groups of
// its registry form little-endian, the last two byte by byte).
using ClassId = std::array<std::uint8_t, 16>;

namespace cfb {

// The eight bytes every compound file begins with.
inline constexpr std::string_view kSignature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

// A sector number of this value or more is no sector: it ends a chain or
// marks an unused slot.
inline constexpr std::uint32_t kNoSector = 0xFFFFFFFA;

// One directory entry; unused slots are left out.
struct Entry {
  std::string name;         // decoded from UTF-16LE to UTF-8; a lone surrogate gives U+FFFD
  std::uint64_t size = 0;   // bytes; only the low 32 bits in a file of 512-byte sectors
  std::uint32_t start = 0;  // first sector, or first mini sector below the cutoff
  std::uint8_t type = 0;    // 1 storage, 2 stream, 5 root; other non-zero values as stored
};

class Cfb {
 public:
  // The file's structure, or nothing when the bytes are not a readable
  // compound file. The signature is not tested here (callers test it).
  static std::optional<Cfb> read(std::string_view bytes);

  // The sector numbers of the chain that begins at `start` in `table` (the
  // FAT or the mini FAT): empty for a start that is no sector; nothing when
  // the chain leaves the table or runs longer than the input allows (a loop).
  std::optional<std::vector<std::uint32_t>> chain(std::span<const std::uint32_t> table,
                                                  std::uint32_t start) const;

  // The bytes of the first stream entry named `name` (same length in bytes,
  // ASCII case ignored), as a new buffer; nothing when there is none, when
  // it is larger than `largest` bytes or when it cannot be read whole.
  std::optional<std::string> stream(std::string_view name, std::uint64_t largest) const;

  // The first stream entry named `name` as `stream` finds it, or null.
  const Entry* find_stream(std::string_view name) const;
  // The bytes of one entry of this file, under the rules of `stream`.
  std::optional<std::string> read_entry(const Entry& entry, std::uint64_t largest) const;

  const std::vector<Entry>& entries() const { return entries_; }
  const ClassId& root_class() const { return root_class_; }
  const std::vector<std::uint32_t>& fat() const { return fat_; }
  const std::vector<std::uint32_t>& mini_fat() const { return mini_fat_; }
  std::uint32_t sector_size() const { return sector_size_; }
  // ((input length − sector size) ÷ sector size) + 1, or 1 for an input
  // shorter than a sector: a bound on loops and counts, not a sector count.
  std::uint64_t sector_bound() const { return sector_bound_; }
  std::uint32_t mini_cutoff() const { return mini_cutoff_; }

 private:
  Cfb() = default;
  // The bytes of sector `n` the input holds (fewer at its end), or nothing
  // when it begins at or past the end.
  std::optional<std::string_view> sector(std::uint32_t n) const;
  bool append_table(std::uint32_t n, std::vector<std::uint32_t>& table) const;
  std::optional<std::string> read_mini(const Entry& entry) const;
  std::optional<std::string> read_regular(const Entry& entry) const;

  std::string_view bytes_;
  std::uint32_t sector_size_ = 512;
  std::uint64_t sector_bound_ = 1;
  std::uint32_t mini_cutoff_ = 4096;
  std::vector<std::uint32_t> fat_;
  std::vector<std::uint32_t> mini_fat_;
  std::vector<Entry> entries_;
  std::size_t root_ = 0;  // index in entries_ of the first root entry
  ClassId root_class_{};
};

// The two names of an OLE CompObj stream ([MS-OLEDS]): the user type and the
// program id, each byte taken as the character of the same code and written
// out as UTF-8. The program id is empty when the stream ends right after the
// clipboard format. Nothing when a field runs past the stream's end.
struct CompObjNames {
  std::string user_type;
  std::string program_id;
};
std::optional<CompObjNames> comp_obj_names(std::string_view stream);

}  // namespace cfb

// The root class of a compound file, or nothing when the bytes are shorter
// than 8, do not begin with the signature, or are no readable compound file.
std::optional<ClassId> class_id(std::string_view bytes);

}  // namespace orvel_embed
