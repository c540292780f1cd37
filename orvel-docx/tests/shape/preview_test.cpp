// DrawingML previews: numbers, transforms, fills and outlines, markers,
// pictures, groups and canvases, text in shapes, and the preview's frame.
#include "docx_shape/preview.h"

#include <gtest/gtest.h>

#include <limits>

#include "orvel_base/base64.h"

namespace {

using namespace orvel_docx::docx_shape;

// Checks the SVG that DrawingML previews produce by comparing pieces of its text, not rendered
// pixels. XML fixtures go in by three routes: drawing_svg runs the whole preview and unpacks its
// data URL, item_body draws one shape or picture into a fresh Svg, and some tests call the lower
// functions directly. An Svg holds only pointers to its theme and media, so both are set before
// drawing and must outlive it. The shared kTheme is constant; tests that need other styles build
// their own theme. Expected numbers mix units: 12700 EMU make a point and 9525 make a pixel.
const Theme kTheme = Theme::standard();

// The SVG text of a preview, checked to be well-formed on the way.
std::string svg_text(const std::string& url) {
  const std::string prefix = "data:image/svg+xml;base64,";
  // Failures come back as marker strings instead of ending the test, so the caller's own
  // comparison fails and can print what went wrong.
  if (!url.starts_with(prefix)) return "<not an SVG data URL>";
  const auto text = orvel_base::base64::decode(std::string_view(url).substr(prefix.size()));
  if (!text) return "<not base64>";
  // Not fatal: malformed SVG is reported here and the text is still returned, so the caller's
  // checks run as well.
  EXPECT_TRUE(parse(*text)) << *text;
  return *text;
}

// Takes the route through preview, frame and data URL included. The w and h arguments are the
// pixel size; the drawing's own extent, where it has one, is in EMU.
std::string drawing_svg(const std::string& xml, const Media& media = {}, float w = 100,
                        float h = 50) {
  const auto root = parse(xml);
  if (!root) return "<bad fixture>";
  return svg_text(preview(*root, w, h, kTheme, media));
}

// One wps:wsp or pic:pic drawn by `item` into a fresh Svg; the body.
std::string item_body(const std::string& xml, std::optional<Box> box, const Media& media = {},
                      const Theme& theme = kTheme) {
  const auto node = parse(xml);
  if (!node) return "<bad fixture>";
  Svg svg;
  svg.theme = &theme;
  svg.media = &media;
  item(svg, *node, box);
  // Gradients and markers land in defs while paths and text land in body. Joining them lets one
  // search cover both, and lets a test show that something is in neither.
  return svg.defs + svg.body;
}

// Whatever is passed as rest follows the closed spPr as a sibling, which is where a shape's style
// reference belongs.
std::string shape(const std::string& sp_pr, const std::string& rest = "") {
  return "<wps:wsp><wps:spPr>" + sp_pr + "</wps:spPr>" + rest + "</wps:wsp>";
}

// The function f keeps at most two decimals, rounding halves away from zero, so 0.125 gives 0.13.
// Finite values too large for a 64-bit integer stop at its limits, while infinities and NaN become
// 0, so no "inf", "nan" or exponent can reach an SVG attribute.
TEST(PreviewNumbers, AreWrittenShortWithoutExponents) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {12.5, "12.5"},
      {1.005, "1"},  // 100.49999 rounds down
      {-1.255, "-1.25"},
      {0.125, "0.13"},
      {1e15, "1000000000000000"},
      {1e20, "9223372036854775807"},
      {1e-7, "0"},
      {123456789.123, "123456789.12"},
      {1e300, "9223372036854775807"},
      {-1e300, "-9223372036854775808"},
      {std::numeric_limits<double>::quiet_NaN(), "0"},
      {std::numeric_limits<double>::infinity(), "0"},
      {-std::numeric_limits<double>::infinity(), "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(f(c.value), c.text) << c.value;
  // Scale factors need the longer form: with two decimals a factor of 0.004 would become 0 and the
  // content would vanish.
  EXPECT_EQ(six(2), "2.000000");
  EXPECT_EQ(six(1.0 / 3), "0.333333");
}

TEST(PreviewTransforms, PlaceRotateFlipAndScaleIntoTheBox) {
  // The shape's 100 by 50 is doubled to fill the 200 by 100 box. Transforms apply from right to
  // left: scale first, then move the box's centre to the origin, then move it to its place at 100,
  // 50. A rotation or flip would go between the two translations.
  EXPECT_NE(item_body(shape("<a:xfrm><a:off x='0' y='0'/><a:ext cx='100' cy='50'/></a:xfrm>"),
                      Box{0, 0, 200, 100})
                .find("transform=\"translate(100 50) translate(-100 -50) scale(2.000000 "
                      "2.000000)\""),
            std::string::npos);
  // A declared width of 200.5 against a box of 200 must not produce a scale at all.
  EXPECT_EQ(item_body(shape("<a:xfrm><a:ext cx='200.5' cy='100'/></a:xfrm>"), Box{0, 0, 200, 100})
                .find("scale("),
            std::string::npos);
  // DrawingML counts angles in 60000ths of a degree, so 5400000 is 90 degrees. The next case goes
  // past a full turn: -27000000 is -450 degrees, which is written as -90.
  EXPECT_EQ(place(false, false, 0, 0, 10, 10, 5400000 / 60000.0),
            "translate(5 5) rotate(90) translate(-5 -5)");
  EXPECT_EQ(place(false, false, 0, 0, 10, 10, -27000000 / 60000.0),
            "translate(5 5) rotate(-90) translate(-5 -5)");
  EXPECT_EQ(place(true, false, 0, 0, 10, 10, 0), "translate(5 5) scale(-1 1) translate(-5 -5)");
  // A NaN rotation is left out instead of being written. The first translation goes to the centre
  // in the parent, 2 + 5 and 4 + 5, but the second goes back by half the size only, because the
  // content is drawn from 0, 0.
  EXPECT_EQ(place(false, true, 2, 4, 10, 10, std::numeric_limits<double>::quiet_NaN()),
            "translate(7 9) scale(1 -1) translate(-5 -5)");

  // Both spellings of a true flag, "1" and "true", must be read. With no chOff or chExt there is
  // no child frame, so child stays empty.
  const auto rotated = parse("<a:xfrm rot='5400000' flipH='1' flipV='true'/>");
  const Xfrm t = xfrm_of(&*rotated);
  EXPECT_EQ(t.rotation, 90);
  EXPECT_TRUE(t.flip_h && t.flip_v);
  EXPECT_FALSE(t.child);
}

TEST(PreviewTransforms, ScaleAGroupsChildFrameIntoItsBox) {
  const auto g = parse(
      "<wpg:wgp><wpg:grpSpPr><a:xfrm><a:off x='0' y='0'/><a:ext cx='1' cy='1'/>"
      "<a:chOff x='0' y='0'/><a:chExt cx='3' cy='1'/></a:xfrm></wpg:grpSpPr></wpg:wgp>");
  Svg svg;
  svg.theme = &kTheme;
  const Media none;
  svg.media = &none;
  // The child frame is 3 wide in a box 1 wide, so x shrinks to 0.333333 while y stays 1. The last
  // translation takes away the child offset, here 0, 0. A group with no children still opens and
  // closes its element.
  group(svg, *g, Box{0, 0, 1, 1}, 0);
  EXPECT_EQ(svg.body,
            "<g transform=\"translate(0.5 0.5) translate(-0.5 -0.5) scale(0.333333 1) "
            "translate(0 0)\"></g>");

  // A child frame a hundredth of the box: the outline and the text keep
  // their own size (1 point, 11 points), not a hundred times it.
  const auto big = parse(
      "<wpg:wgp><wpg:grpSpPr><a:xfrm><a:off x='0' y='0'/><a:ext cx='1000000' cy='1000000'/>"
      "<a:chOff x='0' y='0'/><a:chExt cx='10000' cy='10000'/></a:xfrm></wpg:grpSpPr>"
      "<wps:wsp><wps:spPr><a:xfrm><a:off x='0' y='0'/><a:ext cx='10000' cy='10000'/></a:xfrm>"
      "<a:ln w='12700'><a:solidFill><a:srgbClr val='000000'/></a:solidFill></a:ln></wps:spPr>"
      "<wps:txbx><w:txbxContent><w:p><w:r><w:t>Hi</w:t></w:r></w:p></w:txbxContent></wps:txbx>"
      "</wps:wsp></wpg:wgp>");
  Svg scaled;
  scaled.theme = &kTheme;
  scaled.media = &none;
  group(scaled, *big, Box{0, 0, 1000000, 1000000}, 0);
  // The group enlarges its content 1000000 / 10000 = 100 times. The 12700 outline is therefore
  // written as 127, and the text's scale from points to EMU drops from 12700 to 127 too, so the
  // font size inside can stay at 11.
  EXPECT_NE(scaled.body.find("stroke-width=\"127\""), std::string::npos) << scaled.body;
  EXPECT_NE(scaled.body.find(" scale(127)\"><text x=\"7.2\""), std::string::npos) << scaled.body;
  EXPECT_NE(scaled.body.find("font-size=\"11\""), std::string::npos) << scaled.body;
  // Were the scale left at the group's value, shapes drawn after the group would get outlines and
  // text of the wrong size.
  EXPECT_EQ(scaled.line_scale, 1) << "the scale ends with its group";
}

TEST(PreviewOutlines, ComeFromTheLineOrTheStylesReference) {
  const std::string ref =
      "<wps:style><a:lnRef idx='1'><a:srgbClr val='FF0000'/></a:lnRef>"
      "</wps:style>";
  const std::string ref0 =
      "<wps:style><a:lnRef idx='0'><a:srgbClr val='FF0000'/></a:lnRef>"
      "</wps:style>";
  // An empty a:ln gives neither width nor colour, so both come from the reference. Index 0, tried
  // next, means no line even though the reference names a colour.
  EXPECT_NE(item_body(shape("<a:ln/>", ref), std::nullopt)
                .find("stroke=\"#ff0000\" stroke-width=\"9525\""),
            std::string::npos);
  EXPECT_NE(item_body(shape("<a:ln/>", ref0), std::nullopt).find("stroke=\"none\""),
            std::string::npos);
  const std::string dashed =
      item_body(shape("<a:ln w='12700'><a:solidFill><a:srgbClr val='000000'/></a:solidFill>"
                      "<a:prstDash val='dash'/></a:ln>"),
                std::nullopt);
  // Dash lengths are multiples of the line width: 4 x 12700 = 50800 drawn, then 3 x 12700 = 38100
  // left open.
  EXPECT_NE(dashed.find("stroke-width=\"12700\" stroke-dasharray=\"50800 38100\""),
            std::string::npos)
      << dashed;
  // A width and a dash do not make a line visible; with no fill in a:ln and no style reference
  // there is no stroke.
  EXPECT_NE(item_body(shape("<a:ln w='12700'><a:prstDash val='dash'/></a:ln>"), std::nullopt)
                .find("stroke=\"none\""),
            std::string::npos);

  // Several rules in one element. The three fills compete and the last one wins, the gradient
  // giving its stop's colour, whereas fill_of follows the first. The width is cut to 254000, which
  // is 20 points.
  const auto ln = parse(
      "<a:ln w='999999999'><a:solidFill><a:srgbClr val='00FF00'><a:alpha val='25000'/>"
      "</a:srgbClr></a:solidFill><a:noFill/><a:gradFill><a:gsLst><a:gs><a:srgbClr val='0000FF'/>"
      "</a:gs></a:gsLst></a:gradFill><a:headEnd type='none'/><a:tailEnd type='oval' w='sm' "
      "len='lg'/></a:ln>");
  const Paint p = line_of(&*ln, std::nullopt, kTheme, false);
  EXPECT_EQ(p.width, 254000);
  // Fatal, as is the check on the tail below, because the lines after them dereference the
  // optional.
  ASSERT_TRUE(p.stroke);
  EXPECT_EQ(colour_text(*p.stroke), "#0000ff");
  // An end of type "none" counts as no end at all, so no marker is made for it.
  EXPECT_FALSE(p.head);
  ASSERT_TRUE(p.tail);
  // End sizes become numbers in multiples of the line width: "sm" is 2 and "lg" is 5.
  EXPECT_EQ(p.tail->width, 2);
  EXPECT_EQ(p.tail->length, 5);
}

TEST(PreviewOutlines, TakeTheThemesLineAndCustomDashes) {
  // A theme's three lines, the second dashed; a shape's style reference
  // draws the one it names in its own colour, under the shape's own line.
  const Theme theme = Theme::read(
      "<a:theme><a:themeElements><a:fmtScheme><a:lnStyleLst>"
      "<a:ln w='6350'><a:solidFill><a:schemeClr val='phClr'/></a:solidFill></a:ln>"
      "<a:ln w='25400'><a:solidFill><a:schemeClr val='phClr'><a:shade val='50000'/></a:schemeClr>"
      "</a:solidFill><a:prstDash val='dash'/></a:ln>"
      "<a:ln w='38100'><a:solidFill><a:schemeClr val='phClr'/></a:solidFill></a:ln>"
      "</a:lnStyleLst></a:fmtScheme></a:themeElements></a:theme>");
  // Stops the test if the lines were not read, since the cases below pick them by a reference
  // index that counts from 1.
  ASSERT_EQ(theme.line_styles.size(), 3u);
  const auto drawn = [&](const std::string& sp_pr, const std::string& idx) {
    return item_body(shape(sp_pr, "<wps:style><a:lnRef idx='" + idx +
                                      "'><a:srgbClr val='FF0000'/></a:lnRef></wps:style>"),
                     std::nullopt, {}, theme);
  };
  // In the theme, phClr stands for the colour of the shape's reference, red here. Shading it by
  // 50000 halves the stored value, 255 to 128, hence #800000. When a shape sets its own width but
  // no dash, it keeps the theme's dash, measured again with the new width: 4 x 12700 = 50800. A
  // custom dash of 300000 is 300 percent, so 3 x 12700 = 38100.
  struct Case {
    const char* what;
    std::string sp_pr, idx, stroke;
  } cases[] = {
      {"the first line, in the reference's colour", "", "1",
       "stroke=\"#ff0000\" stroke-width=\"6350\" transform"},
      {"the second, its colour shaded and dashed", "", "2",
       "stroke=\"#800000\" stroke-width=\"25400\" stroke-dasharray=\"101600 76200\" transform"},
      {"the shape's own width and colour over the theme's",
       "<a:ln w='12700'><a:solidFill>"
       "<a:srgbClr val='0000FF'/></a:solidFill></a:ln>",
       "2", "stroke=\"#0000ff\" stroke-width=\"12700\" stroke-dasharray=\"50800 38100\" transform"},
      {"a custom dash in thousandths of a percent of the width",
       "<a:ln w='12700'><a:custDash><a:ds d='300000' sp='100000'/><a:ds d='100000' "
       "sp='100000'/></a:custDash></a:ln>",
       "3",
       "stroke=\"#ff0000\" stroke-width=\"12700\" stroke-dasharray=\"38100 12700 12700 "
       "12700\" transform"},
      {"an index past the theme's lines: a hairline of the reference", "", "4",
       "stroke=\"#ff0000\" stroke-width=\"9525\" transform"},
  };
  // The expected strings end in "transform", the attribute that follows the stroke's. An unwanted
  // stroke-dasharray in between would break the match, so the undashed rows also prove that no
  // dash is written.
  for (const Case& c : cases) {
    const std::string body = drawn(c.sp_pr, c.idx);
    EXPECT_NE(body.find(c.stroke), std::string::npos) << c.what << "\n" << body;
  }
}

// Each shape_path call looks up the marker it needs by a key held in the Svg, and adds a
// definition only for a new key. The Svg must therefore be shared by the three calls; a fresh one
// for each would start again at m0.
TEST(PreviewOutlines, ShareOneMarkerPerEndKindSizeColourAndPlace) {
  const Media none;
  Svg svg;
  svg.theme = &kTheme;
  svg.media = &none;
  Paint paint;
  paint.stroke = Colour{0, 0, 0, 1};
  paint.width = 10;
  paint.head = LineEnd{"triangle", 3, 3};
  shape_path(svg, "M0 0L1 1", paint, "");
  shape_path(svg, "M0 0L2 2", paint, "");
  // With the head removed, the third path asks for a tail alone. It has the same kind, size and
  // colour, yet needs a second marker because a start marker must point backwards along the path.
  paint.head.reset();
  paint.tail = LineEnd{"triangle", 3, 3};
  shape_path(svg, "M0 0L3 3", paint, "");
  EXPECT_EQ(svg.marker_keys.size(), 2u);
  EXPECT_NE(svg.body.find("marker-start=\"url(#m0)\""), std::string::npos);
  EXPECT_NE(svg.body.find("marker-end=\"url(#m1)\""), std::string::npos);
  // The viewBox matches the end's size of 3 by 3, and strokeWidth units let the line's width
  // enlarge it. The reference point is halfway up, at 1.5, and 0.8 of the way along, at 2.4.
  EXPECT_NE(svg.defs.find("<marker id=\"m1\" viewBox=\"0 0 3 3\" refX=\"2.4\" refY=\"1.5\" "
                          "markerWidth=\"3\" markerHeight=\"3\" markerUnits=\"strokeWidth\" "
                          "orient=\"auto\""),
            std::string::npos)
      << svg.defs;
  EXPECT_NE(svg.defs.find("orient=\"auto-start-reverse\""), std::string::npos);
}

TEST(PreviewFills, FollowTheFirstFillElement) {
  // The kinds "none" and "unspecified" must stay apart, since only the second lets the style's
  // reference decide. A fill element with an unreadable colour is "none", so it does not fall back
  // to the style. A pattern is reduced to its foreground colour, a picture fill to a fixed grey,
  // and a gradient's plain colour is that of its first stop.
  struct Case {
    const char* kids;
    const char* fill;
  } cases[] = {
      {"<a:noFill/><a:solidFill><a:srgbClr val='FF0000'/></a:solidFill>", "none"},
      {"<a:xfrm/><a:solidFill><a:srgbClr val='FF0000'/></a:solidFill>", "#ff0000"},
      {"<a:solidFill><a:srgbClr val='zz'/></a:solidFill>", "none"},
      {"<a:gradFill><a:gsLst><a:gs pos='0'><a:srgbClr val='00FF00'/></a:gs><a:gs pos='1'>"
       "<a:srgbClr val='0000FF'/></a:gs></a:gsLst></a:gradFill>",
       "#00ff00"},
      {"<a:pattFill><a:fgClr><a:srgbClr val='0000FF'/></a:fgClr></a:pattFill>", "#0000ff"},
      {"<a:blipFill/>", "#d9dee6"},
      {"<a:grpFill/>", "none"},
      {"<a:prstGeom prst='rect'/>", "unspecified"},
  };
  for (const Case& c : cases) {
    const auto root = parse(std::string("<k>") + c.kids + "</k>");
    const Fill fill = fill_of(root->kids, kTheme);
    const std::string got = fill.kind == Fill::Kind::unspecified ? "unspecified"
                            : fill.kind == Fill::Kind::none      ? "none"
                                                                 : colour_text(fill.colour);
    EXPECT_EQ(got, c.fill) << c.kids;
  }
  // Unspecified: the style's fill reference decides; an open outline drops it.
  const std::string styled =
      "<wps:style><a:fillRef idx='1'><a:schemeClr val='accent1'/></a:fillRef></wps:style>";
  // The standard theme resolves accent1 to #4472c4.
  EXPECT_NE(item_body(shape("", styled), std::nullopt).find("fill=\"#4472c4\""), std::string::npos);
  EXPECT_NE(
      item_body(shape("<a:prstGeom prst='line'/>", styled), std::nullopt).find("fill=\"none\""),
      std::string::npos);
}

TEST(PreviewFills, DrawGradientsWithTheirStops) {
  // Stops in order of position, along the a:lin angle (90 degrees: top to
  // bottom) in the shape's own pixels; the path fills with the gradient.
  const std::string linear = item_body(
      shape("<a:xfrm><a:ext cx='100000' cy='50000'/></a:xfrm><a:gradFill><a:gsLst><a:gs "
            "pos='100000'><a:srgbClr val='ED7D31'/></a:gs>"
            "<a:gs pos='0'><a:srgbClr val='4472C4'><a:alpha val='50000'/></a:srgbClr></a:gs>"
            "</a:gsLst><a:lin ang='5400000'/></a:gradFill>"),
      std::nullopt);
  // The box is 100000 / 9525 = 10.5 pixels wide and 5.25 high, so a vertical gradient runs down
  // its middle at x = 5.25. The fixture lists the stops in reverse to show that they are sorted,
  // and an alpha of 50000 becomes an opacity of 0.5.
  EXPECT_NE(linear.find("<linearGradient id=\"g0\" gradientUnits=\"userSpaceOnUse\" x1=\"5.25\" "
                        "y1=\"0\" x2=\"5.25\" y2=\"5.25\">"
                        "<stop offset=\"0\" stop-color=\"#4472c4\" stop-opacity=\"0.5\"/>"),
            std::string::npos)
      << linear;
  EXPECT_NE(linear.find("<stop offset=\"1\" stop-color=\"#ed7d31\"/></linearGradient>"),
            std::string::npos)
      << linear;
  // Between them, Word blends in linear light (its PDF of a black-to-white
  // ramp is far lighter than #808080 half way down).
  EXPECT_NE(linear.find("<stop offset=\"0.5\" stop-color=\"#b37893\" stop-opacity=\"0.75\"/>"),
            std::string::npos)
      << linear;
  // Drawn in pixels, which a printed gradient needs: the path scaled down,
  // its transform up.
  EXPECT_NE(
      linear.find("<path d=\"M0 0H10.5V5.25H0Z\" fill=\"url(#g0)\" stroke=\"none\" "
                  "transform=\"translate(50000 25000) translate(-50000 -25000) scale(9525)\""),
      std::string::npos)
      << linear;

  // At 45 degrees on a box twice as wide as tall, the angle stays the
  // shape's own and the gradient spans the box corner to corner; a scaled
  // angle turns with the box.
  const auto turned = [&](std::string_view lin) {
    return item_body(shape("<a:xfrm><a:ext cx='100000' cy='50000'/></a:xfrm><a:gradFill><a:gsLst>"
                           "<a:gs pos='0'><a:srgbClr val='002060'/></a:gs><a:gs pos='100000'>"
                           "<a:srgbClr val='FFFF00'/></a:gs></a:gsLst>" +
                           std::string(lin) + "</a:gradFill>"),
                     std::nullopt);
  };
  // The centre is 5.25, 2.62. Projected on the 45 degree direction, half the box reaches (5.25 +
  // 2.62) / 2 = 3.94 along each axis, which gives 5.25 - 3.94 = 1.31 and 2.62 - 3.94 = -1.31. The
  // ends lie outside the box so that the first and last colours fall exactly on its corners.
  EXPECT_NE(turned("<a:lin ang='2700000' scaled='0'/>")
                .find("gradientUnits=\"userSpaceOnUse\" x1=\"1.31\" y1=\"-1.31\" x2=\"9.19\" "
                      "y2=\"6.56\""),
            std::string::npos)
      << turned("<a:lin ang='2700000' scaled='0'/>");
  // Without gradientUnits the coordinates are fractions of the shape's bounding box, so the angle
  // stretches with it: 0.5 less half the cosine of 45 degrees is 0.15, and 0.85 on the other side.
  EXPECT_NE(turned("<a:lin ang='2700000' scaled='1'/>")
                .find("<linearGradient id=\"g0\" x1=\"0.15\" y1=\"0.15\" x2=\"0.85\" y2=\"0.85\">"),
            std::string::npos)
      << turned("<a:lin ang='2700000' scaled='1'/>");

  // A path gradient runs from its focus outwards.
  const std::string radial = item_body(
      shape("<a:gradFill><a:gsLst><a:gs pos='0'><a:srgbClr val='FFFFFF'/></a:gs><a:gs "
            "pos='100000'><a:srgbClr val='000000'/></a:gs></a:gsLst><a:path path='circle'>"
            "<a:fillToRect l='50000' t='50000' r='50000' b='50000'/></a:path></a:gradFill>"),
      std::nullopt);
  // SVG counts offsets from the centre, so the stops are turned round: the one at 100000, black,
  // comes first. The centre comes from the 50000 insets on all four sides, and the radius 0.71 is
  // half the diagonal of the unit box, just enough to reach its corners.
  EXPECT_NE(radial.find("<radialGradient id=\"g0\" cx=\"0.5\" cy=\"0.5\" r=\"0.71\">"
                        "<stop offset=\"0\" stop-color=\"#000000\"/>"),
            std::string::npos)
      << radial;
  // Half of full linear light is stored as about 188, or bc; averaging the stored values would
  // give 80.
  EXPECT_NE(radial.find("<stop offset=\"0.5\" stop-color=\"#bcbcbc\"/>"), std::string::npos)
      << radial;
  EXPECT_NE(radial.find("<stop offset=\"1\" stop-color=\"#ffffff\"/></radialGradient>"),
            std::string::npos)
      << radial;
  // Two stops of one colour stay that colour all the way.
  const std::string flat =
      item_body(shape("<a:gradFill><a:gsLst><a:gs pos='0'><a:srgbClr val='808080'/></a:gs><a:gs "
                      "pos='100000'><a:srgbClr val='808080'/></a:gs></a:gsLst></a:gradFill>"),
                std::nullopt);
  // The added middle stop goes to linear light and back, and must return to exactly 80 without
  // rounding drift.
  EXPECT_NE(flat.find("<stop offset=\"0.5\" stop-color=\"#808080\"/>"), std::string::npos) << flat;

  // A gradient without a usable stop fills nothing; a solid fill stays a colour.
  const std::string empty = item_body(shape("<a:gradFill><a:gsLst/></a:gradFill>"), std::nullopt);
  EXPECT_EQ(empty.find("Gradient"), std::string::npos) << empty;
  EXPECT_NE(empty.find("fill=\"none\""), std::string::npos) << empty;
  EXPECT_EQ(item_body(shape("<a:solidFill><a:srgbClr val='FF0000'/></a:solidFill>"), std::nullopt)
                .find("url(#"),
            std::string::npos);
}

TEST(PreviewPictures, AreDataUrlsPreviewsOrPlaceholders) {
  // Only the eight bytes of the PNG signature, with no image behind them: enough here, because the
  // expected link carries the same bytes in base64.
  const std::string png = "\x89PNG\r\n\x1a\n";
  const std::string pic =
      "<pic:pic><pic:blipFill><a:blip r:embed='rId1'/></pic:blipFill><pic:spPr><a:xfrm>"
      "<a:ext cx='95250' cy='95250'/></a:xfrm></pic:spPr></pic:pic>";
  const std::string b64 = orvel_base::base64::encode(png);
  // Media is keyed by relationship id, so "rId1" must match the r:embed in the fixture.
  EXPECT_NE(item_body(pic, std::nullopt, {{"rId1", {"image/png", png}}})
                .find("href=\"data:image/png;base64," + b64 + "\""),
            std::string::npos);
  for (const char* unshown : {"image/vnd.ms-photo", "image/x-emf", "image/tiff"}) {
    // Not pictures these decoders can read: the grey placeholder.
    EXPECT_NE(item_body(pic, std::nullopt, {{"rId1", {unshown, "not a picture"}}})
                  .find("fill=\"#eef1f5\" stroke=\"#9aa3b2\""),
              std::string::npos)
        << unshown;
  }
  // An external picture has no media entry.
  EXPECT_NE(item_body(pic, std::nullopt).find("<rect transform="), std::string::npos);
  EXPECT_TRUE(picture_href("image/svg+xml", "<svg/>", 10));
  EXPECT_FALSE(picture_href("image/x-unknown", "x", 10));
}

TEST(PreviewFrames, DrawWhatTheDrawingHoldsOrADashedRectangle) {
  const std::string chart =
      "<w:drawing><wp:inline><wp:extent cx='952500' cy='476250'/><a:graphic><a:graphicData>"
      "<c:chart r:id='rId1'/></a:graphicData></a:graphic></wp:inline></w:drawing>";
  // Compares the whole document, so extra output would fail too. The viewBox is in EMU, 952500
  // being 100 x 9525, while width and height are the pixels asked for. The non-scaling stroke
  // keeps the 4 3 dash in screen units; scaled with the viewBox it would be too small to see.
  EXPECT_EQ(drawing_svg(chart),
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"50\" "
            "viewBox=\"0 0 952500 476250\" preserveAspectRatio=\"none\" overflow=\"visible\">"
            "<rect x=\"0\" y=\"0\" width=\"952500\" height=\"476250\" fill=\"none\" "
            "stroke=\"#9aa3b2\" stroke-dasharray=\"4 3\" vector-effect=\"non-scaling-stroke\"/>"
            "</svg>");
  // Without an extent the pixel size stands in; sizes that are not usable become 1.
  EXPECT_NE(drawing_svg("<w:drawing/>", {}, std::numeric_limits<float>::quiet_NaN(), 1e9f)
                .find("width=\"1\" height=\"20000\" viewBox=\"0 0 9525 190500000\""),
            std::string::npos);
  // A canvas shows its background; with no shape the dashed rectangle too.
  const std::string canvas =
      "<w:drawing><a:graphicData><wpc:wpc><wpc:bg><a:solidFill><a:srgbClr val='FFFF00'/>"
      "</a:solidFill></wpc:bg><wpc:whole/></wpc:wpc></a:graphicData></w:drawing>";
  const std::string drawn = drawing_svg(canvas);
  EXPECT_NE(drawn.find("fill=\"#ffff00\""), std::string::npos);
  EXPECT_NE(drawn.find("stroke-dasharray=\"4 3\""), std::string::npos);
}

TEST(PreviewLimits, SkipItemsPastTheLimitButCloseTheirGroups) {
  std::string xml = "<w:drawing><a:graphicData><wpg:wgp>";
  // One shape more than allowed. An empty wps:wsp still draws a path, so counting paths counts the
  // items drawn.
  for (std::uint32_t i = 0; i < kMaxItems + 1; ++i) xml += "<wps:wsp/>";
  xml += "</wpg:wgp></a:graphicData></w:drawing>";
  const std::string svg = drawing_svg(xml);
  std::size_t paths = 0;
  for (std::size_t at = svg.find("<path"); at != std::string::npos;
       at = svg.find("<path", at + 1)) {
    ++paths;
  }
  EXPECT_EQ(paths, kMaxItems);
  // The skipped shape is the group's last child, so this shows that the group's end tag is still
  // written once the limit is reached.
  EXPECT_NE(svg.find("</g></svg>"), std::string::npos);

  std::string deep = "<w:drawing><a:graphicData>";
  // Nesting has its own limit: of the 34 groups the outer 33 are drawn, and the innermost is
  // skipped along with the shape inside it.
  for (int i = 0; i < 34; ++i) deep += "<wpg:wgp>";
  deep += "<wps:wsp/>";
  for (int i = 0; i < 34; ++i) deep += "</wpg:wgp>";
  deep += "</a:graphicData></w:drawing>";
  const std::string nested = drawing_svg(deep);
  std::size_t groups = 0;
  // The space after "<g" keeps other elements whose names begin with g out of the count.
  for (std::size_t at = nested.find("<g "); at != std::string::npos;
       at = nested.find("<g ", at + 1)) {
    ++groups;
  }
  EXPECT_EQ(groups, 33u);
  EXPECT_EQ(nested.find("<path"), std::string::npos);
}

std::string text_box(const std::string& paragraphs, const std::string& body_pr = "") {
  // The box is 1000000 by 500000 EMU, about 78.7 by 39.4 points. With the default side insets of
  // 7.2 points, 64.3 points are left for a line of text.
  return "<wps:wsp><wps:spPr><a:xfrm><a:ext cx='1000000' cy='500000'/></a:xfrm></wps:spPr>"
         "<wps:txbx><w:txbxContent>" +
         paragraphs + "</w:txbxContent></wps:txbx>" + body_pr + "</wps:wsp>";
}

TEST(PreviewText, LaysOutWordsByHalfTheirSize) {
  const std::string body =
      item_body(text_box("<w:p><w:r><w:t>Hello world</w:t></w:r></w:p>"), std::nullopt);
  // A character counts as half the font size, so "Hello world" takes 11 x 5.5 = 60.5 points and
  // fits the 64.3 available. The text starts at the left inset, 7.2, and its baseline is the top
  // inset of 3.6 plus 11.
  EXPECT_NE(body.find("<text x=\"7.2\" y=\"14.6\" text-anchor=\"start\" xml:space=\"preserve\">"
                      "<tspan font-family=\"sans-serif\" font-size=\"11\" fill=\"#000000\">"
                      "Hello world</tspan></text>"),
            std::string::npos)
      << body;
  // Text is laid out in points, and this scale brings it to the EMU of the shape around it.
  EXPECT_NE(body.find("scale(12700)"), std::string::npos);

  // Too wide for one line: the second word begins the next one.
  const std::string narrow = item_body(
      text_box("<w:p><w:pPr><w:jc w:val='center'/></w:pPr><w:r><w:rPr><w:sz w:val='1'/>"
               "<w:color w:val='auto'/><w:b w:val='false'/><w:i/><w:rFonts w:ascii='A&lt;b;'/>"
               "</w:rPr><w:t>Helloooooooooo wooooooooorld &amp; &lt;x&gt;</w:t></w:r></w:p>",
               "<wps:bodyPr lIns='0' rIns='0' anchor='b'/>"),
      std::nullopt);
  EXPECT_NE(narrow.find("text-anchor=\"middle\""), std::string::npos) << narrow;
  // A w:sz of 1, half a point, is not used and the size falls back to 11, and the colour "auto"
  // becomes black. The bare w:i turns italics on, while w:b with "false" leaves bold off. The font
  // name loses its "<" and ";", which could otherwise break out of the attribute or the font list.
  EXPECT_NE(narrow.find("font-family=\"&apos;Ab&apos;, sans-serif\" font-size=\"11\" "
                        "fill=\"#000000\" font-style=\"italic\">"),
            std::string::npos)
      << narrow;
  EXPECT_EQ(narrow.find("bold"), std::string::npos);
  EXPECT_NE(narrow.find("&amp; &lt;x&gt;"), std::string::npos);
  std::size_t lines = 0;
  for (std::size_t at = narrow.find("<text"); at != std::string::npos;
       at = narrow.find("<text", at + 1)) {
    ++lines;
  }
  // With no side insets about 14 characters fit the 78.7 points. The two long words take a line
  // each, and the short rest no longer fits after the second.
  EXPECT_EQ(lines, 3u);

  // Only white space: nothing drawn.
  EXPECT_EQ(item_body(text_box("<w:p><w:r><w:t>   </w:t><w:br/></w:r></w:p>"), std::nullopt)
                .find("<text"),
            std::string::npos);
}

TEST(PreviewText, TakesTheLookOfItsParagraphAndCharacterStyles) {
  Theme theme = Theme::standard();
  // The fields run colour, size in points, font, bold, italic. An optional without a value, or a
  // size of 0, sets nothing and leaves the layer below in force: "Red" changes colour and slant
  // but keeps the size, font and weight of "Gray".
  theme.paragraph_styles[""] = {"", 12, "Perpetua", std::nullopt, std::nullopt};
  theme.paragraph_styles["Gray"] = {"7F7F7F", 10, "Cambria", true, std::nullopt};
  theme.character_styles["Red"] = {"C00000", 0, "", std::nullopt, true};
  const auto drawn = [&](const std::string& ppr, const std::string& rpr) {
    return item_body(text_box("<w:p>" + ppr + "<w:r>" + rpr + "<w:t>Name</w:t></w:r></w:p>"),
                     std::nullopt, {}, theme);
  };
  // Looks are layered: paragraph style, then character style, then the run's own properties. In
  // the fourth row w:sz 30 counts half-points and gives 15, and w:b with 0 switches off the bold
  // inherited from "Gray", while the italics of "Red" stay.
  struct Case {
    const char* what;
    std::string ppr, rpr, tspan;
  } cases[] = {
      {"no style: the default paragraph style's", "", "",
       "<tspan font-family=\"&apos;Perpetua&apos;, sans-serif\" font-size=\"12\" "
       "fill=\"#000000\">"},
      {"the paragraph style's colour, size, face and weight",
       "<w:pPr><w:pStyle w:val='Gray'/></w:pPr>", "",
       "<tspan font-family=\"&apos;Cambria&apos;, sans-serif\" font-size=\"10\" fill=\"#7f7f7f\" "
       "font-weight=\"bold\">"},
      {"a character style over it", "<w:pPr><w:pStyle w:val='Gray'/></w:pPr>",
       "<w:rPr><w:rStyle w:val='Red'/></w:rPr>",
       "<tspan font-family=\"&apos;Cambria&apos;, sans-serif\" font-size=\"10\" fill=\"#c00000\" "
       "font-weight=\"bold\" font-style=\"italic\">"},
      {"the run's own properties over both", "<w:pPr><w:pStyle w:val='Gray'/></w:pPr>",
       "<w:rPr><w:rStyle w:val='Red'/><w:color w:val='00FF00'/><w:sz w:val='30'/><w:b w:val='0'/>"
       "</w:rPr>",
       "<tspan font-family=\"&apos;Cambria&apos;, sans-serif\" font-size=\"15\" fill=\"#00ff00\" "
       "font-style=\"italic\">"},
      {"a style the document lacks: the default's", "<w:pPr><w:pStyle w:val='Gone'/></w:pPr>", "",
       "<tspan font-family=\"&apos;Perpetua&apos;, sans-serif\" font-size=\"12\" "
       "fill=\"#000000\">"},
  };
  for (const Case& c : cases) {
    const std::string body = drawn(c.ppr, c.rpr);
    // Since the tspan ends in ">" and the text must follow at once, an unexpected extra attribute
    // would fail the match.
    EXPECT_NE(body.find(c.tspan + "Name</tspan>"), std::string::npos) << c.what << "\n" << body;
  }
}

TEST(PreviewText, StopsAtTheCharacterLimit) {
  std::string words;
  for (int i = 0; i < 3000; ++i) words += "word ";
  // At 1 point about 25 words fit a line, so 2,000 words need only some 80 lines, and the
  // character limit is reached well before the line limit.
  const std::string body = item_body(
      text_box("<w:p><w:r><w:rPr><w:sz w:val='2'/></w:rPr><w:t>" + words + "</w:t></w:r></w:p>"),
      std::nullopt);
  std::size_t drawn = 0;
  for (std::size_t at = body.find("word"); at != std::string::npos;
       at = body.find("word", at + 1)) {
    ++drawn;
  }
  EXPECT_EQ(drawn, 2000u);  // 2,000 words of 5 characters make 10,000

  // At 11 points two words fit a line: the 500 lines hold 1,000.
  const std::string tall =
      item_body(text_box("<w:p><w:r><w:t>" + words + "</w:t></w:r></w:p>"), std::nullopt);
  std::size_t lines = 0;
  for (std::size_t at = tall.find("<text"); at != std::string::npos;
       at = tall.find("<text", at + 1)) {
    ++lines;
  }
  // Here the line limit comes first: 1,000 words are only 5,000 characters. The box's height is no
  // limit, as 500 lines of 11 points run far below its 39 points.
  EXPECT_EQ(lines, kMaxBoxLines);
}

}  // namespace
