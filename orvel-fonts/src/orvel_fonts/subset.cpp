/*
 * Turns font bytes, or a data address holding them, into a Base64 data address of a font cut to
 * the repertoire and the extra characters asked for. subset_data_url only decodes and hands over
 * to subset, which opens the face, reads its permission, cuts it with HarfBuzz and has FreeType
 * load the result before encoding it. A face that must stay whole skips the cut but not the
 * FreeType check. HarfBuzz objects are held by owning pointers, so the early returns release them.
 * The FreeType library handle is kept between calls, behind a lock.
 */
#include "orvel_fonts/subset.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <glib.h>
#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "orvel_base/base64.h"
#include "orvel_base/text.h"
#include "orvel_fonts/repertoire.h"

namespace orvel_fonts {
using orvel_base::fail;
using orvel_base::Result;

namespace {

// The HarfBuzz destroy calls in these deleters drop one reference, so a blob that a face still
// refers to lives on after its own pointer is gone.
struct BlobFree {
  void operator()(hb_blob_t* b) const { hb_blob_destroy(b); }
};
struct FaceFree {
  void operator()(hb_face_t* f) const { hb_face_destroy(f); }
};
struct SetFree {
  void operator()(hb_set_t* s) const { hb_set_destroy(s); }
};
struct InputFree {
  void operator()(hb_subset_input_t* i) const { hb_subset_input_destroy(i); }
};
using Blob = std::unique_ptr<hb_blob_t, BlobFree>;
using Face = std::unique_ptr<hb_face_t, FaceFree>;
using Set = std::unique_ptr<hb_set_t, SetFree>;
using Input = std::unique_ptr<hb_subset_input_t, InputFree>;

Blob blob_of(std::string_view bytes) {
  // HarfBuzz reads the bytes in place; they outlive every use here.
  return Blob(hb_blob_create(bytes.data(), static_cast<unsigned>(bytes.size()),
                             HB_MEMORY_MODE_READONLY, nullptr, nullptr));
}

// Opens one face, or fails with a sentence. The face refers to the caller's bytes without copying
// them, so it must not outlive them.
Result<Face> open_face(std::string_view font, unsigned index) {
  // Fewer than 12 bytes cannot hold even the header of an sfnt font.
  if (font.size() < 12) return fail("That is not a font file.");
  Blob blob = blob_of(font);
  unsigned count = hb_face_count(blob.get());
  if (count == 0) return fail("That is not a font file HarfBuzz can read.");
  // Indexes start at 0, so a plain font with a count of 1 accepts only index 0.
  if (index >= count)
    return fail("That font file has no face " + std::to_string(index) + " (it has " +
                std::to_string(count) + ").");
  // HarfBuzz answers unusable data with an empty face, not null, which is why the glyph count is
  // tested too. The face takes its own reference to the blob, so the local one may go.
  Face face(hb_face_create(blob.get(), index));
  if (!face || hb_face_get_glyph_count(face.get()) == 0)
    return fail("That is not a font file HarfBuzz can read.");
  return face;
}

Permission permission_of(hb_face_t* face) {
  Blob os2(hb_face_reference_table(face, HB_TAG('O', 'S', '/', '2')));
  unsigned len = 0;
  const char* d = hb_blob_get_data(os2.get(), &len);
  // A missing table comes back as an empty blob. The field takes bytes 8 and 9, so a table shorter
  // than 10 bytes counts as having none.
  if (!d || len < 10) return Permission::Installable;
  // The field is big-endian: bytes 01 04 give 0x0104, whose low four bits are 4, not 2, and whose
  // bit 8 makes the face NoSubsetting.
  unsigned fs_type = (static_cast<unsigned char>(d[8]) << 8) | static_cast<unsigned char>(d[9]);
  // Bit 1 restricted licence (and, when it stands alone, the usage bits say
  // nothing more); bit 9 bitmap embedding only; bit 8 no subsetting.
  if ((fs_type & 0x000F) == 0x0002) return Permission::Restricted;
  // Tested before bit 8, so a face with both bits set, 0x0300, is refused and not sent whole.
  if (fs_type & 0x0200) return Permission::BitmapOnly;
  if (fs_type & 0x0100) return Permission::NoSubsetting;
  return Permission::Installable;
}

// FreeType reads the cut before anyone else does. One library for the
// process, used behind a lock (a library is not for concurrent use).
Result<bool> freetype_reads(std::string_view font) {
  static std::mutex m;
  static FT_Library lib = nullptr;
  std::lock_guard lock(m);
  // The library is started on first use and then kept. A failed start leaves the pointer null, so
  // the next call tries again.
  if (!lib && FT_Init_FreeType(&lib) != 0) {
    lib = nullptr;
    return fail("FreeType could not be started to check the font.");
  }
  FT_Face face = nullptr;
  // FreeType reads the bytes in place, so they must stay valid until the face is closed below.
  // Face 0 is enough: the cut holds one face, and subset turns collections away before checking a
  // whole font.
  FT_Error e = FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(font.data()),
                                  static_cast<FT_Long>(font.size()), 0, &face);
  if (e != 0) return fail("The cut font could not be read back.");
  // Glyph 1 is tried when there is one, glyph 0 only in a one-glyph font. Loading unscaled means
  // no size has to be set first.
  bool glyphs = face->num_glyphs > 0;
  // A glyph of the font must load as an outline or a bitmap.
  if (glyphs) glyphs = FT_Load_Glyph(face, face->num_glyphs > 1 ? 1 : 0, FT_LOAD_NO_SCALE) == 0;
  // Closed before the verdict is examined, so that both outcomes release it.
  FT_Done_Face(face);
  if (!glyphs) return fail("The cut font could not be read back.");
  return true;
}

}  // namespace

