// Cutting a font to the characters a document needs, with HarfBuzz's
// subsetter, and the checks on the way in and out: the face's embedding
// permission is read first, and the cut is loaded with FreeType before it is
// handed on, so the web engine only ever meets a font HarfBuzz wrote and
// FreeType read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "nlohmann/json.hpp"
#include "orvel_base/result.h"

namespace orvel_fonts {

// What a face's OS/2 `fsType` allows.
enum class Permission {
  Installable,   // no restriction, or editable / preview-and-print embedding
  NoSubsetting,  // may be embedded, but only whole
  Restricted,    // restricted licence embedding: must not be embedded
  BitmapOnly,    // only bitmaps may be embedded; this face's outlines may not
};

// The permission of face `index` of the font bytes (a TrueType or OpenType
// font, or a collection); a face without an OS/2 table is installable.
// Fails with a sentence when the bytes are not a font HarfBuzz can read.
orvel_base::Result<Permission> permission(std::string_view font, unsigned index);

// Why a permission keeps a face out of a document, or empty when it does not.
std::string refusal(Permission p);

// A cut face, as the page receives it.
struct SubsetFont {
  std::string data_url;                 // "data:font/ttf;base64,…" (font/otf for CFF outlines)
  std::string repertoire;               // the repertoire's version it was cut to
  std::vector<std::uint32_t> extended;  // asked code points beyond the repertoire the face has
  bool intended_loss = false;           // true when the cut left out glyphs the face has
  nlohmann::ordered_json to_json() const;
};

// Cuts face `index` of `font` to the repertoire plus `codepoints`. A face
// whose permission forbids embedding is refused with `refusal`'s sentence; a
// face that forbids subsetting goes whole (after the same FreeType check).
// Input over `limit` bytes is refused.
orvel_base::Result<SubsetFont> subset(std::string_view font, unsigned index,
                                      const std::vector<std::uint32_t>& codepoints,
                                      std::uint64_t limit);

// The same cut of a font given as a data URL (base64 or percent-encoded);
// the URL's text is refused past four thirds of `limit` before it is decoded.
orvel_base::Result<SubsetFont> subset_data_url(std::string_view data_url, unsigned index,
                                               const std::vector<std::uint32_t>& codepoints,
                                               std::uint64_t limit);

// "data:font/ttf;base64,…" for font bytes ("font/otf" when they begin "OTTO").
std::string font_data_url(std::string_view font);

}  // namespace orvel_fonts
