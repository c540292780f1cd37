// The main pass over the shared corpus: every Word file gives a document
// whose JSON reads back as written, or one sentence; no word that pandoc
// finds in a file is lost; and a few files reviewed by hand.
#include "corpus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "docx_import/read.h"
#include "docx_model/json.h"

namespace {

using orvel_docx::docx_model::Block;
using orvel_docx::docx_model::Document;
using orvel_docx::docx_model::Run;

std::filesystem::path file(const char* stem) {
  return corpus::kDocx / (std::string(stem) + ".docx");
}

Document read_ok(const char* stem) {
  auto doc = orvel_docx::docx_import::read(file(stem).string());
  EXPECT_TRUE(doc) << stem << ": " << (doc ? "" : doc.error());
  return doc ? std::move(doc).value() : Document{};
}

TEST(CorpusImport, EveryFileOpensOrIsRefusedWithOneSentence) {
  if (!corpus::present()) GTEST_SKIP() << "no ../shared/corpus here";
  // The reader's own sentence, once, naming no file: a caller puts the file's
  // name before it.
  const std::string compound =
      "not a .docx: this is an older Word file or one protected with a password, and RuvivUdod "
      "cannot open those (there is no end-of-directory record at its end)";
  const std::map<std::string, std::string> refused = {
      {"tika__testWORD_truncated.docx",
       "not a .docx: there is no end-of-directory record at its end"},
      {"poi__bug53475-password-is-pass.docx", compound},
      {"poi__protected_agile.docx", compound},
  };
  for (const auto& path : corpus::documents()) {
    const std::string name = path.filename().string();
    auto doc = orvel_docx::docx_import::read(path.string());
    if (auto expected = refused.find(name); expected != refused.end()) {
      ASSERT_FALSE(doc) << name;
      EXPECT_EQ(doc.error(), expected->second) << name;
      continue;
    }
    ASSERT_TRUE(doc) << name << ": " << doc.error();
    const std::string json = orvel_docx::docx_model::write(*doc);
    auto back = orvel_docx::docx_model::read_text<Document>(json);
    ASSERT_TRUE(back) << name << ": " << back.error();
    EXPECT_EQ(orvel_docx::docx_model::write(*back), json) << name;
    for (const auto& note : doc->import_notes) {
      EXPECT_FALSE(note.empty()) << name;
      EXPECT_EQ(note.find('\n'), std::string::npos) << name << ": " << note;
    }
  }
}

// ---- no word lost ---------------------------------------------------------

void text_of(const std::vector<Run>& runs, std::string& out) {
  for (const Run& r : runs) out += r.text + r.math;
}

void text_of(const std::vector<Block>& blocks, std::string& out) {
  for (const Block& b : blocks) {
    text_of(b.runs, out);
    out += b.tex + b.alt;
    for (const auto& line : b.toc_lines) out += line.text;
    for (const auto& item : b.items) text_of(item.runs, out);
    for (const auto& item : b.bib_items) text_of(item.runs, out);
    for (const auto* rows : {&b.head, &b.rows})
      for (const auto& row : *rows)
        for (const auto& cell : row) {
          text_of(cell.runs, out);
          text_of(cell.blocks, out);
        }
    text_of(b.blocks, out);
  }
}

// All the document's text, lower-cased, without white space.
std::string flat_text(const Document& doc) {
  std::string all;
  text_of(doc.blocks, all);
  for (const auto& note : doc.notes) text_of(note.runs, all);
  for (const auto& thread : doc.comments) {
    all += thread.text;
    for (const auto& reply : thread.replies) all += reply.text;
  }
  std::string out;
  for (char c : all) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  }
  return out;
}

