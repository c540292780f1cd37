/*
 * Guards the reading of a ZIP archive against sizes that are declared large or turn out large.
 * check_package goes over the entries once and returns the first refusal, judging count, part
 * size, ratio and running total without inflating data. read_part repeats the size and ratio
 * checks for one entry, reads it through read_capped and read_capped_into, then checks the bytes
 * that really came out, since a declared size may be false. read_text adds a UTF-8 check on top.
 */
#include "zip_read.hpp"

#include <algorithm>
#include <limits>

#include "orvel_base/utf8.h"
#include "zip_handle.hpp"

namespace orvel_container {

using orvel_base::fail;
using orvel_base::fail_with;
using orvel_base::Limits;
using orvel_base::ratio_exceeded;
using orvel_base::Refusal;
using orvel_base::Result;

namespace {

// Bounds the first reservation only; a longer entry still grows past it by doubling, up to its
// cap.
constexpr std::uint64_t kMaxReserve = 64 * 1024 * 1024;

// Tests by subtraction, so the check itself cannot wrap. A wrapped sum would come out small and
// slip under total_limit; the clamped one stays above any lower limit.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

}  // namespace

std::optional<Refusal> check_package(zip_t* archive, const Limits& limits) {
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 0) return Refusal::not_zip(zip_error_text(archive));
  // Compared before the loop, so an archive over the count costs no work per entry. The cast is
  // sound because a negative count has returned already.
  if (static_cast<std::uint64_t>(count) > limits.max_parts)
    return Refusal::too_many_parts(static_cast<std::uint64_t>(count), limits.max_parts);
  std::uint64_t total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    // Opening the entry reads and checks its local header; nothing is
    // decompressed until a read.
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &st) != 0)
      return Refusal::not_zip(zip_error_text(archive));
    const std::string name = st.name ? st.name : "";
    // A part locked or packed in a way the reader cannot undo is named:
    // the archive around it is sound.
    ZipEntry entry(zip_fopen_index(archive, index, 0));
    if (!entry) return Refusal::unreadable(name, zip_error_text(archive));
    entry.reset();
    const std::uint64_t limit = limits.limit_for(name);
    if (st.size > limit) return Refusal::part_too_large(name, limit, st.size);
    if (ratio_exceeded(limits, st.comp_size, st.size))
      return Refusal::ratio_too_high(name, st.comp_size, st.size, limits.max_ratio);
    // The refusal reports the sum up to this entry, not that of the whole archive: with a limit of
    // 100, two parts of 60 stop at 120.
    total = saturating_add(total, st.size);
    if (total > limits.total_limit) return Refusal::total_too_large(total, limits.total_limit);
  }
  return std::nullopt;
}

std::string read_capped_into(std::string& bytes, zip_t* archive, zip_uint64_t index,
                             std::uint64_t cap, std::uint64_t reserve, bool* open_failed) {
  bytes.clear();
  ZipEntry entry(zip_fopen_index(archive, index, 0));
  if (open_failed) *open_failed = !entry;
  if (!entry) return zip_error_text(archive);
  // One byte beyond the cap is enough to tell a full entry from an overlong one. At the largest
  // value the addition would wrap to 0 and the loop would read nothing.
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
    const std::size_t room = bytes.capacity() > old ? bytes.capacity() - old : kStep;
    // With `reserve` 100 and a capacity of exactly 101, an honest entry asks for 101 bytes, gets
    // 100, then asks for 1 and gets 0, which ends the loop without growing the buffer.
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(std::min(kStep, room), window - old));
    if (bytes.capacity() < old + want) bytes.reserve(std::max(bytes.capacity() * 2, old + want));
    bytes.resize(old + want);
    const zip_int64_t n = zip_fread(entry.get(), bytes.data() + old, bytes.size() - old);
    if (n < 0) return zip_error_text(entry.get());
    // Trims the unfilled tail; the capacity stays, so the next pass can use it.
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
  const std::string key(name);
  const std::uint64_t limit = limits.limit_for(name);
  const zip_int64_t found = zip_name_locate(archive, key.c_str(), ZIP_FL_ENC_RAW);
  if (found < 0) {
    if (zip_error_code_zip(zip_get_error(archive)) == ZIP_ER_NOENT)
      return fail_with(Refusal::missing(key));
    return fail_with(Refusal::unreadable(key, zip_error_text(archive)));
  }
  const auto index = static_cast<zip_uint64_t>(found);
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive, index, 0, &st) != 0)
    return fail_with(Refusal::unreadable(key, zip_error_text(archive)));
  if (st.size > limit) return fail_with(Refusal::part_too_large(key, limit, st.size));
  if (ratio_exceeded(limits, st.comp_size, st.size))
    return fail_with(Refusal::ratio_too_high(key, st.comp_size, st.size, limits.max_ratio));
  auto bytes = read_capped(archive, index, limit, st.size);
  if (!bytes) return fail_with(Refusal::unreadable(key, bytes.error()));
  // The declared size passed, but the entry held more. Reading stopped at limit + 1, so the true
  // size is unknown and std::nullopt stands in its place.
  if (bytes->size() > limit) return fail_with(Refusal::part_too_large(key, limit, std::nullopt));
  if (ratio_exceeded(limits, st.comp_size, bytes->size()))
    return fail_with(Refusal::ratio_too_high(key, st.comp_size, bytes->size(), limits.max_ratio));
  return std::move(bytes).value();
}

Result<std::string, Refusal> read_text(zip_t* archive, std::string_view name,
                                       const Limits& limits) {
  auto bytes = read_part(archive, name, limits);
  if (!bytes) return bytes;
  if (!orvel_base::utf8::valid(*bytes))
    return fail_with(Refusal::unreadable(std::string(name), "not valid UTF-8"));
  return bytes;
}

}  // namespace orvel_container
