// docx-probe cite over Word files: the corpus's reference-manager document
// gives its citations, one id per work and its style; Word's own citation
// fields give none; a document made here carries EndNote records in the
// instruction and in base64 field data.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>

#include "craft.hpp"
#include "orvel_base/base64.h"
#include "word_package.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// ORVEL_CORPUS_DIR is a macro that the build has to define as a string. The path is therefore
// fixed at compile time, and the directory itself is looked for only when a test runs.
const fs::path kCorpus = fs::path(ORVEL_CORPUS_DIR) / "docx";

// GTEST_SKIP returns from the function it stands in, so the check has to expand inside the test
// body. Within a helper function it would leave only the helper, and the test would go on without
// its documents.
#define SKIP_WITHOUT_CORPUS() \
  if (!fs::is_directory(kCorpus)) GTEST_SKIP() << "no shared corpus at " << kCorpus

// The probe's report on a file, or a discarded value when it printed none.
Json probe(const fs::path& file, int* status = nullptr) {
  // The command goes through a shell, and the single quotes keep a path with spaces one argument.
  const std::string command = std::string(DOCX_PROBE) + " cite '" + file.string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  std::array<char, 65536> buffer;
  // fread gives 0 at the end of the output, which ends the loop. A short last read appends just
  // its n bytes, so nothing left in the buffer from an earlier round gets in.
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
    out.append(buffer.data(), n);
  // The output has to be read to its end before this call, because pclose closes the pipe and then
  // waits for the probe to exit.
  const int raw = ::pclose(pipe);
  // pclose returns a wait status, not an exit code. A probe killed by a signal has no exit code
  // and is reported as -1, which no probe exit can equal since exit codes run from 0 to 255.
  if (status) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  // With exceptions turned off, a parse error gives a discarded value instead of a throw. Empty
  // output is a parse error too, so callers assert is_discarded() before they look at any member.
  return Json::parse(out, nullptr, false);
}

// Keeps the report's order, which the tests rely on when they index citations. The report must be
// an object that holds "fields": operator[] on a const Json cannot add a missing member, and
// looking one up there is undefined.
std::vector<Json> fields_of(const Json& report, std::string_view kind) {
  std::vector<Json> out;
  for (const Json& f : report["fields"]) {
    if (f["kind"] == kind) out.push_back(f);
  }
  return out;
}

TEST(CiteCorpus, TheCslCitationDocumentGivesItsWorksAndStyle) {
  SKIP_WITHOUT_CORPUS();
  const Json report = probe(kCorpus / "pandoc__zotero_citations.docx");
  ASSERT_FALSE(report.is_discarded());
  const auto citations = fields_of(report, "citation");
  // This and the size checks below are ASSERTs because the lines after them index the arrays, and
  // an index past the end would be undefined rather than a plain test failure.
  ASSERT_EQ(citations.size(), 3u);
  EXPECT_EQ(fields_of(report, "bibliography").size(), 1u);
  // Smith et al.; Boer et al. with Smith et al. again; Bellomo et al. at p. 2.
  ASSERT_EQ(citations[0]["items"].size(), 1u);
  ASSERT_EQ(citations[1]["items"].size(), 2u);
  ASSERT_EQ(citations[2]["items"].size(), 1u);
  EXPECT_EQ(citations[0]["items"][0]["work_key"], "http://zotero.org/users/40613/items/3GKMD43T");
  EXPECT_EQ(citations[0]["items"][0]["csl"]["author"][0]["family"], "Smith");
  // The document's own CSL id is left out of the map; the work is known by its key and by the id
  // in "ids".
  EXPECT_FALSE(citations[0]["items"][0]["csl"].contains("id"));
  EXPECT_EQ(citations[2]["items"][0]["locator"], Json({{"locator", "2"}, {"label", "page"}}));
  // Smith et al. is cited in the first two fields and must get the same id both times. The three
  // fields hold 1 + 2 + 1 = 4 items, yet the set below ends up with three ids.
  EXPECT_EQ(citations[1]["ids"][1], citations[0]["ids"][0]);
  std::set<std::string> ids;
  for (const Json& c : citations) {
    for (const Json& id : c["ids"]) ids.insert(id.get<std::string>());
  }
  EXPECT_EQ(ids.size(), 3u);
  const Json& part = report["part"];
  ASSERT_TRUE(part.is_object());
  EXPECT_EQ(part["format"], "vazovoduzed/citations");
  EXPECT_EQ(part["resolved"]["name"], "Word document");
  ASSERT_EQ(part["works"].size(), 3u);
  // Ties the part to the fields: a listed work must carry an id that some citation uses, and at
  // least one key.
  for (const Json& w : part["works"]) {
    EXPECT_TRUE(ids.count(w["id"].get<std::string>()));
    EXPECT_FALSE(w["keys"].empty());
  }
  EXPECT_EQ(part["works"][0]["csl"]["container-title"], "Climate Dynamics");
  EXPECT_EQ(report["style"], "apa");
}

