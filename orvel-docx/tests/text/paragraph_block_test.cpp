#include "docx_text/paragraph_block.h"

#include <gtest/gtest.h>

#include "docx_common/style_rules.h"
#include "docx_text/list_items.h"

// Paragraphs are written as {runs, kept, bookmarks} with the rest left out.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using namespace orvel_docx::docx_import;
using orvel_docx::docx_model::Block;
using ModelRun = orvel_docx::docx_model::Run;
using orvel_docx::docx_styles::Line;
using orvel_docx::docx_styles::ParaProps;
using orvel_docx::docx_styles::Styles;

TEST(MapStyle, NamesTheEditorStyleForAWordStyleId) {
  const std::pair<const char*, const char*> cases[] = {
      {"Heading2", "Heading2"},     {"heading 2", "Heading2"},
      {"Heading8", "Heading6"},     {"HeadingFoo", "Heading6"},
      {"Heading", "Heading6"},      {"Normal", "Body"},
      {"MyQuote", "Body"},          {"", "Body"},
      {"IntenseQuote", "Quote"},    {"BlockText", "Quote"},
      {"HTMLPreformatted", "Code"}, {"berschrift3", "Heading3"},
      {"TITLE", "Title"},           {"Caption", "Caption"},
      {"Headin", "Body"},           {" Heading1", "Body"},
      {"heading 0", "Heading6"},
  };
  for (const auto& [id, style] : cases) EXPECT_EQ(map_style(id), style) << id;
}

TEST(LineFactor, MatchesAFamilyOrItsNamedFaces) {
  const std::pair<const char*, float> cases[] = {
      {"Calibri Light", 1.2207F},
      {"Cambria Math", 1.15F},
      {"Cambria Math Bold", 1.1724F},
      {"Palatino Linotype Bold", 1.15F},
      {"Palatino Linotype", 1.3491F},
      {"  Noto Serif Display ", 1.362F},
      {"", 1.15F},
      {"Calibrix", 1.15F},
      {"Courier New", 1.1328F},
      {"Segoe UI Semibold", 1.3301F},
      {"Times New Roman", 1.15F},
      {"Arial Narrow", 1.15F},
      {"Georgia", 1.15F},
      {"Verdana", 1.2153F},
      {"Open Sans", 1.3618F},
  };
  for (const auto& [family, factor] : cases) EXPECT_EQ(line_factor(family), factor) << family;
}

TEST(LineHeightText, WritesPointsOrAClampedMultiple) {
  EXPECT_EQ(line_height_text(Line{Line::Kind::Points, 14.25F}, ""), "14.3pt");
  EXPECT_EQ(line_height_text(Line{Line::Kind::Points, 12}, ""), "12pt");
  EXPECT_EQ(line_height_text(Line{Line::Kind::Multiple, 1.15F}, "Calibri"), "1.40");
  EXPECT_EQ(line_height_text(Line{Line::Kind::Multiple, 5}, "Calibri"), "4.00");
  EXPECT_EQ(line_height_text(Line{Line::Kind::Multiple, 0.1F}, "Calibri"), "0.80");
}

// At least a height is laid out as that height, as it is written back.
TEST(LineHeightText, AtLeastIsItsHeight) {
  EXPECT_EQ(line_height_text(Line{Line::Kind::AtLeast, 12}, "Times New Roman"), "12pt");
  EXPECT_EQ(line_height_text(Line{Line::Kind::AtLeast, 18}, "Calibri"), "18pt");
  EXPECT_EQ(line_height_text(Line{Line::Kind::Points, 12}, "Times New Roman"), "12pt");
}

ModelRun run(std::string text, float size = 0) {
  ModelRun r;
  r.text = std::move(text);
  r.size_pt = size;
  return r;
}

// A paragraph block made against an empty style sheet with the given
// effective properties.
struct Maker {
  Styles styles = Styles::read(std::nullopt, std::nullopt);
  TextMap<std::string> dominant;
  ParaProps props;
  std::optional<orvel_docx::docx_model::NumberInfo> number;

