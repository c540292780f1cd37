// Word files of the corpus read, written and read again: the second reading
// holds the same tracked changes, comment threads, picture bytes, charts and
// citation instructions as the first. Each written file passes xmllint, lists
// every change and comment in pandoc, and opens in LibreOffice.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "corpus.h"
#include "docx_export/write.h"
#include "docx_import/read.h"
#include "docx_model/json.h"
#include "docx_model/validators.h"
#include "orvel_base/base64.h"
#include "written.h"

namespace {

namespace fs = std::filesystem;
using orvel_docx::docx_model::Block;
using orvel_docx::docx_model::Document;
using orvel_docx::docx_model::Run;

// Corpus file names without .docx. All the tests below walk this list, and the stem also names the
// written file, its unpacked parts and its PDF.
constexpr const char* kFiles[] = {
    "pandoc__comments", "oxsdk__Comment019", "oxsdk__crossTableComment",
    "poi__delins",      "poi__WithGIF",      "docx4j__EMF",
    "docx4j__chart",    "oxsdk__Of16-05",    "pandoc__zotero_citations"};

// Gives the raw digest and not hex, which is enough to sort and compare but not readable when
// printed.
std::string sha(const std::string& bytes) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(bytes.data(), bytes.size(), out, &n, EVP_sha256(), nullptr);
  return std::string(reinterpret_cast<const char*>(out), n);
}

// Data that doesn't decode becomes a fixed word, so the picture keeps its place in the list
// instead of dropping out of the comparison unnoticed.
std::string decoded(const std::string& base64) {
  auto bytes = orvel_base::base64::decode(base64);
  return bytes ? bytes.value() : std::string("undecodable");
}

// What a round trip must keep, in a form that compares.
struct Kept {
  std::vector<std::string> changes;   // kind, author, date
  std::vector<std::string> threads;   // author, date, text, resolved, replies
  std::vector<std::string> pictures;  // digests, sorted
  std::vector<std::string> charts;    // data and kept part
  std::vector<std::string> citations;
  std::size_t ranges = 0;  // runs naming a thread
  bool operator==(const Kept&) const = default;
};

void runs_of(const std::vector<Block>& blocks, const std::function<void(const Run&)>& visit) {
  for (const auto& b : blocks) orvel_docx::docx_model::each_run(b, visit);
}

// Flattens a document into lists of strings, so that a failed comparison shows which entry
// differs. Pictures are sorted; the other lists keep the order in which the document gives them,
// so a change of order counts as a difference.
Kept kept_of(const Document& d) {
  Kept k;
  for (const auto& c : d.changes) k.changes.push_back(c.kind + "|" + c.author + "|" + c.at);
  for (const auto& t : d.comments) {
    // A whole thread is one string, with its replies appended in order. A reply lost, moved or
    // attached to another thread therefore changes the entry.
    std::string s = t.author + "|" + t.at + "|" + t.text + "|" + (t.resolved ? "done" : "open");
    for (const auto& r : t.replies) s += "|" + r.author + "|" + r.at + "|" + r.text;
    k.threads.push_back(s);
  }
  // A std::function, because the lambda has to call itself by name for nested blocks. It captures
  // itself and `k` by reference and must not outlive this call.
  std::function<void(const std::vector<Block>&)> blocks = [&](const std::vector<Block>& list) {
    for (const auto& b : list) {
      if (b.kind == "image" || b.kind == "chart") {
        if (!b.data.empty()) k.pictures.push_back(sha(decoded(b.data)));
        // A chart may have its data, its kept part or both. The bar is always written, so a chart
        // with only a part reads "|<xml>" and can't be confused with one that has only data.
        if (b.chart_part || b.chart)
          k.charts.push_back((b.chart ? orvel_docx::docx_model::write(*b.chart) : "") + "|" +
                             (b.chart_part ? b.chart_part->xml : ""));
      }
      // Table cells hold blocks of their own, in head rows as well as body rows, and pictures or
      // charts may sit there.
      for (const auto* rows : {&b.head, &b.rows})
        for (const auto& row : *rows)
          for (const auto& cell : row) blocks(cell.blocks);
      blocks(b.blocks);
    }
  };
  blocks(d.blocks);
  // Pictures also occur inside runs. This second pass is made once, over the top-level list, after
  // the block pass has finished.
  runs_of(d.blocks, [&](const Run& r) {
    if (r.picture && !r.picture->data.empty()) k.pictures.push_back(sha(decoded(r.picture->data)));
    if (!r.cite_original.empty()) k.citations.push_back(r.cite_original);
    if (!r.comments.empty()) ++k.ranges;
  });
  // The two passes gather block pictures first and run pictures after them, so the order says
  // little about the document. Sorting makes the lists comparable even if a picture moves between
  // block and run.
  std::sort(k.pictures.begin(), k.pictures.end());
  return k;
}

