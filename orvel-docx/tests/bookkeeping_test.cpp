// The per-import bookkeeping as one import after another sees it: every
// import starts from empty stores, a refused part is booked once, and the
// document's own refusal names the file.
#include <gtest/gtest.h>

#include "craft.hpp"
#include "docx_package/package.h"
#include "docx_package/parts.h"
#include "docx_package/stores.h"

namespace {

using namespace orvel_docx::docx_import;

const std::string kStyles =
    "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:docDefaults><w:rPrDefault><w:rPr><w:lang w:val=\"de-DE\"/></w:rPr></w:rPrDefault>"
    "</w:docDefaults></w:styles>";
const std::string kDocument =
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:body/></w:document>";

Package package(const std::vector<craft::Entry>& entries) {
  auto opened = Package::open_bytes(craft::build(entries).bytes, "test.docx");
  EXPECT_TRUE(opened) << (opened ? "" : opened.error());
  return std::move(opened).value();
}

// An entry that says it unpacks to 100 bytes and unpacks to more than the
// 128 MiB of a part: the package check passes it, reading it is refused.
craft::Entry bomb(std::string name) {
  std::uint32_t crc = 0;
  const std::uint64_t size = (128u << 20) + 1024;
  return craft::Entry(std::move(name), craft::deflate_zeros(size, crc), 8, 100, crc);
}

TEST(Bookkeeping, EachImportStartsFromEmptyStores) {
  {
    const Package first = package({{"word/styles.xml", kStyles},
                                   {"word/document.xml", kDocument},
                                   bomb("word/footnotes.xml")});
    auto scope = ImportScope::begin(first);
    ASSERT_TRUE(scope);
    EXPECT_EQ(doc_lang(), "de-DE");
    EXPECT_TRUE(read_part(first, "word/document.xml"));
    EXPECT_FALSE(read_bytes(first, "word/footnotes.xml"));
    record_fallback(1, 2);
    EXPECT_TRUE(is_used("word/footnotes.xml")) << "a refused part counts as read";
    EXPECT_EQ(refusals().size(), 1u);
    EXPECT_FALSE(ImportScope::begin(first)) << "no second import on the thread";
  }
  const Package second = package({{"word/document.xml", kDocument}});
  auto scope = ImportScope::begin(second);
  ASSERT_TRUE(scope);
  EXPECT_EQ(doc_lang(), "") << "no styles part";
  EXPECT_FALSE(is_used("word/document.xml"));
  EXPECT_FALSE(is_used("word/footnotes.xml"));
  EXPECT_TRUE(refusals().empty());
  EXPECT_TRUE(covered_fallback().empty());
}

TEST(Bookkeeping, TheDocumentsRefusalNamesTheFile) {
  {
    const Package refused = package({bomb("word/document.xml")});
    auto scope = ImportScope::begin(refused);
    ASSERT_TRUE(scope);
    EXPECT_FALSE(read_part(refused, "word/document.xml"));
    ASSERT_EQ(refusals().size(), 1u);
    EXPECT_EQ(document_message("test.docx"),
              "test.docx was not opened: " + refusals().front().sentence());
    // Read twice, refused twice: two refusals, one name.
    EXPECT_FALSE(read_part(refused, "word/document.xml"));
    EXPECT_EQ(take_refusals().size(), 2u);
    EXPECT_TRUE(refusals().empty());
  }
  const Package absent = package({{"word/styles.xml", kStyles}});
  auto scope = ImportScope::begin(absent);
  ASSERT_TRUE(scope);
  EXPECT_FALSE(read_part(absent, "word/document.xml"));
  EXPECT_TRUE(refusals().empty());
  EXPECT_EQ(document_message("test.docx"), "no word/document.xml: this is not a Word document");
}

}  // namespace
