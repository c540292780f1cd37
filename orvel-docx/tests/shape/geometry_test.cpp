// Preset and custom geometries as SVG path data.
#include "docx_shape/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "docx_shape/preview.h"

namespace {

using namespace orvel_docx::docx_shape;

// Every preset name drawn, with whether it may be filled.
const std::pair<const char*, bool> kPresets[] = {
    {"rect", true},
    {"frame", true},
    {"bevel", true},
    {"plaque", true},
    {"snip1Rect", true},
    {"snipRoundRect", true},
    {"flowChartProcess", true},
    {"flowChartManualInput", true},
    {"flowChartInternalStorage", true},
    {"flowChartPredefinedProcess", true},
    {"ellipse", true},
    {"sun", true},
    {"moon", true},
    {"donut", true},
    {"cloud", true},
    {"noSmoking", true},
    {"smileyFace", true},
    {"flowChartOr", true},
    {"flowChartConnector", true},
    {"flowChartSummingJunction", true},
    {"cloudCallout", true},
    {"roundRect", true},
    {"round1Rect", true},
    {"round2SameRect", true},
    {"flowChartAlternateProcess", true},
    {"flowChartTerminator", true},
    {"line", false},
    {"straightConnector1", false},
    {"bentConnector2", false},
    {"bentConnector3", false},
    {"bentConnector4", false},
    {"bentConnector5", false},
    {"curvedConnector2", false},
    {"curvedConnector3", false},
    {"curvedConnector4", false},
    {"curvedConnector5", false},
    {"triangle", true},
    {"rtTriangle", true},
    {"flowChartExtract", true},
    {"flowChartMerge", true},
    {"diamond", true},
    {"flowChartDecision", true},
    {"parallelogram", true},
    {"flowChartInputOutput", true},
    {"trapezoid", true},
    {"flowChartManualOperation", true},
    {"hexagon", true},
    {"flowChartPreparation", true},
    {"chevron", true},
    {"homePlate", true},
    {"flowChartOffpageConnector", true},
    {"octagon", true},
    {"plus", true},
    {"cube", true},
    {"pentagon", true},
    {"heptagon", true},
    {"decagon", true},
    {"dodecagon", true},
    {"star4", true},
    {"star5", true},
    {"star6", true},
    {"star7", true},
    {"star8", true},
    {"star10", true},
    {"star12", true},
    {"star16", true},
    {"star24", true},
    {"star32", true},
    {"rightArrow", true},
    {"notchedRightArrow", true},
    {"stripedRightArrow", true},
    {"leftArrow", true},
    {"upArrow", true},
    {"downArrow", true},
    {"leftRightArrow", true},
    {"upDownArrow", true},
    {"callout1", true},
    {"borderCallout1", true},
    {"accentCallout1", true},
    {"wedgeRectCallout", true},
    {"wedgeRoundRectCallout", true},
    {"wedgeEllipseCallout", true},
    {"arc", false},
    {"can", true},
    {"flowChartMagneticDisk", true},
    {"leftBracket", false},
    {"rightBracket", false},
    {"leftBrace", false},
    {"rightBrace", false},
    {"flowChartDocument", true},
    {"heart", true},
};

// The numbers of a path in order.
std::vector<double> numbers(std::string_view path) {
  // Letters and spaces are skipped, so arc radii and flags come out along with the coordinates. A
  // minus always starts a new number, and "10-5" reads as 10 and -5. Exponents are not understood:
  // "1e-5" would come out as 1 and -5.
  std::vector<double> out;
  std::size_t at = 0;
  while (at < path.size()) {
    const char c = path[at];
    if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
      std::size_t end = at + 1;
      while (end < path.size() && ((path[end] >= '0' && path[end] <= '9') || path[end] == '.')) {
        ++end;
      }
      out.push_back(*decimal(path.substr(at, end - at)));
      at = end;
    } else {
      ++at;
    }
  }
  return out;
}