  Block make(Para para, std::string style = "Body") {
    ParaContext context{std::move(style), dominant, styles,       props,
                        "Calibri",        number,   std::nullopt, {"Calibri", 11}};
    return paragraph_block(para, context);
  }
};

// A multiple rule set out in points for text of one size other than the
// body's says what multiple its height stands for; a height of the rule's
// own, or a multiple left relative, says none.
TEST(ParagraphBlock, AMultipleInPointsSaysItsMultiple) {
  Maker m;
  m.props.line = Line{Line::Kind::Multiple, 1.5F};
  const Block large = m.make({{run("large text", 14)}});
  EXPECT_EQ(large.line_height, "25.6pt");
  EXPECT_EQ(large.line_multiple, 1.5F);
  EXPECT_EQ(m.make({{run("body text")}}).line_multiple, std::nullopt);
  m.props.line = Line{Line::Kind::Points, 18};
  const Block exact = m.make({{run("large text", 14)}});
  EXPECT_EQ(exact.line_height, "18pt");
  EXPECT_EQ(exact.line_multiple, std::nullopt);
  EXPECT_TRUE(exact.line_exact);
  m.props.line = Line{Line::Kind::AtLeast, 18};
  EXPECT_FALSE(m.make({{run("large text", 14)}}).line_exact);
  EXPECT_FALSE(large.line_exact);
}

TEST(ParagraphBlock, CarriesOnlyWhatDiffersFromItsStyle) {
  Maker m;
  m.props.line = Line{Line::Kind::Points, 14.25F};
  EXPECT_EQ(m.make({{run("x")}}).line_height, "14.3pt");
  m.props.line = Line{Line::Kind::Multiple, 5};
  EXPECT_EQ(m.make({{run("x")}}).line_height, "4.00");
  // Without a dominant Word style the line of the writer's defaults is the
  // style's: a paragraph spaced so is written without a line of its own.
  m.props.line = Line{Line::Kind::Multiple, 1.15F};
  EXPECT_EQ(m.make({{run("x")}}).line_height, "");
  m.props.line = Line{Line::Kind::Multiple, 1};
  EXPECT_EQ(m.make({{run("x")}}).line_height, "1.22");
  m.props.line = Line{Line::Kind::AtLeast, 14};
  EXPECT_EQ(m.make({{run("x")}}).line_height, "14pt");

  // Spacing against the style's, within 0.05 pt.
  m.styles = Styles::read(
      "<w:styles><w:style w:type=\"paragraph\" w:styleId=\"Q\"><w:pPr><w:spacing "
      "w:before=\"240.8\"/>"
      "</w:pPr></w:style><w:style w:type=\"paragraph\" w:styleId=\"R\"><w:pPr><w:spacing "
      "w:before=\"242\"/></w:pPr></w:style></w:styles>",
      std::nullopt);
  m.props = ParaProps{};
  m.props.before_pt = 12;
  m.dominant["Quote"] = "Q";  // 12.04 pt
  EXPECT_EQ(m.make({{run("x")}}, "Quote").space_before_pt, std::nullopt);
  m.dominant["Quote"] = "R";  // 12.1 pt
  EXPECT_EQ(m.make({{run("x")}}, "Quote").space_before_pt, 12.0F);
  // Without a dominant Word style the writer's own spacing is the style's.
  m.props.after_pt = 6;
  EXPECT_EQ(m.make({{run("x")}}, "Body").space_after_pt, std::nullopt);
  EXPECT_EQ(m.make({{run("x")}}, "Heading1").space_after_pt, 6.0F);
  m.props.before_auto = true;
  const Block automatic = m.make({{run("x")}});
  EXPECT_EQ(automatic.space_before_pt, 14.0F);
  EXPECT_EQ(automatic.space_auto, "before");

  m.props = ParaProps{};
  m.props.left_twips = 720;
  m.props.widow_control = false;
  m.props.align = "center";
  const Block indented = m.make({{run("x")}});
  EXPECT_EQ(indented.indent_em, 3.0F);
  EXPECT_TRUE(indented.no_widow_control);
  EXPECT_EQ(indented.align, "center");
  EXPECT_EQ(indented.kind, "p");
  // A paragraph set left says so under a style set otherwise (the writer's
  // own body is justified); the style's own alignment is not the paragraph's.
  m.props.align = "";
  EXPECT_EQ(m.make({{run("x")}}).align, "left");
  EXPECT_EQ(m.make({{run("x")}}, "Heading1").align, "");
  m.props.align = "justify";
  EXPECT_EQ(m.make({{run("x")}}).align, "");
  EXPECT_EQ(m.make({{run("x")}}, "Heading1").align, "justify");
}

