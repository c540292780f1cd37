// VML previews: lengths, pairs, switches and styles, the drawing's size,
// and each kind of element drawn.
#include "docx_shape/vml.h"

#include <gtest/gtest.h>

#include "docx_shape/geometry.h"
#include "orvel_base/base64.h"

namespace {

using namespace orvel_docx::docx_shape;

// The one theme all previews in these tests are drawn with.
const Theme kTheme = Theme::standard();

// The body drawn for a w:pict holding `kids`, through the preview step.
std::string pict_svg(const std::string& kids, const Media& media = {}) {
  // Runs the steps a caller would: parse, size from the top elements, preview, then decode the
  // SVG. Failures come back as short marker strings. Those would satisfy a check that something is
  // not drawn, so such checks are best paired with one for something that is.
  const auto root = parse("<w:pict>" + kids + "</w:pict>");
  if (!root) return "<bad fixture>";
  const auto [w, h] = vml_top_size(root->els());
  // vml_top_size gives points and preview takes pixels, at 96 to 72 points.
  const std::string url = preview(*root, static_cast<float>(w * 96 / 72),
                                  static_cast<float>(h * 96 / 72), kTheme, media);
  // Skips the 26 characters of "data:image/svg+xml;base64,". substr throws if the URL is shorter
  // than that.
  const auto text = orvel_base::base64::decode(std::string_view(url).substr(26));
  if (!text) return "<not base64>";
  // Makes every preview drawn through this helper prove that it is well-formed, whatever the
  // calling test looks for.
  EXPECT_TRUE(parse(*text)) << *text;
  return *text;
}

// A number without a unit is in pixels, so "10" is 10 * 72 / 96 = 7.5 pt. Units are matched in
// lower case only, and percentages and exponents are refused. Lengths beyond 10,000,000 pt either
// way are clamped to that bound, not refused.
TEST(VmlValues, ReadLengthsInPoints) {
  struct Case {
    const char* text;
    std::optional<double> pt;
  } cases[] = {
      {"1in", 72},    {"2.54cm", 72}, {"25.4mm", 72},
      {"10", 7.5},    {"10px", 7.5},  {"12700emu", 1},
      {" -3pt ", -3}, {"1pc", 12},    {"10PT", {}},
      {"50%", {}},    {"1e3pt", {}},  {"20000000pt", 10'000'000},
      {"", {}},       {"pt", {}},     {"-20000000pt", -10'000'000},
  };
  for (const Case& c : cases) {
    const auto got = vml_len(c.text);
    // An empty `pt` means that the text has to be refused, which differs from a length of 0.
    if (c.pt) {
      ASSERT_TRUE(got) << c.text;
      EXPECT_NEAR(*got, *c.pt, 1e-9) << c.text;
    } else {
      EXPECT_FALSE(got) << c.text;
    }
  }
}

TEST(VmlValues, ReadPairsSwitchesAndStyles) {
  // The flag chooses plain numbers; without it each half is read as a length, so "1in" gives 72.
  EXPECT_EQ(vml_pair("10,20", true), (std::pair{10.0, 20.0}));
  // A second half that cannot be read becomes 0, while a missing comma, as in the next check,
  // refuses the pair.
  EXPECT_EQ(vml_pair("1in, x", false), (std::pair{72.0, 0.0}));
  EXPECT_FALSE(vml_pair("10", true));
  EXPECT_TRUE(vml_on("t", false));
  EXPECT_TRUE(vml_on(" 1 ", false));
  EXPECT_FALSE(vml_on("false", true));
  // "True" is not a recognised spelling, so the result is the default passed in, as it is for a
  // missing value.
  EXPECT_TRUE(vml_on("True", true));
  EXPECT_FALSE(vml_on("True", false));
  EXPECT_TRUE(vml_on(std::nullopt, true));
  // A part without a colon is skipped, an empty value is kept as an empty string, and width reads
  // as the last one given, 7pt.
  const auto el = parse("<v:rect style=' Width : 10pt ;bad;height:5pt;width:7pt;;x:'/>");
  const auto style = vml_style(*el);
  EXPECT_EQ(style.at("width"), "7pt");
  EXPECT_EQ(style.at("height"), "5pt");
  EXPECT_EQ(style.at("x"), "");
  EXPECT_EQ(style.count("bad"), 0u);
}

// A shapetype only defines a shape and is passed over. Missing, relative or negative sides each
// become 72 pt. A line is measured between its ends whichever way it runs, with 1 pt as the least
// side, and later elements have no say.
TEST(VmlSizes, ComeFromTheFirstVmlElement) {
  auto size = [](const std::string& kids) {
    const auto root = parse("<w:pict>" + kids + "</w:pict>");
    return vml_top_size(root->els());
  };
  EXPECT_EQ(size("<v:shapetype style='width:1pt'/><v:rect style='width:100pt;height:50pt'/>"),
            (std::pair{100.0, 50.0}));
  EXPECT_EQ(size("<v:rect/>"), (std::pair{72.0, 72.0}));
  EXPECT_EQ(size("<v:rect style='width:50%;height:-3pt'/>"), (std::pair{72.0, 72.0}));
  EXPECT_EQ(size("<v:line from='100pt,50pt' to='0,0'/><v:rect style='width:1pt'/>"),
            (std::pair{100.0, 50.0}));
  EXPECT_EQ(size("<v:line/>"), (std::pair{1.0, 1.0}));
  EXPECT_EQ(size("<o:lock/>"), (std::pair{72.0, 72.0}));
}

// Without attributes a shape is white with a black 0.75 pt outline. Its transform moves the centre
// to the origin, rotates, flips and moves back, so a 10 by 10 box turns about (5, 5). An
// unreadable fillcolor gives white and still hides the v:fill colour, which is used only when the
// attribute is absent.
TEST(VmlShapes, DrawEachKind) {
  struct Case {
    const char* kids;
    // A fragment to find in the SVG, not the whole of it. Polyline points show the effect of
    // context: a bare 10 is pixels at the top level and draws as 7.5, but inside a group it is a
    // group unit and stays 10. The odd last number is dropped, and the polyline has no fill even
    // with filled='t'.
    const char* drawn;
  } cases[] = {
      {"<v:rect style='width:100pt;height:50pt'/>",
       "<path d=\"M0 0H100V50H0Z\" fill=\"#ffffff\" stroke=\"#000000\" stroke-width=\"0.75\" "
       "transform=\"translate(50 25) translate(-50 -25)\"/>"},
      {"<v:rect style='width:10pt;height:10pt;rotation:90fd;flip:x y' filled='f' "
       "strokecolor='red' strokeweight='2pt'/>",
       "<path d=\"M0 0H10V10H0Z\" fill=\"none\" stroke=\"#ff0000\" stroke-width=\"2\" "
       "transform=\"translate(5 5) rotate(90) scale(-1 -1) translate(-5 -5)\"/>"},
      {"<v:oval style='width:20pt;height:10pt' fillcolor='#ff0000 [3204]' stroked='f'/>",
       "<path d=\"M0 5A10 5 0 1 0 20 5A10 5 0 1 0 0 5Z\" fill=\"#ff0000\" stroke=\"none\" "
       "transform=\"translate(10 5) translate(-10 -5)\"/>"},
      {"<v:rect style='width:10pt;height:10pt' fillcolor='fill darken(118)'><v:fill "
       "color='blue'/><v:stroke on='f'/></v:rect>",
       "fill=\"#ffffff\" stroke=\"none\""},
      {"<v:rect style='width:10pt;height:10pt'><v:fill color='blue'/></v:rect>",
       "fill=\"#0000ff\""},
      {"<v:line from='0,0' to='100pt,50pt'/>",
       "<path d=\"M0 0L100 50\" fill=\"none\" stroke=\"#000000\" stroke-width=\"0.75\"/>"},
      {"<v:line from='100pt,50pt' to='0,0'/>", "<path d=\"M100 50L0 0\""},
      {"<v:polyline points='0,0 10,10 20'/>", "<path d=\"M0 0L7.5 7.5\" fill=\"none\""},
      {"<v:group style='width:100pt;height:100pt' coordsize='100,100'><v:polyline "
       "points='0,0 10,10 20' filled='t'/></v:group>",
       "<path d=\"M0 0L10 10\" fill=\"none\""},
      {"<v:shape style='width:10pt;height:10pt'><v:imagedata r:id='rId9'/></v:shape>",
       "<path d=\"M0 0H10V10H0Z\" fill=\"#ffffff\" stroke=\"#000000\""},
      {"<v:line from='0,0' to='10pt,0'><v:stroke startarrow='block' endarrow='none'/></v:line>",
       "marker-start=\"url(#m0)\"/>"},
  };
  for (const Case& c : cases) {
    const std::string svg = pict_svg(c.kids);
    EXPECT_NE(svg.find(c.drawn), std::string::npos) << c.kids << "\n" << svg;
  }
  // Both ends carry an arrow here; the "classic" one is drawn as a notched head, separate from the
  // block one.
  const std::string arrow = pict_svg(
      "<v:line from='0,0' to='10pt,0'><v:stroke startarrow='block' endarrow='classic'/></v:line>");
  EXPECT_NE(arrow.find("<marker id=\"m0\" viewBox=\"0 0 3 3\""), std::string::npos);
  EXPECT_NE(arrow.find("<path d=\"M0 0L3 1.5L0 3L0.9 1.5Z\""), std::string::npos);  // stealth
}

TEST(VmlShapes, DrawTheirTextPathAsTextNotABox) {
  // A watermark: its text stretched over the shape's box in the fill
  // colour at the fill's opacity, the font named without its quotes.
  const std::string mark = pict_svg(
      "<v:shape style='width:400pt;height:100pt;rotation:315' fillcolor='silver' stroked='f'>"
      "<v:fill opacity='.5'/><v:textpath style='font-family:&quot;Calibri&quot;;font-size:1pt' "
      "string='DRAFT &amp; &lt;b&gt;'/></v:shape>");
  // The font size is the box height, 100, not the 1pt of the style, and textLength stretches the
  // line to the box width, 400. The rotation is about the box centre, (200, 50).
  EXPECT_NE(mark.find("<text transform=\"translate(200 50) rotate(315) translate(-200 -50)\" "
                      "x=\"200\" y=\"82\" font-family=\"&apos;Calibri&apos;, sans-serif\" "
                      "font-size=\"100\" text-anchor=\"middle\" textLength=\"400\" "
                      "lengthAdjust=\"spacingAndGlyphs\" fill=\"#c0c0c0\" fill-opacity=\"0.5\" "
                      "xml:space=\"preserve\">DRAFT &amp; &lt;b&gt;</text>"),
            std::string::npos)
      << mark;
  // The text stands in place of the outline, so no path may be drawn behind it.
  EXPECT_EQ(mark.find("<path"), std::string::npos) << mark;
  // A text path with no text is drawn as the shape it is.
  EXPECT_NE(pict_svg("<v:shape style='width:10pt;height:10pt'><v:textpath string=' '/></v:shape>")
                .find("<path d=\"M0 0H10V10H0Z\""),
            std::string::npos);
}

TEST(VmlShapes, DrawTheShadingOfTheirTextBoxTablesAsBands) {
  // A letterhead: three bands, a thin one of a 4 pt mark, a thick one of an
  // 8 pt mark and one of an exact 6 pt row, in a table wider than the box
  // (narrowed to it) and centred; an unshaded cell and the paragraph after
  // the table draw nothing.
  auto row = [](const std::string& fill, const std::string& size, const std::string& tr = "") {
    // An empty paragraph whose mark size, in half-points, is all that gives the row its height.
    const std::string mark =
        "<w:p><w:pPr><w:rPr><w:sz w:val='" + size + "'/></w:rPr></w:pPr></w:p>";
    // Shades only the first of the two cells, so a band at the second column would mean that a
    // fill had leaked across.
    return "<w:tr>" + tr + "<w:tc><w:tcPr><w:shd w:val='clear' w:fill='" + fill + "'/></w:tcPr>" +
           mark + "</w:tc><w:tc>" + mark + "</w:tc></w:tr>";
  };
  // The two columns of 3000 twips make 300 pt in a 200 pt box, so each narrows to 100 and centring
  // leaves the table at x = 0. The inset puts the first row at y = 2.
  const std::string svg = pict_svg(
      "<v:rect style='width:200pt;height:30pt' filled='f' stroked='f'><v:textbox "
      "inset='0,2pt,0,0'><w:txbxContent><w:tbl><w:tblPr><w:jc w:val='center'/></w:tblPr>"
      "<w:tblGrid><w:gridCol w:w='3000'/><w:gridCol w:w='3000'/></w:tblGrid>" +
      row("F4B29B", "8") + row("D34817", "16") +
      row("918485", "40", "<w:trPr><w:trHeight w:val='120' w:hRule='exact'/></w:trPr>") +
      row("auto", "8") + "</w:tbl><w:p/></w:txbxContent></v:textbox></v:rect>");
  // Starts by closing the fill's quote. The bands carry the same transform as the rectangle, so
  // they turn with it.
  const std::string place = "\" transform=\"translate(100 15) translate(-100 -15)\"/>";
  // Rows stack: 4 pt and 8 pt marks take 1.15 times their size, 4.6 and 9.2, giving tops of 2, 6.6
  // and 15.8. The third is exactly 120 twips, 6 pt, although its mark is 20 pt.
  for (const std::string& band : {
           "<rect x=\"0\" y=\"2\" width=\"100\" height=\"4.6\" fill=\"#f4b29b" + place,
           "<rect x=\"0\" y=\"6.6\" width=\"100\" height=\"9.2\" fill=\"#d34817" + place,
           "<rect x=\"0\" y=\"15.8\" width=\"100\" height=\"6\" fill=\"#918485" + place,
       }) {
    EXPECT_NE(svg.find(band), std::string::npos) << band << "\n" << svg;
  }
  EXPECT_EQ(svg.find("<rect x=\"100\""), std::string::npos) << svg;
  // 15.8 + 6 = 21.8 is where the last row starts; its "auto" fill draws no band.
  EXPECT_EQ(svg.find("<rect x=\"0\" y=\"21.8\""), std::string::npos) << svg;
}

// Dash lengths are multiples of the line weight, so "2 1" at 2 pt becomes "4 2" and the named
// "dash", 4 on and 3 off, becomes "8 6". An unknown name, a pattern of zeros or one with a
// negative length leaves the line solid.
TEST(VmlShapes, DashTheirOutlineAsTheirStrokeSays) {
  struct Case {
    const char* dashstyle;
    const char* dash;  // at a 2 pt line; empty for solid
  } cases[] = {
      {"dash", "8 6"},     {"longDashDot", "16 6 2 6"},
      {"shortdot", "2 2"}, {"2 1", "4 2"},
      {"solid", ""},       {"zigzag", ""},
      {"0 0", ""},         {"1 -1", ""},
  };
  for (const Case& c : cases) {
    const std::string svg = pict_svg(
        "<v:rect style='width:100pt;height:50pt' strokeweight='2pt'><v:stroke "
        "dashstyle='" +
        std::string(c.dashstyle) + "'/></v:rect>");
    // Tests the first character, so an empty expectation takes the solid branch.
    if (*c.dash) {
      EXPECT_NE(svg.find("stroke-width=\"2\" stroke-dasharray=\"" + std::string(c.dash) + "\""),
                std::string::npos)
          << c.dashstyle << "\n"
          << svg;
    } else {
      EXPECT_EQ(svg.find("stroke-dasharray"), std::string::npos) << c.dashstyle << "\n" << svg;
    }
  }
}

// The fraction applies to the shorter side: 0.3 of 50 is a radius of 15. A trailing "f" means
// 65536ths, so 21845f is about a third. Results are held between 0 and 0.5, as a larger radius
// would pass the middle of the side. Unreadable text gives 0.2, but an unreadable number before
// "f" gives 10923 / 65536.
TEST(VmlShapes, RoundTheirCornersByArcsize) {
  struct Case {
    const char* arcsize;
    double fraction;
  } cases[] = {
      {"0.3", 0.3},
      {"25%", 0.25},
      {"21845f", 21845.0 / 65536},
      {"xf", 10923.0 / 65536},
      {"abc", 0.2},
      {"0.9", 0.5},
      {"-1", 0},
  };
  for (const Case& c : cases) {
    const std::string svg = pict_svg(std::string("<v:roundrect style='width:100pt;height:50pt' "
                                                 "arcsize='") +
                                     c.arcsize + "'/>");
    // The expected path comes from round_rect itself, so this checks the radius handed to it, not
    // the shape of the path.
    EXPECT_NE(svg.find("d=\"" + round_rect(100, 50, 50 * c.fraction) + "\""), std::string::npos)
        << c.arcsize << "\n"
        << svg;
  }
  // A negative side inside a group: square corners, and no failure.
  const std::string negative = pict_svg(
      "<v:group style='width:100pt;height:100pt'><v:roundrect "
      "style='left:0;top:0;width:-40;height:20'/></v:group>");
  EXPECT_NE(negative.find("d=\"" + round_rect(-40, 20, 0) + "\""), std::string::npos) << negative;
}

TEST(VmlGroups, MapTheirCoordinateSpaceAndStopAt33Levels) {
  // Each axis is scaled by itself: 100 / 2000 = 0.05 across and 100 / 1000 = 0.1 down.
  EXPECT_NE(pict_svg("<v:group style='width:100pt;height:100pt' coordsize='2000,1000'/>")
                .find(" scale(0.050000 0.100000) translate(0 0)"),
            std::string::npos);
  // A zero coordsize gives a scale of 1, which avoids dividing by zero. The origin is subtracted,
  // so its signs turn round.
  EXPECT_NE(pict_svg("<v:group style='width:100pt;height:100pt' coordsize='0,0' "
                     "coordorigin='10,-20'/>")
                .find(" scale(1.000000 1.000000) translate(-10 20)"),
            std::string::npos);
  // An outline weight stays in points whatever the group's coordinate space.
  EXPECT_NE(pict_svg("<v:group style='width:100pt;height:100pt' coordsize='10000,10000'><v:rect "
                     "style='width:5000;height:5000' strokeweight='2pt'/></v:group>")
                .find("stroke-width=\"200\""),
            std::string::npos);
  // One group more than the limit, with a rectangle at the very bottom. The 34th group is dropped
  // with its contents, so the rectangle is never reached.
  std::string deep;
  for (int i = 0; i < 34; ++i) deep += "<v:group style='width:10;height:10'>";
  deep += "<v:rect/>";
  for (int i = 0; i < 34; ++i) deep += "</v:group>";
  const std::string svg = pict_svg(deep);
  std::size_t groups = 0;
  // Counts opening tags, stepping one character on so that the same tag is not found again.
  for (std::size_t at = svg.find("<g "); at != std::string::npos; at = svg.find("<g ", at + 1)) {
    ++groups;
  }
  EXPECT_EQ(groups, 33u);
  EXPECT_EQ(svg.find("<path"), std::string::npos);
  EXPECT_NE(svg.find("stroke-dasharray=\"4 3\""), std::string::npos);  // nothing drawn
}

TEST(VmlPictures, ShowTheirMediaInPlace) {
  // Only the six signature bytes. They are embedded as given, and six bytes encode to eight base64
  // characters without padding.
  const std::string gif = "GIF89a";
  const std::string svg =
      pict_svg("<v:shape style='width:30pt;height:15pt'><v:imagedata o:relid='rId3'/></v:shape>",
               {{"rId3", {"image/gif", gif}}});
  // The picture is stretched to the 30 by 15 box, its type taken from the media entry and not from
  // the bytes.
  EXPECT_NE(svg.find("<image transform=\"translate(15 7.5) translate(-15 -7.5)\" x=\"0\" y=\"0\" "
                     "width=\"30\" height=\"15\" preserveAspectRatio=\"none\" "
                     "href=\"data:image/gif;base64,R0lGODlh\"/>"),
            std::string::npos)
      << svg;

  // A washed-out watermark: contrast 0.3 round mid-grey, brightened by 0.35.
  const std::string pale = pict_svg(
      "<v:shape style='width:30pt;height:15pt'><v:imagedata o:relid='rId3' gain='19661f' "
      "blacklevel='22938f'/></v:shape>",
      {{"rId3", {"image/gif", gif}}});
  // 19661 / 65536 is 0.3 and 22938 / 65536 is 0.35. Contrast about mid-grey makes the intercept
  // 0.5 - 0.5 * 0.3 + 0.35 = 0.7.
  EXPECT_NE(pale.find("<filter id=\"w0\" color-interpolation-filters=\"sRGB\"><feComponentTransfer>"
                      "<feFuncR type=\"linear\" slope=\"0.3\" intercept=\"0.7\"/>"),
            std::string::npos)
      << pale;
  EXPECT_NE(pale.find("preserveAspectRatio=\"none\" filter=\"url(#w0)\" href="), std::string::npos)
      << pale;
  // Plain fractions read as they are; the defaults leave the picture alone.
  EXPECT_NE(pict_svg("<v:shape style='width:30pt;height:15pt'><v:imagedata o:relid='rId3' "
                     "gain='0.5' blacklevel='0'/></v:shape>",
                     {{"rId3", {"image/gif", gif}}})
                .find("slope=\"0.5\" intercept=\"0.25\""),
            std::string::npos);
  // 65536f is a gain of 1 and 0f adds nothing, so the filter would change no colour and is left
  // out.
  EXPECT_EQ(pict_svg("<v:shape style='width:30pt;height:15pt'><v:imagedata o:relid='rId3' "
                     "gain='65536f' blacklevel='0f'/></v:shape>",
                     {{"rId3", {"image/gif", gif}}})
                .find("<filter"),
            std::string::npos);
}

}  // namespace
