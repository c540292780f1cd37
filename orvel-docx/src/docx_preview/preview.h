// Picture previews for what the web view cannot show (EMF, WMF, TIFF): an
// SVG drawing of a metafile or a PNG copy of a TIFF, as a data URL that the
// page shows in the picture's place (only ever as an <img> source or a CSS
// background, so an SVG cannot run script). Every failure is an absent
// result; no error text is produced.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "docx_preview/metafile.h"

namespace orvel_docx::docx_preview {

// The data URLs one import's previews may write in all: past it a picture
// gets no preview (many small metafiles could otherwise each give 24 MiB).
inline constexpr std::uint64_t kOutputBudget = 134'217'728;

// The TIFF output width for a picture shown `width` pixels wide: twice that,
// within 600..16,384; 600 when the width is not finite.
std::uint32_t tiff_target_width(float width);

// One preview under explicit budgets. `mime` must be exactly "image/tiff",
// "image/x-emf" or "image/x-wmf"; only TIFF uses the width.
std::optional<std::string> preview_within(std::string_view mime, std::string_view data,
                                          Budgets& budgets, float width);

// The preview of a picture of the import running on this thread, cached per
// thread (absent results too) and spending the import's shared budgets.
std::optional<std::string> document_preview(std::string_view mime, std::string_view data,
                                            float width);

// Called by the Word reader at the start of every import, on its thread:
// empties the cache and sets the budgets back to full.
void reset_document_previews();

// The budgets left to this thread's import (for tests and the report).
Budgets document_budgets();
std::uint64_t document_output_left();

// The cache key's content hash: SipHash-1-3 (zero key) over the type, one
// 0xFF byte, the data length as a little-endian u64 and the data.
std::uint64_t content_hash(std::string_view mime, std::string_view data);

}  // namespace orvel_docx::docx_preview

namespace orvel_docx {

// The page's picture_preview command: `original` is a data URL with a
// canonical base64 payload; fresh budgets every call, nothing cached. A
// picture larger than the package's opening media limit (estimated from
// the base64 before decoding) gives nothing.
std::optional<std::string> picture_preview(std::string_view original, float width);

}  // namespace orvel_docx
