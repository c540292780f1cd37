// EMF playback ([MS-EMF]): one loop over the records, each handled record
// read through checked field readers; a field beyond the data ends the
// picture with no result.
#include <algorithm>
#include <cmath>

#include "docx_preview/bytes.h"
#include "docx_preview/dib.h"
#include "docx_preview/metafile.h"

namespace orvel_docx::docx_preview {
namespace {

// Upper bound for point, list and text counts taken from a record, applied before memory is
// reserved for them.
constexpr std::uint64_t kMaxPoints = 200'000;

// Field reads of one record: a read beyond the data marks the picture bad.
struct Fields {
  // The whole file, not one record: offsets passed to the readers are added to the record start
  // and checked against the end of this data.
  std::string_view data;
  std::uint64_t at = 0;  // record start
  // Stays set once a read fails. The failed read itself returns zero, so a handler can read all
  // its fields in a row and test this once before it draws.
  bool bad = false;

  std::uint32_t u32(std::uint64_t off) {
    auto v = u32_at(data, at + off);
    if (!v) bad = true;
    return v.value_or(0);
  }
  std::int32_t i32(std::uint64_t off) { return static_cast<std::int32_t>(u32(off)); }
  float f32(std::uint64_t off) {
    auto v = f32_at(data, at + off);
    if (!v) bad = true;
    return v.value_or(0);
  }
  Rgb color(std::uint64_t off) {
    if (!holds(data, at + off, 3)) {
      bad = true;
      return {};
    }
    return Rgb{static_cast<std::uint8_t>(data[at + off]),
               static_cast<std::uint8_t>(data[at + off + 1]),
               static_cast<std::uint8_t>(data[at + off + 2])};
  }
};

// Types 85 to 91 carry the same shapes as 2 to 8, but with 16-bit coordinates, so a point takes 4
// bytes instead of 8.
bool is16(std::uint32_t type) { return type >= 85 && type <= 91; }

// Points of a single-list record: count at 24, points from 28.
std::vector<Point> points_of(Fields& f, std::uint32_t type, std::uint64_t size) {
  // Reads as many points as the record has room for; an overstated count is cut, not treated as an
  // error. A 44-byte record of 16-bit points has room for (44 - 28) / 4 = 4, so a count of 10
  // yields 4. Just an unreadable count marks the picture bad, and then the list is empty.
  const std::uint64_t psize = is16(type) ? 4 : 8;
  std::uint64_t count = f.u32(24);
  if (f.bad) return {};
  std::uint64_t room = size >= 28 ? (size - 28) / psize : 0;
  count = std::min({count, kMaxPoints, size / 2, room});
  std::vector<Point> pts;
  pts.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    std::uint64_t off = f.at + 28 + i * psize;
    if (psize == 4) {
      auto x = i16_at(f.data, off), y = i16_at(f.data, off + 2);
      if (x && y) pts.push_back({double(*x), double(*y)});
    } else {
      auto x = i32_at(f.data, off), y = i32_at(f.data, off + 4);
      if (x && y) pts.push_back({double(*x), double(*y)});
    }
  }
  return pts;
}

// Lists of a poly-poly record: list count at 24, point counts from 32.
std::vector<std::vector<Point>> lists_of(Fields& f, std::uint32_t type, std::uint64_t size) {
  // Works in two passes, since the points of all lists follow one after another behind the whole
  // table of counts. With 2 lists the table takes bytes 32 to 39 and the points start at 40.
  const std::uint64_t psize = is16(type) ? 4 : 8;
  std::uint64_t lists = std::min({std::uint64_t(f.u32(24)), kMaxPoints, size / 2});
  if (f.bad) return {};
  std::vector<std::uint64_t> counts;
  counts.reserve(lists);
  for (std::uint64_t i = 0; i < lists; ++i) {
    std::uint64_t c = f.u32(32 + 4 * i);
    // A count beyond the data ends the picture, unlike a list that overruns its record, which is
    // dropped further down.
    if (f.bad) return {};
    counts.push_back(std::min({c, kMaxPoints, size / 2}));
  }
  std::vector<std::vector<Point>> out;
  std::uint64_t off = 32 + 4 * lists;  // from the record start
  for (std::uint64_t c : counts) {
    // A list that does not fit in the record ends the reading, as the position of the lists after
    // it depends on its length. The lists already read are kept. Testing off first keeps the
    // subtraction from wrapping.
    if (off > size || c * psize > size - off) break;
    std::vector<Point> pts;
    pts.reserve(c);
    for (std::uint64_t i = 0; i < c; ++i, off += psize) {
      if (psize == 4) {
        auto x = i16_at(f.data, f.at + off), y = i16_at(f.data, f.at + off + 2);
        if (x && y) pts.push_back({double(*x), double(*y)});
      } else {
        auto x = i32_at(f.data, f.at + off), y = i32_at(f.data, f.at + off + 4);
        if (x && y) pts.push_back({double(*x), double(*y)});
      }
    }
    out.push_back(std::move(pts));
  }
  return out;
}

// UTF-16 little-endian, unpaired surrogates as U+FFFD.
std::u32string utf16(std::string_view data, std::uint64_t off, std::uint64_t units,
                     bool stop_at_zero) {
  // Units beyond the data end the string early and leave what was read so far; nothing here marks
  // the picture bad.
  std::u32string out;
  for (std::uint64_t i = 0; i < units; ++i) {
    auto u = u16_at(data, off + 2 * i);
    if (!u) break;
    if (stop_at_zero && *u == 0) break;
    char32_t c = *u;
    if (c >= 0xD800 && c <= 0xDBFF) {
      // The second half of a pair must also lie within the given units, so a string cut in the
      // middle of a pair ends in U+FFFD.
      auto lo = i + 1 < units ? u16_at(data, off + 2 * i + 2) : std::nullopt;
      if (lo && *lo >= 0xDC00 && *lo <= 0xDFFF) {
        // Joins the two halves: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra
        // step of i skips the second half.
        c = 0x10000 + ((c - 0xD800) << 10) + (*lo - 0xDC00);
        ++i;
      } else {
        c = 0xFFFD;
      }
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    out += c;
  }
  return out;
}

// Offsets are relative to the record at rec. A block outside the data, or a bitmap that dib_png
// refuses, skips this one drawing and lets playback go on, while a bad field ends the picture.
// Pixels charged to the canvas stay charged even if nothing is drawn.
void draw_bitmap(Canvas& c, std::string_view data, std::uint64_t rec, std::uint64_t info_off,
                 std::uint64_t info_size, std::uint64_t bits_off, std::uint64_t bits_size, double x,
                 double y, double w, double h) {
  if (!holds(data, rec + info_off, info_size) || !holds(data, rec + bits_off, bits_size)) return;
  auto png =
      dib_png(c, data.substr(rec + info_off, info_size), data.substr(rec + bits_off, bits_size));
  if (png) c.bitmap(*png, x, y, w, h);
}

}  // namespace

// Plays the records in file order onto the canvas and sets the frame just before the normal
// return. A result without a frame therefore means failure, whatever has already been drawn on the
// canvas.
Playback emf_draw(std::string_view data, Canvas& c, std::uint64_t limit) {
  Playback play;
  // The 88-byte minimum covers the header fields dereferenced below, the last of which starts at
  // 84.
  if (data.size() < 88 || *u32_at(data, 0) != 1 || *u32_at(data, 40) != 0x464D4520) return play;
  const std::int32_t px_dev = *i32_at(data, 72), py_dev = *i32_at(data, 76);
  const std::int32_t mm_x = *i32_at(data, 80), mm_y = *i32_at(data, 84);
  if (px_dev < 1 || py_dev < 1 || mm_x < 1 || mm_y < 1) return play;
  // Pixels per millimetre of the reference device: 1920 pixels over 508 mm give about 3.78.
  double ppx = double(px_dev) / mm_x, ppy = double(py_dev) / mm_y;
  // Longer headers also give the device size in micrometres, which is finer than whole millimetres
  // and replaces the first result when both values are above zero.
  if (*u32_at(data, 4) >= 108) {
    if (data.size() < 108) return play;
    std::uint32_t um_x = *u32_at(data, 100), um_y = *u32_at(data, 104);
    if (um_x > 0 && um_y > 0)
      ppx = double(px_dev) * 1000 / um_x, ppy = double(py_dev) * 1000 / um_y;
  }
  c.px_per_mm_x = ppx;
  c.px_per_mm_y = ppy;
  const double left = *i32_at(data, 24), top = *i32_at(data, 28);
  const double right = *i32_at(data, 32), bottom = *i32_at(data, 36);
  // The frame rectangle is in hundredths of a millimetre: at 3.78 pixels per mm, a width of 10,000
  // becomes 378 pixels. The sides are doubles already, so their difference cannot overflow an
  // integer.
  const Frame frame{ppx * left / 100, ppy * top / 100, ppx * (right - left) / 100,
                    ppy * (bottom - top) / 100};

  // Playback starts at the header itself, which is record type 1. It falls to the default case and
  // counts towards the limit.
  std::uint64_t off = 0;
  for (;;) {
    // Reaching the limit or a truncated canvas ends playback but keeps the frame, so the part
    // drawn so far is still a result.
    if (play.records >= limit || c.truncated) break;
    ++play.records;
    const std::uint64_t remaining = data.size() - off;
    if (remaining < 8) break;
    const std::uint32_t type = *u32_at(data, off);
    const std::uint64_t size = *u32_at(data, off + 4);
    // A size below 8 could stall the loop, and one above the remaining data would leave it. Such a
    // record ends playback with the frame kept.
    if (size > remaining || size < 8 || size % 4 != 0) break;
    Fields f{data, off};
    bool stop = false;
    switch (type) {
      case 2:
      case 85: {  // EMR_POLYBEZIER
        auto p = points_of(f, type, size);
        // The first point is the start of the curve and the rest are its control and end points,
        // so it is taken off the list.
        if (!p.empty()) {
          Point start = p.front();
          p.erase(p.begin());
          c.beziers(p, false, start);
        }
        break;
      }
      case 3:
      case 86:
        c.poly(points_of(f, type, size), true);
        break;  // EMR_POLYGON
      case 4:
      case 87:
        c.poly(points_of(f, type, size), false);
        break;  // EMR_POLYLINE
      case 5:
      case 88: {  // EMR_POLYBEZIERTO
        auto p = points_of(f, type, size);
        // This variant has no start point of its own and continues from the current position.
        c.beziers(p, true, c.dc.pos);
        break;
      }
      case 6:
      case 89:
        c.line_to(points_of(f, type, size));
        break;  // EMR_POLYLINETO
      case 7:
      case 90:  // EMR_POLYPOLYLINE
        for (const auto& list : lists_of(f, type, size)) c.poly(list, false);
        break;
      case 8:
      case 91: {  // EMR_POLYPOLYGON
        auto lists = lists_of(f, type, size);
        // Leaves the switch without drawing; the check after the switch then ends the picture.
        if (f.bad) break;
        std::string d;
        // All lists go into one path string, so two triangles become "M L L Z M L L Z" with their
        // points and reach shape in a single call.
        for (const auto& list : lists) {
          for (std::size_t i = 0; i < list.size(); ++i)
            d += (i == 0 ? "M" : "L") + c.point_text(list[i].x, list[i].y) + " ";
          d += "Z ";
        }
        c.shape(d, true);
        break;
      }
      case 9:
        // This case and similar ones store values without testing bad first. A failed read stores
        // zeros, but the picture is then dropped after the switch.
        c.dc.window_ext = {double(f.i32(8)), double(f.i32(12))};
        break;
      case 10:
        c.dc.window_org = {double(f.i32(8)), double(f.i32(12))};
        break;
      case 11:
        c.dc.viewport_ext = {double(f.i32(8)), double(f.i32(12))};
        break;
      case 12:
        c.dc.viewport_org = {double(f.i32(8)), double(f.i32(12))};
        break;
      case 14:
        stop = true;
        break;  // EMR_EOF
      case 17:
        c.dc.map_mode = static_cast<std::uint32_t>(f.i32(8));
        break;
      case 19:
        // Value 2 selects winding; every other value turns it off.
        c.dc.winding = f.i32(8) == 2;
        break;
      case 22:
        c.dc.text_align = f.u32(8);
        break;
      case 24:
        c.dc.text_color = f.color(8);
        break;
      case 25:
        c.dc.bk_color = f.color(8);
        break;
      case 27: {
        double x = f.i32(8), y = f.i32(12);
        if (!f.bad) c.move_to(x, y);
        break;
      }
      case 33:
        c.save();
        break;
      case 34:
        c.restore(f.i32(8));
        break;
      case 35:
      case 36: {  // EMR_SETWORLDTRANSFORM, EMR_MODIFYWORLDTRANSFORM
        // The fields are read in order, since a braced list is evaluated from left to right.
        Xform x{f.f32(8), f.f32(12), f.f32(16), f.f32(20), f.f32(24), f.f32(28)};
        Xform result = x;
        if (type == 36) {
          // Modes 2 and 3 differ in the order of the product, which matters because transforms do
          // not commute. Mode 4 replaces the transform as type 35 does, and an unknown mode keeps
          // the current one.
          switch (f.i32(32)) {
            case 1:
              result = Xform{};
              break;
            case 2:
              result = x.times(c.dc.world);
              break;
            case 3:
              result = c.dc.world.times(x);
              break;
            case 4:
              result = x;
              break;
            default:
              result = c.dc.world;
          }
        }
        // The floats come straight from the file and may be NaN or infinite. Such a matrix is
        // ignored, and the previous one stays in force.
        if (!f.bad && result.finite()) c.dc.world = result;
        break;
      }
      case 37: {  // EMR_SELECTOBJECT
        std::int32_t i = f.i32(8);
        if (f.bad) break;
        // The top bit marks a stock object and is cleared to get its number: 0x80000005 becomes
        // stock object 5. Other values are indexes into the picture's own objects.
        if (i < 0)
          c.select_stock(static_cast<std::uint32_t>(i) & 0x7FFFFFFFu);
        else
          c.select(static_cast<std::uint64_t>(i));
        break;
      }
      case 38: {  // EMR_CREATEPEN
        std::uint32_t index = f.u32(8), style = f.u32(12);
        double width = f.i32(16);
        Rgb color = f.color(24);
        // The low four bits hold the line style, and 5 there switches the pen off whatever the
        // higher bits say.
        if (!f.bad) c.add_object(index, Pen{width, style, (style & 15) != 5, color});
        break;
      }
      case 39: {  // EMR_CREATEBRUSHINDIRECT
        std::uint32_t index = f.u32(8), style = f.u32(12);
        Rgb color = f.color(16);
        // Every style except 1 becomes a plain brush in the record's colour, so hatches are drawn
        // as a solid fill.
        if (!f.bad) c.add_object(index, style == 1 ? Brush{0, color} : Brush{1, color});
        break;
      }
      case 40: {  // EMR_DELETEOBJECT
        std::uint32_t index = f.u32(8);
        // The slot is overwritten rather than erased, so the indexes of the objects behind it stay
        // valid. An index beyond the table is ignored.
        if (!f.bad && index < c.objects.size()) c.objects[index] = Placeholder{};
        break;
      }
      case 42:
      case 43:
      case 44: {  // EMR_ELLIPSE, EMR_RECTANGLE, EMR_ROUNDRECT
        double l = f.i32(8), t = f.i32(12), r = f.i32(16), b = f.i32(20);
        // The corner size is read for type 44 alone. The other two records end at byte 24, so
        // reading on would take the next record's bytes or mark the picture bad at the end of the
        // data.
        double cw = type == 44 ? f.i32(24) : 0, ch = type == 44 ? f.i32(28) : 0;
        if (f.bad) break;
        if (type == 42) c.ellipse(l, t, r, b);
        if (type == 43) c.poly({{l, t}, {r, t}, {r, b}, {l, b}}, true);
        if (type == 44) c.round_rect(l, t, r, b, cw, ch);
        break;
      }
      case 54: {
        double x = f.i32(8), y = f.i32(12);
        if (!f.bad) c.line_to({{x, y}});
        break;
      }
      case 59:
        // Starts an empty path and discards one that was still open.
        c.path = std::string();
        break;  // EMR_BEGINPATH
      case 61:
        if (c.path) *c.path += "Z ";
        break;
      case 62:
        c.finish_path(true, false);
        break;
      case 63:
        c.finish_path(true, true);
        break;
      case 64:
        c.finish_path(false, true);
        break;
      case 76:
      case 77: {  // EMR_BITBLT, EMR_STRETCHBLT
        double x = f.i32(24), y = f.i32(28), w = f.i32(32), h = f.i32(36);
        std::uint32_t rop = f.u32(40);
        std::uint64_t io = f.u32(84), is = f.u32(88), bo = f.u32(92), bs = f.u32(96);
        if (f.bad) break;
        // Without a source bitmap the operation is a fill. It takes corners, so the width and
        // height are added to the origin here.
        if (is == 0)
          c.pattern_fill(rop, x, y, x + w, y + h);
        else
          draw_bitmap(c, data, off, io, is, bo, bs, x, y, w, h);
        break;
      }
      case 67:  // EMR_SELECTCLIPPATH: what follows is cut to the path
        c.clip_to_path();
        break;
      case 30: {  // EMR_INTERSECTCLIPRECT
        const double l = f.i32(8), t = f.i32(12), r = f.i32(16), b = f.i32(20);
        if (!f.bad) c.clip_to_box(l, t, r, b);
        break;
      }
      case 75: {  // EMR_EXTSELECTCLIPRGN: only the reset (no region, RGN_COPY) is read
        const std::uint32_t bytes = f.u32(8), mode = f.u32(12);
        if (!f.bad && bytes == 0 && mode == 5) c.dc.clip.clear();
        break;
      }
      case 114: {  // EMR_ALPHABLEND: an icon's bitmap, its alpha kept by the DIB
        double x = f.i32(24), y = f.i32(28), w = f.i32(32), h = f.i32(36);
        std::uint64_t io = f.u32(84), is = f.u32(88), bo = f.u32(92), bs = f.u32(96);
        if (!f.bad && is != 0) draw_bitmap(c, data, off, io, is, bo, bs, x, y, w, h);
        break;
      }
      case 81: {  // EMR_STRETCHDIBITS
        double x = f.i32(24), y = f.i32(28);
        // The field layout differs from the blit records above: the blocks are described from 48
        // and the destination size comes after them, at 72.
        std::uint64_t io = f.u32(48), is = f.u32(52), bo = f.u32(56), bs = f.u32(60);
        double w = f.i32(72), h = f.i32(76);
        if (!f.bad) draw_bitmap(c, data, off, io, is, bo, bs, x, y, w, h);
        break;
      }
      case 82: {  // EMR_EXTCREATEFONTINDIRECTW
        std::uint32_t index = f.u32(8);
        double height = f.i32(12), esc = f.i32(20);
        std::int32_t weight = f.i32(28);
        if (f.bad) break;
        Font font;
        font.height = height;
        // The file counts tenths of a degree, so 900 becomes 90.
        font.escapement = esc / 10;
        font.weight = weight;
        // The style bytes and the face name are optional reads: if the data ends before them, the
        // font is still created with defaults or a shorter name.
        font.italic = u8_at(data, off + 32).value_or(0) != 0;
        font.underline = u8_at(data, off + 33).value_or(0) != 0;
        font.face = utf8_of(utf16(data, off + 40, 32, true));
        c.add_object(index, std::move(font));
        break;
      }
      case 83:
      case 84: {  // EMR_EXTTEXTOUTA, EMR_EXTTEXTOUTW
        double x = f.i32(36), y = f.i32(40);
        std::uint64_t count = f.u32(44), str = f.u32(48);
        std::uint32_t options = f.u32(52);
        double l = f.i32(56), t = f.i32(60), r = f.i32(64), b = f.i32(68);
        std::uint64_t adv = f.u32(72);
        if (f.bad) break;
        // Limits one text record to 10,000 units, and to half its size in bytes.
        const std::uint64_t n = std::min({count, kMaxPoints, size / 2, std::uint64_t(10'000)});
        // The background box must be filled before the text, or it would cover it.
        if ((options & 2) && l != r && t != b)
          c.fill_box(Brush{1, c.dc.bk_color}.word(), l, t, r, b);
        std::u32string s;
        const std::uint64_t unit = type == 83 ? 1 : 2;
        if (holds(data, off + str, n * unit)) {
          // Each byte becomes the code point of the same number, so 0xE9 turns into U+00E9. The
          // unsigned cast keeps bytes above 0x7F from becoming negative.
          if (type == 83)
            for (std::uint64_t i = 0; i < n; ++i)
              s += static_cast<char32_t>(static_cast<unsigned char>(data[off + str + i]));
          else
            s = utf16(data, off + str, n, false);
        }
        std::vector<double> advances;
        // The advances are one 32-bit value per unit. If the table is absent or does not fit in
        // the data, the list stays empty and the text is still drawn.
        if (adv != 0 && holds(data, off + adv, n * 4)) {
          advances.reserve(n);
          for (std::uint64_t i = 0; i < n; ++i)
            advances.push_back(*i32_at(data, off + adv + 4 * i));
        }
        c.text(s, advances, x, y);
        break;
      }
      case 93:
      case 94: {  // EMR_CREATEMONOBRUSH, EMR_CREATEDIBPATTERNBRUSHPT
        std::uint32_t index = f.u32(8);
        // The pattern is not decoded; a middle grey stands in for it. The object must still be
        // added, because later records select it by index.
        if (!f.bad) c.add_object(index, Brush{1, {0x80, 0x80, 0x80}});
        break;
      }
      case 95: {  // EMR_EXTCREATEPEN
        std::uint32_t index = f.u32(8), style = f.u32(28), width = f.u32(32);
        std::uint32_t brush_style = f.u32(36);
        Rgb color = f.color(40);
        // Here a brush style of 1 switches the pen off too, besides line style 5.
        if (!f.bad)
          c.add_object(index,
                       Pen{double(width), style, (style & 15) != 5 && brush_style != 1, color});
        break;
      }
      default:
        break;  // ignored on purpose, or not a drawing record
    }
    // Common exit for a failed read in any case above: the result has no frame.
    if (f.bad) {
      play.frame.reset();
      return play;
    }
    if (stop) break;
    off += size;
    // Fewer than 8 bytes cannot hold another type and size, so playback ends normally without
    // counting a further record.
    if (data.size() - off < 8) break;
  }
  play.frame = frame;
  return play;
}

}  // namespace orvel_docx::docx_preview
