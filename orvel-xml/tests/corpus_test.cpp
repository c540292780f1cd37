// Every XML part of every Word document in the shared corpus reads to its end
// without error, and the events cover the part's bytes exactly.
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "orvel_xml/reader.h"

namespace {

namespace fs = std::filesystem;
using orvel_xml::Kind;

struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

fs::path corpus() { return fs::path(ORVEL_CORPUS_DIR) / "docx"; }

// Files the corpus lists as not being ZIP archives at all (truncated, or
// encrypted Word documents, which are OLE compound files).
std::set<std::string> not_zips() {
  std::set<std::string> names;
  std::ifstream manifest(corpus() / "MANIFEST.tsv");
  std::string line;
  while (std::getline(manifest, line)) {
    std::vector<std::string> cols;
    std::size_t at = 0;
    for (;;) {
      const std::size_t tab = line.find('\t', at);
      cols.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
      if (tab == std::string::npos) break;
      at = tab + 1;
    }
    if (cols.size() > 7 && (cols[7].starts_with("bad-zip") || cols[7].starts_with("OLE2"))) {
      names.insert(cols[0]);
    }
  }
  return names;
}

std::optional<std::string> read_entry(zip_t* z, zip_uint64_t index) {
  zip_stat_t st;
  if (zip_stat_index(z, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return std::nullopt;
  std::unique_ptr<zip_file_t, ZipFileCloser> f(zip_fopen_index(z, index, 0));
  if (!f) return std::nullopt;
  std::string data(st.size, '\0');
  zip_uint64_t got = 0;
  while (got < st.size) {
    const zip_int64_t n = zip_fread(f.get(), data.data() + got, st.size - got);
    if (n <= 0) return std::nullopt;  // a damaged entry (bad CRC): not an XML matter
    got += static_cast<zip_uint64_t>(n);
  }
  // libzip checks the CRC when a read reaches the end of the entry.
  char probe;
  if (zip_fread(f.get(), &probe, 1) != 0) return std::nullopt;
  return data;
}

// Reads `xml` to its end; on success the events must tile the input from
// the first byte after any byte-order mark to the last.
std::string read_all(const std::string& xml, orvel_xml::Options options) {
  orvel_xml::Reader reader(xml, options);
  std::size_t expect = xml.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  for (;;) {
    const auto& e = reader.next();
    if (e.kind == Kind::error) return reader.error().text();
    if (e.range.begin != expect) return "gap before byte " + std::to_string(e.range.begin);
    if (e.kind == Kind::eof) {
      if (!reader.open_elements().empty()) return "elements left open";
      return expect == xml.size() ? "" : "stopped early";
    }
    expect = e.range.end;
  }
}

bool is_xml_part(const std::string& name) {
  return name.ends_with(".xml") || name.ends_with(".rels") || name.ends_with(".vml");
}

// The corpus lies beside the repository, not in it: a clone on its own skips.
class Corpus : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::is_directory(corpus())) GTEST_SKIP() << "no shared corpus at " << corpus().string();
  }
};

TEST_F(Corpus, EveryXmlPartOfEveryWordDocumentReads) {
  const auto skip = not_zips();
  std::size_t documents = 0;
  std::size_t parts = 0;
  for (const auto& entry : fs::directory_iterator(corpus())) {
    if (entry.path().extension() != ".docx") continue;
    const std::string file = entry.path().filename().string();
    int err = 0;
    ZipPtr z(zip_open(entry.path().c_str(), ZIP_RDONLY, &err));
    if (!z) {
      EXPECT_TRUE(skip.count(file)) << file << " does not open as a ZIP archive";
      continue;
    }
    EXPECT_FALSE(skip.count(file)) << file << " is listed as no ZIP archive";
    ++documents;
    const zip_int64_t count = zip_get_num_entries(z.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
      const std::string name = zip_get_name(z.get(), static_cast<zip_uint64_t>(i), 0);
      if (!is_xml_part(name)) continue;
      const auto xml = read_entry(z.get(), static_cast<zip_uint64_t>(i));
      if (!xml) continue;
      ++parts;
      EXPECT_EQ(read_all(*xml, {}), "") << file << ": " << name;
      orvel_xml::Options decoding;
      decoding.decode_references = true;
      EXPECT_EQ(read_all(*xml, decoding), "") << file << ": " << name << " (decoding references)";
    }
  }
  EXPECT_GT(documents, 100u);
  EXPECT_GT(parts, 1000u);
}

TEST_F(Corpus, ExternalEntityIsReportedAndNeverExpanded) {
  int err = 0;
  ZipPtr z(zip_open((corpus() / "poi__ExternalEntityInText.docx").c_str(), ZIP_RDONLY, &err));
  ASSERT_TRUE(z);
  const zip_int64_t index = zip_name_locate(z.get(), "word/document.xml", 0);
  ASSERT_GE(index, 0);
  const auto xml = read_entry(z.get(), static_cast<zip_uint64_t>(index));
  ASSERT_TRUE(xml);

  orvel_xml::Reader reader(*xml);
  std::vector<std::string> doctypes;
  std::string text;
  for (;;) {
    const auto& e = reader.next();
    ASSERT_NE(e.kind, Kind::error) << reader.error().text();
    if (e.kind == Kind::eof) break;
    if (e.kind == Kind::doctype) doctypes.emplace_back(e.text);
    if (e.kind == Kind::text || e.kind == Kind::ref) text += e.text;
  }
  ASSERT_EQ(doctypes.size(), 1u);
  EXPECT_NE(doctypes[0].find("<!ENTITY testent SYSTEM"), std::string::npos);
  EXPECT_NE(text.find("\"&testent;\""), std::string::npos) << text;
  EXPECT_EQ(text.find("poi.apache.org"), std::string::npos);
}

}  // namespace