// Draws the presets with their default adjust values in a 200 by 100 box and checks what holds for
// them as a group; exact outlines are left to the next test.
TEST(PresetGeometries, DrawEveryNamedPresetWithinTheBoxOrAtItsWedge) {
  std::set<std::string> seen;
  for (const auto& [name, closed] : kPresets) {
    SCOPED_TRACE(name);
    // The insertion fails on a name already seen, so a preset listed twice is reported.
    EXPECT_TRUE(seen.insert(name).second);
    const auto g = preset(name, {}, 200, 100);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->closed, closed);
    EXPECT_TRUE(g->path.starts_with("M"));
    // SVG has no path command "e", so finding that letter can only mean a number written with an
    // exponent.
    EXPECT_EQ(g->path.find('e'), std::string::npos);  // never an exponent
    EXPECT_EQ(g->path.find("nan"), std::string::npos);
    // Only the callouts reach outside the box, to their tip.
    const bool callout = std::string_view(name).find("allout") != std::string_view::npos;
    // The match on "allout" covers both callout1 and the names with a capital C. Since x and y are
    // not told apart here, heights are held to the width as well.
    for (double n : numbers(g->path)) {
      if (!callout) {
        // The limit is 205: 2% and one unit beyond the width, for outlines that swing slightly
        // past the box.
        EXPECT_LE(n, 200 * 1.02 + 1);
      }
      EXPECT_GE(n, callout ? -100 : 0);
    }
    // Degenerate boxes never fail either.
    EXPECT_TRUE(preset(name, {}, 0, 0));
  }
  // Names match exactly and by case, so "Rect" is unknown although "rect" is drawn.
  for (const char* unknown : {"Rect", "", "star9", "gear6"})
    EXPECT_FALSE(preset(unknown, {}, 1, 1));
}

TEST(PresetGeometries, FollowTheirRecipes) {
  // A preset, the box it is drawn in and the exact path expected, which pins the starting point
  // and direction as well as the outline.
  struct Case {
    const char* name;
    double w, h;
    const char* path;
  } cases[] = {
      {"rightArrow", 100, 40, "M0 10L80 10L80 0L100 20L80 40L80 30L0 30Z"},
      {"leftArrow", 100, 40, "M100 10L20 10L20 0L0 20L20 40L20 30L100 30Z"},
      {"upArrow", 40, 100, "M10 100L10 20L0 20L20 0L40 20L30 20L30 100Z"},
      {"downArrow", 40, 100, "M10 0L10 80L0 80L20 100L40 80L30 80L30 0Z"},
      {"rect", 10, 10, "M0 0H10V10H0Z"},
      {"line", 10, 20, "M0 0L10 20"},
      {"bentConnector3", 10, 20, "M0 0H5V20H10"},
      {"triangle", 10, 20, "M5 0L10 20L0 20Z"},
      {"ellipse", 20, 10, "M0 5A10 5 0 1 0 20 5A10 5 0 1 0 0 5Z"},
      {"roundRect", 100, 60,
       "M10 0H90A10 10 0 0 1 100 10V50A10 10 0 0 1 90 60H10A10 10 0 0 1 0 50V10A10 10 0 0 1 10 0Z"},
      // Tip (w/2 − 0.20833 w, h/2 + 0.625 h) lies below: the wedge leaves the bottom.
      {"wedgeRectCallout", 120, 120, "M0 0L120 0L120 120L45 120L35 135L25 120L0 120Z"},
      // Quarter of the ellipse from the top centre to the middle of the right side.
      {"arc", 100, 50, "M50 0A50 25 0 0 1 100 25"},
      {"leftBracket", 10, 100, "M10 0Q0 0 0 8.33V91.67Q0 100 10 100"},
      {"rightBracket", 10, 100, "M0 0Q10 0 10 8.33V91.67Q10 100 0 100"},
      // Shapes with a hole: the inner outline runs the other way round.
      {"frame", 100, 40, "M0 0H100V40H0ZM5 5V35H95V5Z"},
      {"donut", 100, 40,
       "M0 20A50 20 0 1 0 100 20A50 20 0 1 0 0 20ZM10 20A40 10 0 1 1 90 20A40 10 0 1 1 10 20Z"},
      {"heart", 100, 40,
       "M50 10C50 0 100 0 100 12C100 22 60 30 50 40C40 30 0 22 0 12C0 0 50 0 50 10Z"},
      {"flowChartTerminator", 216, 100,
       "M34.75 0H181.25A34.75 50 0 0 1 181.25 100H34.75A34.75 50 0 0 1 34.75 0Z"},
      {"can", 40, 100,
       "M0 12.5A20 12.5 0 0 1 40 12.5V87.5A20 12.5 0 0 1 0 87.5ZM0 12.5A20 12.5 0 0 0 40 12.5"},
  };
  // No adjust values are given, so the defaults show in the numbers. The right arrow's head is
  // half the shorter side, 20 of 40, and starts at 80; the rounded rectangle's radius is a sixth
  // of 60, 10; the frame's band is an eighth of 40, 5. The rectangular callout's tip is at 60 - 25
  // = 35 and 60 + 75 = 135, with its base from 45 to 25 centred on the tip.
  for (const Case& c : cases) {
    const auto g = preset(c.name, {}, c.w, c.h);
    ASSERT_TRUE(g) << c.name;
    EXPECT_EQ(g->path, c.path) << c.name;
  }
}

