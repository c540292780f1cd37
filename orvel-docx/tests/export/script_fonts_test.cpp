// The families of a Word file's complex-script and East Asian text and the
// hint of its runs (w:rFonts' w:cs, w:eastAsia and w:hint) through reading
// and writing: the document defaults, paragraph and character styles and
// runs. The fixture beside this file (script-fonts/) is read, written, read
// again and written again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "craft.hpp"
#include "docx_export/write.h"
#include "docx_import/read.h"
#include "written.h"

namespace orvel_docx::docx_export {
namespace {

using written::package_of;

namespace fs = std::filesystem;
using docx_model::Document;

const fs::path kFixture =
    fs::path(ORVEL_SOURCE_DIR) / "orvel-docx" / "tests" / "export" / "script-fonts";

// Reads in binary so the bytes reach the package with no line-end translation. A file that can't
// be opened gives an empty string and no error here, so a wrong path shows up only in a later
// check.
std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Zips the fixture's loose parts in memory. Each name serves twice, as the path under kFixture and
// as the entry's name in the package, so the folder must mirror the package layout.
std::string fixture_package() {
  std::vector<craft::Entry> entries;
  for (const char* name : {"[Content_Types].xml", "_rels/.rels", "word/_rels/document.xml.rels",
                           "word/styles.xml", "word/document.xml"})
    entries.emplace_back(name, slurp(kFixture / name));
  return craft::build(entries).bytes;
}

Document read_package(const std::string& bytes) {
  return written::read_package(bytes, "script-fonts.docx");
}

// Each paragraph's first run: its first word, its complex-script and East
// Asian families and its hint.
struct Fonts {
  std::string word, cs, east_asia, hint;
  // Compares all four strings, which lets a whole vector of these be checked with one EXPECT_EQ.
  bool operator==(const Fonts&) const = default;
};

// GoogleTest prints a mismatch through this operator, for example as "Hinted [||cs]"; without it a
// failure would show raw bytes.
std::ostream& operator<<(std::ostream& out, const Fonts& f) {
  return out << f.word << " [" << f.cs << "|" << f.east_asia << "|" << f.hint << "]";
}

std::vector<Fonts> fonts_of(const Document& document) {
  std::vector<Fonts> out;
  for (const auto& block : document.blocks) {
    // A block without runs adds no entry, so positions in the result count only the blocks that
    // have runs.
    if (block.runs.empty()) continue;
    const auto& run = block.runs.front();
    // With no space in the text, find gives npos and substr keeps the whole text as the word.
    out.push_back(
        {run.text.substr(0, run.text.find(' ')), run.font_cs, run.font_east_asia, run.font_hint});
  }
  return out;
}

// In document order, since the vectors are compared element by element. An empty string means that
// the model holds no value of its own for that run. Both the first and the second reading must
// match this one table.
const std::vector<Fonts> kExpected = {
    {"Plain", "", "", ""},
    {"Hinted", "", "", "cs"},
    {"Lotus", "B Lotus", "", ""},
    // The run's own Latin family would stand for its Arabic: the default's is named.
    {"Tahoma", "Traditional Arabic", "", ""},
    // The style's complex-script family is its Latin one, which the run keeps.
    {"Verse", "", "B Badr", ""},
    {"Quoted", "KFGQPC Uthmanic Script HAFS", "", "cs"},
    {"Mincho", "", "MS Mincho", "eastAsia"},
    {"Nothing", "", "", ""},
};

TEST(WordScriptFonts, EveryFamilyOfTheFixtureIsReadWrittenAndReadBack) {
  const Document first = read_package(fixture_package());
  EXPECT_EQ(first.body_font_cs, "Traditional Arabic");
  EXPECT_EQ(first.body_font_east_asia, "SimSun");
  EXPECT_EQ(fonts_of(first), kExpected);

  const std::string package = package_of(first);
  auto parts = written::entries(package);
  const std::string& styles = parts["word/styles.xml"];
  // The search is for exact text, so the order of the attributes counts as well as their values.
  EXPECT_NE(styles.find(R"(<w:rFonts w:ascii="Times New Roman" w:hAnsi="Times New Roman" )"
                        R"(w:eastAsia="SimSun" w:cs="Traditional Arabic"/>)"),
            std::string::npos)
      << styles;
  const std::string& body = parts["word/document.xml"];
  // A run with a Latin family but no complex-script one in the model gets the Latin name in w:cs
  // too: "Verse" has an empty cs in the table, yet is written with w:cs="IRNazli". "Tahoma" has a
  // family of its own there, so that one is written instead.
  for (const char* fonts :
       {R"(<w:rFonts w:hint="cs"/>)", R"(<w:rFonts w:cs="B Lotus"/>)",
        R"(<w:rFonts w:ascii="Tahoma" w:hAnsi="Tahoma" w:cs="Traditional Arabic"/>)",
        R"(<w:rFonts w:ascii="IRNazli" w:hAnsi="IRNazli" w:eastAsia="B Badr" w:cs="IRNazli"/>)",
        R"(<w:rFonts w:cs="KFGQPC Uthmanic Script HAFS" w:hint="cs"/>)",
        R"(<w:rFonts w:eastAsia="MS Mincho" w:hint="eastAsia"/>)"})
    EXPECT_NE(body.find(fonts), std::string::npos) << fonts;
  // Absence is checked over the whole part, text included, so neither word may occur in the
  // fixture's kept text.
  EXPECT_EQ(body.find("Padded"), std::string::npos);
  EXPECT_EQ(body.find("bogus"), std::string::npos);

  // Reading the output back shows that what the writer left out or filled in, such as the repeated
  // Latin name, comes back as the same model.
  const Document second = read_package(package);
  EXPECT_EQ(second.body_font_cs, "Traditional Arabic");
  EXPECT_EQ(second.body_font_east_asia, "SimSun");
  EXPECT_EQ(fonts_of(second), kExpected);

  // Written again, the parts that hold the families are the same bytes.
  auto again = written::entries(package_of(second));
  EXPECT_EQ(again["word/styles.xml"], styles);
  EXPECT_EQ(again["word/document.xml"], body);
}

TEST(WordScriptFonts, AModelsFamiliesAreWrittenOnlyWhenUsableAndEscaped) {
  const Document model = written::doc(R"({"title":"t","bodyFont":"Georgia",
    "bodyFontCs":"Georgia\u0001","bodyFontEastAsia":" SimSun",
    "blocks":[{"kind":"p","style":"Body","runs":[
      {"text":"a","fontCs":"A & \"B\"","fontHint":"cs"},
      {"text":"b","font":"Tahoma","fontEastAsia":"x\"/><w:b/>","fontHint":"ascii"},
      {"text":"c","fontCs":"c\n","fontEastAsia":")" +
                                      std::string(101, 'n') + R"("}]}]})");
  auto parts = written::entries(package_of(model));
  // The match runs from w:hAnsi straight to w:cs, so the East Asian name with a leading space was
  // not written, and the control character is gone from the complex-script one.
  EXPECT_NE(parts["word/styles.xml"].find(
                R"(<w:rFonts w:ascii="Georgia" w:hAnsi="Georgia" w:cs="Georgia"/>)"),
            std::string::npos);
  const std::string& body = parts["word/document.xml"];
  EXPECT_NE(body.find(R"(<w:rFonts w:cs="A &amp; &quot;B&quot;" w:hint="cs"/>)"), std::string::npos)
      << body;
  // Unescaped, this name would close its attribute and element and add a bold tag. The run has no
  // complex-script family, so w:cs repeats Tahoma.
  EXPECT_NE(body.find(R"(<w:rFonts w:ascii="Tahoma" w:hAnsi="Tahoma" )"
                      R"(w:eastAsia="x&quot;/&gt;&lt;w:b/&gt;" w:cs="Tahoma"/>)"),
            std::string::npos)
      << body;
  // No run in the model is bold, so this tag could come only from the name above.
  EXPECT_EQ(body.find("<w:b/>"), std::string::npos);
  // Ten letters are enough to catch the long name even if it were written cut short.
  EXPECT_EQ(body.find("nnnnnnnnnn"), std::string::npos);
  EXPECT_EQ(body.find("w:hint=\"ascii\""), std::string::npos);
}

// The searches below cover the whole body, so each case uses a pair of sizes no other case has; a
// new case needs unused numbers, or it could match another's output. The lone w:szCs of 40 is
// expected with its enclosing w:rPr, which proves that no w:sz was added, while the lone w:sz of
// 32 gains an equal w:szCs.
TEST(WordScriptFonts, AComplexScriptSizeOfItsOwnIsKept) {
  // Each run's w:sz and w:szCs, and the pair written for it.
  const std::pair<const char*, const char*> cases[] = {
      {R"(<w:sz w:val="28"/><w:szCs w:val="18"/>)", R"(<w:sz w:val="28"/><w:szCs w:val="18"/>)"},
      {R"(<w:sz w:val="30"/><w:szCs w:val="30"/>)", R"(<w:sz w:val="30"/><w:szCs w:val="30"/>)"},
      {R"(<w:sz w:val="32"/>)", R"(<w:sz w:val="32"/><w:szCs w:val="32"/>)"},
      {R"(<w:szCs w:val="40"/>)", R"(<w:rPr><w:szCs w:val="40"/></w:rPr>)"},
      // Right-to-left text is set at its complex-script size and keeps its
      // Latin one.
      {R"(<w:sz w:val="20"/><w:szCs w:val="28"/><w:rtl/>)",
       R"(<w:sz w:val="20"/><w:szCs w:val="28"/>)"},
      {R"(<w:sz w:val="34"/><w:szCs w:val="34"/><w:rtl/>)",
       R"(<w:sz w:val="34"/><w:szCs w:val="34"/>)"},
  };
  std::string paragraphs;
  for (const auto& [props, written] : cases)
    paragraphs += std::string("<w:p><w:r><w:rPr>") + props + "</w:rPr><w:t>t</w:t></w:r></w:p>";
  std::vector<craft::Entry> entries;
  // Only the document part is replaced; the fixture's styles still apply to these runs.
  for (const char* name :
       {"[Content_Types].xml", "_rels/.rels", "word/_rels/document.xml.rels", "word/styles.xml"})
    entries.emplace_back(name, slurp(kFixture / name));
  entries.emplace_back(
      "word/document.xml",
      R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)" +
          paragraphs + "</w:body></w:document>");
  const std::string package = package_of(read_package(craft::build(entries).bytes));
  const std::string body = written::entries(package)["word/document.xml"];
  for (const auto& [props, written] : cases)
    EXPECT_NE(body.find(written), std::string::npos) << written << "\n" << body;
  // A second pass must give the same bytes, which would fail if the 20 and 28 of the right-to-left
  // case changed places on reading or writing.
  EXPECT_EQ(written::entries(package_of(read_package(package)))["word/document.xml"], body);
}

}  // namespace
}  // namespace orvel_docx::docx_export