std::string refusal(Permission p) {
  switch (p) {
    case Permission::Restricted:
      return "The font's licence does not allow it to be embedded in documents.";
    case Permission::BitmapOnly:
      return "The font's licence allows only its bitmaps to be embedded, and it is kept as "
             "outlines.";
    // NoSubsetting lands here as well as Installable, since subset deals with it by sending the
    // font whole.
    default:
      return "";
  }
}

Result<Permission> permission(std::string_view font, unsigned index) {
  auto face = open_face(font, index);
  if (!face) return fail(face.error());
  return permission_of(face->get());
}

nlohmann::ordered_json SubsetFont::to_json() const {
  nlohmann::ordered_json j;
  j["dataUrl"] = data_url;
  j["repertoire"] = repertoire;
  j["extended"] = extended;
  j["intendedLoss"] = intended_loss;
  return j;
}

std::string font_data_url(std::string_view font) {
  const bool cff = font.size() >= 4 && font.substr(0, 4) == "OTTO";
  std::string out = std::string("data:font/") + (cff ? "otf" : "ttf") + ";base64,";
  orvel_base::base64::encode_into(out, font);
  return out;
}

Result<SubsetFont> subset(std::string_view font, unsigned index,
                          const std::vector<std::uint32_t>& codepoints, std::uint64_t limit) {
  // The message rounds down to whole MiB: a limit of 8388608 bytes is reported as 8.
  if (font.size() > limit)
    return fail("That font is larger than the " + std::to_string(limit / (1024 * 1024)) +
                " MiB a document may carry.");
  auto opened = open_face(font, index);
  if (!opened) return fail(opened.error());
  hb_face_t* face = opened->get();
  Permission p = permission_of(face);
  if (auto why = refusal(p); !why.empty()) return fail(why);

  Set has(hb_set_create());
  hb_face_collect_unicodes(face, has.get());
  const auto& rep = repertoire();
  SubsetFont out;
  out.repertoire = kRepertoireVersion;
  std::vector<std::uint32_t> asked(codepoints);
  std::sort(asked.begin(), asked.end());
  // Sorted and without duplicates, the list puts each extra code point into extended once, in
  // ascending order.
  asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
  // Keeps what the face has and the repertoire lacks; the binary search relies on the repertoire
  // being ascending. Asked for 0x41 and 0x4E2D, a face with both gets only 0x4E2D here, and
  // characters the face lacks are dropped without an error.
  for (auto c : asked)
    if (c <= 0x10FFFF && hb_set_has(has.get(), c) && !std::binary_search(rep.begin(), rep.end(), c))
      out.extended.push_back(c);

  // A data address has no place for a face index, so a face of a collection cannot be sent whole
  // on its own. The loss flag stays false on this path because nothing is cut.
  if (p == Permission::NoSubsetting) {
    if (hb_face_count(blob_of(font).get()) > 1)
      return fail(
          "The font's licence allows it to be embedded only whole, and it is one face of a "
          "collection.");
    auto read = freetype_reads(font);
    if (!read) return fail(read.error());
    out.data_url = font_data_url(font);
    return out;
  }

  Input input(hb_subset_input_create_or_fail());
  if (!input) return fail("The font could not be cut (out of memory).");
  // The set belongs to the input, so it is filled through a plain pointer and not destroyed here.
  hb_set_t* want = hb_subset_input_unicode_set(input.get());
  // Repertoire characters the face lacks may be asked for too; they add nothing to the cut.
  for (auto c : rep) hb_set_add(want, c);
  for (auto c : out.extended) hb_set_add(want, c);
  Face cut(hb_subset_or_fail(face, input.get()));
  if (!cut) return fail("HarfBuzz could not cut the font.");
  // This blob owns the bytes that result points into, so it has to live until the data address is
  // built.
  Blob bytes(hb_face_reference_blob(cut.get()));
  unsigned len = 0;
  const char* data = hb_blob_get_data(bytes.get(), &len);
  if (!data || len == 0) return fail("HarfBuzz could not cut the font.");
  std::string_view result(data, len);
  auto read = freetype_reads(result);
  if (!read) return fail(read.error());

  Set kept(hb_set_create());
  hb_face_collect_unicodes(cut.get(), kept.get());
  // Compares numbers of mapped characters: 5000 cut to 400 is a loss, while a face with 200, all
  // kept, is not.
  out.intended_loss = hb_set_get_population(kept.get()) < hb_set_get_population(has.get());
  out.data_url = font_data_url(result);
  return out;
}

