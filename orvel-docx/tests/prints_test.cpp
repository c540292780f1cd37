// Fingerprints of text Word generated, their inputs, and the walk over a
// block's runs.
#include <gtest/gtest.h>

#include "docx_model/json.h"
#include "docx_model/validators.h"

namespace orvel_docx::testing {
namespace {

using namespace docx_model;
using ModelRun = docx_model::Run;

// Pins the digests that cite_print, bib_print and toc_print give, and the functions that collect
// what goes into them from blocks, a document or a TOC instruction. Expected digests are mostly
// rebuilt in place, with fnv_hex over the list of fields or fnv1a over one string, so a test fails
// when the order, the defaults or the clean-up of the hashed text changes. The small builders make
// a run or a paragraph with only the members under test set. The last test checks which runs the
// walk over a block reaches, and in what order.
ModelRun cite_run(const std::string& cite, std::map<std::string, Locator> locators = {}) {
  ModelRun r;
  r.cite = cite;
  r.cite_locators = std::move(locators);
  return r;
}

Block heading(const std::string& style, const std::string& text) {
  Block b;
  b.kind = "p";
  b.style = style;
  b.runs.resize(1);
  b.runs[0].text = text;
  return b;
}

TEST(Fingerprints, CitePrint) {
  const docx_model::Run plain = cite_run("a b");
  // An empty style hashes as "apa", so both spellings of the default give one print.
  EXPECT_EQ(cite_print("", plain), cite_print("apa", plain));
  EXPECT_EQ(cite_print("", plain), fnv_hex({"cite", "apa", "a b", ""}));
  // A locator that is blank once trimmed drops out of the print altogether; the ideographic space
  // U+3000 counts as white space here.
  EXPECT_EQ(cite_print("", cite_run("a b", {{"a", {" \u3000 ", "page"}}})), cite_print("", plain));
  const std::string page = cite_print("", cite_run("a", {{"a", {"12", "page"}}}));
  EXPECT_EQ(page, fnv_hex({"cite", "apa", "a", "a=12/page"}));
  // "Page", a label of 25 letters and an empty label all end in the same print as "page", and
  // white space around the number does not count.
  EXPECT_EQ(cite_print("", cite_run("a", {{"a", {"12", "Page"}}})), page);
  EXPECT_EQ(cite_print("", cite_run("a", {{"a", {"12", std::string(25, 'a')}}})), page);
  EXPECT_EQ(cite_print("", cite_run("a", {{"a", {" 12\n", ""}}})), page);
  // The locators sit in a std::map, so they are hashed by key: a comes before b although b is
  // given first.
  EXPECT_EQ(cite_print("x", cite_run("a b", {{"b", {"2", "chapter"}}, {"a", {"1", "page"}}})),
            fnv_hex({"cite", "x", "a b", "a=1/page;b=2/chapter"}));
  // The cut counts characters, not bytes: each é takes two bytes, so 70 of them are 140 bytes and
  // the 64 kept are 128.
  std::string long_locator;
  for (int i = 0; i < 70; ++i) long_locator += "\u00e9";
  std::string cut;
  for (int i = 0; i < 64; ++i) cut += "\u00e9";
  EXPECT_EQ(cite_print("", cite_run("a", {{"a", {long_locator, "page"}}})),
            fnv_hex({"cite", "apa", "a", "a=" + cut + "/page"}));
}

TEST(Fingerprints, BibAndTocPrints) {
  EXPECT_EQ(bib_print("", {}), fnv_hex({"bib", "apa", ""}));
  EXPECT_NE(bib_print("apa", {"a", "b"}), bib_print("apa", {"b", "a"}));
  EXPECT_EQ(bib_print("apa", {"a", "b"}), fnv_hex({"bib", "apa", "a b"}));

  const std::vector<ListedHeading> hs = {{1, "One"},  {2, "Two"},  {3, "Three"},
                                         {4, "Four"}, {0, "Zero"}, {10, "Ten"}};
  // With no headings nothing is hashed, which leaves the starting value of 64-bit FNV-1a.
  EXPECT_EQ(toc_print({}, 3), "cbf29ce484222325");
  const auto hash = [](const std::string& s) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(fnv1a(s)));
    return std::string(buf);
  };
  // A depth of 0 stands for 3, so levels 4 and 10 fall out, while a heading of level 0 stays in.
  EXPECT_EQ(toc_print(hs, 0), hash("1\tOne\n2\tTwo\n3\tThree\n0\tZero\n"));
  EXPECT_EQ(toc_print(hs, 3), toc_print(hs, 0));
  // The depth is capped at 9: taken as it stands, 12 would let the level 10 heading in and the two
  // prints would differ.
  EXPECT_EQ(toc_print(hs, 12), toc_print(hs, 9));
  EXPECT_EQ(toc_print(hs, 9), hash("1\tOne\n2\tTwo\n3\tThree\n4\tFour\n0\tZero\n"));
}