TEST(PresetGeometries, StartTheSecondHeadOfALongHeadedDoubleArrowAtTheFirstHead) {
  // Each head is 80% of the shorter side, 24, and two of them do not fit in a width of 30. The
  // second would start at 30 - 24 = 6, behind the end of the first, so it starts at 24 and the
  // shaft shrinks to no length.
  EXPECT_EQ(preset("leftRightArrow", {{"adj2", 80000}}, 30, 40)->path,
            "M0 20L24 0L24 10L24 10L24 0L30 20L24 40L24 30L24 30L24 40Z");
}

TEST(PresetGeometries, PlaceStarsAndPolygonsFromTheirFirstCorner) {
  const auto star5 = numbers(preset("star5", {}, 200, 200)->path);
  // Five tips and five inner corners alternate, two numbers each. The path starts at the top tip
  // and goes clockwise.
  ASSERT_EQ(star5.size(), 20u);  // ten points
  EXPECT_EQ(star5[0], 100);
  EXPECT_EQ(star5[1], 0);
  // Word's star: stretched so that its lower points stand on the bottom.
  EXPECT_NEAR(star5[2], 100 + 0.38196 * 105.146 * std::sin(36 * M_PI / 180), 0.01);
  // The radii are 105.146 across and 110.557 down, and the centre lies at y = 110.557, which puts
  // the top tip at 0. The first inner corner, 36 degrees on at 0.38196 of the radii, is near
  // (123.61, 76.39).
  EXPECT_NEAR(star5[3], 110.557 - 0.38196 * 110.557 * std::cos(36 * M_PI / 180), 0.01);
  // Index 9 is the y of the fifth point, a lower tip at 144 degrees: 110.557 + 110.557 × 0.80902 =
  // 200.
  EXPECT_NEAR(star5[9], 200, 0.01);
  // The adjust value is taken over 50000, so 25000 puts the inner corners at half the radius.
  EXPECT_NEAR(numbers(preset("star5", {{"adj", 25000}}, 200, 200)->path)[2],
              100 + 0.5 * 105.146 * std::sin(36 * M_PI / 180), 0.01);
  const auto pentagon = numbers(preset("pentagon", {}, 100, 100)->path);
  ASSERT_EQ(pentagon.size(), 10u);
  // As x and y pairs from the top corner clockwise: stretched like the star, the pentagon touches
  // all four sides of its box.
  const std::vector<double> corners = {50, 0, 100, 38.197, 80.902, 100, 19.098, 100, 0, 38.197};
  for (std::size_t i = 0; i < corners.size(); ++i) EXPECT_NEAR(pentagon[i], corners[i], 0.01) << i;
  // The decagon begins at the middle of the right side, not at the top.
  EXPECT_EQ(preset("decagon", {}, 100, 100)->path.substr(0, 7), "M100 50");
}