TEST(CiteCorpus, WordsOwnCitationFieldsAreNoReferenceManagers) {
  SKIP_WITHOUT_CORPUS();
  for (const char* name : {"oxsdk__p_in_sdt.docx", "docx2python__invalid_tag_name.docx"}) {
    SCOPED_TRACE(name);
    const Json report = probe(kCorpus / name);
    ASSERT_FALSE(report.is_discarded());
    // A document without reference-manager fields still gets a full report. The three members are
    // present, as an empty array and two nulls, so they can be read through the const report.
    EXPECT_TRUE(report["fields"].empty());
    EXPECT_TRUE(report["part"].is_null());
    EXPECT_TRUE(report["style"].is_null());
  }
}

TEST(CiteCorpus, EveryDocumentGivesAReportOrOneSentence) {
  SKIP_WITHOUT_CORPUS();
  for (const auto& entry : fs::directory_iterator(kCorpus)) {
    // The corpus directory also holds .tsv files, which are not documents; everything else in it
    // goes to the probe.
    if (entry.path().extension() == ".tsv") continue;
    SCOPED_TRACE(entry.path().filename().string());
    int status = -1;
    const Json report = probe(entry.path(), &status);
    // A crash shows up here, since a signal death gives -1. ASSERT ends the whole test at the
    // first such file, and the trace above names it.
    ASSERT_TRUE(status == 0 || status == 1);
    ASSERT_FALSE(report.is_discarded());
    // Exit code 1 still requires output that parses as JSON, but the list of fields is asked for
    // only on success.
    if (status == 0) {
      EXPECT_TRUE(report["fields"].is_array());
    }
  }
}

// An EndNote document: one citation whose records stand in the
// instruction, one whose records stand base64-encoded in the field data
// (with EndNote's data field inside it, as EndNote nests them), and the
// reference list.
std::string endnote_document() {
  // One author is wrapped in a style element and the other is bare, and both must come out as
  // names. The db-id "dbx" and record number 4 lead to the work key "endnote:dbx:4".
  const std::string first =
      "<EndNote><Cite><Author>Smith</Author><Year>2013</Year><RecNum>4</RecNum>"
      "<record><rec-number>4</rec-number><foreign-keys><key app=\"EN\" db-id=\"dbx\">4</key>"
      "</foreign-keys><ref-type name=\"Journal Article\">17</ref-type><contributors><authors>"
      "<author><style face=\"normal\">Smith, Doug M.</style></author><author>Eade, Rosie</author>"
      "</authors></contributors><titles><title>Seasonal prediction</title>"
      "<secondary-title>Climate Dynamics</secondary-title></titles><dates><year>2013</year>"
      "</dates></record></Cite></EndNote>";
  // The second Cite repeats Smith with the same db-id and record number but little more than a
  // title. It must join the first field's work and not become a third one.
  const std::string second =
      "<EndNote><Cite><Author>Boer</Author><Year>2016</Year><record><rec-number>9</rec-number>"
      "<foreign-keys><key app=\"EN\" db-id=\"dbx\">9</key></foreign-keys>"
      "<ref-type name=\"Book\">6</ref-type><contributors><authors><author>Boer, G. J.</author>"
      "</authors></contributors><titles><title>Decadal climate</title></titles>"
      "<dates><year>2016</year></dates><isbn>9783161484100</isbn></record></Cite>"
      "<Cite><Author>Smith</Author><Year>2013</Year><record><rec-number>4</rec-number>"
      "<foreign-keys><key app=\"EN\" db-id=\"dbx\">4</key></foreign-keys>"
      "<titles><title>Seasonal prediction</title></titles></record></Cite></EndNote>";
  // An ampersand is passed through unchanged, so the text given must contain none; the record it
  // is used on has none.
  const auto escaped = [](std::string_view text) {
    std::string out;
    for (const char c : text) {
      if (c == '<') {
        out += "&lt;";
      } else if (c == '>') {
        out += "&gt;";
      } else if (c == '"') {
        out += "&quot;";
      } else {
        out += c;
      }
    }
    return out;
  };
  // The records are encoded as plain XML, without escaping, because the base64 alphabet has no
  // character that XML text would need escaped.
  const std::string data = orvel_base::base64::encode(second);
  const auto run = [](const std::string& inner) { return "<w:r>" + inner + "</w:r>"; };
  const auto fld = [&](const std::string& type, const std::string& inner = "") {
    return run("<w:fldChar w:fldCharType=\"" + type + "\">" + inner + "</w:fldChar>");
  };
  // The first instruction is cut at character 90, inside a tag: one run ends with "<rec-numbe" and
  // the next starts with "r>", so the runs must be joined before the records are parsed. The cut
  // is made before escaping, so no entity is split. In the second paragraph a complete inner field
  // stands between the outer field's begin and separate marks, and its base64 has a line break
  // after 76 characters that decoding must pass over.
  const std::string body =
      "<w:p>" + fld("begin") +
      run("<w:instrText xml:space=\"preserve\"> ADDIN EN.CITE " + escaped(first.substr(0, 90)) +
          "</w:instrText>") +
      run("<w:instrText>" + escaped(first.substr(90)) + "</w:instrText>") + fld("separate") +
      run("<w:t>(Smith 2013)</w:t>") + fld("end") + "</w:p><w:p>" + fld("begin") +
      run("<w:instrText> ADDIN EN.CITE </w:instrText>") +
      fld("begin", "<w:fldData xml:space=\"preserve\">" + data.substr(0, 76) + "\n" +
                       data.substr(76) + "</w:fldData>") +
      run("<w:instrText> ADDIN EN.CITE.DATA </w:instrText>") + fld("end") + fld("separate") +
      run("<w:t>(Boer 2016; Smith 2013)</w:t>") + fld("end") + "</w:p><w:p>" + fld("begin") +
      run("<w:instrText> ADDIN EN.REFLIST </w:instrText>") + fld("separate") +
      run("<w:t>Boer, G. J. (2016)</w:t>") + fld("end") + "</w:p>";
  return word_package::document(body);
}

