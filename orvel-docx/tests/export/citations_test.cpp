// Citations as reference-manager fields: kept instructions written back
// byte for byte only while nothing about the citation changed and the field
// check admits them; new CSL citations otherwise; the bibliography field;
// the preferences in the custom properties, merged with kept ones.
#include <gtest/gtest.h>

#include "docx_export/state.h"
#include "docx_model/validators.h"
#include "orvel_base/base64.h"
#include "written.h"

namespace orvel_docx::docx_export {
namespace {

using written::count;
using written::has;

// The JSON text of a run's instruction after the head.
nlohmann::json citation_of(const std::string& instruction) {
  // What follows the head must be JSON to the very end: parse() throws on anything left over,
  // which fails the test.
  const std::string head = "ADDIN ZOTERO_ITEM CSL_CITATION ";
  EXPECT_TRUE(instruction.starts_with(head)) << instruction;
  return nlohmann::json::parse(instruction.substr(head.size()));
}

// `ids` may name several works, separated by blanks.
model::Run cited(const std::string& ids) {
  model::Run r;
  r.text = "(A 2020)";
  r.cite = ids;
  return r;
}

// A citation read from Word carries its instruction, shown text and field data, and a print of the
// state they belong to. They go back only if the print still matches and the instruction passes
// the field check; each case upsets at most one of the two.
TEST(WordCitations, AKeptFieldGoesBackOnlyWhileNothingChanged) {
  const std::string original =
      R"(ADDIN ZOTERO_ITEM CSL_CITATION {"citationID":"x","citationItems":[{"id":1}]})";
  struct Case {
    const char* what;
    std::string instruction;
    std::string style;
    bool relocate;
    bool kept;
  };
  // substr(6) cuts "ADDIN " with its blank, so only the case of the first word changes. A tab
  // passes the check, while a line feed and U+0085 do not, and ADDINDDE shows that the whole first
  // word is compared, not just its beginning.
  const Case cases[] = {
      {"left alone", original, "apa", false, true},
      {"in any case", "addin " + original.substr(6), "apa", false, true},
      {"holding a tab", original + "\t", "apa", false, true},
      {"holding a line feed", original + "\n", "apa", false, false},
      {"holding U+0085", original + "\xC2\x85", "apa", false, false},
      {"whose first word only begins with ADDIN", "ADDINDDE x", "apa", false, false},
      {"naming an address, which Word never fetches for an add-in", original + " http://x/", "apa",
       false, true},
      {"not an add-in", "QUOTE x", "apa", false, false},
      {"with a locator added", original, "apa", true, false},
      {"under another style", original, "chicago", false, false},
  };
  for (const auto& c : cases) {
    model::Run run = cited("W1");
    run.cite_original = c.instruction;
    run.cite_shown = "(Kept 2020)";
    run.cite_data = "QUJD";
    // Taken under apa and before the locator is added, so that a new locator or another style no
    // longer matches it. Taken after the locator, the print would match and the change would go
    // unnoticed.
    run.cite_print = docx_model::cite_print("apa", run);
    if (c.relocate) run.cite_locators["W1"] = {"12", "page"};
    Work work;
    work.blocks.push_back({});
    work.blocks[0].runs.push_back(run);
    WriteState ws;
    // Rewrites the runs in place: `cite` holds work ids before the call and a whole field
    // instruction after it.
    cite_marks(ws, work, c.style, {});
    const model::Run& out = work.blocks[0].runs[0];
    if (c.kept) {
      // The shown text and the field data come back together with the instruction, replacing the
      // editor's own text.
      EXPECT_EQ(out.cite, c.instruction) << c.what;
      EXPECT_EQ(out.text, "(Kept 2020)") << c.what;
      EXPECT_EQ(out.cite_data, "QUJD") << c.what;
    } else {
      // A new citation shows the editor's text and drops the kept field data, which belonged to
      // the old instruction.
      EXPECT_TRUE(out.cite.starts_with("ADDIN ZOTERO_ITEM CSL_CITATION {\"citationID\":"))
          << c.what << ": " << out.cite;
      EXPECT_EQ(out.text, "(A 2020)") << c.what;
      EXPECT_EQ(out.cite_data, "") << c.what;
    }
  }
}

TEST(WordCitations, NewCitationsCarryTheirItemsInCslJson) {
  // Only W2 has an entry, so W1 tests a work that is cited but not known. The id inside W2's data
  // differs from its key, and the key must win.
  Works works;
  works["W2"] = nlohmann::json::parse(R"({"type":"book","title":"T","id":"other"})");
  // The double blank must not make an empty item, and the repeated W1 must not be merged: the
  // result is three items.
  model::Run run = cited("W1 W2  W1");
  // Blanks around a locator are trimmed and an empty label becomes "page", so W1 gets page 12-14.
  // W2's locator is nothing but blanks and counts as none, even though it has a label.
  run.cite_locators["W1"] = {"  12-14 ", ""};
  run.cite_locators["W2"] = {"   ", "chapter"};
  WriteState ws;
  ws.now_ms = 1'700'000'000'000;
  const std::string instruction = cite_instruction(ws, run, works);
  // Members in name order, compact.
  EXPECT_TRUE(has(instruction, R"({"citationID":")")) << instruction;
  EXPECT_TRUE(has(
      instruction,
      R"("itemData":{"id":"W2","title":"T","type":"book"},"uris":["http://vazovoduzed.org/dorarador/items/W2"]})"))
      << instruction;
  const auto c = citation_of(instruction);
  ASSERT_EQ(c["citationItems"].size(), 3u);
  // Locators are stored per work id, not per mention, so both mentions of W1 get the same one.
  EXPECT_EQ(c["citationItems"][0], c["citationItems"][2]);
  EXPECT_EQ(c["citationItems"][0]["locator"], "12-14");
  EXPECT_EQ(c["citationItems"][0]["label"], "page");
  // An unknown work still gets item data, made of its id alone.
  EXPECT_EQ(c["citationItems"][0]["itemData"], nlohmann::json::parse(R"({"id":"W1"})"));
  EXPECT_FALSE(c["citationItems"][1].contains("locator"));
  EXPECT_EQ(c["properties"]["formattedCitation"], "(A 2020)");
  EXPECT_EQ(c["properties"]["plainCitation"], "(A 2020)");
  EXPECT_EQ(c["properties"]["noteIndex"], 0);
  EXPECT_EQ(c["schema"],
            "https://github.com/citation-style-language/schema/raw/master/csl-citation.json");
  // The same run and the same clock must still give a different id on the next call, so that two
  // equal citations in a document stay apart.
  EXPECT_EQ(c["citationID"].get<std::string>().size(), 8u);
  EXPECT_NE(citation_of(cite_instruction(ws, run, works))["citationID"], c["citationID"]);
  // A clock past what an id can hold.
  ws.now_ms = std::uint64_t{1} << 50;
  EXPECT_EQ(citation_of(cite_instruction(ws, run, works))["citationID"], "RuvivUdod");
}

// One citation sits in a table cell and one in a footnote that the cell refers to, so the writer
// must reach runs inside nested blocks and in notes, not only top-level paragraphs.
TEST(WordCitations, CitationsInEveryRunContainerBecomeFields) {
  const std::string part =
      R"({"format":"vazovoduzed/citations","version":"1.0.0","schema":1,"resolved":{"library":"L","at":"2024-05-01T10:00:00Z"},
      "works":[{"id":"W1","hlc":"2024-05-01T10:00:00.000Z-0000-0123456789ab","keys":[],"csl":{"title":"Known"}}]})";
  nlohmann::json model = {
      {"citationsPart", part},
      {"notes", {{{"id", "n"}, {"kind", "foot"}, {"runs", {{{"text", "(B)"}, {"cite", "W1"}}}}}}},
      {"blocks",
       {{{"kind", "table"},
         {"rows",
          {{{{"blocks",
              {{{"kind", "p"},
                {"runs",
                 {{{"text", "(A)"}, {"cite", "W1"}}, {{"text", "x"}, {"noteId", "n"}}}}}}}}}}}}}}};
  auto w = written::write(model.dump());
  EXPECT_TRUE(has(w["word/document.xml"], "ADDIN ZOTERO_ITEM CSL_CITATION {"))
      << w["word/document.xml"];
  // The quotes of the JSON are escaped in the XML. The title comes from the citations part, which
  // shows that the stored data was found by id.
  EXPECT_TRUE(has(w["word/document.xml"], "&quot;title&quot;:&quot;Known&quot;"));
  EXPECT_TRUE(has(w["word/footnotes.xml"], "ADDIN ZOTERO_ITEM CSL_CITATION {"));
  const std::string& custom = w["docProps/custom.xml"];
  // The model names no citation style, so the preferences fall back to apa.
  EXPECT_TRUE(has(custom, R"(name="ZOTERO_PREF_1")")) << custom;
  EXPECT_TRUE(has(custom, "http://www.zotero.org/styles/apa")) << custom;
  // Without this relationship Word would not find the properties part in the package.
  EXPECT_TRUE(has(w["_rels/.rels"], "docProps/custom.xml"));
}

// A document read from Word with the reference manager's preferences for
// its style gets them back as they came (session, locale, settings), so a
// second save writes the same part; for another style they are made anew.
TEST(WordCitations, TheReferenceManagersOwnPreferencesForTheStyleGoBackAsTheyCame) {
  const std::string part =
      R"({"format":"vazovoduzed/citations","version":"1.0.0","schema":1,"resolved":{"library":"L","at":"2024-05-01T10:00:00Z"},
      "works":[{"id":"W1","hlc":"2024-05-01T10:00:00.000Z-0000-0123456789ab","keys":[],"csl":{"title":"Known"}}]})";
  // Holds a session id, a line end after the declaration and a property of another program, so an
  // exact match below means that the part was passed through and not built again.
  const std::string kept =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      "\r\n"
      R"(<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/custom-properties" xmlns:vt="http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes">)"
      R"(<property fmtid="{D5CDD505-2E9C-101B-9397-08002B2CF9AE}" pid="2" name="ZOTERO_PREF_1"><vt:lpwstr>&lt;data data-version="3" zotero-version="5.0.96.3"&gt;&lt;session id="RYC4roRa"/&gt;&lt;style id="http://www.zotero.org/styles/apa" locale="en-US" hasBibliography="1" bibliographyStyleHasBeenSet="1"/&gt;&lt;prefs&gt;&lt;pref name="fieldType" value="Field"/&gt;&lt;/prefs&gt;&lt;/data&gt;</vt:lpwstr></property>)"
      R"(<property fmtid="{D5CDD505-2E9C-101B-9397-08002B2CF9AE}" pid="3" name="Client"><vt:lpwstr>A</vt:lpwstr></property>)"
      R"(</Properties>)";
  for (const std::string style : {"apa", "chicago-author-date"}) {
    nlohmann::json model = {
        {"citationsPart", part},
        {"citationStyle", style},
        {"keptParts",
         {{{"name", "docProps/custom.xml"},
           {"contentType", "application/vnd.openxmlformats-officedocument.custom-properties+xml"},
           {"data", orvel_base::base64::encode(kept)}}}},
        {"blocks", {{{"kind", "p"}, {"runs", {{{"text", "(A)"}, {"cite", "W1"}}}}}}}};
    auto w = written::write(model.dump());
    const std::string& custom = w["docProps/custom.xml"];
    if (style == "apa") {
      EXPECT_EQ(custom, kept);
    } else {
      // Under another style the old session must go, but the Client property has nothing to do
      // with citations and stays.
      EXPECT_FALSE(has(custom, "RYC4roRa")) << custom;
      EXPECT_TRUE(has(custom, "styles/chicago-author-date")) << custom;
      EXPECT_TRUE(has(custom, R"(name="Client")")) << custom;
    }
  }
}

