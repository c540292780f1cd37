// WMF playback: the frame from the placeable header or the window records,
// object slots, text and polygon parameters, and the cut-off records.
#include <gtest/gtest.h>

#include "docx_preview/metafile.h"
#include "pictures.h"

namespace orvel_docx::docx_preview {
namespace {

using testing::Bytes;
using testing::info_header;
using testing::svg_of;
using testing::Wmf;

std::string play(const Wmf& w, Budgets* budgets = nullptr) {
  Budgets local;
  return svg_of(metafile_preview("image/x-wmf", w.bytes(), budgets ? *budgets : local));
}

std::string view_box(const std::string& svg) {
  auto at = svg.find("viewBox=\"");
  if (at == std::string::npos) return "<none>";
  at += 9;
  return svg.substr(at, svg.find('"', at) - at);
}

TEST(WmfFrame, PlaceableHeaderOrWindowRecords) {
  const struct {
    const char* name;
    Wmf wmf;
    const char* view_box;
  } cases[] = {
      {"the placeable box wins over window records",
       Wmf{std::array<std::int16_t, 4>{0, 0, 1000, 500}, {}}.window_ext(20, 20).rectangle(0, 0, 9,
                                                                                          9),
       "0 0 1000 500"},
      {"a placeable box given right to left",
       Wmf{std::array<std::int16_t, 4>{1000, 500, 0, 0}, {}}.rectangle(0, 0, 9, 9), "0 0 1000 500"},
      {"the window extent alone", Wmf{}.window_ext(400, 300).rectangle(0, 0, 9, 9), "0 0 400 300"},
      {"a negative extent from its origin",
       Wmf{}.window_org(100, 50).window_ext(-400, 300).rectangle(0, 0, 9, 9), "-300 50 400 300"},
      {"no window at all", Wmf{}.rectangle(0, 0, 9, 9), "<none>"},
      {"an origin with no extent", Wmf{}.window_org(5, 5).rectangle(0, 0, 9, 9), "<none>"},
      {"a mapping mode changes nothing",
       Wmf{}.record(0x0103, Bytes().u16(8)).window_ext(400, 300).rectangle(0, 0, 9, 9),
       "0 0 400 300"},
  };
  for (const auto& k : cases) EXPECT_EQ(view_box(play(k.wmf)), k.view_box) << k.name;
}

TEST(WmfRecords, ObjectSlotsAreReusedLowestFirst) {
  Wmf w;
  w.window_ext(100, 100);
  w.record(0x02FA, Bytes().u16(0).i16(1).i16(0).u32(0x0000FF));  // red pen: slot 0
  w.record(0x02FC, Bytes().u16(1).u32(0).u16(0));                // null brush: slot 1
  w.record(0x01F0, Bytes().u16(0));                              // slot 0 freed
  w.record(0x02FA, Bytes().u16(0).i16(1).i16(0).u32(0x00FF00));  // green pen: slot 0 again
  w.record(0x012D, Bytes().u16(0)).record(0x012D, Bytes().u16(1));
  w.rectangle(0, 0, 10, 10);
  std::string svg = play(w);
  EXPECT_NE(svg.find("fill=\"none\" stroke=\"#00ff00\""), std::string::npos) << svg;
}

TEST(WmfRecords, TextAndPolygonParameters) {
  Wmf t;  // an odd length of 3: y at offset 12, x at 14
  t.window_ext(100, 100).record(0x0521, Bytes().u16(3).raw("abc").u8(0).i16(22).i16(11));
  EXPECT_NE(play(t).find("<text x=\"11\" y=\"22\""), std::string::npos) << play(t);

  Wmf x;  // META_EXTTEXTOUT, opaque: the rectangle is filled in the background colour
  x.window_ext(100, 100).record(0x0201, Bytes().u32(0x00332211));
  x.record(0x0A32,
           Bytes().i16(5).i16(4).u16(2).u16(2).i16(0).i16(0).i16(8).i16(8).raw("hi").i16(6).i16(7));
  std::string svg = play(x);
  EXPECT_NE(svg.find("fill=\"#112233\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("<text x=\"4 10\" y=\"5\""), std::string::npos) << svg;

  Wmf p;  // a polygon claiming 1000 points in a 20-word record draws 8
  Bytes pts = Bytes().u16(1000);
  for (int i = 0; i < 8; ++i) pts.i16(i).i16(i);
  p.window_ext(100, 100).record(0x0324, pts);
  svg = play(p);
  EXPECT_NE(svg.find("M0 0 L1 1 L2 2 L3 3 L4 4 L5 5 L6 6 L7 7 Z\""), std::string::npos) << svg;

  Wmf pp;  // META_POLYPOLYGON: one filled path, a close for every list
  pp.window_ext(100, 100).record(0x0538, Bytes().u16(2).u16(2).u16(0).i16(1).i16(1).i16(2).i16(2));
  EXPECT_NE(play(pp).find("d=\"M1 1 L2 2 Z Z \""), std::string::npos);
}

TEST(WmfRecords, CutOffRecordsAndBadHeaders) {
  {
    Wmf w;  // a text colour whose bytes end with the data: no preview
    w.window_ext(10, 10).rectangle(0, 0, 5, 5);
    std::string b = w.bytes();
    b.resize(b.size() - 6);             // drop META_EOF
    b += Bytes().u32(3).u16(0x0209).s;  // the colour would follow
    Budgets budgets;
    EXPECT_FALSE(metafile_preview("image/x-wmf", b, budgets));
    EXPECT_EQ(budgets.records, Budgets{}.records - 3);
  }
  {
    std::string b = Wmf{}.window_ext(10, 10).rectangle(0, 0, 5, 5).bytes();
    b[2] = 8;  // a header size word other than 9
    Budgets budgets;
    EXPECT_FALSE(metafile_preview("image/x-wmf", b, budgets));
    EXPECT_FALSE(metafile_preview("image/x-wmf", b.substr(0, 3), budgets));
  }
  {
    Wmf w;  // a record claiming more than the data holds ends playback, keeping the drawing
    w.window_ext(10, 10).rectangle(0, 0, 5, 5);
    w.records += Bytes().u32(0x10000).u16(0x041B).s;
    w.rectangle(0, 0, 7, 7);
    std::string svg = play(w);
    EXPECT_NE(svg.find("L5 0"), std::string::npos);
    EXPECT_EQ(svg.find("L7 0"), std::string::npos);
  }
}

TEST(WmfRecords, BitmapsAndBlockTransfers) {
  Wmf w;
  w.window_ext(100, 100);
  Bytes dib = Bytes().u32(0xCC0020).i16(0).i16(0).i16(2).i16(1).i16(7).i16(3);
  dib.raw(info_header(2, 1, 24).s).u8(0).u8(0).u8(255).u8(0).u8(255).u8(0).u16(0);
  w.record(0x0940, dib);  // META_DIBBITBLT with a bitmap: height 2 width 1 at (3, 7)
  w.record(0x061D, Bytes().u32(0x00000042).i16(4).i16(4).i16(50).i16(50));  // BLACKNESS
  std::string svg = play(w);
  EXPECT_NE(svg.find("<image x=\"3\" y=\"7\" width=\"1\" height=\"2\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("M50 50 L54 50 L54 54 L50 54 Z\" fill=\"#000000\""), std::string::npos);
}

}  // namespace
}  // namespace orvel_docx::docx_preview