TEST(CiteCorpus, EndNoteRecordsInInstructionsAndFieldDataBecomeWorks) {
  // The process id keeps test processes that run at the same time from writing the same file.
  const fs::path file =
      fs::temp_directory_path() / ("cite-endnote-" + std::to_string(::getpid()) + ".docx");
  {
    // The enclosing block closes the stream, and so flushes it, before the probe opens the file.
    // Binary mode keeps the package's bytes unchanged.
    std::ofstream out(file, std::ios::binary);
    out << craft::build(
               {{"[Content_Types].xml", word_package::content_types()},
                {"_rels/.rels", word_package::rels({{"rId1", word_package::type("officeDocument"),
                                                     "word/document.xml"}})},
                {"word/document.xml", endnote_document()}})
               .bytes;
  }
  const Json report = probe(file);
  // Removed before the first assertion, so a failing test leaves no file behind.
  fs::remove(file);
  ASSERT_FALSE(report.is_discarded());
  const auto citations = fields_of(report, "citation");
  ASSERT_EQ(citations.size(), 2u);
  EXPECT_EQ(fields_of(report, "bibliography").size(), 1u);
  ASSERT_EQ(citations[0]["items"].size(), 1u);
  ASSERT_EQ(citations[1]["items"].size(), 2u);
  EXPECT_EQ(citations[0]["items"][0]["work_key"], "endnote:dbx:4");
  EXPECT_EQ(citations[1]["ids"][1], citations[0]["ids"][0]);
  const Json& works = report["part"]["works"];
  // Three cited items make two works, listed in the order they are first cited: Smith from the
  // first field, then Boer.
  ASSERT_EQ(works.size(), 2u);
  const Json& smith = works[0]["csl"];
  EXPECT_EQ(smith["type"], "article-journal");
  // Names are split at the comma into family and given parts, and the year below turns from text
  // into the number 2013.
  EXPECT_EQ(smith["author"], Json::parse(R"([{"family":"Smith","given":"Doug M."},
                                             {"family":"Eade","given":"Rosie"}])"));
  EXPECT_EQ(smith["issued"], Json::parse(R"({"date-parts":[[2013]]})"));
  EXPECT_EQ(smith["container-title"], "Climate Dynamics");
  const Json& boer = works[1]["csl"];
  EXPECT_EQ(boer["type"], "book");
  EXPECT_EQ(boer["author"][0], Json::parse(R"({"family":"Boer","given":"G. J."})"));
  EXPECT_EQ(boer["issued"], Json::parse(R"({"date-parts":[[2016]]})"));
  EXPECT_EQ(boer["ISBN"], "9783161484100");
}

}  // namespace