TEST(PresetGeometries, ReadOnlyPlainAdjustValues) {
  const auto root = parse(
      "<a:prstGeom prst='roundRect'><a:avLst><a:gd name='adj' fmla='val 50000'/>"
      "<a:gd name='adj' fmla='val  25000 '/><a:gd name='adj2' fmla='*/ 100000 w 2'/>"
      "<a:gd fmla='val 1'/></a:avLst></a:prstGeom>");
  ASSERT_TRUE(root);
  const Adjust adjust = adjust_of(*root);
  // One entry remains from four guides: the second "adj" replaces the first, the guide with a
  // formula is passed over, and so is the one without a name.
  EXPECT_EQ(adjust.size(), 1u);
  // Extra blanks around the value do no harm.
  EXPECT_EQ(adjust.at("adj"), 25000);
  // A guide of another kind keeps the default.
  const auto kept = adjust_of(*parse(
      "<a:prstGeom><a:avLst><a:gd name='adj' fmla='*/ 100000 w 2'/></a:avLst></a:prstGeom>"));
  // With its only guide passed over, the shape must come out as if no adjust value had been given.
  EXPECT_EQ(preset("roundRect", kept, 100, 60)->path, preset("roundRect", {}, 100, 60)->path);
  // A callout whose tip lies inside is a plain rectangle.
  EXPECT_EQ(preset("wedgeRectCallout", {{"adj1", 0}, {"adj2", 0}}, 10, 10)->path,
            "M0 0L10 0L10 10L0 10Z");
}

// Gives nullopt both for XML that does not parse and for a geometry that is refused. A test that
// expects failure therefore needs a well-formed fixture, or it passes without reaching custom().
std::optional<Geometry> custom_of(const std::string& paths, double w, double h) {
  const auto root = parse("<a:custGeom>" + paths + "</a:custGeom>");
  if (!root) return std::nullopt;
  return custom(*root, w, h);
}

TEST(CustomGeometries, ScaleEachPathIntoTheShape) {
  // The path's own box is 10 by 10 and the shape 100 by 50, so x is multiplied by 10 and y by 5:
  // the control point (10, 5) becomes (100, 25). The unknown command is passed over because the
  // path has others to draw.
  const auto g = custom_of(
      "<a:pathLst><a:path w='10' h='10'><a:moveTo><a:pt x='0' y='0'/></a:moveTo>"
      "<a:lnTo><a:pt x='10' y='0'/></a:lnTo>"
      "<a:cubicBezTo><a:pt x='10' y='5'/><a:pt x='5' y='10'/><a:pt x='0' y='10'/></a:cubicBezTo>"
      "<a:quadBezTo><a:pt x='0' y='5'/><a:pt x='0' y='0'/></a:quadBezTo>"
      "<a:unknown/><a:close/></a:path></a:pathLst>",
      100, 50);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->path, "M0 0L100 0C100 25 50 50 0 50Q0 25 0 0Z");
  EXPECT_TRUE(g->closed);

  // Start at (0, 0); a quarter turn clockwise from angle 180 ends at (r, -r).
  const auto arc = custom_of(
      "<a:pathLst><a:path><a:arcTo wR='10' hR='10' stAng='10800000' swAng='5400000'/></a:path>"
      "</a:pathLst>",
      100, 100);
  ASSERT_TRUE(arc);
  // Angles are in 60000ths of a degree: 10800000 is 180 and 5400000 is 90. The start is the
  // leftmost point of a circle centred on (10, 0), and a quarter turn with y pointing down ends at
  // its top, (10, -10).
  EXPECT_EQ(arc->path, "A10 10 0 0 1 10 -10");
  // Without a close command the geometry is not to be filled.
  EXPECT_FALSE(arc->closed);

  // A path of w 0 uses the shape's width as its box.
  EXPECT_EQ(custom_of("<a:pathLst><a:path w='0' h='0'><a:lnTo><a:pt x='30' y='40'/></a:lnTo>"
                      "</a:path></a:pathLst>",
                      30, 40)
                ->path,
            "L30 40");
}

