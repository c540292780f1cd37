// The SVG canvas: number text, escaping, mapping modes, each primitive's
// element text, the object table, saved states and the size limit.
#include "docx_preview/canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvel_docx::docx_preview {
namespace {

TEST(CanvasNumbers, RoundToTwoDecimalsWithoutExponentsOrTrailingNoise) {
  const double inf = std::numeric_limits<double>::infinity();
  // Halves round away from zero (-2.675 gives -2.68, 0.005 gives 0.01), and a value that rounds to
  // zero loses its minus sign. Values too large are held at the ends of the signed 64-bit range,
  // so no exponent or "inf" is written.
  const struct {
    double v;
    const char* text;
  } cases[] = {
      {3, "3"},
      {2.499, "2.5"},
      {-0.001, "0"},
      {1.0 / 3, "0.33"},
      {-2.675, "-2.68"},
      {0.1 + 0.2, "0.3"},
      {1e21, "9223372036854775807"},
      {123456.785, "123456.79"},
      {std::nan(""), "NaN"},
      {inf, "9223372036854775807"},
      {-inf, "-9223372036854775808"},
      {1e300, "9223372036854775807"},
      {0.005, "0.01"},
  };
  for (const auto& c : cases) EXPECT_EQ(n(c.v), c.text) << c.v;
}

TEST(CanvasNumbers, ColoursAndEscapes) {
  // Each channel takes two digits: 10 must give "0a", since a lone "a" would shift the digits
  // after it.
  EXPECT_EQ(color_text({10, 11, 12}), "#0a0b0c");
  EXPECT_EQ(color_text({255, 0, 171}), "#ff00ab");
  // The apostrophe is left alone, so escaped text fits only in attributes quoted with double
  // quotes.
  EXPECT_EQ(esc("a&b<c>\"d'"), "a&amp;b&lt;c&gt;&quot;d'");
  // Input is plain text, not markup: an "&" is escaped even where it seems to start an entity.
  EXPECT_EQ(esc("&lt;"), "&amp;lt;");
}

TEST(CanvasMapping, PageScaleForEveryMode) {
  Canvas c;
  // The two densities differ, so a mode that mixed up the axes would give a wrong number.
  c.px_per_mm_x = 4;
  c.px_per_mm_y = 2;
  c.dc.window_ext = {100, -50};
  c.dc.viewport_ext = {300, 300};
  // Modes 2 to 6 have a fixed unit and an upward y axis, hence the minus signs. Mode 4 counts
  // hundredths of an inch: 0.254 mm * 4 = 1.016 and 0.254 * 2 = 0.508. Mode 8 divides the extents:
  // 300 / 100 = 3 and 300 / -50 = -6. The unknown mode 99 falls back to 1.
  const struct {
    std::uint32_t mode;
    double sx, sy;
  } cases[] = {
      {1, 1, 1},          {2, 0.4, -0.2},       {3, 0.04, -0.02},
      {4, 1.016, -0.508}, {5, 0.1016, -0.0508}, {6, 25.4 / 1440 * 4, -25.4 / 1440 * 2},
      {8, 3, -6},         {7, 3, -3},  // isotropic: the smaller magnitude, signs kept
      {99, 1, 1},
  };
  for (const auto& k : cases) {
    c.dc.map_mode = k.mode;
    auto [sx, sy] = c.page_scale();
    EXPECT_NEAR(sx, k.sx, 1e-12) << k.mode;
    EXPECT_NEAR(sy, k.sy, 1e-12) << k.mode;
  }
  c.dc.map_mode = 8;
  // The guard against dividing by zero; the other axis keeps a usable extent.
  c.dc.window_ext = {0, 10};
  EXPECT_EQ(c.page_scale().first, 1);  // a zero window extent scales by 1
}

TEST(CanvasMapping, PointsGoThroughTransformWindowScaleAndViewport) {
  Canvas c;
  c.dc.map_mode = 8;
  c.dc.world = Xform{2, 0, 0, 1, 10, 0};
  // The origins and extents are chosen so that the order of steps matters. Adding the viewport
  // origin before scaling, for instance, would give x = (7 + 1) * 2 = 16 instead of 15.
  c.dc.window_org = {5, 5};
  c.dc.window_ext = {10, 10};
  c.dc.viewport_ext = {20, 40};
  c.dc.viewport_org = {1, 2};
  Point p = c.pt(1, 1);  // world (12, 1) → minus window (7, -4) → scaled (14, -16) → (15, -14)
  EXPECT_DOUBLE_EQ(p.x, 15);
  EXPECT_DOUBLE_EQ(p.y, -14);
}

TEST(CanvasShapes, ElementTextOfEachPrimitive) {
  Canvas c;
  c.dc.brush = Brush{1, {255, 0, 0}};
  c.dc.pen = Pen{2, 0, true, {0, 0, 255}};
  // The closing "Z" draws the last side, so the first point is not repeated.
  c.poly({{0, 0}, {10, 0}, {10, 5}}, true);
  EXPECT_EQ(c.body,
            "<path d=\"M0 0 L10 0 L10 5 Z\" fill=\"#ff0000\" fill-rule=\"evenodd\" "
            "stroke=\"#0000ff\" stroke-width=\"2\" stroke-linejoin=\"round\"/>\n");
  c.body.clear();
  // Selects the "nonzero" fill rule, seen on the ellipse further down; the open line between them
  // has no fill and so writes no rule.
  c.dc.winding = true;
  c.poly({{0, 0}, {1, 1}}, false);  // open: never filled
  EXPECT_EQ(c.body,
            "<path d=\"M0 0 L1 1 \" fill=\"none\" stroke=\"#0000ff\" stroke-width=\"2\" "
            "stroke-linejoin=\"round\"/>\n");
  c.body.clear();
  // Four curves starting at the rightmost point (4, 1). The control points lie about 0.5523 of a
  // radius along the tangent: 1 + 0.55 = 1.55 in y and 2 + 2 * 0.5523 = 3.1 in x.
  c.ellipse(0, 0, 4, 2);
  // The opening quote of the d attribute is at index 8, so a search from 9 finds the closing one
  // and the comparison covers the outline alone.
  EXPECT_EQ(c.body.substr(0, c.body.find('"', 9) + 1),
            "<path d=\"M4 1 C4 1.55 3.1 2 2 2 C0.9 2 0 1.55 0 1 C0 0.45 0.9 0 2 0 "
            "C3.1 0 4 0.45 4 1 Z\"");
  EXPECT_NE(c.body.find("fill-rule=\"nonzero\""), std::string::npos);
  c.body.clear();
  c.round_rect(0, 0, 10, 10, 0, 4);  // a corner width of 0: a plain polygon
  EXPECT_EQ(c.body.substr(0, 36), "<path d=\"M0 0 L10 0 L10 10 L0 10 Z\" ");
  c.body.clear();
  // The corners arrive in reverse order and are sorted. A corner size of 4 is the full width of
  // its ellipse, so the radius is 2 and the top edge runs from x = 2 to 8.
  c.round_rect(10, 10, 0, 0, 4, 4);
  EXPECT_EQ(c.body.substr(0, 100).find("<path d=\"M2 0 L8 0 C9.1 0 10 0.9 10 2 L10 8 "), 0u)
      << c.body;
}

TEST(CanvasShapes, NothingIsWrittenWithoutFillOrStroke) {
  Canvas c;
  c.dc.brush = Brush{0, {}};
  // Style 5 is the null pen: it draws nothing even though the pen's own flag says that it draws.
  c.dc.pen = Pen{1, 5, true, {}};
  c.poly({{0, 0}, {1, 0}, {1, 1}}, true);
  c.poly({{0, 0}}, false);  // one point: nothing either way
  EXPECT_EQ(c.elements, 0u);
  EXPECT_EQ(c.body, "");
  // With no element written there is no document at all, so a caller can tell an empty picture
  // from a drawn one.
  EXPECT_FALSE(c.svg(Frame{0, 0, 10, 10}));
}

TEST(CanvasShapes, PenWidthDashesAndTheOnePixelFloor) {
  // Width 20 at scale 0.1 is 2 pixels, and the patterns are multiples of that: a dash is 4 widths
  // (8), a dot 1 (2), a gap 2 (4).
  const struct {
    std::uint32_t style;
    double width;
    const char* attrs;
  } cases[] = {
      {0, 1, " stroke-width=\"1\" stroke-linejoin"},  // 1 unit at scale 0.1 is still 1
      {1, 20, " stroke-width=\"2\" stroke-dasharray=\"8 4\""},
      {2, 20, " stroke-dasharray=\"2 4\""},
      {3, 20, " stroke-dasharray=\"8 4 2 4\""},
      {4, 20, " stroke-dasharray=\"8 4 2 4 2 4\""},
      {0x105, 20, " stroke-width=\"2\" stroke-linejoin"},  // only the low 4 bits choose
  };
  for (const auto& k : cases) {
    Canvas c;
    c.dc.map_mode = 2;  // 0.1 mm at 1 pixel per mm: scale 0.1
    c.dc.pen = Pen{k.width, k.style, true, {}};
    c.poly({{0, 0}, {10, 10}}, false);
    if (k.style == 0x105) {
      EXPECT_EQ(c.body, "") << k.style;  // style 5 in the low bits draws nothing
      continue;
    }
    EXPECT_NE(c.body.find(k.attrs), std::string::npos) << k.style << "\n" << c.body;
  }
}

TEST(CanvasShapes, BeziersUseWholeGroupsAndMoveTheCurrentPosition) {
  Canvas c;
  // A curve takes three points, so the fourth is left over and dropped. The current position then
  // ends at (3, 3), not (4, 4).
  c.beziers({{1, 1}, {2, 2}, {3, 3}, {4, 4}}, false, {0, 0});
  EXPECT_EQ(c.body.substr(0, 29), "<path d=\"M0 0 C1 1 2 2 3 3 \" ");
  EXPECT_EQ(c.dc.pos.x, 3);
  // Continuing inside an open path adds to its figure without a new "M".
  c.path = std::string("M9 9 ");
  c.beziers({{5, 5}, {6, 6}, {7, 7}}, true, {0, 0});
  EXPECT_EQ(*c.path, "M9 9 C5 5 6 6 7 7  ");
}

TEST(CanvasPaths, BracketCollectsFigures) {
  Canvas c;
  // An engaged path, even an empty one, is what opens a bracket; from here on figures collect in
  // it instead of going to the body.
  c.path = std::string();
  c.move_to(1, 2);
  c.line_to({{3, 4}, {5, 6}});
  *c.path += "Z ";
  EXPECT_EQ(c.body, "");
  // The first flag asks for the fill and the second for the stroke, as the white fill and
  // stroke="none" show.
  c.finish_path(true, false);
  EXPECT_FALSE(c.path);
  EXPECT_EQ(c.body,
            "<path d=\"M1 2 L3 4 L5 6 Z\" fill=\"#ffffff\" fill-rule=\"evenodd\" "
            "stroke=\"none\" stroke-linejoin=\"round\"/>\n");
  // The position reached inside the bracket outlives it, and the next line_to starts there with
  // "M5 6".
  EXPECT_EQ(c.dc.pos.x, 5);
  // Without a bracket line_to draws from the current position.
  c.body.clear();
  c.line_to({{7, 8}});
  EXPECT_EQ(c.body.substr(0, 21), "<path d=\"M5 6 L7 8 \" ");
}

TEST(CanvasFills, BlockTransfersByTheirTernaryOperation) {
  const struct {
    std::uint32_t rop;
    std::uint8_t brush_kind;
    const char* fill;
  } cases[] = {
      {0x00000042, 1, "#000000"},  // BLACKNESS
      {0x00FF0062, 1, "#ffffff"},  // WHITENESS
      {0x00F00021, 1, "#123456"},  // PATCOPY: the brush
      {0x00F00021, 0, nullptr},    // ... but not a null brush
      {0x00CC0020, 1, nullptr},    // SRCCOPY: needs a source, draws nothing
  };
  for (const auto& k : cases) {
    Canvas c;
    c.dc.brush = Brush{k.brush_kind, {0x12, 0x34, 0x56}};
    c.dc.pen = Pen{3, 0, true, {}};
    // An open bracket would normally catch the rectangle. pattern_fill has to set the path and pen
    // aside, so that the box goes to the body without an outline.
    c.path = std::string("M0 0 ");
    c.pattern_fill(k.rop, 0, 0, 4, 4);
    if (!k.fill) {
      EXPECT_EQ(c.body, "") << k.rop;
      continue;
    }
    EXPECT_NE(c.body.find(std::string("fill=\"") + k.fill + "\""), std::string::npos) << k.rop;
    EXPECT_NE(c.body.find("stroke=\"none\""), std::string::npos);
    // The brush, pen and open path are put back.
    EXPECT_EQ(c.dc.pen.width, 3);
    EXPECT_EQ(c.dc.brush.kind, k.brush_kind);
    EXPECT_EQ(*c.path, "M0 0 ");
  }
}

TEST(CanvasText, ElementTextAndWhatIsDropped) {
  Canvas c;
  // The family name is written between apostrophes inside a double-quoted attribute, so its own
  // apostrophe is dropped and its double quotes are escaped.
  c.dc.font.face = "Tim's \"Roman\"";
  // A negative height is the character size itself, so 20 is written unscaled; a positive one is a
  // cell height and is reduced.
  c.dc.font.height = -20;
  c.dc.font.weight = 700;
  c.dc.font.italic = true;
  c.dc.text_color = {1, 2, 3};
  c.dc.text_align = 24;  // baseline
  // The form feed disappears from the output, as XML 1.0 does not allow that character even when
  // escaped.
  c.text(U"a<b\fc", {}, 5, 6);
  EXPECT_EQ(c.body,
            "<text x=\"5\" y=\"6\" font-family=\"'Tims &quot;Roman&quot;', sans-serif\" "
            "font-size=\"20\" font-weight=\"bold\" font-style=\"italic\" fill=\"#010203\" "
            "text-anchor=\"start\" xml:space=\"preserve\">a&lt;bc</text>\n");
  c.body.clear();
  // Text of blanks alone, or of control characters alone, leaves nothing visible, so no element is
  // written.
  c.text(U"  \t ", {}, 0, 0);
  c.text(U"\x01\x02", {}, 0, 0);
  EXPECT_EQ(c.body, "");
}

TEST(CanvasText, SymbolFontCodesBecomeTheCharactersTheFontDraws) {
  // An equation's Symbol text: byte codes and their private-use forms.
  Canvas c;
  c.dc.font.face = "Symbol";
  c.dc.font.height = -10;
  c.text(U"\u00e5\u00e6\u00f6 \uf0e7\u00e8\u00f8a", {}, 0, 0);
  EXPECT_NE(c.body.find("font-family=\"serif\""), std::string::npos) << c.body;
  EXPECT_NE(c.body.find(">\u2211\u239b\u239e \u239c\u239d\u23a0\u03b1</text>"), std::string::npos)
      << c.body;
  // The equation editor's MT Extra draws its ellipses.
  c.body.clear();
  c.dc.font.face = "MT Extra";
  // Only L, M, N and O are replaced; "A" shows that a letter outside the table passes through.
  c.text(U"LMNOA", {}, 0, 0);
  EXPECT_NE(c.body.find(">\u22ef\u22ee\u22f0\u22f1A</text>"), std::string::npos) << c.body;
  // Other fonts keep their text.
  c.body.clear();
  c.dc.font.face = "Times New Roman";
  // The same code that gave a summation sign above: the replacement depends on the font's face,
  // not on the character alone.
  c.text(U"\u00e5", {}, 0, 0);
  EXPECT_NE(c.body.find(">\u00e5</text>"), std::string::npos) << c.body;
}

TEST(CanvasText, AlignmentSizesAdvancesAndRotation) {
  Canvas c;
  c.dc.font.height = 10;  // a cell height: 0.8 of it
  // The horizontal and vertical choices share one number: 6 centres the text and 8 hangs it from
  // its bottom edge.
  c.dc.text_align = 6 | 8;
  c.text(U"x", {}, 0, 0);
  EXPECT_NE(c.body.find("font-size=\"8\""), std::string::npos);
  EXPECT_NE(c.body.find("text-anchor=\"middle\" dominant-baseline=\"text-after-edge\""),
            std::string::npos);
  c.body.clear();
  c.dc.text_align = 1;  // at the current position
  c.dc.pos = {40, 50};
  // Each advance places the following character: 40, then 40 + 10 = 50, then 50 + 20 = 70. The
  // last one, 30, has nothing to place. The point (0, 0) passed in gives way to the current
  // position.
  c.text(U"abc", {10, 20, 30}, 0, 0);
  EXPECT_NE(c.body.find("<text x=\"40 50 70\" y=\"50\""), std::string::npos) << c.body;
  EXPECT_NE(c.body.find("dominant-baseline=\"text-before-edge\""), std::string::npos);
  c.body.clear();
  c.dc.text_align = 0;
  // Turned text gets a single x instead of a list. The angle changes sign because SVG counts
  // clockwise and the font counts the other way.
  c.dc.font.escapement = 90;
  c.text(U"abc", {10, 20, 30}, 1, 2);
  EXPECT_NE(c.body.find("<text x=\"1\" y=\"2\""), std::string::npos) << c.body;
  EXPECT_NE(c.body.find(" transform=\"rotate(-90 1 2)\""), std::string::npos);
  c.body.clear();
  c.dc.font.height = 0;
  c.dc.world = Xform{1, 0, 0, 0, 0, 0};  // flattened: size 0 draws nothing
  c.text(U"abc", {}, 0, 0);
  EXPECT_EQ(c.body, "");
}

TEST(CanvasBitmaps, ImageElementsAndMirrors) {
  Canvas c;
  // 20 - 40 = -20 becomes the top edge and the height turns positive. The flip is about the
  // picture's centre, x = 10 + 30 / 2 = 25 and y = -20 + 40 / 2 = 0, so it stays in place.
  c.bitmap("PNG", 10, 20, 30, -40);  // the second corner above the first: mirrored in y
  EXPECT_EQ(c.body,
            "<image x=\"10\" y=\"-20\" width=\"30\" height=\"40\" preserveAspectRatio=\"none\" "
            "transform=\"translate(25 0) scale(1 -1) translate(-25 0)\" "
            "href=\"data:image/png;base64,UE5H\"/>\n");
  c.body.clear();
  c.bitmap("PNG", 0, 0, 0, 10);
  EXPECT_EQ(c.body, "");
}

TEST(CanvasObjects, SlotsStockObjectsAndSavedStates) {
  Canvas c;
  // Storing at index 3 grows the table to four slots and leaves 0 to 2 empty, which the automatic
  // placement below relies on.
  c.add_object(3, Pen{5, 0, true, {9, 9, 9}});
  EXPECT_EQ(c.objects.size(), 4u);
  c.add_object(65'536, Pen{});  // beyond the table: dropped
  EXPECT_EQ(c.objects.size(), 4u);
  c.add_object(std::nullopt, Brush{1, {1, 1, 1}});  // the lowest empty slot
  EXPECT_TRUE(std::holds_alternative<Brush>(*c.objects[0]));
  c.select(3);
  EXPECT_EQ(c.dc.pen.width, 5);
  c.select(2);  // empty: nothing
  c.select(70'000);
  EXPECT_EQ(c.dc.pen.width, 5);
  // Stock objects are asked for by number, with the high bit set or, as with 8 below, without it.
  // They need no slot in the table.
  c.select_stock(0x80000004);
  EXPECT_EQ(c.dc.brush.color, (Rgb{0, 0, 0}));
  c.select_stock(0x80000005);
  EXPECT_EQ(c.dc.brush.kind, 0);
  c.select_stock(8);
  EXPECT_FALSE(c.dc.pen.draws);

  Canvas s;
  s.dc.pen.width = 1;
  s.save();
  s.dc.pen.width = 2;
  s.save();
  s.dc.pen.width = 3;
  s.restore(-5);  // two saved: the older comes back and the stack is empty
  EXPECT_EQ(s.dc.pen.width, 1);
  EXPECT_TRUE(s.saved.empty());
  // With nothing saved, restore leaves the present state alone.
  s.restore(1);
  EXPECT_EQ(s.dc.pen.width, 1);
  // The stack stops at 1000 states, so a picture that saves without end cannot use up memory.
  for (int i = 0; i < 1005; ++i) s.save();
  EXPECT_EQ(s.saved.size(), 1000u);
}

TEST(CanvasLimits, TruncatedOutputStopsEveryWriter) {
  Canvas c;
  // Leaves 250 bytes free. The first line fits, but afterwards fewer than 200 remain, so the
  // second is refused and sets the flag.
  c.body.assign(kSvgLimit - 250, ' ');
  c.poly({{0, 0}, {1, 1}}, false);  // fits within the 200-byte reserve
  EXPECT_EQ(c.elements, 1u);
  EXPECT_FALSE(c.truncated);
  c.poly({{0, 0}, {100, 100}, {200, 200}}, false);
  EXPECT_TRUE(c.truncated);
  const auto size = c.body.size();
  c.body.resize(10);  // even with room again nothing is written
  c.text(U"abc", {}, 0, 0);
  c.bitmap("PNG", 0, 0, 1, 1);
  c.poly({{0, 0}, {1, 1}}, false);
  EXPECT_EQ(c.body.size(), 10u);
  EXPECT_NE(size, 0u);

  Canvas p;
  // The limit also holds for a path still being collected. "L1 1 " does not fit in the two bytes
  // left, and no part of it is added.
  p.path = std::string(kSvgLimit - 2, 'M');
  p.line_to({{1, 1}});
  EXPECT_TRUE(p.truncated);
  EXPECT_EQ(p.path->size(), kSvgLimit - 2);
}

TEST(CanvasDocument, SvgWrapsTheBodyInTheFrame) {
  Canvas c;
  c.poly({{0, 0}, {1, 1}}, false);
  // An element has been drawn, so the frame's zero width is the reason that no document comes
  // back.
  EXPECT_FALSE(c.svg(Frame{0, 0, 0, 10}));
  auto svg = c.svg(Frame{-1.5, 0, 80, 40});
  ASSERT_TRUE(svg);
  EXPECT_EQ(svg->substr(0, svg->find('\n')),
            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"-1.5 0 80 40\" "
            "preserveAspectRatio=\"none\" overflow=\"hidden\">");
  EXPECT_EQ(svg->substr(svg->size() - 7), "</svg>\n");
}

}  // namespace
}  // namespace orvel_docx::docx_preview
