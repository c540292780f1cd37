/*
 * Keeps the unpacking of a ZIP package within set limits on the number of parts, the size of each,
 * their total and the compression ratio. The package check walks the directory and judges the
 * sizes it declares, without decompressing anything. Reading a part repeats the size and ratio
 * checks on the declared figures, then reads through a capped loop and checks again with the bytes
 * that really came out, since a declared size may be false. A broken limit becomes a refusal
 * value, which carries the figures and turns them into a sentence for the user.
 */
#include "bounded.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>

#include "utf8.hpp"
#include "zip_handle.hpp"

namespace orvel_container {

using orvel_base::fail;
using orvel_base::fail_with;
using orvel_base::Result;

namespace {

constexpr std::uint64_t KiB = 1024, MiB = KiB * 1024, GiB = MiB * 1024;
constexpr std::uint64_t kMaxReserve = 64 * MiB;

// Compared with a lowered extension, so entries here must be lower case and have no dot. The array
// size must match the number of entries, or the tail is filled with empty strings, which would
// match a name that ends in a dot.
constexpr std::array<std::string_view, 21> kMediaExtensions = {
    "png", "jpg", "jpeg", "gif", "bmp", "tif", "tiff", "emf", "wmf",   "svg",    "webp",
    "mp3", "mp4", "m4a",  "wav", "mov", "avi", "wmv",  "bin", "odttf", "fntdata"};

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Compares before adding, so the sum stays at the largest value and cannot wrap round to a small
// one that passes a limit.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

}  // namespace

const Limits& Limits::standard() {
  // The values are given by position, so reordering the members of the limits type would change
  // their meaning without a compile error.
  static const Limits set{{}, 1 * GiB, 2 * GiB, 8 * GiB, 20'000, 200, 1 * MiB};
  return set;
}

const Limits& Limits::opening() {
  // One tighter size for single parts, media and the total alike; the part count, ratio and ratio
  // floor are those of the standard set.
  static const Limits set{{}, 512 * MiB, 512 * MiB, 512 * MiB, 20'000, 200, 1 * MiB};
  return set;
}

std::uint64_t Limits::limit_for(std::string_view name) const {
  // The first override whose key starts or ends the name wins, even over a later, closer match.
  // This test is case-sensitive, unlike the ones below.
  for (const auto& [key, limit] : overrides)
    if (name.starts_with(key) || name.ends_with(key)) return limit;
  const std::string lowered = ascii_lower(name);
  // The leading slash means the folder must lie inside another: word/media/a.xml gets the media
  // limit by its folder, media/a.xml does not.
  for (std::string_view folder : {"/media/", "/embeddings/", "/fonts/"})
    if (lowered.find(folder) != std::string::npos) return media_limit;
  const std::size_t dot = lowered.rfind('.');
  // A name without a dot is compared whole, so a part called just "bin" counts as media.
  const std::string_view ext = dot == std::string::npos ? std::string_view(lowered)
                                                        : std::string_view(lowered).substr(dot + 1);
  if (std::find(kMediaExtensions.begin(), kMediaExtensions.end(), ext) != kMediaExtensions.end())
    return media_limit;
  return part_limit;
}

bool ratio_exceeded(const Limits& limits, std::uint64_t packed, std::uint64_t unpacked) {
  // Small parts may compress at any ratio; they cannot unpack to much.
  if (unpacked <= limits.ratio_floor) return false;
  // The division drops the remainder, so with a limit of 200 and 10,000 bytes packed, 2,009,999
  // bytes still pass and 2,010,000 do not. A packed size of 0 counts as 1 to avoid dividing by
  // zero.
  return unpacked / std::max<std::uint64_t>(packed, 1) > limits.max_ratio;
}

std::string size_text(std::uint64_t n) {
  // Rounds up, so a size just over a limit is not shown as equal to it: 1025 bytes are "2 KB".
  // From 1 GiB on, the text is rounded to one decimal instead.
  auto up = [&](std::uint64_t unit) { return n / unit + (n % unit != 0 ? 1 : 0); };
  if (n < KiB) return std::to_string(n) + " bytes";
  if (n < MiB) return std::to_string(up(KiB)) + " KB";
  if (n < GiB) return std::to_string(up(MiB)) + " MB";
  char text[64];
  std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(n) / static_cast<double>(GiB));
  return text;
}

// Each of these makers fills only the fields that the sentence for its kind reads; a new kind
// needs both a maker and a case there.
Refusal Refusal::not_zip(std::string cause) {
  Refusal r;
  r.kind = Kind::NotZip;
  r.cause = std::move(cause);
  return r;
}
Refusal Refusal::too_many_parts(std::uint64_t count, std::uint64_t most) {
  Refusal r;
  r.kind = Kind::TooManyParts;
  r.count = count, r.most = most;
  return r;
}
Refusal Refusal::total_too_large(std::uint64_t total, std::uint64_t limit) {
  Refusal r;
  r.kind = Kind::TotalTooLarge;
  r.size = total, r.limit = limit;
  return r;
}
// The size is left out when reading stopped at the limit, because the full size is then unknown.
Refusal Refusal::part_too_large(std::string name, std::uint64_t limit,
                                std::optional<std::uint64_t> size) {
  Refusal r;
  r.kind = Kind::PartTooLarge;
  r.name = std::move(name), r.limit = limit, r.size = size;
  return r;
}
// The last argument is the highest ratio allowed, not the one measured; the sentence says "more
// than" it.
Refusal Refusal::ratio_too_high(std::string name, std::uint64_t packed, std::uint64_t unpacked,
                                std::uint64_t ratio) {
  Refusal r;
  r.kind = Kind::RatioTooHigh;
  r.name = std::move(name), r.packed = packed, r.unpacked = unpacked, r.ratio = ratio;
  return r;
}
Refusal Refusal::missing(std::string name) {
  Refusal r;
  r.kind = Kind::Missing;
  r.name = std::move(name);
  return r;
}
Refusal Refusal::unreadable(std::string name, std::string cause) {
  Refusal r;
  r.kind = Kind::Unreadable;
  r.name = std::move(name), r.cause = std::move(cause);
  return r;
}

std::string shown_name(std::string_view name) {
  // Converted before it is measured, so the length test and the byte count shown are those of the
  // converted text, which can differ from the raw name's.
  const std::string text = utf8::lossy(name);
  if (text.size() <= kShownName) return text;
  return std::string(utf8::cut(text, kShownName)) + "\u2026 (a name of " +
         std::to_string(text.size()) + " bytes)";
}

std::string Refusal::sentence() const {
  // Names from an archive may not be UTF-8, nor short; the sentence is both.
  const std::string shown = shown_name(name);
  switch (kind) {
    case Kind::NotZip:
      return "The file is not a readable zip archive (" + cause + ").";
    case Kind::TooManyParts:
      return "The file has " + std::to_string(count) + " parts; the most it may have is " +
             std::to_string(most) + ".";
    case Kind::TotalTooLarge:
      return "The file unpacks to " + size_text(size.value_or(0)) + " (the limit is " +
             size_text(limit) + ").";
    case Kind::PartTooLarge:
      // Without a known size the sentence can only say that the part goes past the limit.
      if (size)
        return "The part " + shown + " unpacks to " + size_text(*size) + " (the limit is " +
               size_text(limit) + ").";
      return "The part " + shown + " unpacks to more than " + size_text(limit) + " (the limit is " +
             size_text(limit) + ").";
    case Kind::RatioTooHigh:
      return "The part " + shown + " is " + size_text(packed) + " packed and " +
             size_text(unpacked) + " unpacked, more than " + std::to_string(ratio) + " to 1.";
    case Kind::Missing:
      return "The part " + shown + " is not in the file.";
    case Kind::Unreadable:
      return "The part " + shown + " cannot be read (" + cause + ").";
  }
  return {};
}

std::optional<Refusal> check_package(zip_t* archive, const Limits& limits) {
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 0) return Refusal::not_zip(zip_error_text(archive));
  // Comes before the loop, so a directory with a huge number of entries costs no work per entry.
  if (static_cast<std::uint64_t>(count) > limits.max_parts)
    return Refusal::too_many_parts(static_cast<std::uint64_t>(count), limits.max_parts);
  std::uint64_t total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    // Opening the entry reads and checks its local header; nothing is
    // decompressed until a read.
    ZipEntry entry(zip_fopen_index(archive, index, 0));
    if (!entry) return Refusal::not_zip(zip_error_text(archive));
    // Opening was the whole test; the entry is closed before its figures are read.
    entry.reset();
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &st) != 0)
      return Refusal::not_zip(zip_error_text(archive));
    // The name pointer may be null, and a string must not be built from that.
    const std::string name = st.name ? st.name : "";
    const std::uint64_t limit = limits.limit_for(name);
    if (st.size > limit) return Refusal::part_too_large(name, limit, st.size);
    if (ratio_exceeded(limits, st.comp_size, st.size))
      return Refusal::ratio_too_high(name, st.comp_size, st.size, limits.max_ratio);
    total = saturating_add(total, st.size);
    // Tested after each entry, so the total in the refusal is the sum up to the entry that crossed
    // the limit, not that of the whole package.
    if (total > limits.total_limit) return Refusal::total_too_large(total, limits.total_limit);
  }
  return std::nullopt;
}