TEST(CustomGeometries, ReadTheirPointsThroughTheirGuides) {
  // A plus drawn from its formulas: arm = w × adj1, the arms round the centre.
  const auto plus = custom_of(
      "<a:avLst><a:gd name='adj1' fmla='val 20000'/></a:avLst><a:gdLst>"
      "<a:gd name='arm' fmla='*/ w adj1 100000'/><a:gd name='x1' fmla='+- hc 0 arm'/>"
      "<a:gd name='x2' fmla='+- hc arm 0'/><a:gd name='y1' fmla='+- vc 0 arm'/></a:gdLst>"
      "<a:pathLst><a:path><a:moveTo><a:pt x='x1' y='t'/></a:moveTo><a:lnTo><a:pt x='x2' y='0'/>"
      "</a:lnTo><a:lnTo><a:pt x='x2' y='y1'/></a:lnTo><a:lnTo><a:pt x='r' y='y1'/></a:lnTo>"
      "<a:close/></a:path></a:pathLst>",
      200, 100);
  ASSERT_TRUE(plus);
  // Here arm = 200 × 20000 / 100000 = 40, so x1 = 100 - 40 = 60, x2 = 140 and y1 = 50 - 40 = 10.
  // The names hc, vc, t and r are not defined by the fixture; they come from the shape's size.
  // Guides build on earlier ones, arm on adj1 and x1 on arm.
  EXPECT_EQ(plus->path, "M60 0L140 0L140 10L200 10Z");

  // Each operator, and an arc whose radius and angles are guides.
  const auto ops = custom_of(
      "<a:gdLst><a:gd name='a' fmla='pin 0 150 100'/><a:gd name='b' fmla='?: -1 5 7'/>"
      "<a:gd name='c' fmla='mod 3 4 0'/><a:gd name='d' fmla='+/ 10 20 3'/>"
      "<a:gd name='e' fmla='at2 1 1'/><a:gd name='f' fmla='*/ e 1 60000'/>"
      "<a:gd name='g' fmla='sqrt 16'/><a:gd name='k' fmla='max ss wd4'/>"
      "<a:gd name='m' fmla='cat2 10 1 0'/><a:gd name='n' fmla='abs -3'/>"
      "<a:gd name='q' fmla='sin 10 cd4'/><a:gd name='rr' fmla='min 8 9'/></a:gdLst>"
      "<a:pathLst><a:path><a:lnTo><a:pt x='a' y='b'/></a:lnTo><a:lnTo><a:pt x='c' y='d'/>"
      "</a:lnTo><a:lnTo><a:pt x='f' y='g'/></a:lnTo><a:lnTo><a:pt x='k' y='m'/></a:lnTo>"
      "<a:lnTo><a:pt x='n' y='q'/></a:lnTo><a:arcTo wR='rr' hR='rr' stAng='cd2' swAng='cd4'/>"
      "</a:path></a:pathLst>",
      400, 100);
  ASSERT_TRUE(ops);
  // Traced in order: pin holds 150 to 100; a test value of -1 picks the third operand, 7; mod 3 4
  // 0 is the length 5; (10 + 20) / 3 = 10; at2 1 1 is 45 degrees, brought back to 45 by the
  // division by 60000; the square root of 16 is 4; ss and wd4 are both 100; cat2 gives 10. The arc
  // leaves (3, 10) at 180 degrees with radius 8 and ends a quarter turn on, at (11, 2).
  EXPECT_EQ(ops->path, "L100 7L5 10L45 4L100 10L3 10A8 8 0 0 1 11 2");

  // A name no guide gives, or a formula it cannot read, fails the geometry.
  for (const char* bad : {"<a:gdLst/><a:pathLst><a:path><a:lnTo><a:pt x='nowhere' y='0'/>"
                          "</a:lnTo></a:path></a:pathLst>",
                          "<a:gdLst><a:gd name='z' fmla='frobnicate 1'/></a:gdLst><a:pathLst>"
                          "<a:path><a:lnTo><a:pt x='z' y='0'/></a:lnTo></a:path></a:pathLst>"}) {
    // Both fixtures use the bad name in a point. The geometry is given up as a whole rather than
    // drawn with a zero in its place.
    EXPECT_FALSE(custom_of(bad, 10, 10)) << bad;
  }
}

