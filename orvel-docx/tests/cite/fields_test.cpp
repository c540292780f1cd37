// Recognising reference managers' instructions: the keyword after ADDIN and
// the four tests, over letter case, spacing and punctuation.
#include "docx_cite/fields.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace orvel_docx::docx_cite;

// One row carries the instruction and the answers of all five functions, so a spelling that two
// tests must tell apart is checked against both. An empty keyword stands for an instruction in
// which no ADDIN was found.
struct Case {
  const char* instruction;
  const char* keyword;
  bool citation;
  bool bibliography;
  bool endnote_citation;
  bool endnote_data;
};

TEST(CiteFields, KeywordsAndTestsFollowTheManagersSpelling) {
  const Case cases[] = {
      {" \t addin  zotero_item CSL_CITATION {}", "ZOTERO_ITEM CSL_CITATION {}", true, false, false,
       false},
      {"ADDINZOTERO_ITEM {}", "ZOTERO_ITEM {}", true, false, false, false},
      {"ADDIN CSL_CITATION {\"a\":1}", "CSL_CITATION {\"A\":1}", true, false, false, false},
      {"ADDIN Mendeley Citation{x}", "MENDELEY CITATION{X}", true, false, false, false},
      {"ADDIN MENDELEY  CITATION", "MENDELEY  CITATION", false, false, false, false},
      {"ADDIN MENDELEY  BIBLIOGRAPHY", "MENDELEY  BIBLIOGRAPHY", false, false, false, false},
      {"ADDIN Mendeley Bibliography", "MENDELEY BIBLIOGRAPHY", false, true, false, false},
      {"ADDIN ZOTERO_BIBL {\"uncited\":[]} CSL_BIBLIOGRAPHY",
       "ZOTERO_BIBL {\"UNCITED\":[]} CSL_BIBLIOGRAPHY", false, true, false, false},
      {"ADDIN EN.CITE", "EN.CITE", true, false, true, false},
      {"ADDIN EN.CITE <EndNote>", "EN.CITE <ENDNOTE>", true, false, true, false},
      {"ADDIN EN.CITE.DATA", "EN.CITE.DATA", false, false, false, true},
      {"addin en.cite.data ", "EN.CITE.DATA ", false, false, false, true},
      {"ADDIN EN.REFLIST", "EN.REFLIST", false, true, false, false},
      // Word's own citation fields are no reference manager's.
      {"CITATION Smi13 \\l 1033", "", false, false, false, false},
      {" BIBLIOGRAPHY ", "", false, false, false, false},
      {"ADDI ZOTERO_ITEM", "", false, false, false, false},
      {"", "", false, false, false, false},
      // Only ASCII letters change case; the keyword's other characters stay.
      {"\u00a0ADDIN\u2003zotero_item é", "ZOTERO_ITEM é", true, false, false, false},
      {"ADDIN ZOTERO-ITEM", "ZOTERO-ITEM", false, false, false, false},
  };
  for (const Case& c : cases) {
    // The rows share the checks below, so the trace is what names the failing instruction.
    SCOPED_TRACE(c.instruction);
    EXPECT_EQ(addin(c.instruction), c.keyword);
    // The tests get the raw instruction and not the keyword, so they must cope with its letter
    // case and leading space themselves.
    EXPECT_EQ(is_citation(c.instruction), c.citation);
    EXPECT_EQ(is_bibliography(c.instruction), c.bibliography);
    EXPECT_EQ(is_endnote_citation(c.instruction), c.endnote_citation);
    EXPECT_EQ(is_endnote_data(c.instruction), c.endnote_data);
  }
}

}  // namespace
