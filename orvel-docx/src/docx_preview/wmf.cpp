// WMF playback ([MS-WMF]): coordinates are drawn as they stand and the
// logical window becomes the SVG view box, so the browser does the mapping.
// One loop over the records; parameters beyond the data read as 0 except
// for the colour, pen, brush and block-transfer fields, whose loss ends the
// picture with no result.
#include <algorithm>

#include "docx_preview/bytes.h"
#include "docx_preview/dib.h"
#include "docx_preview/metafile.h"

namespace orvel_docx::docx_preview {
namespace {

// The logical window gathered from the origin and extent records; it gives the frame when the file
// has no placeable header. The last record of each kind wins.
struct Window {
  Point org, ext;
  bool seen = false;
};

std::int16_t s16(std::string_view d, std::uint64_t off) { return i16_at(d, off).value_or(0); }
std::uint16_t w16(std::string_view d, std::uint64_t off) { return u16_at(d, off).value_or(0); }

// Reads three bytes unchecked, so the caller must first make sure with need() that they lie in the
// data.
Rgb color_at(std::string_view d, std::uint64_t off) {
  return Rgb{static_cast<std::uint8_t>(d[off]), static_cast<std::uint8_t>(d[off + 1]),
             static_cast<std::uint8_t>(d[off + 2])};
}

std::u32string latin1(std::string_view d, std::uint64_t off, std::uint64_t len) {
  std::u32string s;
  // Text that runs past the data is dropped whole, not shortened. Otherwise each byte becomes the
  // code point of the same value.
  if (!holds(d, off, len)) return s;
  s.reserve(len);
  for (std::uint64_t i = 0; i < len; ++i) s += static_cast<unsigned char>(d[off + i]);
  return s;
}

// The bitmap from `start` to the record's end, split into info and bits.
void draw_bitmap(Canvas& c, std::string_view d, std::uint64_t start, std::uint64_t end, double x,
                 double y, double w, double h) {
  if (start > end) return;
  std::string_view bm = d.substr(start, end - start);
  const std::uint64_t header = u32_at(bm, 0).value_or(0);
  std::uint64_t entries = 0;
  const std::uint64_t bpp = bm.size() >= 16 ? *u16_at(bm, 14) : 0;
  // Only depths of 1 to 8 bits count a palette here. At 8 bits the table has 256 entries, or 16 if
  // the header says 16 are used; a count of 0 or one above 256 keeps the full table.
  if (bpp >= 1 && bpp <= 8) {
    entries = std::uint64_t(1) << bpp;
    std::uint64_t used = bm.size() >= 36 ? *u32_at(bm, 32) : 0;
    if (used != 0 && used < entries) entries = used;
  }
  const std::uint32_t compression = u32_at(bm, 16).value_or(0);
  // With compression 3, a 40-byte header is followed by three 4-byte colour masks, which belong to
  // the info part.
  const std::uint64_t masks = compression == 3 && header == 40 ? 12 : 0;
  // A 40-byte header at 4 bits with no used count gives 40 + 4 * 16 = 104 info bytes, and the bits
  // start there. The min keeps both substr calls in range when the header claims more than the
  // record holds.
  const std::uint64_t info = std::min<std::uint64_t>(header + 4 * entries + masks, bm.size());
  auto png = dib_png(c, bm.substr(0, info), bm.substr(info));
  if (png) c.bitmap(*png, x, y, w, h);
}

}  // namespace

Playback wmf_draw(std::string_view d, Canvas& c, std::uint64_t limit) {
  Playback play;
  if (d.size() < 4) return play;
  std::optional<Frame> placeable;
  std::uint64_t h = 0;
  if (*u32_at(d, 0) == 0x9AC6CDD7) {
    if (d.size() < 14) return play;
    double l = *i16_at(d, 6), t = *i16_at(d, 8), r = *i16_at(d, 10), b = *i16_at(d, 12);
    // The corners may come in either order: left 1000 and right 0 give x 0 and width 1000.
    placeable = Frame{std::min(l, r), std::min(t, b), std::abs(r - l), std::abs(b - t)};
    h = 22;
  }
  // The data must hold the 18-byte header and one smallest record of 6 bytes. This also puts the
  // first offset inside the data, so the subtraction for `remaining` cannot wrap.
  if (u16_at(d, h + 2) != std::optional<std::uint16_t>(9) || d.size() < h + 24) return play;

  Window win;
  bool bad = false;
  std::uint64_t off = h + 18;
  for (;;) {
    // Leaving the loop here, unlike the return for `bad`, keeps what has been drawn and still lets
    // the picture have a frame.
    if (play.records >= limit || c.truncated) break;
    ++play.records;
    const std::uint64_t remaining = d.size() - off;
    const std::uint64_t size = u32_at(d, off).value_or(0);  // 16-bit words
    // A record is at least 3 words, two for the size and one for the function; a size of 0 would
    // never move the loop on. Halving `remaining` compares in words without multiplying an
    // unchecked size.
    if (size < 3 || size > remaining / 2) break;
    const std::uint16_t fn = w16(d, off + 4);
    const std::uint64_t end = off + 2 * size;
    // Offsets count from the record's start, so 6 is the first parameter. Parameters are stored
    // last first, which is why y is read before x throughout.
    auto P = [&](std::uint64_t o) { return double(s16(d, off + o)); };
    // A failed check marks the whole picture: the return after the switch leaves the frame empty
    // even if a placeable header was read.
    auto need = [&](std::uint64_t bytes) {
      if (!holds(d, off, bytes)) bad = true;
      return !bad;
    };
    bool stop = false;
    switch (fn) {
      case 0x0000:
        stop = true;
        break;  // META_EOF
      case 0x001E:
        c.save();
        break;
      case 0x0127:
        c.restore(s16(d, off + 6));
        break;
      case 0x0106:
        c.dc.winding = w16(d, off + 6) == 2;
        break;
      case 0x012E:
        c.dc.text_align = w16(d, off + 6);
        break;
      case 0x0201:  // META_SETBKCOLOR
        if (need(10)) c.dc.bk_color = color_at(d, off + 6);
        break;
      case 0x0209:  // META_SETTEXTCOLOR
        if (need(10)) c.dc.text_color = color_at(d, off + 6);
        break;
      case 0x020B:
      case 0x020C: {  // META_SETWINDOWORG, META_SETWINDOWEXT
        // Whichever window record comes first clears both parts, so a file that sets only the
        // extent has its origin at 0, 0.
        if (!win.seen) win = Window{{0, 0}, {0, 0}, true};
        Point p{P(8), P(6)};
        (fn == 0x020B ? win.org : win.ext) = p;
        c.dc.window_org = {0, 0};
        break;
      }
      case 0x0213:
        c.line_to({{P(8), P(6)}});
        break;
      case 0x0214:
        c.move_to(P(8), P(6));
        break;
      case 0x0324:
      case 0x0325: {  // META_POLYGON, META_POLYLINE
        // A point takes 2 words, so a record of 8 words holds (8 - 3) / 2 = 2 points whatever its
        // count claims. This also bounds the reserve.
        std::uint64_t n = std::min<std::uint64_t>(w16(d, off + 6), (size - 3) / 2);
        std::vector<Point> pts;
        pts.reserve(n);
        for (std::uint64_t i = 0; i < n; ++i) pts.push_back({P(8 + 4 * i), P(10 + 4 * i)});
        c.poly(pts, fn == 0x0324);
        break;
      }
      case 0x0538: {  // META_POLYPOLYGON
        std::uint64_t lists = std::min<std::uint64_t>(w16(d, off + 6), size - 3);
        // The points follow the count and the list of lengths: with 2 polygons they start at byte
        // 12.
        std::uint64_t at = 8 + 2 * lists;
        std::string path;
        for (std::uint64_t l = 0; l < lists; ++l) {
          std::uint64_t n = std::min<std::uint64_t>(w16(d, off + 8 + 2 * l), (size - 3) / 2);
          // `at` is tested first so that the subtraction cannot wrap. A polygon that does not fit
          // ends the list, and those before it are still drawn.
          if (at > 2 * size || 4 * n > 2 * size - at) break;
          for (std::uint64_t i = 0; i < n; ++i, at += 4)
            path += (i == 0 ? "M" : "L") + c.point_text(P(at), P(at + 2)) + " ";
          path += "Z ";
        }
        c.shape(path, true);
        break;
      }
      case 0x041B:
      case 0x0418: {  // META_RECTANGLE, META_ELLIPSE
        double b = P(6), r = P(8), t = P(10), l = P(12);
        if (fn == 0x041B)
          c.poly({{l, t}, {r, t}, {r, b}, {l, b}}, true);
        else
          c.ellipse(l, t, r, b);
        break;
      }
      case 0x061C:
        c.round_rect(P(16), P(14), P(12), P(10), P(8), P(6));
        break;
      case 0x0521: {  // META_TEXTOUT
        std::uint64_t len = w16(d, off + 6);
        // The string is padded to an even length: 5 characters take 6 bytes, so y is at 14 and x
        // at 16.
        std::uint64_t after = 8 + (len + 1) / 2 * 2;
        c.text(latin1(d, off + 8, len), {}, P(after + 2), P(after));
        break;
      }
      case 0x0A32: {  // META_EXTTEXTOUT
        double y = P(6), x = P(8);
        std::uint64_t len = w16(d, off + 10);
        std::uint16_t options = w16(d, off + 12);
        // Either option bit, 2 for opaque or 4 for clipped, puts an 8-byte rectangle before the
        // string, moving it from 14 to 22.
        std::uint64_t str = (options & 6) ? 22 : 14;
        std::u32string s = latin1(d, off + str, len);
        std::vector<double> advances;
        std::uint64_t adv = str + (len + 1) / 2 * 2;
        // The advances are taken only if the record holds one for each character; otherwise the
        // list stays empty. Three characters without a rectangle need 18 + 6 = 24 bytes.
        if (adv + 2 * len <= 2 * size)
          for (std::uint64_t i = 0; i < len; ++i) advances.push_back(P(adv + 2 * i));
        if (size >= 11 && (options & 2)) {
          double l = P(14), t = P(16), r = P(18), b = P(20);
          if (l != r && t != b) c.fill_box(Brush{1, c.dc.bk_color}.word(), l, t, r, b);
        }
        c.text(s, advances, x, y);
        break;
      }
      case 0x02FA: {  // META_CREATEPENINDIRECT
        if (!need(16)) break;
        std::uint16_t style = w16(d, off + 6);
        // Style 5 in the low four bits is the null pen, which draws no line. The colour starts at
        // 12 because the width is a point whose second half is not used.
        c.add_object(std::nullopt, Pen{P(8), style, (style & 15) != 5, color_at(d, off + 12)});
        break;
      }
      case 0x02FC: {  // META_CREATEBRUSHINDIRECT
        if (!need(12)) break;
        std::uint16_t style = w16(d, off + 6);
        Rgb color = color_at(d, off + 8);
        // Style 1 is the null brush; every other style, hatches included, becomes a solid fill in
        // its colour.
        c.add_object(std::nullopt, style == 1 ? Brush{0, color} : Brush{1, color});
        break;
      }
      case 0x02FB: {  // META_CREATEFONTINDIRECT
        Font font;
        font.height = P(6);
        // The file gives tenths of a degree, so 900 becomes 90.
        font.escapement = P(10) / 10;
        font.weight = s16(d, off + 14);
        font.italic = u8_at(d, off + 16).value_or(0) != 0;
        font.underline = u8_at(d, off + 17).value_or(0) != 0;
        std::u32string face;
        // The face name ends at its first zero byte or at the record's end, which the size check
        // has already placed inside the data.
        for (std::uint64_t i = off + 24; i < end; ++i) {
          if (d[i] == 0) break;
          face += static_cast<unsigned char>(d[i]);
        }
        font.face = utf8_of(face);
        c.add_object(std::nullopt, std::move(font));
        break;
      }
      case 0x012D:
        c.select(w16(d, off + 6));
        break;
      case 0x01F0: {  // META_DELETEOBJECT
        std::uint16_t i = w16(d, off + 6);
        // The slot is emptied but not removed, so the objects after it keep the numbers that later
        // select records use.
        if (i < c.objects.size()) c.objects[i].reset();
        break;
      }
      case 0x00F7:
      case 0x0142:
      case 0x01F9:
      case 0x06FF:
        // These objects are not drawn, but each must take a slot, or the numbers of all objects
        // created after it would be off.
        c.add_object(std::nullopt, Placeholder{});
        break;
      case 0x061D: {  // META_PATBLT
        if (!need(10)) break;
        double x = P(16), y = P(14);
        c.pattern_fill(*u32_at(d, off + 6), x, y, x + P(12), y + P(10));
        break;
      }
      case 0x0940:    // META_DIBBITBLT
      case 0x0B41: {  // META_DIBSTRETCHBLT
        const std::uint64_t base = fn == 0x0940 ? 12 : 14;
        // A record of exactly this many words carries no bitmap and is a pattern fill. It has one
        // unused word before the target rectangle, so its fields start 2 bytes later than in the
        // form with a bitmap: 16 against 14, or 20 against 18.
        if (size == base) {
          if (!need(10)) break;
          const std::uint64_t o = fn == 0x0940 ? 16 : 20;
          double x = P(o + 6), y = P(o + 4);
          c.pattern_fill(*u32_at(d, off + 6), x, y, x + P(o + 2), y + P(o));
        } else {
          const std::uint64_t o = fn == 0x0940 ? 14 : 18;
          draw_bitmap(c, d, off + o + 8, end, P(o + 6), P(o + 4), P(o + 2), P(o));
        }
        break;
      }
      case 0x0F43:  // META_STRETCHDIB
        draw_bitmap(c, d, off + 28, end, P(26), P(24), P(22), P(20));
        break;
      default:
        break;  // ignored on purpose, or not defined
    }
    if (bad) return play;
    if (stop) break;
    off = end;
    if (d.size() - off < 6) break;
  }
  // The placeable bounds win over the window. With neither, or with a zero extent, there is no
  // frame and so no preview. A negative extent is turned round: origin 100 with extent -100 gives
  // x 0 and width 100.
  if (placeable) {
    play.frame = placeable;
  } else if (win.seen && win.ext.x != 0 && win.ext.y != 0) {
    play.frame =
        Frame{std::min(win.org.x, win.org.x + win.ext.x),
              std::min(win.org.y, win.org.y + win.ext.y), std::abs(win.ext.x), std::abs(win.ext.y)};
  }
  return play;
}

}  // namespace orvel_docx::docx_preview