TEST(ParagraphBlock, GivesBodyTextOfOneLargerSizeItsOwnLineHeight) {
  Maker m;
  m.props.line = Line{Line::Kind::Multiple, 1.08F};
  const std::string expected = [] {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%gpt",
                  static_cast<double>(round_tenth(20 * 1.2207F * 1.08F)));
    return std::string(buffer);
  }();
  EXPECT_EQ(m.make({{run("all twenty", 20)}}).line_height, expected);
  // 85 % at 20 pt keeps the multiple.
  EXPECT_EQ(m.make({{run("aaaaaaaaaaaaaaaaa", 20), run("bbb")}}).line_height, "1.32");
  // Superscripts do not count.
  ModelRun sup = run("bbbbbbbbbbbbbbbbbbbb");
  sup.sup = true;
  EXPECT_EQ(m.make({{run("aaaaaaaaa", 20), sup}}).line_height, expected);
}

TEST(ParagraphBlock, CutsACaptionsLabelAndNumber) {
  Maker m;
  Para para{{run("Figure "), run("3"), run(": A title")}};
  para.caption = PendingCaption{"Figure", 3, 1};
  para.bookmarks = {{"_Ref1", 0, 8}};
  const Block caption = m.make(std::move(para));
  EXPECT_EQ(caption.style, "Caption");
  EXPECT_EQ(caption.caption_kind, "Figure");
  ASSERT_EQ(caption.runs.size(), 1u);
  EXPECT_EQ(caption.runs[0].text, " A title");
  EXPECT_TRUE(caption.runs[0].mark.empty());
  // A position beyond the runs removes what there is.
  Para short_one{{run("Table 1")}};
  short_one.caption = PendingCaption{"", 4, 9};
  EXPECT_TRUE(m.make(std::move(short_one)).runs.empty());
}

TEST(ParagraphBlock, MarksABookmarkedWordOnly) {
  Maker m;
  const std::string text = "one two three";
  auto marked = [&](Para para) {
    std::string out;
    for (const auto& r : m.make(std::move(para)).runs)
      out += r.mark.empty() ? "." : "[" + r.text + "]";
    return out;
  };
  EXPECT_EQ(marked({{run(text)}, {}, {{"w", 4, 7}}}), ".[two].");
  EXPECT_EQ(marked({{run(text)}, {}, {{"all", 0, 13}}}), ".");
  EXPECT_EQ(marked({{run(text)}, {}, {{"ws", 3, 4}}}), ".");  // blank
  EXPECT_EQ(marked({{run(text)}, {}, {{"out", 4, 40}}}), ".");
  ModelRun field = run("two");
  field.fld = "fld1";
  // A field lying whole in the range is marked with it (a form field in
  // its bookmark); one the range only cuts into is not, nor is the rest.
  EXPECT_EQ(marked({{run("one "), field, run(" three")}, {}, {{"w", 2, 7}}}), ".[e ][two].");
  ModelRun more = run("2");
  more.fld = "fld1";
  EXPECT_EQ(marked({{run("one "), field, more, run(" three")}, {}, {{"w", 2, 7}}}), ".....");
  // A word already marked is not marked again; marks keep their order.
  Maker twice;
  const Block both =
      twice.make({{run(text)}, {}, {{"first", 4, 7}, {"second", 4, 7}, {"third", 8, 13}}});
  std::vector<std::string> names;
  for (const auto& r : both.runs) names.push_back(r.mark);
  EXPECT_EQ(names, (std::vector<std::string>{"", "first", "", "third"}));
  // Offsets count from the paragraph's text offset.
  Para shifted{{run("1. one two")}, {}, {{"w", 4, 7}}};
  shifted.text_offset = 3;
  EXPECT_EQ(marked(std::move(shifted)), ".[two]");
  // Inside a two-byte character nothing is marked.
  EXPECT_EQ(marked({{run("caf\xC3\xA9 x")}, {}, {{"w", 0, 4}}}), ".");
}

