// The languages of a Word file's text through reading and writing: the text
// language, the East Asian and the complex-script language (w:lang's w:val,
// w:eastAsia and w:bidi) of the document defaults, of styles and of runs.
// The fixture beside this file (languages/) holds one paragraph of each
// kind; it is read, written, read again and written again.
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
    fs::path(ORVEL_SOURCE_DIR) / "orvel-docx" / "tests" / "export" / "languages";

std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The fixture's parts as a stored archive.
std::string fixture_package() {
  std::vector<craft::Entry> entries;
  for (const char* name : {"[Content_Types].xml", "_rels/.rels", "word/_rels/document.xml.rels",
                           "word/styles.xml", "word/document.xml"})
    entries.emplace_back(name, slurp(kFixture / name));
  return craft::build(entries).bytes;
}

Document read_package(const std::string& bytes) {
  return written::read_package(bytes, "languages.docx");
}

// Each paragraph's first run: its text's first word and its three languages.
struct Languages {
  std::string word, lang, east_asia, bidi;
  bool operator==(const Languages&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Languages& l) {
  return out << l.word << " [" << l.lang << "|" << l.east_asia << "|" << l.bidi << "]";
}

std::vector<Languages> languages_of(const Document& document) {
  std::vector<Languages> out;
  for (const auto& block : document.blocks) {
    if (block.runs.empty()) continue;
    const auto& run = block.runs.front();
    out.push_back(
        {run.text.substr(0, run.text.find(' ')), run.lang, run.lang_east_asia, run.lang_bidi});
  }
  return out;
}

const std::vector<Languages> kExpected = {
    {"Plain", "", "", ""},
    {"Bonjour", "fr-FR", "", ""},
    {"日本語の文章。", "", "ja-JP", ""},
    {"かなの文字。", "", "ja-JP", ""},
    {"שלום", "", "", "he-IL"},
    {"سلام", "", "", "fa-IR"},
    {"Drei", "de-DE", "ko-KR", "ur-PK"},
    {"The", "", "", ""},
    {"No", "", "", ""},
};

TEST(WordLanguages, EveryLanguageOfTheFixtureIsReadWrittenAndReadBack) {
  const Document first = read_package(fixture_package());
  EXPECT_EQ(first.lang, "en-GB");
  EXPECT_EQ(first.lang_east_asia, "zh-CN");
  EXPECT_EQ(first.lang_bidi, "ar-SA");
  EXPECT_EQ(languages_of(first), kExpected);

  const std::string package = package_of(first);
  auto parts = written::entries(package);
  EXPECT_NE(
      parts["word/styles.xml"].find(
          R"(<w:lang w:val="en-GB" w:eastAsia="zh-CN" w:bidi="ar-SA"/></w:rPr></w:rPrDefault>)"),
      std::string::npos)
      << parts["word/styles.xml"];
  const std::string& body = parts["word/document.xml"];
  for (const char* lang : {R"(<w:lang w:val="fr-FR"/>)", R"(<w:lang w:eastAsia="ja-JP"/>)",
                           R"(<w:lang w:bidi="he-IL"/>)", R"(<w:lang w:bidi="fa-IR"/>)",
                           R"(<w:lang w:val="de-DE" w:eastAsia="ko-KR" w:bidi="ur-PK"/>)"})
    EXPECT_NE(body.find(lang), std::string::npos) << lang;
  EXPECT_EQ(body.find("en_GB"), std::string::npos);
  EXPECT_EQ(body.find("ar-SA-x-y"), std::string::npos);

  const Document second = read_package(package);
  EXPECT_EQ(second.lang, "en-GB");
  EXPECT_EQ(second.lang_east_asia, "zh-CN");
  EXPECT_EQ(second.lang_bidi, "ar-SA");
  EXPECT_EQ(languages_of(second), kExpected);

  // Written again, the parts that hold the languages are the same bytes.
  auto again = written::entries(package_of(second));
  EXPECT_EQ(again["word/styles.xml"], parts["word/styles.xml"]);
  EXPECT_EQ(again["word/document.xml"], body);
}

TEST(WordLanguages, AModelsLanguagesAreWrittenOnlyWhenTheyAreTags) {
  // A default for complex-script text alone; each run keeps its own.
  const Document model = written::doc(R"({"title":"t","langEastAsia":"zh_CN","langBidi":"he-IL",
    "blocks":[{"kind":"p","style":"Body","runs":[
      {"text":"a","langEastAsia":"ja-JP","langBidi":"x"},
      {"text":"b","lang":"fr","langBidi":"ar-EG"},
      {"text":"c","langEastAsia":"\"/><w:b/>","langBidi":"ar-EG-abcdefghi"}]}]})");
  auto parts = written::entries(package_of(model));
  EXPECT_NE(parts["word/styles.xml"].find(R"(<w:lang w:bidi="he-IL"/>)"), std::string::npos);
  EXPECT_EQ(parts["word/styles.xml"].find("zh_CN"), std::string::npos);
  const std::string& body = parts["word/document.xml"];
  EXPECT_NE(body.find(R"(<w:lang w:eastAsia="ja-JP"/>)"), std::string::npos);
  EXPECT_NE(body.find(R"(<w:lang w:val="fr" w:bidi="ar-EG"/>)"), std::string::npos);
  EXPECT_EQ(body.find("<w:b/>"), std::string::npos);
  EXPECT_EQ(body.find("abcdefghi"), std::string::npos);

  const Document back = read_package(package_of(model));
  EXPECT_EQ(back.lang_east_asia, "");
  EXPECT_EQ(back.lang_bidi, "he-IL");
  ASSERT_EQ(back.blocks.size(), 1u);
  ASSERT_EQ(back.blocks[0].runs.size(), 3u);
  EXPECT_EQ(back.blocks[0].runs[0].lang_east_asia, "ja-JP");
  EXPECT_EQ(back.blocks[0].runs[0].lang_bidi, "");
  EXPECT_EQ(back.blocks[0].runs[1].lang_bidi, "ar-EG");
  EXPECT_EQ(back.blocks[0].runs[2].lang_east_asia, "");
}

}  // namespace
}  // namespace orvel_docx::docx_export
