// The model's reader and writer beyond the table of cases: strings moved out
// of the tree, nesting refused at 512 levels whatever the depth, the Block's
// working fields, and equality over the declared keys.
#include <gtest/gtest.h>

#include "docx_model/declarations.h"
#include "docx_model/json.h"

namespace orvel_docx::testing {
namespace {

namespace model = docx_model;
using model::Block;
using model::Document;
using model::Json;

// Blocks inside blocks, two levels each, around a paragraph whose picture run
// ends `inner_depth` levels below its block.
std::string nested_blocks(int levels, const std::string& innermost) {
  std::string s = innermost;
  for (int i = 0; i < levels; ++i) s = R"({"kind":"columns","blocks":[)" + s + "]}";
  return s;
}

TEST(ModelJson, NestingIsRefusedPast512LevelsWhereverItIs) {
  // The innermost block with a picture run is 4 levels deep (block, runs, run,
  // picture); with a crop, 5.
  const std::string picture = R"({"kind":"p","runs":[{"picture":{"mime":"a","data":"b"}}]})";
  const std::string cropped =
      R"({"kind":"p","runs":[{"picture":{"mime":"a","data":"b","crop":[0,0,0,1]}}]})";
  EXPECT_TRUE(model::read_text<Block>(nested_blocks(254, picture)).ok());
  const std::string refusal = "the document is nested more than 512 levels deep";
  EXPECT_EQ(model::read_text<Block>(nested_blocks(254, cropped)).error(), refusal);

  // The same through a tree built without the text parser's count.
  auto tree = Json::parse(nested_blocks(254, cropped));
  EXPECT_EQ(model::read<Block>(tree).error(), refusal);
  auto fits = Json::parse(nested_blocks(254, picture));
  EXPECT_TRUE(model::read<Block>(fits).ok());

  // Far deeper than any stack could walk: refused, not followed.
  const std::string hostile = R"({"blocks":)" + std::string(1'000'000, '[') + "}";
  EXPECT_EQ(model::read_text<Document>(hostile).error(), refusal);
  auto deep = Json::parse(std::string(1'000'000, '[') + std::string(1'000'000, ']'));
  Json doc = {{"title", "x"}};
  doc["blocks"] = std::move(deep);
  EXPECT_EQ(model::read<Document>(doc).error(),
            "invalid type: sequence, expected a string");  // a block of arrays has no kind
}

TEST(ModelJson, ReadingMovesTheTreesStringsOut) {
  Json tree = {{"kind", "image"}, {"data", std::string(1 << 20, 'A')}};
  auto b = model::read<Block>(tree);
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(b->data.size(), 1u << 20);
  EXPECT_TRUE(tree["data"].get_ref<const std::string&>().empty());
}

TEST(ModelJson, TheBlocksWorkingFieldsAreNeverWrittenNorCompared) {
  Block a;
  a.kind = "p";
  Block b = a;
  b.work.style_id = "Heading1";
  b.work.numbering.emplace();
  b.work.numbering->levels.resize(6);
  b.work.order = 7;
  EXPECT_EQ(model::write(a), model::write(b));
  EXPECT_TRUE(a == b);
  auto back = model::read_text<Block>(model::write(b));
  ASSERT_TRUE(back.ok());
  EXPECT_FALSE(back->work.numbering.has_value());
  EXPECT_TRUE(back->work.style_id.empty());
}

TEST(ModelJson, CopiesAreDeepAndEqualityWalksEveryDeclaredKey) {
  Document d;
  d.blocks.resize(1);
  d.blocks[0].kind = "table";
  d.blocks[0].rows = {{model::Cell{}}};
  d.blocks[0].rows[0][0].blocks.resize(1);
  d.blocks[0].rows[0][0].blocks[0].runs.resize(1);
  d.blocks[0].rows[0][0].blocks[0].runs[0].cite_locators["a"] = {"12", "page"};
  d.line_numbers = model::LineNumbers{};
  Document copy = d;
  EXPECT_TRUE(copy == d);
  copy.blocks[0].rows[0][0].blocks[0].runs[0].cite_locators["a"].locator = "13";
  EXPECT_FALSE(copy == d);
  EXPECT_EQ(d.blocks[0].rows[0][0].blocks[0].runs[0].cite_locators["a"].locator, "12");
  copy = d;
  copy.line_numbers->start = 0;  // a given 0 differs from none
  EXPECT_FALSE(copy == d);
}

TEST(ModelJson, WritingNeverFailsAndWhatItWritesReadsBack) {
  Document d;
  d.title = std::string("bad \xff bytes \xc3", 13);
  d.body_size_pt = std::numeric_limits<float>::quiet_NaN();
  d.page.width_mm = std::numeric_limits<float>::infinity();
  d.blocks.resize(1);
  d.blocks[0].kind = "image";
  d.blocks[0].wrap = model::Wrap{};
  d.blocks[0].wrap->dist[0] = -std::numeric_limits<double>::infinity();
  const std::string text = model::write(d);
  EXPECT_NE(text.find("\"title\":\"bad \uFFFD bytes \uFFFD\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"bodySizePt\":0.0"), std::string::npos);
  EXPECT_NE(text.find("\"widthMm\":0.0"), std::string::npos);
  EXPECT_NE(text.find("\"dist\":[0.0,0.0,0.0,0.0]"), std::string::npos);
  auto back = model::read_text<Document>(text);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(model::write(back.value()), text);
}

// The handover leaves out what equals its default, in every record inside,
// keeps what differs (a default's key given another value, required keys),
// and reads back to the same document; its shapes name each record reached.
TEST(ModelJson, TheHandoverLeavesOutDefaultsAndReadsBackToTheSameDocument) {
  Document d;
  d.title = "Kept";
  d.page_numbers = false;  // given, but equal to the default
  d.blocks.resize(3);
  d.blocks[0].kind = "p";
  d.blocks[0].runs.resize(2);
  d.blocks[0].runs[0].text = "plain";
  d.blocks[0].runs[1].text = "bold";
  d.blocks[0].runs[1].b = true;
  d.blocks[0].runs[1].size_pt = 12.5;
  d.blocks[1].kind = "table";
  d.blocks[1].rows.resize(1);
  d.blocks[1].rows[0].resize(2);
  d.blocks[1].rows[0][0].head = true;
  d.blocks[1].rows[0][1].runs.resize(1);
  d.blocks[2].kind = "image";
  d.blocks[2].wrap = model::Wrap{};
  d.blocks[2].wrap->dist[1] = 3.5;

  const std::string text = model::write_handover(d);
  auto handed = Json::parse(text);
  EXPECT_EQ(handed["root"], "Document");
  for (const char* name : {"Document", "Block", "Run", "Cell", "Wrap", "Page"})
    EXPECT_TRUE(handed["records"].contains(name)) << name;
  const Json& m = handed["model"];
  EXPECT_FALSE(m.contains("pageNumbers"));
  EXPECT_EQ(m["title"], "Kept");
  EXPECT_EQ(m["blocks"][0]["runs"][0], Json({{"text", "plain"}}));
  EXPECT_EQ(m["blocks"][0]["runs"][1], Json({{"text", "bold"}, {"b", true}, {"sizePt", 12.5}}));
  EXPECT_EQ(m["blocks"][1]["rows"][0][0], Json({{"head", true}}));
  EXPECT_EQ(m["blocks"][1]["rows"][0][1]["runs"], Json::array({Json::object()}));
  EXPECT_EQ(m["blocks"][2]["wrap"]["dist"], Json::array({0.0, 3.5, 0.0, 0.0}));
  EXPECT_LT(m.dump().size(), model::write(d).size());

  auto back = model::read<Document>(handed["model"]);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(back.value(), d);
  EXPECT_EQ(model::write(back.value()), model::write(d));
  // The full form is as before: every key written.
  EXPECT_NE(model::write(d).find("\"pageNumbers\":false"), std::string::npos);
}

TEST(ModelJson, EveryRecordHasItsExpectingText) {
  EXPECT_EQ(model::expecting<Document>(), "struct Document");
  EXPECT_EQ(model::expecting<model::Wrap>(), "struct Wrap");
  EXPECT_EQ(model::expecting<model::KeptSettings>(), "struct KeptSettings");
  EXPECT_EQ(model::roundtrip("Nothing", "{}").error(), "there is no record named Nothing");
}

}  // namespace
}  // namespace orvel_docx::testing