TEST(WordCitations, TheBibliographyIsOneFieldOverItsEntries) {
  const std::string kept_instruction = R"(ADDIN ZOTERO_BIBL {"uncited":[]} CSL_BIBLIOGRAPHY)";
  // The documents below hold nothing but the bibliography, so a print of an empty style and an
  // empty list is the one that matches. The "changed" case stores "0" instead.
  const std::string print = docx_model::bib_print("", {});
  struct Case {
    const char* what;
    std::string block;
    std::vector<std::string> present;
    std::size_t paragraphs;
  };
  // The kept field brings back its two old entries and ignores the new one. The changed field
  // drops its instruction and its old entry together. The empty one still needs a paragraph to
  // hold the field marks.
  const Case cases[] = {
      {"kept",
       nlohmann::json{
           {"kind", "bibliography"},
           {"bibOriginal", kept_instruction},
           {"bibPrint", print},
           {"bibItems", {{{"runs", {{{"text", "old one"}}}}}, {{"runs", {{{"text", "old two"}}}}}}},
           {"items", {{{"runs", {{{"text", "new"}}}}}}}}
           .dump(),
       {R"(<w:instrText xml:space="preserve"> ADDIN ZOTERO_BIBL {"uncited":[]} CSL_BIBLIOGRAPHY </w:instrText>)",
        "old two"},
       2},
      {"changed",
       R"({"kind":"bibliography","bibOriginal":"ADDIN ZOTERO_BIBL x","bibPrint":"0","bibItems":[{"runs":[{"text":"old"}]}],"items":[{"runs":[{"text":"new"}]}]})",
       {R"( ADDIN ZOTERO_BIBL {"uncited":[],"omitted":[],"custom":[]} CSL_BIBLIOGRAPHY )", "new"},
       1},
      {"empty",
       R"({"kind":"bibliography"})",
       {R"(w:fldCharType="begin")", R"(w:fldCharType="end")"},
       1},
  };
  for (const auto& c : cases) {
    auto w = written::write(R"({"blocks":[)" + c.block + "]}");
    const std::string& body = w["word/document.xml"];
    for (const auto& p : c.present)
      EXPECT_TRUE(has(body, p)) << c.what << ": " << p << "\n" << body;
    // Each bibliography paragraph has this hanging indent of half an inch, so counting it counts
    // the paragraphs.
    EXPECT_EQ(count(body, R"(<w:ind w:left="720" w:hanging="720"/>)"), c.paragraphs) << c.what;
    // One field spans the whole list, opened in the first paragraph and closed in the last. With a
    // field per entry the two-entry case would count two of each.
    EXPECT_EQ(count(body, R"(w:fldCharType="begin")"), 1u) << c.what;
    EXPECT_EQ(count(body, R"(w:fldCharType="end")"), 1u) << c.what;
  }
}

