// Page-number boxes of headers and footers, and plain text boxes.
#include "docx_shape/text_boxes.h"

#include <gtest/gtest.h>

namespace {

using namespace orvel_docx::docx_shape;

// Puts `content` inside one text box of a drawing and `around` just before that box, so tests can
// add anchoring elements beside it. A fixture that does not parse also gives nullopt, which a case
// expecting no box cannot tell from a refusal.
std::optional<orvel_docx::docx_model::PageBox> box_of(const std::string& content,
                                                      const std::string& around = "") {
  const auto root = parse("<w:drawing>" + around + "<wps:txbx><w:txbxContent>" + content +
                          "</w:txbxContent></wps:txbx></w:drawing>");
  if (!root) return std::nullopt;
  return page_box_of(*root);
}

// A field spread over five runs: begin, instruction, separator, cached result, end. The "3" is the
// result and does not count as text beside the field.
const std::string kComplexPage =
    "<w:r><w:fldChar w:fldCharType='begin'/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>"
    "<w:r><w:fldChar w:fldCharType='separate'/></w:r><w:r><w:t>3</w:t></w:r>"
    "<w:r><w:fldChar w:fldCharType='end'/></w:r>";

// The field has to be the only visible content. Blank text beside it is allowed, but a tab, a
// break, other words or a second field are not. The instruction is matched whatever its case and
// with switches after it, and may be split over several w:instrText. A complex field has to be
// both begun and ended to count.
TEST(PageNumberBoxes, AreTextBoxesHoldingOnlyAPageField) {
  struct Case {
    std::string content;
    bool is_box;
  } cases[] = {
      {"<w:p>" + kComplexPage + "</w:p>", true},
      {"<w:p><w:r><w:t>Page </w:t></w:r>" + kComplexPage + "</w:p>", false},
      {"<w:p><w:r><w:t xml:space='preserve'>  </w:t></w:r>" + kComplexPage + "</w:p>", true},
      {"<w:p><w:fldSimple w:instr='PAGE'><w:r><w:t>ignored text</w:t></w:r></w:fldSimple></w:p>",
       true},
      {"<w:p><w:fldSimple w:instr=' page \\* MERGEFORMAT '/></w:p>", true},
      {"<w:p><w:fldSimple w:instr='Page \\* Arabic'/></w:p>", true},
      {"<w:p><w:fldSimple w:instr='NUMPAGES'/></w:p>", false},
      {"<w:p><w:fldSimple w:instr='PAGE'/><w:fldSimple w:instr='NUMPAGES'/></w:p>", false},
      {"<w:p><w:r><w:fldChar w:fldCharType='begin'/><w:instrText>PAGE</w:instrText></w:r></w:p>",
       false},
      {"<w:p><w:r><w:tab/></w:r>" + kComplexPage + "</w:p>", false},
      {"<w:p><w:r><w:br/></w:r>" + kComplexPage + "</w:p>", false},
      {"<w:p><w:r><w:fldChar w:fldCharType='end'/></w:r></w:p>", false},
      {"<w:p><w:r><w:fldChar w:fldCharType='separate'/></w:r></w:p>", false},
      {"<w:p><w:r><w:fldChar/></w:r></w:p>", false},
      {"<w:p><w:r><w:instrText>PAGE</w:instrText></w:r></w:p>", false},
      // Text inside the instruction part is not a result.
      {"<w:p><w:r><w:fldChar w:fldCharType='begin'/><w:t>x</w:t><w:instrText>PAGE</w:instrText>"
       "<w:fldChar w:fldCharType='end'/></w:r></w:p>",
       false},
      {"<w:p><w:ins><w:smartTag><w:r><w:rPr/><w:fldChar w:fldCharType='begin'/>"
       "<w:instrText>PA</w:instrText><w:instrText>GE</w:instrText><w:fldChar "
       "w:fldCharType='end'/></w:r></w:smartTag></w:ins><w:bookmarkStart/></w:p>",
       true},
      {"<w:p><w:hyperlink><w:fldSimple w:instr='PAGE'/></w:hyperlink></w:p>", false},
  };
  for (const Case& c : cases) EXPECT_EQ(box_of(c.content).has_value(), c.is_box) << c.content;
  // Two text boxes in one picture are refused, even though the first holds a page field and the
  // second is empty.
  const auto two = parse(
      "<w:pict><w:txbxContent><w:p><w:fldSimple w:instr='PAGE'/></w:p></w:txbxContent>"
      "<w:txbxContent><w:p/></w:txbxContent></w:pict>");
  EXPECT_FALSE(page_box_of(*two));
}

TEST(PageNumberBoxes, TakeTheirLookFromTheFirstParagraphAndRun) {
  // The first run has no w:rPr, so the look comes from the first run that has one. Both anchoring
  // forms are given here, to show which of them decides.
  const auto look = box_of(
      "<w:p><w:pPr><w:jc w:val='end'/></w:pPr><w:r><w:t/></w:r><w:r><w:rPr><w:sz w:val='24'/>"
      "<w:color w:val='1F3864'/><w:b/></w:rPr><w:fldSimple w:instr='PAGE'/></w:r></w:p>",
      "<wps:bodyPr anchor='ctr'/><v:shape style='v-text-anchor:bottom'/>");
  ASSERT_TRUE(look);
  EXPECT_EQ(look->align, "right");
  // The v-text-anchor style decides over the bodyPr anchor, which would have centred the text.
  EXPECT_EQ(look->valign, "bottom");
  // w:sz counts half-points, so 24 gives 12 pt.
  EXPECT_EQ(look->size_pt, 12);
  EXPECT_EQ(look->color, "1F3864");
  EXPECT_TRUE(look->bold);

  // Values that cannot be used fall back instead of refusing the box: "both" becomes left, 4000
  // half-points (2000 pt) becomes size 0, an "auto" colour becomes empty, and w:b with val "off"
  // is not bold.
  const auto plain = box_of(
      "<w:p><w:pPr><w:jc w:val='both'/></w:pPr><w:r><w:rPr><w:sz w:val='4000'/>"
      "<w:color w:val='auto'/><w:b w:val='off'/></w:rPr></w:r><w:fldSimple w:instr='PAGE'/>"
      "</w:p>");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->align, "left");
  EXPECT_EQ(plain->valign, "top");
  EXPECT_EQ(plain->size_pt, 0);
  EXPECT_EQ(plain->color, "");
  EXPECT_FALSE(plain->bold);
  EXPECT_EQ(box_of("<w:p><w:r><w:rPr><w:sz w:val='1'/></w:rPr></w:r><w:fldSimple "
                   "w:instr='PAGE'/></w:p>",
                   "<v:rect style='v-text-anchor:middle'/>")
                ->valign,
            "middle");
}

