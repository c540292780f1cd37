// The metafile preview driver shared by EMF and WMF: sets up the canvas,
// derives the per-picture limits from the import's budgets, plays the
// records and settles the budgets, and wraps the SVG as a data URL.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "docx_preview/canvas.h"

namespace orvel_docx::docx_preview {

// Decoded pixels (TIFF, and bitmaps inside metafiles) and metafile records
// that one import, or one picture_preview call, may still spend.
struct Budgets {
  std::uint64_t pixels = 268'435'456;
  std::uint64_t records = 2'000'000;
};

inline constexpr std::uint64_t kMaxRecords = 200'000;            // per picture
inline constexpr std::uint64_t kMaxMetafilePixels = 50'331'648;  // per picture

// What a player gives back: the frame to render, or nothing (the picture
// has no preview), and how many records it read either way.
struct Playback {
  std::optional<Frame> frame;
  std::uint64_t records = 0;
};

// EMF and WMF players: read `data` onto `canvas`, at most `limit` records,
// never recursing; every offset and count is checked against the data
// before it is read.
Playback emf_draw(std::string_view data, Canvas& canvas, std::uint64_t limit);
Playback wmf_draw(std::string_view data, Canvas& canvas, std::uint64_t limit);

// "image/x-emf" or "image/x-wmf" to an "image/svg+xml" data URL, or nothing.
// The budgets lose the records read and the bitmap pixels drawn, also when
// the result is absent.
std::optional<std::string> metafile_preview(std::string_view mime, std::string_view data,
                                            Budgets& budgets);

// "data:{media type};base64,{bytes}".
std::string data_url(std::string_view media_type, std::string_view bytes);

}  // namespace orvel_docx::docx_preview