TEST(ParagraphBlock, TakesNumberInformationAndKeepsVisibleTabs) {
  Maker m;
  m.number.emplace();
  m.number->number_text = "1.";
  Para para{{run("x")}};
  for (int i = 0; i < 70; ++i) para.tabs.push_back({i * 100, i % 2 ? "clear" : "left", ""});
  const Block block = m.make(std::move(para));
  EXPECT_FALSE(m.number.has_value());
  ASSERT_TRUE(block.work.numbering.has_value());
  EXPECT_EQ(block.work.numbering->number_text, "1.");
  EXPECT_EQ(block.tabs.size(), 35u);
  std::vector<orvel_docx::docx_model::TabStop> many(70, {10, "left", ""});
  EXPECT_EQ(visible_tabs(many).size(), 64u);
}

TEST(BlockHelpers, BuildItemsTextBoxesAndDrops) {
  ModelRun br;
  br.br = true;
  const auto cut = text_box_runs({run("a"), run("b"), br, br, run("c")}, 1, 4);
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0].text, "b");
  EXPECT_TRUE(text_box_runs({run("a")}, 3, 9).empty());
  std::vector<Block> blocks(4);
  for (std::size_t i = 0; i < blocks.size(); ++i) blocks[i].runs = {run(std::to_string(i) + "\t")};
  drop_blocks_at(blocks, {1, 3});
  EXPECT_EQ(block_texts(blocks), (std::vector<std::string>{"0 ", "2 "}));
  blocks[1].runs = {run("  ")};
  EXPECT_EQ(items_of_blocks(blocks, {}).size(), 1u);
  ItemValues values;
  values.style = "Quote";
  values.kept = {"a=1", "b=2"};
  values.step_link = 3;
  const auto item = list_item(values, {run("x")});
  EXPECT_EQ(item.style, "");
  EXPECT_EQ(item.kept, "a=1;b=2");
  EXPECT_EQ(item.step_link, 3u);
  values.write_style = true;
  EXPECT_EQ(list_item(values, {}).style, "Quote");
  Block caption;
  caption.kind = "p";
  caption.style = "Caption";
  EXPECT_TRUE(is_caption_paragraph(&caption));
  EXPECT_FALSE(is_caption_paragraph(nullptr));
  EXPECT_EQ(body_or_flag("x", "Quote", false), std::nullopt);
  EXPECT_EQ(body_or_flag("x", "Body", false), "x");
}

TEST(WriterStyleRules, GiveOwnSpacingAndReservedIds) {
  using namespace orvel_docx::docx_export;
  EXPECT_EQ(style_default_spacing("Heading2"), (std::pair{14.0F, 4.5F}));
  EXPECT_EQ(style_default_spacing("ListParagraph"), (std::pair{0.0F, 3.0F}));
  EXPECT_EQ(style_default_spacing("heading2"), std::nullopt);
  EXPECT_EQ(style_default_spacing("Normal"), std::nullopt);
  for (const char* id :
       {"normal", "ORVELTABLEGRID", "Heading6", "toc7", "TOC0", "CommentReference"})
    EXPECT_TRUE(style_id_reserved(id)) << id;
  for (const char* id : {"", "TableGrid", "TOC10", "TOCA", "Heading7", "Normal1"})
    EXPECT_FALSE(style_id_reserved(id)) << id;
}

}  // namespace
