/*
 * Decides how large an archive and its entries may be and words each refusal. A Limits set answers
 * limit_for by entry name, and ratio_exceeded compares packed with unpacked size against the same
 * set. Nothing here reads an archive: the caller supplies the numbers, builds a Refusal through
 * the factory for its kind, and sentence() turns it into text by way of shown_name and size_text.
 */
#include "orvel_base/bounded.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>

#include "orvel_base/text.h"
#include "orvel_base/utf8.h"

namespace orvel_base {

namespace {

constexpr std::uint64_t KiB = 1024, MiB = KiB * 1024, GiB = MiB * 1024;

constexpr std::array<std::string_view, 21> kMediaExtensions = {
    "png", "jpg", "jpeg", "gif", "bmp", "tif", "tiff", "emf", "wmf",   "svg",    "webp",
    "mp3", "mp4", "m4a",  "wav", "mov", "avi", "wmv",  "bin", "odttf", "fntdata"};

}  // namespace

const Limits& Limits::standard() {
  // The values are matched to the fields by position: overrides, part, media, total, parts, ratio,
  // floor. Reordering the fields of Limits would silently shift them.
  static const Limits set{{}, 1 * GiB, 2 * GiB, 8 * GiB, 20'000, 200, 1 * MiB};
  return set;
}

const Limits& Limits::opening() {
  // Entry and total limits are equal here, so a single entry may use up the whole allowance.
  static const Limits set{{}, 512 * MiB, 512 * MiB, 512 * MiB, 20'000, 200, 1 * MiB};
  return set;
}

std::uint64_t Limits::limit_for(std::string_view name) const {
  // Overrides come first and the earliest match wins. They compare the name as given, so case
  // matters here but not in the checks below.
  for (const auto& [key, limit] : overrides)
    if (name.starts_with(key) || name.ends_with(key)) return limit;
  const std::string lowered = ascii_lower(name);
  // The leading slash is part of the match: "word/media/a.xyz" gets the media limit by its folder,
  // "media/a.xyz" does not.
  for (std::string_view folder : {"/media/", "/embeddings/", "/fonts/"})
    if (lowered.find(folder) != std::string::npos) return media_limit;
  const std::size_t dot = lowered.rfind('.');
  const std::string_view ext = dot == std::string::npos ? std::string_view(lowered)
                                                        : std::string_view(lowered).substr(dot + 1);
  if (std::find(kMediaExtensions.begin(), kMediaExtensions.end(), ext) != kMediaExtensions.end())
    return media_limit;
  return part_limit;
}

bool ratio_exceeded(const Limits& limits, std::uint64_t packed, std::uint64_t unpacked) {
  if (unpacked <= limits.ratio_floor) return false;
  // Whole-number division drops the fraction. With a limit of 200 and 10,000 bytes packed,
  // 2,009,999 unpacked gives 200 and passes, while 2,010,000 gives 201 and is refused. An entry
  // packed to 0 bytes is counted as 1, which avoids dividing by zero.
  return unpacked / std::max<std::uint64_t>(packed, 1) > limits.max_ratio;
}

std::string size_text(std::uint64_t n) {
  // Rounds up without adding to n first, which could overflow: 1,536 bytes gives 1 + 1 = 2 KB.
  auto up = [&](std::uint64_t unit) { return n / unit + (n % unit != 0 ? 1 : 0); };
  if (n < KiB) return std::to_string(n) + " bytes";
  if (n < MiB) return std::to_string(up(KiB)) + " KB";
  if (n < GiB) return std::to_string(up(MiB)) + " MB";
  char text[64];
  std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(n) / static_cast<double>(GiB));
  return text;
}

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
Refusal Refusal::part_too_large(std::string name, std::uint64_t limit,
                                std::optional<std::uint64_t> size) {
  Refusal r;
  r.kind = Kind::PartTooLarge;
  r.name = std::move(name), r.limit = limit, r.size = size;
  return r;
}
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
  // Replacing bad bytes can lengthen a name, so both the limit and the length told apply to the
  // repaired text, not the raw bytes.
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
      // The size is absent when the caller knows only that the limit was passed, so the sentence
      // then names the limit alone.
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
  // Reached only by a value outside the enum. The switch has no default, so compilers can warn
  // when a new kind lacks a case.
  return {};
}

}  // namespace orvel_base
