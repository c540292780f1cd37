/*
 * Reads compound files, the container of OLE objects, straight from the bytes in memory. Cfb::read
 * checks the header, gathers the sector table, follows it to the directory and then loads the
 * table for small streams; each stage needs the one before. Streams are copied out later by
 * walking a chain of sector numbers through one of the two tables. Numbers in the input are
 * checked against its length or a table's size before use, and a failed check gives an empty
 * result. Sectors are handed out as views, so the input must outlive their use.
 */
#include "orvel_embed/cfb.h"

#include <algorithm>
#include <limits>

#include "orvel_base/text.h"
#include "orvel_base/utf8.h"

namespace orvel_embed::cfb {

namespace {

constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kEntrySize = 128;
// Also the smallest unit a chain can step through, which is why chain uses it for its limit.
constexpr std::uint32_t kMiniSectorSize = 64;

// Low byte first: 34 12 gives 0x1234. The casts keep bytes from 0x80 up from turning negative. The
// caller must make sure that both bytes exist.
std::uint16_t u16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                    static_cast<unsigned char>(b[at + 1]) << 8);
}
std::uint32_t u32(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(u16(b, at)) | static_cast<std::uint32_t>(u16(b, at + 2)) << 16;
}
std::uint64_t u64(std::string_view b, std::size_t at) {
  return static_cast<std::uint64_t>(u32(b, at)) | static_cast<std::uint64_t>(u32(b, at + 4)) << 32;
}

