// Captions numbered by chapter ("Figure 1-1": a STYLEREF field giving the
// heading's number, a non-breaking hyphen and a SEQ field that restarts at
// each heading) through reading and writing. The editor counts captions
// through the whole document, so such a caption keeps Word's two fields and
// the numbers Word showed, and goes back to Word as the same fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "craft.hpp"
#include "docx_export/write.h"
#include "docx_import/read.h"
#include "word_package.h"
#include "written.h"

namespace orvel_docx::docx_export {
namespace {

using docx_model::Document;

// The text goes in unescaped, so callers may pass only characters that XML takes as they are.
// xml:space keeps the blank at the end of "Figure ".
std::string r(std::string_view text) {
  return R"(<w:r><w:t xml:space="preserve">)" + std::string(text) + "</w:t></w:r>";
}
// The short form of a field: the code is an attribute, so it must hold no double quote, and the
// content is the result Word last showed.
std::string simple(std::string_view code, std::string_view result) {
  return R"(<w:fldSimple w:instr=")" + std::string(code) + R"(">)" + r(result) + "</w:fldSimple>";
}
// The same field in its long form, spread over runs. The order of the marks gives the parts their
// meaning: the code stands between begin and separate, the result between separate and end.
std::string complex(std::string_view code, std::string_view result) {
  return R"(<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve">)" +
         std::string(code) +
         R"(</w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r>)" + r(result) +
         R"(<w:r><w:fldChar w:fldCharType="end"/></w:r>)";
}
// `inner` is markup already, so runs, fields and bookmarks can be strung together by the caller.
std::string caption(std::string_view inner) {
  return R"(<w:p><w:pPr><w:pStyle w:val="Caption"/></w:pPr>)" + std::string(inner) + "</w:p>";
}

// Builds a package of just two parts and reads it. A failed read marks the test as failed but
// still returns an empty document, so tests that take blocks[0] must assert the number of blocks
// first.
Document read_body(const std::string& body) {
  const std::vector<craft::Entry> entries = {
      {"[Content_Types].xml", word_package::content_types()},
      {"word/document.xml", word_package::document(body)},
  };
  auto document = docx_import::read_bytes_package(craft::build(entries).bytes, "captions.docx");
  EXPECT_TRUE(document) << document.error();
  return document ? document.value() : Document{};
}

// The label, the numbers and the hyphen come from separate runs, so only the joined text can be
// compared with what Word showed.
std::string text_of(const docx_model::Block& block) {
  std::string out;
  for (const auto& run : block.runs) out += run.text;
  return out;
}

// Both forms of a field must be read to the same text and written back as the same two
// instructions.
TEST(ChapterCaptions, KeepTheChapterNumberAndGoBackAsWordsFields) {
  const std::string hyphen = "<w:r><w:noBreakHyphen/></w:r>";
  struct Case {
    const char* what;
    std::string body;
  };
  const Case cases[] = {
      {"simple fields, as Word writes them",
       caption(r("Figure ") + simple(" STYLEREF 1 \\s ", "2") + hyphen +
               simple(" SEQ Figure \\* ARABIC \\s 1 ", "3") + r(": A cat"))},
      {"complex fields", caption(r("Figure ") + complex(" STYLEREF 1 \\s ", "2") + hyphen +
                                 complex(" SEQ Figure \\* ARABIC \\s 1 ", "3") + r(": A cat"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Document doc = read_body(c.body);
    ASSERT_EQ(doc.blocks.size(), 1u);
    const auto& block = doc.blocks[0];
    EXPECT_EQ(block.style, "Caption");
    // An empty kind means the editor does not number this caption itself; otherwise "2-3" would
    // give way to a plain count.
    EXPECT_EQ(block.caption_kind, "");
    // The noBreakHyphen element is read as the character U+2011 in the text.
    EXPECT_EQ(text_of(block), "Figure 2\u20113: A cat");

    auto built = build(doc, "2026-12-18T02:00:00Z");
    ASSERT_TRUE(built) << built.error();
    const std::string xml = written::entries(built.value().bytes)["word/document.xml"];
    // The writer uses the long form for both cases, so the short fields are looked for as
    // instruction text too, with the blanks around the code unchanged.
    const auto styleref = xml.find("> STYLEREF 1 \\s </w:instrText>");
    const auto seq = xml.find("> SEQ Figure \\* ARABIC \\s 1 </w:instrText>");
    ASSERT_NE(styleref, std::string::npos) << xml;
    ASSERT_NE(seq, std::string::npos) << xml;
    EXPECT_LT(styleref, seq);
    // Word's numbers are the fields' results until Word updates them.
    const std::string between = xml.substr(styleref, seq - styleref);
    // The chapter number must stand between the two instructions, which makes it the result of
    // STYLEREF; the 3 is then searched for after SEQ for the same reason.
    EXPECT_NE(between.find(">2</w:t>"), std::string::npos) << between;
    EXPECT_NE(xml.find(">3</w:t>", seq), std::string::npos) << xml;
    // A SEQ code that ends right after ARABIC has lost its "\s 1" and would count through the
    // whole document.
    EXPECT_EQ(xml.find("\\* ARABIC </w:instrText>"), std::string::npos) << xml;
  }
}

// The "\s 1" switch decides, not the presence of STYLEREF: the first caption has neither and gets
// a kind, the second has only the switch and gets none.
TEST(ChapterCaptions, OnlyChapterNumberingStaysWordsField) {
  // A SEQ field counting through the document is still the editor's caption.
  const Document plain =
      read_body(caption(r("Figure ") + simple(" SEQ Figure \\* ARABIC ", "3") + r(": A cat")));
  ASSERT_EQ(plain.blocks.size(), 1u);
  EXPECT_EQ(plain.blocks[0].caption_kind, "figure");
  // One that restarts at each heading stays a field even without a chapter
  // number before it.
  const Document restarted =
      read_body(caption(r("Table ") + simple(" SEQ Table \\* ARABIC \\s 1 ", "4") + r(": Sizes")));
  ASSERT_EQ(restarted.blocks.size(), 1u);
  EXPECT_EQ(restarted.blocks[0].caption_kind, "");
  EXPECT_EQ(text_of(restarted.blocks[0]), "Table 4: Sizes");
}

// The bookmark runs from the label to the second number and stops before the colon, so the
// reference shows "Figure 2-3" without the title.
TEST(ChapterCaptions, AReferenceToOneStillNamesItsBookmarkAndShowsWordsNumber) {
  const std::string body =
      caption(R"(<w:bookmarkStart w:id="7" w:name="_Ref5"/>)" + r("Figure ") +
              simple(" STYLEREF 1 \\s ", "2") + "<w:r><w:noBreakHyphen/></w:r>" +
              simple(" SEQ Figure \\* ARABIC \\s 1 ", "3") + R"(<w:bookmarkEnd w:id="7"/>)" +
              r(": A cat")) +
      "<w:p>" + r("See ") + simple(" REF _Ref5 \\h ", "Figure 2\u20113") + "</w:p>";
  const Document doc = read_body(body);
  EXPECT_TRUE(doc.import_notes.empty());
  auto built = build(doc, "2026-12-18T02:00:00Z");
  ASSERT_TRUE(built) << built.error();
  const std::string xml = written::entries(built.value().bytes)["word/document.xml"];
  const auto mark = xml.find(R"(w:name="_Ref5"/>)");
  const auto seq = xml.find(" SEQ Figure ");
  const auto end = xml.find("<w:bookmarkEnd", mark);
  ASSERT_NE(mark, std::string::npos) << xml;
  // Both fields must stay between the start and end of the bookmark. If either slipped out, Word
  // would drop its number from the reference when it updates the REF field.
  EXPECT_LT(mark, xml.find(" STYLEREF 1 "));
  EXPECT_LT(seq, end);
  EXPECT_NE(xml.find("> REF _Ref5 \\h </w:instrText>"), std::string::npos) << xml;
  // The caption spreads this text over several runs, so finding it in one piece shows that the
  // reference kept its result.
  EXPECT_NE(xml.find(">Figure 2\u20113</w:t>"), std::string::npos) << xml;
}

}  // namespace
}  // namespace orvel_docx::docx_export