std::string pandoc_plain(const std::filesystem::path& path) {
  const std::string command =
      "pandoc -f docx -t plain --wrap=none '" + path.string() + "' 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string out;
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// Words of pandoc's text: runs of ASCII letters of two or more, lower-cased.
// Numbers (list and note numbers pandoc writes out) and markup of its own
// are not words here.
std::set<std::string> words_of(const std::string& text) {
  std::set<std::string> out;
  std::string word;
  auto flush = [&] {
    if (word.size() >= 2) out.insert(word);
    word.clear();
  };
  for (char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
      word += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    else
      flush();
  }
  flush();
  return out;
}

TEST(CorpusImport, NoWordPandocReadsIsLost) {
  if (!corpus::present()) GTEST_SKIP() << "no ../shared/corpus here";
  if (std::system("pandoc --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no pandoc here";
  // Words pandoc writes that are not the document's text: equations, which
  // it writes as TeX of its own; the INDEX field's generated entries, and
  // list numbers in Roman numerals; its placeholder for a table it cannot
  // draw.
  const std::map<std::string, std::set<std::string>> exceptions = {
      {"markitdown__equations.docx", {"times", "circ", "rad"}},
      {"pandoc__equations.docx", {"widehat", "mathbf"}},
      {"poi__stress007.docx", {"begin", "pmatrix", "sigma", "end"}},
      {"oxsdk__complex2005_12rtm.docx", {"xy", "max"}},
      {"oxsdk__BackgroundReport_-_THE_WORKING_GROUP_ON_INTERNET_GOVERNANCE.docx", {"index", "vii"}},
      {"docx2python__libreoffice_conversion.docx", {"table"}},
  };
  for (const auto& path : corpus::documents()) {
    const std::string name = path.filename().string();
    auto doc = orvel_docx::docx_import::read(path.string());
    if (!doc) continue;
    const std::string mine = flat_text(*doc);
    const auto skip = exceptions.find(name);
    for (const auto& word : words_of(pandoc_plain(path))) {
      if (skip != exceptions.end() && skip->second.count(word)) continue;
      EXPECT_NE(mine.find(word), std::string::npos) << name << " lost \"" << word << "\"";
    }
  }
}

// ---- files reviewed by hand -----------------------------------------------

std::string runs_text(const std::vector<Run>& runs) {
  std::string out;
  text_of(runs, out);
  return out;
}

TEST(CorpusImport, ReviewedFiles) {
  if (!corpus::present()) GTEST_SKIP() << "no ../shared/corpus here";

  // Opens: an external entity stays unresolved; strict OOXML; a main part
  // named by the package relationships.
  for (const char* stem :
       {"poi__ExternalEntityInText", "mammoth__strict-format", "pandoc__alternate_document_path"}) {
    const Document doc = read_ok(stem);
    EXPECT_FALSE(doc.blocks.empty()) << stem;
  }
  EXPECT_EQ(flat_text(read_ok("poi__ExternalEntityInText")).find("root:"), std::string::npos);

  // Merged cells: spans across and down as Word draws them.
  {
    const Document doc = read_ok("docx2python__merged_cells");
    ASSERT_EQ(doc.blocks.size(), 1u);
    const auto& rows = doc.blocks[0].rows;
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(runs_text(rows[0][1].runs), "0-12");
    EXPECT_EQ(rows[0][1].colspan, 2u);
    EXPECT_EQ(runs_text(rows[1][0].runs), "12-0");
    EXPECT_EQ(rows[1][0].rowspan, 2u);
    EXPECT_EQ(rows[2].size(), 3u);
    EXPECT_EQ(runs_text(rows[3][1].runs), "34-123");
    EXPECT_EQ(rows[3][1].colspan, 3u);
    EXPECT_EQ(rows[3][1].rowspan, 2u);
  }

  // A thesis: its cover text boxes, a section starting a page, its contents
  // list as one contents block keeping Word's lines.
  {
    const Document doc = read_ok("oxsdk__complex2005_12rtm");
    EXPECT_EQ(doc.title, "Jochen Schlingloff");
    const auto boxes = std::count_if(doc.blocks.begin(), doc.blocks.end(),
                                     [](const Block& b) { return b.kind == "textbox"; });
    EXPECT_GE(boxes, 4);
    const auto contents = std::find_if(doc.blocks.begin(), doc.blocks.end(), [](const Block& b) {
      return runs_text(b.runs) == "Table of Content";
    });
    ASSERT_NE(contents, doc.blocks.end());
    const Block& list = *std::next(contents);
    EXPECT_EQ(list.kind, "contents");
    EXPECT_EQ(list.levels, 3u);
    EXPECT_EQ(list.toc_instr, "TOC \\o \"1-3\" \\h \\z");
    ASSERT_EQ(list.toc_lines.size(), 29u);
    EXPECT_EQ(list.toc_lines[0].text, "1\tIntroduction\t9");
    EXPECT_EQ(list.toc_lines[0].anchor, "_Toc111877844");
    EXPECT_EQ(list.toc_lines[1].level, 2u);
    EXPECT_FALSE(doc.sections.empty());
  }

  // Content controls around a table's header row and cells.
  {
    const Document doc = read_ok("pandoc__sdt_elements");
    ASSERT_EQ(doc.blocks.size(), 1u);
    EXPECT_EQ(doc.blocks[0].kind, "table");
    EXPECT_EQ(doc.blocks[0].head.size(), 1u);
    EXPECT_EQ(doc.blocks[0].rows.size(), 1u);
    // The drop-down list around the second cell of the body row is kept on
    // that cell, with its properties, so nothing is reported.
    const auto& wrap = doc.blocks[0].rows[0][1].sdt_wrap;
    ASSERT_EQ(wrap.size(), 1u);
    EXPECT_EQ(wrap[0].id, "sdt1");
    EXPECT_NE(wrap[0].pr.find("<w:dropDownList>"), std::string::npos);
    EXPECT_TRUE(doc.import_notes.empty()) << doc.import_notes.front();
  }

  // Two columns, then the empty continuous section Word closes the body with.
  {
    const Document doc = read_ok("oxsdk__Columns-Right");
    ASSERT_EQ(doc.blocks.size(), 2u);
    EXPECT_EQ(doc.blocks[1].kind, "sectionmark");
    EXPECT_EQ(doc.blocks[0].kind, "columns");
    EXPECT_EQ(doc.blocks[0].count, 2u);
    EXPECT_EQ(runs_text(doc.blocks[0].blocks[0].runs), "Columns Right");
  }

  // Insertions and deletions, each change named by some run.
  {
    const Document doc = read_ok("poi__delins");
    std::set<std::string> kinds, named;
    for (const auto& c : doc.changes) kinds.insert(c.kind);
    EXPECT_EQ(kinds, (std::set<std::string>{"del", "ins"}));
    for (const auto& b : doc.blocks) {
      for (const auto& r : b.runs) named.insert(r.change);
      for (const auto& i : b.items)
        for (const auto& r : i.runs) named.insert(r.change);
    }
    for (const auto& c : doc.changes) EXPECT_TRUE(named.count(c.id)) << c.id;
    EXPECT_EQ(runs_text(doc.blocks[0].runs), "Tika can be:");
  }

  // A reference manager's citations: three citation runs over three works,
  // each kept as Word wrote it; the reference list; the style it recorded.
  {
    const Document doc = read_ok("pandoc__zotero_citations");
    std::vector<const orvel_docx::docx_model::Run*> cites;
    for (const auto& b : doc.blocks)
      for (const auto& r : b.runs)
        if (!r.cite.empty()) cites.push_back(&r);
    ASSERT_EQ(cites.size(), 3u);
    EXPECT_EQ(cites[0]->text, "(Smith et al., 2013)");
    EXPECT_EQ(cites[1]->cite.size(), 26u * 2 + 1);
    // Smith et al. is cited twice under one id.
    EXPECT_NE(cites[1]->cite.find(cites[0]->cite), std::string::npos);
    for (const auto* r : cites) {
      EXPECT_TRUE(r->cite_original.starts_with("ADDIN ZOTERO_ITEM CSL_CITATION {"));
      EXPECT_FALSE(r->cite_print.empty());
    }
    EXPECT_EQ(cites[2]->cite_locators.begin()->second.locator, "2");
    const auto list = std::find_if(doc.blocks.begin(), doc.blocks.end(),
                                   [](const Block& b) { return b.kind == "bibliography"; });
    ASSERT_NE(list, doc.blocks.end());
    EXPECT_EQ(list->bib_items.size(), 3u);
    EXPECT_TRUE(list->bib_original.starts_with("ADDIN ZOTERO_BIBL"));
    EXPECT_EQ(doc.citation_style, "apa");
    EXPECT_NE(doc.citations_part.find("The Decadal Climate Prediction Project"), std::string::npos);
    EXPECT_TRUE(doc.import_notes.empty()) << doc.import_notes.front();
  }

  // Drawings kept whole: a chart with its Word parts; shapes with their
  // previews.
  {
    const Document doc = read_ok("docx4j__chart");
    ASSERT_EQ(doc.blocks.size(), 1u);
    EXPECT_EQ(doc.blocks[0].kind, "chart");
    ASSERT_TRUE(doc.blocks[0].chart);
    ASSERT_TRUE(doc.blocks[0].chart_part);
    EXPECT_EQ(doc.blocks[0].chart_part->id, "chart1");
    EXPECT_TRUE(doc.import_notes.empty()) << doc.import_notes.front();
    const Document glow = read_ok("docx4j__2010-glow-then-AlternateContent");
    const auto shape = std::find_if(glow.blocks.begin(), glow.blocks.end(),
                                    [](const Block& b) { return b.kind == "shape"; });
    ASSERT_NE(shape, glow.blocks.end());
    ASSERT_TRUE(shape->shape);
    EXPECT_EQ(shape->shape->id, "shape1");
    EXPECT_TRUE(shape->shape->svg.starts_with("data:image/svg+xml;base64,"));
  }

  // Word's own CITATION and BIBLIOGRAPHY fields are not a reference
  // manager's: no works, no citations part.
  for (const char* stem : {"oxsdk__p_in_sdt", "docx2python__invalid_tag_name"}) {
    const Document doc = read_ok(stem);
    EXPECT_TRUE(doc.citations_part.empty()) << stem;
  }
}

}  // namespace