// Returns an empty string on success and the error text otherwise. After a read error the buffer
// may hold part of the entry and must not be used. The optional flag tells a failure to open from
// a failure while reading.
std::string read_capped_into(std::string& bytes, zip_t* archive, zip_uint64_t index,
                             std::uint64_t cap, std::uint64_t reserve, bool* open_failed) {
  bytes.clear();
  ZipEntry entry(zip_fopen_index(archive, index, 0));
  if (open_failed) *open_failed = !entry;
  if (!entry) return zip_error_text(archive);
  // One byte past the cap is let through, so the caller can tell an entry that fits exactly from
  // one that is too long. At the largest cap, adding 1 would wrap to 0 and nothing would be read.
  const std::uint64_t window = cap == std::numeric_limits<std::uint64_t>::max() ? cap : cap + 1;
  // Room for the declared size and the read that finds the end; a forged
  // size reserves no more than 64 MiB.
  const std::uint64_t first =
      reserve == std::numeric_limits<std::uint64_t>::max() ? reserve : reserve + 1;
  bytes.reserve(static_cast<std::size_t>(std::min({first, window, kMaxReserve})));
  constexpr std::size_t kStep = 256 * 1024;
  while (bytes.size() < window) {
    // Fill what is reserved first (the declared size and one byte more), so
    // a small entry is read without zeroing and growing a large buffer.
    const std::size_t old = bytes.size();
    // With a declared size of 1000 and a capacity of 1001, the first read asks for 1001 bytes and
    // gets up to 1000; once those are in, a read into the last byte finds the end without growing
    // the buffer.
    const std::size_t room = bytes.capacity() > old ? bytes.capacity() - old : kStep;
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(std::min(kStep, room), window - old));
    // Doubling keeps the number of copies low when an entry turns out longer than it declared.
    if (bytes.capacity() < old + want) bytes.reserve(std::max(bytes.capacity() * 2, old + want));
    bytes.resize(old + want);
    const zip_int64_t n = zip_fread(entry.get(), bytes.data() + old, bytes.size() - old);
    if (n < 0) return zip_error_text(entry.get());
    // Cuts off the part of the buffer that the read did not fill, so the size is again the number
    // of bytes read.
    bytes.resize(old + static_cast<std::size_t>(n));
    if (n == 0) break;
  }
  return {};
}