// UTF-16LE to UTF-8, a lone surrogate becoming U+FFFD.
std::string from_utf16le(std::string_view b) {
  std::string out;
  // An odd last byte is dropped.
  const std::size_t units = b.size() / 2;
  for (std::size_t i = 0; i < units; ++i) {
    const char32_t u = u16(b, i * 2);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      const char32_t low = u16(b, (i + 1) * 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of i then
        // passes over the low half.
        orvel_base::utf8::append(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    orvel_base::utf8::append(out, u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);
  }
  return out;
}

// Bytes up to `most` and the first NUL, each the character of its code.
std::string latin1(std::string_view b, std::size_t most) {
  std::string out;
  for (std::size_t i = 0; i < b.size() && i < most && b[i] != '\0'; ++i) {
    // Codes from 0x80 up take two bytes in UTF-8, so the result can be longer than `most`.
    orvel_base::utf8::append(out, static_cast<unsigned char>(b[i]));
  }
  return out;
}

bool same_name(std::string_view a, std::string_view b) { return orvel_base::ascii_iequals(a, b); }

}  // namespace

// The header takes the place of one sector, hence n + 1: with 512-byte sectors, sector 2 starts at
// 1536. The last sector may come back short if the input ends inside it, so callers that need it
// whole must check its size.
std::optional<std::string_view> Cfb::sector(std::uint32_t n) const {
  // (n + 1) × 4096 stays far inside 64 bits; the test against the input's
  // length is what matters.
  const std::uint64_t at = (std::uint64_t{n} + 1) * sector_size_;
  if (at >= bytes_.size()) return std::nullopt;
  return bytes_.substr(static_cast<std::size_t>(at), sector_size_);
}

// Fails only if the sector starts past the end; a short one adds the whole entries it has.
bool Cfb::append_table(std::uint32_t n, std::vector<std::uint32_t>& table) const {
  const auto s = sector(n);
  if (!s) return false;
  for (std::size_t at = 0; at + 4 <= s->size(); at += 4) table.push_back(u32(*s, at));
  return true;
}

std::optional<Cfb> Cfb::read(std::string_view bytes) {
  if (bytes.size() < kHeaderSize) return std::nullopt;
  if (u16(bytes, 28) != 0xFFFE) return std::nullopt;
  const std::uint16_t shift = u16(bytes, 30);
  // Sectors are 512 bytes (shift 9) or 4096 (shift 12). The 6 stands for small sectors of 1 << 6 =
  // 64 bytes, the size fixed in kMiniSectorSize.
  if ((shift != 9 && shift != 12) || u16(bytes, 32) != 6) return std::nullopt;

  Cfb f;
  f.bytes_ = bytes;
  f.sector_size_ = std::uint32_t{1} << shift;
  // An upper limit on the sectors the input can hold, with one to spare for a partial tail: 2048
  // bytes in 512-byte sectors give 4, though only three follow the header. Inputs below one sector
  // are split off because the subtraction would wrap.
  f.sector_bound_ =
      bytes.size() < f.sector_size_ ? 1 : (bytes.size() - f.sector_size_) / f.sector_size_ + 1;
  f.mini_cutoff_ = u32(bytes, 56);
  const std::uint32_t fat_sectors = u32(bytes, 44);
  if (fat_sectors > f.sector_bound_) return std::nullopt;

  // DIFAT: the header's 109 slots, then the DIFAT sectors. Unused slots are
  // skipped wherever they stand.
  std::vector<std::uint32_t> difat;
  for (std::size_t i = 0; i < 109; ++i) {
    const std::uint32_t v = u32(bytes, 76 + i * 4);
    if (v < kNoSector) difat.push_back(v);
  }
  std::uint64_t difat_read = 0;
  for (std::uint32_t next = u32(bytes, 68); next < kNoSector && difat.size() < fat_sectors;) {
    // A sector with only unused slots adds nothing to difat, so the loop's own condition would not
    // end a circle of them; this count does.
    if (++difat_read > f.sector_bound_) return std::nullopt;
    const std::uint64_t at = (std::uint64_t{next} + 1) * f.sector_size_;
    // The whole sector must be there. The first test keeps the subtraction in the second from
    // wrapping.
    if (at > bytes.size() || bytes.size() - at < f.sector_size_) return std::nullopt;
    const std::string_view s = bytes.substr(static_cast<std::size_t>(at), f.sector_size_);
    // The last slot is the link to the next such sector: 512 bytes hold 128 slots, 127 numbers and
    // the link.
    for (std::size_t i = 0; i + 1 < f.sector_size_ / 4; ++i) {
      const std::uint32_t v = u32(s, i * 4);
      if (v < kNoSector) difat.push_back(v);
    }
    next = u32(s, f.sector_size_ - 4);
  }
  if (difat.size() > fat_sectors) difat.resize(fat_sectors);

  for (const std::uint32_t n : difat) {
    if (!f.append_table(n, f.fat_)) return std::nullopt;
  }

  // Needs the complete table, so it cannot move above the loop that fills it.
  const auto dir = f.chain(f.fat_, u32(bytes, 48));
  if (!dir) return std::nullopt;
  bool root_seen = false;
  for (const std::uint32_t n : *dir) {
    const auto s = f.sector(n);
    if (!s) return std::nullopt;
    for (std::size_t at = 0; at + kEntrySize <= s->size(); at += kEntrySize) {
      const std::string_view e = s->substr(at, kEntrySize);
      const auto type = static_cast<std::uint8_t>(e[66]);
      // Unused slots are dropped, so an index into entries_ is not the entry's number in the
      // directory.
      if (type == 0) continue;
      // The stored length is in bytes and includes the closing NUL: "Root Entry" has 22, of which
      // 20 are used. It is capped at the field's 64 bytes, and the result is made even to hold
      // whole units.
      std::size_t name_len = std::min<std::size_t>(u16(e, 64), 64);
      name_len = name_len < 2 ? 0 : (name_len - 2) & ~std::size_t{1};
      Entry entry;
      entry.name = from_utf16le(e.substr(0, name_len));
      entry.type = type;
      entry.start = u32(e, 116);
      entry.size = u64(e, 120);
      // With 512-byte sectors only the low half of the size field counts, so the high half is
      // cleared.
      if (f.sector_size_ == 512) entry.size &= 0xFFFFFFFF;
      if (type == 5 && !root_seen) {
        root_seen = true;
        // Taken before the push_back, so it is the index this entry gets. The first root wins, and
        // read_mini relies on there being one.
        f.root_ = f.entries_.size();
        std::copy_n(e.begin() + 80, 16, f.root_class_.begin());
      }
      f.entries_.push_back(std::move(entry));
    }
  }
  if (!root_seen) return std::nullopt;

  const std::uint32_t mini_start = u32(bytes, 60);
  if (mini_start < kNoSector) {
    const auto mini = f.chain(f.fat_, mini_start);
    if (!mini) return std::nullopt;
    for (const std::uint32_t n : *mini) {
      if (!f.append_table(n, f.mini_fat_)) return std::nullopt;
    }
  }
  return f;
}

// Follows table[n] from start until a value that is no sector number. A start that is already such
// a value gives an empty chain, not a failure.
std::optional<std::vector<std::uint32_t>> Cfb::chain(std::span<const std::uint32_t> table,
                                                     std::uint32_t start) const {
  std::vector<std::uint32_t> out;
  // A chain cannot be longer than the input has sectors of the smallest
  // kind; one that is still going is a loop.
  const std::uint64_t most = sector_bound_ * (sector_size_ / kMiniSectorSize);
  for (std::uint32_t n = start; n < kNoSector;) {
    if (out.size() >= most) return std::nullopt;
    out.push_back(n);
    // A number outside the table fails the whole chain, so a returned chain holds only valid
    // indexes into it.
    if (n >= table.size()) return std::nullopt;
    n = table[n];
  }
  return out;
}

// Searches the flat list of entries whatever storage they belong to; of several streams with the
// same name the first is taken.
const Entry* Cfb::find_stream(std::string_view name) const {
  for (const Entry& e : entries_) {
    if (e.type == 2 && same_name(e.name, name)) return &e;
  }
  return nullptr;
}

std::optional<std::string> Cfb::stream(std::string_view name, std::uint64_t largest) const {
  const Entry* e = find_stream(name);
  if (!e) return std::nullopt;
  return read_entry(*e, largest);
}

std::optional<std::string> Cfb::read_entry(const Entry& entry, std::uint64_t largest) const {
  // Tested before any memory is set aside. An empty stream then returns without its start being
  // looked at.
  if (entry.size > largest) return std::nullopt;
  if (entry.size == 0) return std::string();
  return entry.size < mini_cutoff_ ? read_mini(entry) : read_regular(entry);
}

std::optional<std::string> Cfb::read_mini(const Entry& entry) const {
  // Small streams lie packed inside one larger stream that starts at the root entry, so two chains
  // are needed: one for that stream's sectors and one for the small sectors within it.
  const auto stream_sectors = chain(fat_, entries_[root_].start);
  if (!stream_sectors) return std::nullopt;
  const auto minis = chain(mini_fat_, entry.start);
  if (!minis) return std::nullopt;
  const std::uint32_t per = sector_size_ / kMiniSectorSize;
  std::string out;
  out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(entry.size, bytes_.size())));
  for (const std::uint32_t m : *minis) {
    if (out.size() >= entry.size) break;
    // With 512-byte sectors, 8 small ones fit in each: number 19 is in the third sector of the
    // stream (index 2), at byte 3 × 64 = 192.
    const std::uint32_t index = m / per;
    if (index >= stream_sectors->size()) return std::nullopt;
    const auto s = sector((*stream_sectors)[index]);
    const std::size_t at = static_cast<std::size_t>(m % per) * kMiniSectorSize;
    if (!s || s->size() < at + kMiniSectorSize) return std::nullopt;
    out.append(s->substr(at, kMiniSectorSize));
  }
  if (out.size() < entry.size) return std::nullopt;
  out.resize(static_cast<std::size_t>(entry.size));
  return out;
}