TEST(CustomGeometries, FailWholeOnAnyCommandThatLacksWhatItNeeds) {
  // Missing in turn are the path list, a path, a point, a point's y, two of the three points of a
  // cubic curve and an arc's sweep. The last path has only an unknown command, which is skipped
  // elsewhere but here leaves nothing to draw.
  for (const char* bad : {
           "",
           "<a:pathLst/>",
           "<a:pathLst><a:path><a:lnTo/></a:path></a:pathLst>",
           "<a:pathLst><a:path><a:lnTo><a:pt x='1'/></a:lnTo></a:path></a:pathLst>",
           "<a:pathLst><a:path><a:cubicBezTo><a:pt x='1' y='1'/></a:cubicBezTo></a:path>"
           "</a:pathLst>",
           "<a:pathLst><a:path><a:arcTo wR='1' hR='1' stAng='0'/></a:path></a:pathLst>",
           "<a:pathLst><a:path><a:unknown/></a:path></a:pathLst>",
       }) {
    EXPECT_FALSE(custom_of(bad, 10, 10)) << bad;
  }
  // A close only in a path that is not filled leaves the geometry open.
  const auto open = custom_of(
      "<a:pathLst><a:path fill='none'><a:moveTo><a:pt x='0' y='0'/></a:moveTo><a:close/>"
      "</a:path></a:pathLst>",
      10, 10);
  ASSERT_TRUE(open);
  // The close is still a valid command, so the geometry is drawn; only its permission to be filled
  // is withheld.
  EXPECT_FALSE(open->closed);
}

TEST(CustomGeometries, StopPastTheirCommandLimit) {
  // More commands than a parsed tree can hold: built by hand.
  Node path{"a:path", {}, {}};
  // A close needs no points, which makes it the smallest command to count with.
  for (std::size_t i = 0; i < kMaxCustomCommands; ++i)
    path.kids.push_back(Kid{Node{"a:close", {}, {}}});
  Node list{"a:pathLst", {}, {}};
  // The path is copied into the list and the list into the geometry, so later changes to path or
  // list would not reach the geometry under test.
  list.kids.push_back(Kid{path});
  Node geometry{"a:custGeom", {}, {}};
  geometry.kids.push_back(Kid{list});
  // Exactly the limit is still accepted.
  EXPECT_TRUE(custom(geometry, 1, 1));
  // Reaches into the geometry's own copy of the list and adds a second path with a single command.
  // The limit counts commands over the paths together, so this one more is too many although
  // neither path alone exceeds it.
  std::get<Node>(geometry.kids[0].item)
      .kids.push_back(Kid{Node{"a:path", {}, {Kid{Node{"a:close", {}, {}}}}}});
  EXPECT_FALSE(custom(geometry, 1, 1));
}

TEST(PathBuilders, WriteTheirShapes) {
  EXPECT_EQ(poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), "M0 0L10 0L10 10L0 10Z");
  // Without points there is nothing to move to, and only the closing command is written.
  EXPECT_EQ(poly({}), "Z");
  // Mirroring in a width of 10 turns each x into 10 - x and leaves y alone, including the lone y
  // after V. This is how a left bracket's path gives the right bracket's.
  EXPECT_EQ(mirror("M10 0Q0 0 0 5V95Q0 100 10 100", 10), "M0 0Q10 0 10 5V95Q10 100 0 100");
  // A radius is cut to half the side, 50 to 5 in a box of 10, so that opposite corners do not
  // overlap.
  EXPECT_EQ(round_rect(10, 10, 50), round_rect(10, 10, 5));
  // A negative radius counts as 0.
  EXPECT_EQ(round_rect(10, 10, -3), round_rect(10, 10, 0));
}

}  // namespace