// Takes the w:txbxContent node itself, not the drawing round it. Tabs, breaks and symbols pass,
// while numbering, tracked changes, links, tables and nested drawings make the box not plain.
TEST(PlainTextBoxes, HoldOnlyTextWithHarmlessFormatting) {
  struct Case {
    std::string content;
    bool plain;
  } cases[] = {
      {"<w:p><w:pPr><w:jc w:val='center'/></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t>a</w:t><w:br/>"
       "<w:tab/><w:sym/><w:softHyphen/><w:noBreakHyphen/><w:cr/></w:r><w:proofErr/></w:p>",
       true},
      {"<w:p><w:smartTag><w:r><w:t>a</w:t></w:r><w:smartTagPr/></w:smartTag></w:p>", true},
      {"<w:p><w:r><w:rPr><w:rPrChange><w:rPr/></w:rPrChange></w:rPr></w:r></w:p>", false},
      {"<w:p><w:pPr><w:numPr/></w:pPr></w:p>", false},
      {"<w:p><w:pPr><w:rPr><w:ins/></w:rPr></w:pPr></w:p>", false},
      {"<w:p><w:hyperlink/></w:p>", false},
      {"<w:tbl/>", false},
      {"<w:p><w:r><w:drawing/></w:r></w:p>", false},
  };
  for (const Case& c : cases) {
    const auto root = parse("<w:txbxContent>" + c.content + "</w:txbxContent>");
    EXPECT_EQ(plain_text_box(*root), c.plain) << c.content;
  }
  // Builds a box with `levels` wrappers between paragraph and run. Counting w:txbxContent as depth
  // 0 and w:p as 1, the run sits at levels + 2 and its w:t at levels + 3, so 13 wrappers give
  // depth 16.
  auto nested = [](int levels) {
    std::string open = "<w:txbxContent><w:p>";
    std::string close = "</w:p></w:txbxContent>";
    for (int i = 0; i < levels; ++i) {
      open += "<w:smartTag>";
      // Closing tags go in front, so that they come before the paragraph's own end tag.
      close = "</w:smartTag>" + close;
    }
    return *parse(open + "<w:r><w:t>x</w:t></w:r>" + close);
  };
  EXPECT_TRUE(plain_text_box(nested(13)));   // w:t at depth 16
  EXPECT_FALSE(plain_text_box(nested(14)));  // w:t at depth 17
}

}  // namespace