TEST(Fingerprints, TocLevels) {
  // The answer is the upper end of the \o range, or the number itself when there is no range. It
  // is 0 when the switch is missing, written as a capital O, has no value, or its value is
  // malformed or outside 1 to 9.
  const std::vector<std::pair<std::string, std::uint32_t>> cases = {
      {R"(TOC \o "1-3" \h \z \u)", 3},
      {"TOC \\o 1-9", 9},
      {"TOC \\o \"2\"", 2},
      {"TOC \\o +4", 4},
      {"TOC \\o \"1-10\"", 0},
      {"TOC \\o \"1-0\"", 0},
      {"TOC \\h \\z", 0},
      {"TOC \\h \\o", 0},
      {"TOC \\O \"1-3\"", 0},
      {"TOC\u00a0\\o\u00a0\"1-5\"", 5},
      {"TOC \\o \"1-3a\"", 0},
  };
  for (const auto& [instr, want] : cases) EXPECT_EQ(toc_levels(instr), want) << instr;
}

TEST(Fingerprints, ListedHeadingsAndCitedIds) {
  std::vector<Block> blocks = {heading("Heading1", "  One "), heading("Heading", "None"),
                               heading("Heading+", "None"),   heading("Heading07", "Seven"),
                               heading("Heading10", "None"),  heading("Heading2", " \t"),
                               heading("Heading+3", "Three"), heading("Body", "None")};
  // Headings inside a columns block are listed, but only one level down: "Inside" comes back once,
  // from columns, and not again from two_down. The table's cell gives none.
  Block columns;
  columns.kind = "columns";
  columns.blocks = {heading("Heading2", "Inside")};
  Block cell_holder;
  cell_holder.kind = "table";
  cell_holder.rows = {{Cell{}}};
  cell_holder.rows[0][0].blocks = {heading("Heading1", "In a cell")};
  Block two_down;
  two_down.kind = "columns";
  two_down.blocks = {columns};
  blocks.push_back(columns);
  blocks.push_back(cell_holder);
  blocks.push_back(two_down);
  EXPECT_EQ(listed_headings(blocks),
            (std::vector<ListedHeading>{{1, "One"}, {7, "Seven"}, {3, "Three"}, {2, "Inside"}}));

  Document d;
  Block p;
  p.kind = "p";
  p.runs = {cite_run("b a"), cite_run("c\u00a0a")};
  Block list;
  list.kind = "list";
  list.items.resize(1);
  list.items[0].runs = {cite_run("item")};
  list.bib_items.resize(1);
  list.bib_items[0].runs = {cite_run("bibitem")};
  d.blocks = {p, list, cell_holder};
  // The blocks were copied into d, so the cell's cite has to go into that copy; changing
  // cell_holder now would not reach it.
  d.blocks[2].rows[0][0].runs = {cite_run("cell")};
  d.notes.resize(1);
  d.notes[0].runs = {cite_run("note z")};
  // Ids are split at white space, the no-break space included, then sorted with duplicates
  // removed: "a" is cited twice and listed once. Notes count, bib_items do not.
  EXPECT_EQ(cited_ids(d), (std::vector<std::string>{"a", "b", "c", "cell", "item", "note", "z"}));
}

TEST(Fingerprints, EachRunVisitsInItsOrderAndTheMutableWalkChangesRuns) {
  auto text_run = [](const std::string& t) {
    docx_model::Run r;
    r.text = t;
    return r;
  };
  // Each run's text is the place it should have in the walk: own runs, items, head cells, rows,
  // then nested blocks. A cell gives its runs before its blocks, hence 3 before 4.
  Block b;
  b.kind = "table";
  b.runs = {text_run("1")};
  b.items.resize(1);
  b.items[0].runs = {text_run("2")};
  b.head = {{Cell{}}};
  b.head[0][0].runs = {text_run("3")};
  b.head[0][0].blocks.resize(1);
  b.head[0][0].blocks[0].runs = {text_run("4")};
  b.rows = {{Cell{}, Cell{}}};
  b.rows[0][0].runs = {text_run("5")};
  b.rows[0][1].runs = {text_run("6")};
  b.blocks.resize(1);
  b.blocks[0].runs = {text_run("7")};
  b.bib_items.resize(1);
  b.bib_items[0].runs = {text_run("never")};
  std::string seen;
  each_run(b, [&](const ModelRun& r) { seen += r.text; });
  EXPECT_EQ(seen, "1234567");
  each_run_mut(b, [](ModelRun& r) { r.cite_print = "p" + r.text; });
  // The run four levels down was changed in place, while the one in bib_items was not visited and
  // keeps its empty print.
  EXPECT_EQ(b.head[0][0].blocks[0].runs[0].cite_print, "p4");
  EXPECT_EQ(b.bib_items[0].runs[0].cite_print, "");
}

}  // namespace
}  // namespace orvel_docx::testing
