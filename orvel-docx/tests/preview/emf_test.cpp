// EMF playback: the header and frame, the record loop's stops, the records
// the Part names as edge cases, and the budgets the driver settles.
#include <gtest/gtest.h>

#include <cmath>

#include "docx_preview/metafile.h"
#include "pictures.h"

namespace orvel_docx::docx_preview {
namespace {

using testing::Bytes;
using testing::Emf;
using testing::info_header;
using testing::svg_of;

Bytes rect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
  return Bytes().i32(l).i32(t).i32(r).i32(b);
}
Bytes bounds() { return rect(0, 0, 0, 0); }

std::string play(const Emf& emf, Budgets* budgets = nullptr) {
  Budgets local;
  return svg_of(metafile_preview("image/x-emf", emf.bytes(), budgets ? *budgets : local));
}

std::string view_box(const std::string& svg) {
  auto at = svg.find("viewBox=\"");
  if (at == std::string::npos) return "";
  at += 9;
  return svg.substr(at, svg.find('"', at) - at);
}

TEST(EmfHeader, FrameAndDevicePixels) {
  Emf e;
  e.frame[2] = 2000;
  e.frame[3] = 1000;
  e.px[0] = e.px[1] = 400;
  e.mm[0] = e.mm[1] = 100;  // 4 pixels per millimetre
  e.record(43, rect(0, 0, 10, 10)).eof();
  EXPECT_EQ(view_box(play(e)), "0 0 80 40");

  Emf m = e;  // a header of 108 bytes with both micrometre sizes 0: millimetres
  m.micrometres = std::pair{0u, 0u};
  EXPECT_EQ(view_box(play(m)), "0 0 80 40");
  m.micrometres = std::pair{200'000u, 100'000u};  // 2 and 4 pixels per millimetre
  EXPECT_EQ(view_box(play(m)), "0 0 40 40");

  const std::string whole = e.bytes();
  Budgets b;
  EXPECT_FALSE(metafile_preview("image/x-emf", whole.substr(0, 87), b));
  EXPECT_EQ(b.records, Budgets{}.records);  // a refused header counts no record
  std::string bad_sig = whole;
  bad_sig[40] = 'X';
  EXPECT_FALSE(metafile_preview("image/x-emf", bad_sig, b));
  Emf zero = e;
  zero.mm[1] = 0;
  EXPECT_EQ(play(zero), "");
  Emf flat = e;
  flat.frame[3] = 0;  // a frame of no height: nothing to show
  EXPECT_EQ(play(flat), "");
}

TEST(EmfRecords, LoopStopsAndTheirResults) {
  {
    Emf e;  // EOF first: nothing drawn, and what follows is never read
    e.eof().record(43, rect(0, 0, 10, 10));
    EXPECT_EQ(play(e), "");
  }
  {
    Emf e;  // a record of size 6 ends playback with what was drawn
    e.record(43, rect(0, 0, 10, 10));
    e.records += Bytes().u32(43).u32(6).s;
    e.record(43, rect(0, 0, 20, 20));
    std::string svg = play(e);
    EXPECT_NE(svg.find("M0 0 L10 0"), std::string::npos);
    EXPECT_EQ(svg.find("L20 0"), std::string::npos);
  }
  {
    Emf e;  // a handled record whose fields run past the data: no preview
    e.record(43, rect(0, 0, 10, 10));
    e.records += Bytes().u32(43).u32(12).i32(0).s;  // size fits but the fields do not
    Budgets b;
    EXPECT_EQ(play(e, &b), "");
    EXPECT_EQ(b.records, Budgets{}.records - 3);  // the records read still count
  }
}

TEST(EmfRecords, TransformsObjectsPathsAndText) {
  Emf e;
  e.record(35, Bytes().f32(NAN).f32(0).f32(0).f32(1).f32(0).f32(0));  // ignored
  e.record(36, Bytes().f32(2).f32(0).f32(0).f32(2).f32(0).f32(0).i32(4));
  e.record(37, Bytes().u32(0x80000005));  // the null brush
  e.record(43, rect(0, 0, 5, 5));
  EXPECT_NE(play(e).find("<path d=\"M0 0 L10 0 L10 10 L0 10 Z\" fill=\"none\""), std::string::npos);

  Emf p;  // EMR_ABORTPATH is ignored: the bracket stays open for EMR_FILLPATH
  p.record(59, Bytes()).record(27, Bytes().i32(1).i32(1)).record(54, Bytes().i32(4).i32(1));
  p.record(68, Bytes()).record(61, Bytes()).record(62, bounds());
  EXPECT_NE(play(p).find("<path d=\"M1 1 L4 1 Z\" fill=\"#ffffff\""), std::string::npos);

  Emf pp;  // EMR_POLYPOLYGON16 with counts 3 and 0: one path, two closes
  pp.record(91, bounds().u32(2).u32(3).u32(3).u32(0).i16(0).i16(0).i16(5).i16(0).i16(5).i16(5));
  EXPECT_NE(play(pp).find("<path d=\"M0 0 L5 0 L5 5 Z Z \""), std::string::npos);

  Emf t;  // EMR_EXTTEXTOUTW: the string offset past the data draws nothing
  auto text = [](std::uint32_t offset) {
    Bytes b = bounds().u32(1).f32(1).f32(1).i32(3).i32(4).u32(3).u32(offset).u32(0);
    b.i32(0).i32(0).i32(0).i32(0).u32(0);  // rectangle, advances offset
    b.u16('H').u16('i').u16(0xD800).u16(0);
    return b;
  };
  t.record(84, text(76));
  t.record(84, text(0x7FFFFFF0));
  std::string svg = play(t);
  EXPECT_NE(svg.find("xml:space=\"preserve\">Hi\xEF\xBF\xBD</text>"), std::string::npos) << svg;
  EXPECT_EQ(svg.find("</text>"), svg.rfind("</text>"));

  Emf f;  // a created font with its face, escapement and style bytes
  Bytes font = Bytes().u32(1).i32(-30).i32(0).i32(450).i32(0).i32(700).u8(1).u8(1).u16(0);
  font.u32(0);
  for (char ch : std::string("Arial")) font.u16(static_cast<unsigned char>(ch));
  f.record(82, font.pad(40 + 64 - 8)).record(37, Bytes().u32(1));
  f.record(84, text(76));
  svg = play(f);
  EXPECT_NE(svg.find("font-family=\"'Arial', sans-serif\" font-size=\"30\" font-weight=\"bold\" "
                     "font-style=\"italic\" text-decoration=\"underline\""),
            std::string::npos)
      << svg;
  EXPECT_NE(svg.find("transform=\"rotate(-45 3 4)\""), std::string::npos);
}

TEST(EmfRecords, ClampedCountsAndBitmaps) {
  Emf e;  // a polygon claiming four billion points reads what its record holds
  e.record(86, bounds().u32(0xFFFFFFFF).i16(0).i16(0).i16(9).i16(0).i16(9).i16(9));
  EXPECT_NE(play(e).find("M0 0 L9 0 L9 9 Z"), std::string::npos);

  Emf pp;  // list counts past the record end the collection
  pp.record(90, bounds().u32(2).u32(4).u32(2).u32(1000).i16(0).i16(0).i16(3).i16(3).pad(48));
  std::string svg = play(pp);
  EXPECT_NE(svg.find("M0 0 L3 3 "), std::string::npos);

  Emf b;                                      // EMR_STRETCHDIBITS with a 1 × 1 red pixel
  Bytes body = bounds().i32(10).i32(20);      // 8..24 bounds, 24 x, 28 y
  body.i32(0).i32(0).i32(1).i32(1);           // source rectangle
  body.u32(80).u32(40).u32(120).u32(4);       // info at 80, bits at 120
  body.u32(0).u32(0xCC0020).i32(30).i32(40);  // usage, operation, width, height
  body.raw(info_header(1, 1, 24).s).u8(0).u8(0).u8(255).u8(0);
  b.record(81, body);
  svg = play(b);
  EXPECT_NE(svg.find("<image x=\"10\" y=\"20\" width=\"30\" height=\"40\""), std::string::npos)
      << svg;

  Emf icon;  // EMR_ALPHABLEND: an object's icon, drawn at its destination
  Bytes blend = bounds().i32(5).i32(6).i32(7).i32(8).u32(0x01FF0000);  // 24 x, 28 y, 32 w, 36 h
  blend.i32(0).i32(0).pad(68).u32(0).u32(0);  // source place and transform, colour, usage
  blend.u32(108).u32(40).u32(148).u32(4).i32(1).i32(1);  // info at 108, bits at 148
  blend.raw(info_header(1, 1, 32).s).u8(0).u8(0).u8(255).u8(255);
  icon.record(114, blend);
  svg = play(icon);
  EXPECT_NE(svg.find("<image x=\"5\" y=\"6\" width=\"7\" height=\"8\""), std::string::npos) << svg;

  Emf clipped;  // a texture cut to a star's path: EMR_SELECTCLIPPATH, undone by EMR_RESTOREDC
  clipped.record(33, Bytes());
  clipped.record(59, Bytes());
  clipped.record(86, bounds().u32(3).i16(0).i16(0).i16(9).i16(0).i16(9).i16(9));
  clipped.record(60, Bytes());
  clipped.record(67, Bytes().u32(5));
  clipped.record(81, body);
  clipped.record(34, Bytes().i32(-1));
  clipped.record(43, rect(0, 0, 5, 5));
  svg = play(clipped);
  EXPECT_NE(svg.find("<clipPath id=\"c0\"><path d=\"M0 0 L9 0 L9 9 Z\" clip-rule=\"evenodd\"/>"
                     "</clipPath>\n<g clip-path=\"url(#c0)\"><image x=\"10\""),
            std::string::npos)
      << svg;
  EXPECT_NE(svg.find("<path d=\"M0 0 L5 0 L5 5 L0 5 Z\" fill=\"#ffffff\" fill-rule=\"evenodd\" "
                     "stroke=\"#000000\" stroke-width=\"1\" stroke-linejoin"),
            std::string::npos)
      << "restored, the rectangle is not cut: " << svg;

  Emf out;  // blocks outside the data: nothing drawn
  Bytes far = bounds().i32(10).i32(20).i32(0).i32(0).i32(1).i32(1);
  far.u32(80).u32(40).u32(0xFFFFFFF0).u32(4).u32(0).u32(0xCC0020).i32(30).i32(40);
  far.raw(info_header(1, 1, 24).s);
  out.record(81, far);
  EXPECT_EQ(play(out), "");
}

TEST(EmfBudgets, RecordsAndPixelsAreTakenFromTheImport) {
  Emf e;
  for (int i = 0; i < 10; ++i) e.record(43, rect(0, 0, 10, 10));
  e.eof();
  Budgets b;
  b.records = 5;  // the limit stops playback and what was drawn is rendered
  std::string svg = play(e, &b);
  EXPECT_EQ(b.records, 0u);
  EXPECT_NE(svg.find("<path"), std::string::npos);
  Budgets none;
  none.records = 0;
  EXPECT_EQ(play(e, &none), "");

  Emf pic;
  Bytes body = bounds().i32(0).i32(0).i32(0).i32(0).i32(2).i32(2);
  body.u32(80).u32(40).u32(120).u32(16).u32(0).u32(0xCC0020).i32(2).i32(2);
  body.raw(info_header(2, 2, 24).s).pad(72 + 40 + 16);
  pic.record(81, body).eof();
  Budgets p;
  p.pixels = 10;
  EXPECT_NE(play(pic, &p).find("<image"), std::string::npos);
  EXPECT_EQ(p.pixels, 6u);
  p.pixels = 3;  // not enough left for the bitmap: not drawn, nothing spent
  EXPECT_EQ(play(pic, &p), "");
  EXPECT_EQ(p.pixels, 3u);
}

}  // namespace
}  // namespace orvel_docx::docx_preview
