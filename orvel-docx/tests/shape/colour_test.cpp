// Colours: hexadecimal text, DrawingML colour elements and their modifiers,
// the theme's scheme and VML colour values.
#include "docx_shape/colour.h"

#include <gtest/gtest.h>

#include "docx_shape/preview.h"

namespace {

using namespace orvel_docx::docx_shape;

// The colour text of the first colour among the kids of <k>...</k>, or
// "none"; "@alpha" is added when alpha is below 1.
std::string colour_of(const std::string& kids, const Theme& theme = Theme::standard(),
                      std::optional<Colour> placeholder = std::nullopt) {
  // The kids are wrapped in one k element because a fixture may hold several siblings, or loose
  // text, and a tree has a single root.
  const auto root = parse("<k>" + kids + "</k>");
  // A broken fixture gets its own text rather than "none", since several cases expect "none" and
  // would otherwise pass without a colour ever being read.
  if (!root) return "<bad fixture>";
  const auto c = colour_in(root->kids, theme, placeholder);
  if (!c) return "none";
  std::string text = colour_text(*c);
  // An alpha of 1 or more adds nothing, which is why the case with alpha 150000 expects the bare
  // "#ff0000".
  if (c->alpha < 1) text += "@" + f(c->alpha);
  return text;
}

TEST(Colours, ReadHexadecimalText) {
  EXPECT_EQ(colour_text(Colour{1, 1, 1, 1}), "#ffffff");
  const auto white = hex("#FFF");
  ASSERT_TRUE(white);
  // The short form doubles its digits: F becomes FF, 255 / 255, so the channel is exactly 1.
  EXPECT_EQ(white->g, 1);
  // More than one leading # is accepted; 1f is then 31 and 79 is 121, over 255.
  const auto blue = hex("##1f4e79");
  ASSERT_TRUE(blue);
  EXPECT_DOUBLE_EQ(blue->r, 31 / 255.0);
  EXPECT_DOUBLE_EQ(blue->b, 121 / 255.0);
  EXPECT_TRUE(hex("  00ff00 "));
  // Refused are five and seven digits, six characters that are not hexadecimal, and text with no
  // digits at all.
  for (const char* bad : {"12345", "GGGGGG", "", "#", "1234567"}) EXPECT_FALSE(hex(bad)) << bad;
}

TEST(Colours, ApplyModifiersInTheirOrder) {
  struct Case {
    const char* kids;
    const char* expected;
  } cases[] = {
      {"<a:srgbClr val='FF0000'><a:lumMod val='50000'/></a:srgbClr>", "#800000"},
      {"<a:schemeClr val='bg1'><a:lumMod val='85000'/></a:schemeClr>", "#d9d9d9"},
      {"<a:srgbClr val='000000'><a:tint val='40000'/></a:srgbClr>", "#999999"},
      {"<a:srgbClr val='FFFFFF'><a:shade val='50000'/></a:srgbClr>", "#808080"},
      // A tint written after lumMod still acts first: white at 50% luminance.
      {"<a:srgbClr val='000000'><a:lumMod val='50000'/><a:tint val='0'/></a:srgbClr>", "#808080"},
      {"<a:srgbClr val='4472C4'><a:lumMod val='75000'/><a:lumOff val='25000'/></a:srgbClr>",
       "#7395d3"},
      {"<a:srgbClr val='FF0000'><a:satMod val='0'/></a:srgbClr>", "#808080"},
      {"<a:srgbClr val='FF0000'><a:alpha val='50000'/></a:srgbClr>", "#ff0000@0.5"},
      {"<a:srgbClr val='FF0000'><a:alpha val='150000'/></a:srgbClr>", "#ff0000"},
      {"<a:prstClr val='dkBlue'/>", "#0000ff"},
      {"<a:prstClr val='Red'/>", "#ff0000"},
      {"<a:prstClr val='ltGray'/>", "#808080"},
      {"<a:prstClr val='dk'/>", "none"},
      {"<a:sysClr val='window'/>", "#ffffff"},
      {"<a:sysClr val='windowText'/>", "#000000"},
      {"<a:sysClr val='window' lastClr='zzz'/><a:srgbClr val='00FF00'/>", "#00ff00"},
      {"<a:schemeClr val='phClr'/>", "#000000"},
      {"<a:schemeClr val='accent7'/><a:srgbClr val='0000FF'/>", "#0000ff"},
      {"<a:schemeClr val='tx2'/>", "#44546a"},
      {"<a:scrgbClr r='100000' g='50000'/>", "#ff8000"},
      {"<a:hslClr hue='0' sat='100000' lum='50000'/>", "none"},
      {"text<other/><a:srgbClr val='123456'/>", "#123456"},
  };
  // Worked values: tint 40000 on black keeps 40% of the colour and fills with white, 0.6 × 255 =
  // 153 = 99; shade 50000 on white gives 127.5, rounded up to 80. The missing b of scrgbClr counts
  // as 0. Where the first element gives no colour, as with accent7 or an unreadable lastClr, the
  // search goes on to the next sibling.
  for (const Case& c : cases) EXPECT_EQ(colour_of(c.kids), c.expected) << c.kids;
  // The placeholder stands in for phClr and is then modified: red at shade 50% is 800000. Its
  // alpha of 0.2 is not carried over, or the text would end in "@0.2".
  EXPECT_EQ(colour_of("<a:schemeClr val='phClr'><a:shade val='50000'/></a:schemeClr>",
                      Theme::standard(), Colour{1, 0, 0, 0.2}),
            "#800000");
}

TEST(Colours, ReadTheThemeOverTheDefaults) {
  // The entries differ in how they are read: dk2 takes lastClr, accent1 passes over two colours it
  // cannot use to reach the third, accent2 has nothing usable and keeps its default, and custom1
  // is a name the tests expect to be added.
  const Theme theme = Theme::read(
      "<a:theme xmlns:a='x'><a:themeElements><a:clrScheme name='t'>"
      "<a:dk2><a:sysClr val='windowText' lastClr='000000'/></a:dk2>"
      "<a:accent1><a:hslClr/><a:srgbClr val='zz'/><a:srgbClr val='112233'/></a:accent1>"
      "<a:accent2><a:srgbClr val='nope'/></a:accent2>"
      "<a:custom1><a:srgbClr val='ABCDEF'/></a:custom1>"
      "</a:clrScheme></a:themeElements></a:theme>");
  EXPECT_EQ(colour_text(Colour{theme.colours.at("dk2").r, theme.colours.at("dk2").g,
                               theme.colours.at("dk2").b, 1}),
            "#000000");
  EXPECT_EQ(colour_of("<a:schemeClr val='accent1'/>", theme), "#112233");
  EXPECT_EQ(colour_of("<a:schemeClr val='accent2'/>", theme), "#ed7d31");
  EXPECT_EQ(colour_of("<a:schemeClr val='custom1'/>", theme), "#abcdef");
  // A theme without a scheme, text that is not XML and an empty part give the standard colours, as
  // does a missing part below.
  for (const char* plain : {"<a:theme/>", "not xml", ""}) {
    EXPECT_EQ(colour_of("<a:schemeClr val='dk2'/>", Theme::read(plain)), "#44546a") << plain;
  }
  EXPECT_EQ(colour_of("<a:schemeClr val='dk2'/>", Theme::read(std::nullopt)), "#44546a");
}

TEST(Colours, ReadVmlValues) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"#FF0000 [3204]", "#ff0000"},
      {"Red", "#ff0000"},
      {"windowText", "#000000"},
      {"window", "#ffffff"},
      {"buttonFace", "none"},
      {"", "#000000"},
      {"   ", "#000000"},
      {"#abc", "#aabbcc"},
      {"fill darken(118)", "none"},
      {"#12", "none"},
  };
  // Empty or blank text is black, while a name or formula that cannot be read gives no colour. The
  // bracketed index after a colour is ignored, and abc doubles to aabbcc.
  for (const Case& c : cases) {
    const auto colour = vml_colour(c.text);
    EXPECT_EQ(colour ? colour_text(*colour) : "none", c.expected) << c.text;
  }
}

}  // namespace