// Returns standard output only; a command that should show its errors has to add 2>&1. The exit
// status is dropped, and a command that can't be started gives an empty string.
std::string output_of(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

// A text as pandoc's native output shows it: Haskell's string escapes.
std::string shown(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    // The lead byte tells how long the UTF-8 sequence is.
    const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    // Masks the length bits off the lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    // For C3 A9 this leaves 3, and the loop below makes (3 << 6) | 0x29 = 233, shown as \233. The
    // loop also stops at the end of the string if a sequence is cut short.
    std::uint32_t c = n == 1 ? b : b & (0x7F >> n);
    for (std::size_t k = 1; k < n && i + k < utf8.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += n;
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x80) {
      out += "\\" + std::to_string(c);
      // Haskell would read a digit after a numeric escape as part of the number. An empty \& ends
      // it: 233 followed by "1" is written \233\&1.
      if (i < utf8.size() && utf8[i] >= '0' && utf8[i] <= '9') out += "\\&";
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Asks the shell, whose `command -v` exits with 0 when it finds the tool on the path.
bool have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Gives each test a scratch directory for everything it writes, named by process id and removed
// afterwards.
class WordRoundTrip : public testing::Test {
 protected:
  void SetUp() override {
    if (!corpus::present()) GTEST_SKIP() << "no ../shared/corpus here";
    dir = fs::temp_directory_path() / ("word-roundtrip-" + std::to_string(getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    // After a skip in SetUp the path is still empty, and there is nothing to remove.
    if (!dir.empty()) fs::remove_all(dir);
  }
  // The file read and written; the written path, or empty on failure.
  fs::path written(const char* stem, Document* first = nullptr) {
    auto doc =
        orvel_docx::docx_import::read((corpus::kDocx / (std::string(stem) + ".docx")).string());
    // EXPECT and a return, since gtest's ASSERT macros work only in functions returning void. The
    // failure is recorded here, so callers just move on when they get an empty path.
    EXPECT_TRUE(doc) << stem << ": " << (doc ? "" : doc.error());
    if (!doc) return {};
    const fs::path out = dir / (std::string(stem) + ".docx");
    auto notes = orvel_docx::docx_export::write(doc.value(), out, "2026-12-18T02:00:00Z");
    EXPECT_TRUE(notes) << stem << ": " << (notes ? "" : notes.error());
    // Moved out only after the export has used the document. `first` is filled even when writing
    // failed.
    if (first) *first = std::move(doc).value();
    return notes ? out : fs::path();
  }
  fs::path dir;
};

TEST_F(WordRoundTrip, ChangesThreadsPicturesChartsAndCitationsComeBack) {
  for (const char* stem : kFiles) {
    Document first;
    const fs::path out = written(stem, &first);
    if (out.empty()) continue;
    auto second = orvel_docx::docx_import::read(out.string());
    ASSERT_TRUE(second) << stem << ": " << second.error();
    // Compares the two readings with each other, not with the Word file itself, so whatever the
    // first reading already dropped is not noticed here.
    const Kept a = kept_of(first), b = kept_of(second.value());
    EXPECT_EQ(a.changes, b.changes) << stem;
    EXPECT_EQ(a.threads, b.threads) << stem;
    EXPECT_EQ(a.pictures, b.pictures) << stem;
    EXPECT_EQ(a.charts, b.charts) << stem;
    EXPECT_EQ(a.citations, b.citations) << stem;
    EXPECT_EQ(a.ranges, b.ranges) << stem;
  }
  // The corpus files really carry what is compared.
  Document d;
  // Two empty lists would compare equal above, so each kind of content is shown to be present in
  // at least one file. `d` is replaced as a whole by every call.
  written("poi__delins", &d);
  EXPECT_FALSE(d.changes.empty());
  written("oxsdk__Comment019", &d);
  EXPECT_FALSE(d.comments.empty());
  written("poi__WithGIF", &d);
  EXPECT_FALSE(kept_of(d).pictures.empty());
  written("docx4j__EMF", &d);
  EXPECT_FALSE(kept_of(d).pictures.empty());
  written("pandoc__comments", &d);
  EXPECT_GT(kept_of(d).ranges, 0u);
  written("docx4j__chart", &d);
  EXPECT_FALSE(kept_of(d).charts.empty());
  written("pandoc__zotero_citations", &d);
  EXPECT_EQ(kept_of(d).citations.size(), 3u);
  const fs::path chartex = written("oxsdk__Of16-05", &d);
  EXPECT_FALSE(kept_of(d).charts.empty());
  // The extended chart stands in alternate content, its picture as the
  // fallback, both in one drawing frame.
  std::ifstream in(chartex, std::ios::binary);
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string body = written::entries(bytes)["word/document.xml"];
  const std::size_t choice = body.find(R"(<mc:Choice xmlns:cx1=")");
  const std::size_t fallback = body.find("<mc:Fallback>");
  ASSERT_NE(choice, std::string::npos) << body;
  ASSERT_NE(fallback, std::string::npos) << body;
  EXPECT_NE(body.find("<cx:chart ", choice), std::string::npos);
  EXPECT_NE(body.find("<pic:pic>", fallback), std::string::npos);
  // The text up to the opening quote is 14 characters long, so searching from id + 15 passes that
  // quote and finds the closing one. For id 7, docpr is <wp:docPr id="7, which must turn up again
  // in the fallback.
  const std::size_t id = body.find("<wp:docPr id=\"", choice);
  const std::string docpr = body.substr(id, body.find('"', id + 15) - id);
  EXPECT_NE(body.find(docpr, fallback), std::string::npos) << docpr;
}

TEST_F(WordRoundTrip, WrittenPartsPassXmllintAndPandocListsEveryChangeAndComment) {
  if (!have("xmllint") || !have("pandoc") || !have("unzip"))
    GTEST_SKIP() << "xmllint, pandoc or unzip is not installed";
  for (const char* stem : kFiles) {
    Document first;
    const fs::path out = written(stem, &first);
    if (out.empty()) continue;
    const fs::path parts = dir / (std::string(stem) + "-parts");
    // Unpacked below the scratch directory, one folder to a file; -o overwrites without asking,
    // which would otherwise wait for an answer.
    output_of("unzip -q -o '" + out.string() + "' -d '" + parts.string() + "'");
    for (const auto& e : fs::recursive_directory_iterator(parts)) {
      const auto ext = e.path().extension();
      if (ext != ".xml" && ext != ".rels") continue;
      // With --noout xmllint prints only complaints, and those go to standard error. Empty output
      // after 2>&1 therefore means that the part is well formed.
      EXPECT_EQ(output_of("xmllint --noout '" + e.path().string() + "' 2>&1"), "")
          << stem << " " << e.path();
    }
    // The great column width keeps pandoc from breaking lines inside the ( "author" , "..." )
    // pairs searched for below. Tracking all changes makes it list insertions, deletions and
    // comments instead of accepting them silently.
    const std::string native = output_of(
        "pandoc -f docx -t native --columns=100000 --track-changes=all '" + out.string() + "'");
    std::size_t comments = 0;
    for (const auto& t : first.comments) {
      // Word stores a reply as a comment of its own, so a thread with two replies counts as three.
      comments += 1 + t.replies.size();
      EXPECT_TRUE(written::has(native, "( \"author\" , \"" + shown(t.author) + "\" )"))
          << stem << " " << t.author;
    }
    EXPECT_EQ(written::count(native, "\"comment-start\""), comments) << stem;
    for (const auto& c : first.changes) {
      EXPECT_TRUE(written::has(native, "( \"author\" , \"" + shown(c.author) + "\" )")) << stem;
      EXPECT_TRUE(written::has(native, "( \"date\" , \"" + c.at + "\" )")) << stem << " " << c.at;
    }
    // The corpus file read by pandoc in the same way is the measure, because pandoc may split one
    // change into several spans and its count need not equal that of `changes`.
    EXPECT_EQ(
        written::count(native, "\"insertion\""),
        written::count(output_of("pandoc -f docx -t native --track-changes=all '" +
                                 (corpus::kDocx / (std::string(stem) + ".docx")).string() + "'"),
                       "\"insertion\""))
        << stem;
  }
}

TEST_F(WordRoundTrip, LibreOfficeOpensEveryWrittenFile) {
  if (!have("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  // All files go to a single LibreOffice start, which is far quicker than one for each.
  std::string files;
  for (const char* stem : kFiles)
    if (const fs::path out = written(stem); !out.empty()) files += " '" + out.string() + "'";
  const fs::path pdf = dir / "pdf";
  // A profile of its own keeps the run apart from the user's settings and from a LibreOffice
  // already open. The time limit ends a conversion that hangs, and the PDFs, not the output,
  // decide the result.
  output_of("timeout 240 soffice -env:UserInstallation=file://" + (dir / "profile").string() +
            " --headless --convert-to pdf --outdir '" + pdf.string() + "'" + files + " 2>&1");
  for (const char* stem : kFiles) {
    const fs::path made = pdf / (std::string(stem) + ".pdf");
    // Existence is tested first because file_size throws for a missing file. A file that could not
    // be written has no PDF either, so it fails here as well.
    EXPECT_TRUE(fs::exists(made) && fs::file_size(made) > 1000) << stem;
  }
}

}  // namespace