std::optional<std::string> Cfb::read_regular(const Entry& entry) const {
  const auto sectors = chain(fat_, entry.start);
  if (!sectors) return std::nullopt;
  std::string out;
  // The entry's size is only a claim, so the reservation is capped at the input's length.
  out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(entry.size, bytes_.size())));
  for (const std::uint32_t n : *sectors) {
    if (out.size() >= entry.size) break;
    const auto s = sector(n);
    if (!s) return std::nullopt;
    out.append(*s);
  }
  // A chain that ends early fails, and the surplus of the last sector is cut: 5000 bytes in
  // 512-byte sectors are read as 5120.
  if (out.size() < entry.size) return std::nullopt;
  out.resize(static_cast<std::size_t>(entry.size));
  return out;
}

std::optional<CompObjNames> comp_obj_names(std::string_view s) {
  if (s.size() < 32) return std::nullopt;
  // Held in 64 bits so that adding the offsets below cannot wrap.
  const std::uint64_t user_len = u32(s, 28);
  if (s.size() < 32 + user_len) return std::nullopt;
  CompObjNames names;
  names.user_type = latin1(s.substr(32), static_cast<std::size_t>(user_len));
  if (s.size() < 36 + user_len) return std::nullopt;
  const std::uint32_t marker = u32(s, static_cast<std::size_t>(32 + user_len));
  std::uint64_t next = 36 + user_len;
  // The two highest values mean that a four-byte format number follows; any other nonzero value is
  // the length of a name to pass over. With user_len 10 the marker is at 42, and the next field is
  // at 50 for 0xFFFFFFFF, at 51 for a length of 5 and at 46 for 0.
  if (marker >= 0xFFFFFFFE) {
    next = 40 + user_len;
  } else if (marker != 0) {
    if (s.size() < 36 + user_len + marker) return std::nullopt;
    next = 36 + user_len + marker;
  }
  // Data that ends here is accepted with the user type alone, but a cut-off length or program id
  // fails the whole read.
  if (next >= s.size()) return names;
  if (s.size() - next < 4) return std::nullopt;
  const std::uint64_t prog_len = u32(s, static_cast<std::size_t>(next));
  if (s.size() - next - 4 < prog_len) return std::nullopt;
  names.program_id =
      latin1(s.substr(static_cast<std::size_t>(next + 4)), static_cast<std::size_t>(prog_len));
  return names;
}

}  // namespace orvel_embed::cfb

namespace orvel_embed {

std::optional<ClassId> class_id(std::string_view bytes) {
  // The signature is compared here because Cfb::read does not look at it.
  if (bytes.size() < 8 || bytes.substr(0, 8) != cfb::kSignature) return std::nullopt;
  const auto f = cfb::Cfb::read(bytes);
  if (!f) return std::nullopt;
  return f->root_class();
}

}  // namespace orvel_embed
