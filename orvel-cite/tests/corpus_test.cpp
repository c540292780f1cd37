// Real .bib files: the shared corpus's and the ones Debian's texlive-base
// ships read with stable counts of records and problems.
#include <gtest/gtest.h>

#include <filesystem>

#include "orvel_cite/bibtex.h"
#include "orvel_cite/import.h"

namespace {

namespace fs = std::filesystem;
using orvel_cite::Json;
namespace bibtex = orvel_cite::bibtex;

// One file's expected outcome. The problems are the reader's messages in the order it reports
// them, so an empty list means the file must be read without a single complaint.
struct Golden {
  fs::path file;
  std::size_t records;
  std::vector<std::string> problems;
};

// ASSERT_TRUE returns from this helper and not from the test that called it, so one unreadable
// file is reported and the next check still runs. The problems are compared as their shown text,
// which makes a changed wording or order fail as well as a changed count.
void check(const Golden& g) {
  auto text = orvel_cite::import::read_bibtex_file(g.file);
  ASSERT_TRUE(text) << text.error().text;
  const bibtex::Imported read = bibtex::from_bibtex(*text);
  EXPECT_EQ(read.records.size(), g.records) << g.file;
  std::vector<std::string> problems;
  for (const auto& p : read.problems) problems.push_back(p.shown());
  EXPECT_EQ(problems, g.problems) << g.file;
}

const fs::path kCorpus = fs::path(ORVEL_CORPUS_DIR) / "bibtex";

TEST(CorpusBibtex, SharedCorpusFiles) {
  if (!fs::exists(kCorpus)) GTEST_SKIP() << "../shared/corpus is not here";
  check({kCorpus / "biblatex-examples.bib", 92, {}});
  check({kCorpus / "bibtexparser-example.bib", 1, {}});
  // This file must be refused as a whole. The message names the file without its folder, so the
  // expected text holds wherever ORVEL_CORPUS_DIR points.
  EXPECT_EQ(
      orvel_cite::import::read_bibtex_file(kCorpus / "bibtexparser-gbk_test.bib").error().text,
      "cannot read bibtexparser-gbk_test.bib: the file is not UTF-8 text. Save it as UTF-8 "
      "and import it again.");
}

TEST(CorpusBibtex, WhatTheExamplesHold) {
  if (!fs::exists(kCorpus)) GTEST_SKIP() << "../shared/corpus is not here";
  auto text = orvel_cite::import::read_bibtex_file(kCorpus / "biblatex-examples.bib");
  ASSERT_TRUE(text);
  const bibtex::Imported read = bibtex::from_bibtex(*text);
  // Looks records up by citation key. Should a key occur twice, the later record replaces the
  // earlier one here.
  std::map<std::string, Json> by_key;
  for (const auto& item : read.records) by_key[item.at("id").get<std::string>()] = item;
  // A year range becomes two date-parts, first the start and then the end: 1984 to 1986 gives
  // [[1984], [1986]].
  EXPECT_EQ(by_key.at("knuth:ct").at("issued"), Json::parse(R"({"date-parts": [[1984], [1986]]})"));
  EXPECT_EQ(by_key.at("spiegelberg").at("title"),
            "“Intention” und “Intentionalität” in der Scholastik, bei Brentano und Husserl");
  EXPECT_EQ(by_key.at("knuth:ct").at("author"),
            Json::parse(R"([{"family": "Knuth", "given": "Donald E."}])"));

  auto example = orvel_cite::import::read_bibtex_file(kCorpus / "bibtexparser-example.bib");
  ASSERT_TRUE(example);
  // The whole record is compared, so an additional or missing member fails too. The order of the
  // members doesn't matter.
  EXPECT_EQ(Json(bibtex::from_bibtex(*example).records.at(0)), Json::parse(R"({
    "author": [{"family": "César", "given": "Jean"}], "container-title": "Nice Journal",
    "id": "Cesar2013", "issued": {"date-parts": [[2013, 1]]}, "page": "12–23",
    "title": "An amazing title", "type": "article-journal", "volume": "12"})"));
}

TEST(CorpusBibtex, TexliveFiles) {
  const fs::path xampl = "/usr/share/texlive/texmf-dist/bibtex/bib/base/xampl.bib";
  const fs::path btxdoc = "/usr/share/doc/texlive-doc/bibtex/base/btxdoc.bib";
  // Both paths have to exist. With one of them absent the test is skipped before either file is
  // checked.
  if (!fs::exists(xampl) || !fs::exists(btxdoc)) GTEST_SKIP() << "texlive-base is not installed";
  check({xampl, 36, {}});
  // BibTeX allows "@FAKE-ENTRY", read as an entry of its own, and white
  // space after "@", which the reader takes for an @ with no type.
  check({btxdoc, 9, {"line 26: an @ with no entry type after it", "line 26: @ with no body"}});
}

}  // namespace