TEST(WordCitations, PreferencesAreCutIn255CharacterPiecesAndMergedWithKeptProperties) {
  WriteState ws;
  // 200 letters plus the XML around them pass 255 characters but not 510, which makes two pieces.
  // Numbering starts at pid 2, the lowest a custom property may have.
  const std::string prefs = custom_properties(ws, std::string(200, 'x'));
  EXPECT_TRUE(has(prefs, R"(pid="2" name="ZOTERO_PREF_1")"));
  EXPECT_TRUE(has(prefs, R"(pid="3" name="ZOTERO_PREF_2")"));
  EXPECT_FALSE(has(prefs, "ZOTERO_PREF_3"));
  // An empty style falls back to apa.
  EXPECT_TRUE(has(custom_properties(ws, ""), "styles/apa&quot;"));

  const std::string kept =
      R"(<?xml version="1.0"?><Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/custom-properties" xmlns:vt="http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes">)"
      R"(<property fmtid="{D5CDD505-2E9C-101B-9397-08002B2CF9AE}" pid="2" name="ZOTERO_PREF_1"><vt:lpwstr>old</vt:lpwstr></property>)"
      R"(<property fmtid="{D5CDD505-2E9C-101B-9397-08002B2CF9AE}" pid="3" name="Client"><vt:lpwstr>A &amp; B</vt:lpwstr></property>)"
      R"(<property fmtid="{D5CDD505-2E9C-101B-9397-08002B2CF9AE}" pid="07" name="Project"><vt:i4>5</vt:i4></property>)"
      R"(<property fmtid="{D5CDD505-2E9C-101B-9397-08002B2CF9AE}" pid="4" name="Foreign" xmlns:x="urn:x"><x:y/></property>)"
      R"(</Properties>)";
  // The new preferences come first with pid 2 and 3, and the kept properties are numbered on from
  // there: Client moves from 3 to 4 and Project from "07" to 5. The old preference gives way to
  // the new ones, and Foreign is dropped because its value is not of a plain property type.
  const std::string merged = merge_custom(prefs, kept);
  EXPECT_TRUE(has(
      merged,
      R"(<property fmtid="{D5CDD505-2E9C-101B-9397-08002B2CF9AE}" name="Client" pid="4"><vt:lpwstr>A &amp; B</vt:lpwstr></property>)"))
      << merged;
  EXPECT_TRUE(has(merged, R"(name="Project" pid="5"><vt:i4>5</vt:i4>)")) << merged;
  EXPECT_FALSE(has(merged, "old"));
  EXPECT_FALSE(has(merged, "Foreign"));
  // Client and the second preference piece both had pid 3 before the merge; a pid used twice would
  // make the part invalid.
  EXPECT_EQ(count(merged, R"(pid="3")"), 1u);

  // No citation: the kept part goes back as it was.
  const std::string kept_part =
      R"({"name":"docProps/custom.xml","contentType":"application/vnd.openxmlformats-officedocument.custom-properties+xml","data":")" +
      orvel_base::base64::encode(kept) + R"("})";
  auto w = written::write(R"({"keptParts":[)" + kept_part + "]}");
  EXPECT_EQ(w["docProps/custom.xml"], kept);
}

}  // namespace
}  // namespace orvel_docx::docx_export