Result<std::string> read_capped(zip_t* archive, zip_uint64_t index, std::uint64_t cap,
                                std::uint64_t reserve) {
  std::string bytes;
  if (std::string error = read_capped_into(bytes, archive, index, cap, reserve); !error.empty())
    return fail(error);
  return bytes;
}

Result<std::string, Refusal> read_part(zip_t* archive, std::string_view name,
                                       const Limits& limits) {
  // The lookup needs a terminated string, which a view does not promise.
  const std::string key(name);
  const std::uint64_t limit = limits.limit_for(name);
  // Matches raw bytes, the same form of name that the package check passes to the limits.
  const zip_int64_t found = zip_name_locate(archive, key.c_str(), ZIP_FL_ENC_RAW);
  if (found < 0) {
    // Only a name that is not there counts as missing; other lookup errors are reported as
    // unreadable with their cause.
    if (zip_error_code_zip(zip_get_error(archive)) == ZIP_ER_NOENT)
      return fail_with(Refusal::missing(key));
    return fail_with(Refusal::unreadable(key, zip_error_text(archive)));
  }
  const auto index = static_cast<zip_uint64_t>(found);
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive, index, 0, &st) != 0)
    return fail_with(Refusal::unreadable(key, zip_error_text(archive)));
  // The declared figures can refuse the part before any of it is unpacked.
  if (st.size > limit) return fail_with(Refusal::part_too_large(key, limit, st.size));
  if (ratio_exceeded(limits, st.comp_size, st.size))
    return fail_with(Refusal::ratio_too_high(key, st.comp_size, st.size, limits.max_ratio));
  auto bytes = read_capped(archive, index, limit, st.size);
  if (!bytes) return fail_with(Refusal::unreadable(key, bytes.error()));
  // Reached when the declared size was too low. Reading stopped one byte past the limit, so no
  // size is given.
  if (bytes->size() > limit) return fail_with(Refusal::part_too_large(key, limit, std::nullopt));
  // The ratio is taken again with the real length, as a low declared size would have passed the
  // first test.
  if (ratio_exceeded(limits, st.comp_size, bytes->size()))
    return fail_with(Refusal::ratio_too_high(key, st.comp_size, bytes->size(), limits.max_ratio));
  return std::move(bytes).value();
}

Result<std::string, Refusal> read_text(zip_t* archive, std::string_view name,
                                       const Limits& limits) {
  auto bytes = read_part(archive, name, limits);
  // A refusal is passed on unchanged, so the caller still sees whether the part was missing, too
  // large or unreadable.
  if (!bytes) return bytes;
  if (!utf8::valid(*bytes))
    return fail_with(Refusal::unreadable(std::string(name), "not valid UTF-8"));
  return bytes;
}

}  // namespace orvel_container