Result<SubsetFont> subset_data_url(std::string_view url, unsigned index,
                                   const std::vector<std::uint32_t>& codepoints,
                                   std::uint64_t limit) {
  // Base64 spends four characters on three bytes. With a limit of 8388608 the longest address
  // accepted is 2796202 * 4 + 256 = 11185064 characters; subset checks the decoded size again.
  if (url.size() > limit / 3 * 4 + 256)
    return fail("That font is larger than the " + std::to_string(limit / (1024 * 1024)) +
                " MiB a document may carry.");
  if (url.size() < 5 || g_ascii_strncasecmp(url.data(), "data:", 5) != 0)
    return fail("The font is not given as a data address.");
  auto comma = url.find(',');
  if (comma == std::string_view::npos) return fail("The font's data address has no data.");
  // For "data:font/ttf;base64,..." the head is "font/ttf;base64". It is lowered so that the marker
  // matches in either case; the media type itself is not checked.
  std::string head(url.substr(5, comma - 5));
  orvel_base::ascii_lower_in_place(head);
  std::string_view body = url.substr(comma + 1);
  std::string bytes;
  if (head.size() >= 7 && head.compare(head.size() - 7, 7, ";base64") == 0) {
    // White space is allowed, but the "-" and "_" of the URL variant of Base64 are refused.
    for (char ch : body)
      if (!g_ascii_isalnum(ch) && ch != '+' && ch != '/' && ch != '=' && !g_ascii_isspace(ch))
        return fail("The font's data address is not valid Base64.");
    // A body of one character or none leaves the bytes empty, and open_face then refuses them as
    // too short.
    if (body.size() > 1) bytes = orvel_base::base64::decode_loose(body);
  } else {
    bytes = orvel_base::percent_decoded(body);
  }
  return subset(bytes, index, codepoints, limit);
}

}  // namespace orvel_fonts
