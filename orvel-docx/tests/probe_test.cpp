// docx-probe parts over every Word document of the shared corpus: no crash,
// a report or one sentence of refusal each, and the stories the corpus's
// manifest tells for the documents that exercise the reading foundation;
// its other views on the documents that show prefixes, styles, settings,
// content controls, anchors and embedded objects.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>

namespace {

namespace fs = std::filesystem;

// Runs the docx-probe program on documents of the shared corpus and checks its exit status and the
// JSON it prints. Each check goes through probe(), which starts one view of the program in a
// shell, reads its output to the end and hands back status and parsed report. One test sweeps the
// whole directory with the default view; the others name single documents and compare the fields
// those should show. Without the corpus directory the tests are skipped, not failed.
const fs::path kCorpus = fs::path(ORVEL_CORPUS_DIR) / "docx";

// When the output was not JSON, report is a discarded value, so is_discarded() has to be asked
// before its fields are read.
struct Probe {
  int status = -1;  // the exit status, or -1 when the probe did not exit
  nlohmann::json report;
};

// The command line passes through a shell, and the single quotes keep a path with spaces in one
// argument.
Probe probe(const fs::path& file, std::string_view view = "parts") {
  const std::string command =
      std::string(DOCX_PROBE) + " " + std::string(view) + " '" + file.string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  std::array<char, 65536> buffer;
  // The pipe is drained before pclose: a child whose output fills the pipe would otherwise block
  // on writing and never exit. Only the n bytes just read are appended, as the last read is
  // usually short.
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
    out.append(buffer.data(), n);
  // pclose waits for the child and returns a wait status, not the exit code, so it must be
  // unpacked. If the process ended by a signal, status keeps its -1 and matches neither expected
  // code.
  const int raw = ::pclose(pipe);
  Probe p;
  if (WIFEXITED(raw)) p.status = WEXITSTATUS(raw);
  // The third argument turns exceptions off, so broken output becomes a discarded value and the
  // test can report it with the file's name.
  p.report = nlohmann::json::parse(out, nullptr, false);
  return p;
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave only the helper and the test would run on.
#define SKIP_WITHOUT_CORPUS() \
  if (!fs::is_directory(kCorpus)) GTEST_SKIP() << "no shared corpus at " << kCorpus

TEST(ProbeCorpus, EveryDocumentGivesAReportOrOneSentence) {
  SKIP_WITHOUT_CORPUS();
  int seen = 0;
  for (const auto& entry : fs::directory_iterator(kCorpus)) {
    const std::string ext = entry.path().extension().string();
    // The directory also holds .tsv tables, which are not documents to probe.
    if (ext == ".tsv") continue;
    ++seen;
    const Probe p = probe(entry.path());
    const std::string name = entry.path().filename().string();
    // 0 means a report and 1 a refusal; a crash or a failed start shows up as some other number.
    // The asserts stop the test here, because the lines below index into the report.
    ASSERT_TRUE(p.status == 0 || p.status == 1) << name << " exited with " << p.status;
    ASSERT_FALSE(p.report.is_discarded()) << name;
    EXPECT_EQ(p.report["file"], name);
    if (p.status == 1) {
      // The conversion to std::string throws when the field is not a string, which also fails the
      // test.
      const std::string error = p.report["error"];
      EXPECT_TRUE(error.starts_with(name + " was not opened: ") ||
                  error.starts_with("not a .docx: ") ||
                  error == "no word/document.xml: this is not a Word document")
          << error;
      // A refusal is a single line, whichever of the three beginnings it has.
      EXPECT_EQ(error.find('\n'), std::string::npos);
    } else {
      // contains is asked because the report is const, and operator[] on a const object needs the
      // key to exist.
      for (const char* key : {"refusals", "relationships", "contentTypes", "keptParts", "keptRels",
                              "leftOut", "notes"})
        EXPECT_TRUE(p.report.contains(key)) << name << " " << key;
    }
  }
  // A directory that is empty or holds only tables would otherwise pass without probing anything.
  EXPECT_GT(seen, 0);
}

// The names keep the report's order, which the check on the first kept part of the font document
// relies on.
std::vector<std::string> kept_names(const nlohmann::json& report) {
  std::vector<std::string> names;
  for (const auto& part : report["keptParts"]) names.push_back(part["name"]);
  return names;
}

TEST(ProbeCorpus, TellsTheManifestsStories) {
  SKIP_WITHOUT_CORPUS();
  const Probe macro = probe(kCorpus / "poi__SimpleMacro.docm");
  // The whole array is compared, so an additional note would fail as well as a changed one.
  EXPECT_EQ(macro.report["notes"],
            nlohmann::json::array({"2 parts were left out on purpose: "
                                   "word/vbaData.xml, word/vbaProject.bin"}));

  const Probe fonts = probe(kCorpus / "docx4j__FontEmbedded.docx");
  const auto font_parts = kept_names(fonts.report);
  EXPECT_EQ(std::count_if(font_parts.begin(), font_parts.end(),
                          [](const std::string& n) { return n.starts_with("word/fonts/"); }),
            3);
  EXPECT_EQ(font_parts.front(), "word/_rels/fontTable.xml.rels");
  EXPECT_EQ(fonts.report["notes"], nlohmann::json::array());

  const Probe binding = probe(kCorpus / "docx4j__binding-simple.docx");
  const auto bound = kept_names(binding.report);
  EXPECT_NE(std::find(bound.begin(), bound.end(), "customXml/item1.xml"), bound.end());
  EXPECT_NE(std::find(bound.begin(), bound.end(), "word/glossary/document.xml"), bound.end());
  // A kept part is of use only if its relationship is kept too, so both are checked. Targets are
  // written as they stand in the relationship, relative to the folder word, hence
  // "../customXml/item1.xml" for customXml/item1.xml.
  std::set<std::string> rel_targets;
  for (const auto& rel : binding.report["keptRels"]) rel_targets.insert(rel["target"]);
  EXPECT_TRUE(rel_targets.contains("../customXml/item1.xml"));
  EXPECT_TRUE(rel_targets.contains("glossary/document.xml"));

  const Probe comments = probe(kCorpus / "pandoc__comments.docx");
  const auto people = kept_names(comments.report);
  EXPECT_NE(std::find(people.begin(), people.end(), "word/people.xml"), people.end());

  const Probe signed_doc = probe(kCorpus / "poi__hello-world-signed.docx");
  EXPECT_EQ(signed_doc.report["notes"],
            nlohmann::json::array({"2 parts of the file were not read, so they are not in the "
                                   "saved file: _xmlsignatures/origin.sigs, "
                                   "_xmlsignatures/sig1.xml"}));

  // The external entity is never resolved: nothing is refused or fetched,
  // and the text keeps no file's content.
  const Probe xxe = probe(kCorpus / "poi__ExternalEntityInText.docx");
  EXPECT_EQ(xxe.status, 0);
  EXPECT_EQ(xxe.report["refusals"], nlohmann::json::array());
  // The whole report is searched as text, so the marker would be found in whichever field it
  // turned up.
  EXPECT_EQ(xxe.report.dump().find("root:"), std::string::npos);

  for (const char* refused : {"tika__testWORD_truncated.docx",
                              "poi__bug53475-password-is-pass.docx", "poi__protected_agile.docx"}) {
    const Probe p = probe(kCorpus / refused);
    EXPECT_EQ(p.status, 1) << refused;
    EXPECT_TRUE(std::string(p.report["error"]).starts_with("not a .docx: ")) << p.report.dump();
  }
  // Main parts that only the package relationship finds (word/document2.xml,
  // word/document22.xml) are the main pass's to follow.
  for (const char* elsewhere :
       {"pandoc__alternate_document_path.docx", "docx4j__HelloWordOnline.docx"}) {
    const Probe p = probe(kCorpus / elsewhere);
    EXPECT_EQ(p.status, 1) << elsewhere;
    EXPECT_EQ(p.report["error"], "no word/document.xml: this is not a Word document") << elsewhere;
  }
}

// The result points into the report, so the report must outlive it; null means that no style has
// this id.
const nlohmann::json* style_of(const nlohmann::json& report, std::string_view id) {
  for (const auto& style : report["styles"]) {
    if (style["id"] == id) return &style;
  }
  return nullptr;
}

TEST(ProbeCorpus, EachViewAnswersForTheDocumentsThatShowIt) {
  SKIP_WITHOUT_CORPUS();
  // Encrypted packages are compound files, refused for what they are.
  for (const char* name : {"poi__bug53475-password-is-pass.docx", "poi__protected_agile.docx"}) {
    // The refusal comes before the view matters: all three views give the same status and the same
    // sentence.
    for (const char* view : {"parts", "styles", "embed"}) {
      const Probe p = probe(kCorpus / name, view);
      EXPECT_EQ(p.status, 1);
      EXPECT_EQ(p.report["error"],
                "not a .docx: this is an older Word file or one protected with a password, and "
                "RuvivUdod cannot open those (there is no end-of-directory record at its end)");
    }
  }

  const Probe strict = probe(kCorpus / "mammoth__strict-format.docx", "ns");
  // The list must not be empty, or the loop after it would check nothing and pass. The same guard
  // stands before the loops over controls, anchors and embeddings below.
  ASSERT_FALSE(strict.report["parts"].empty());
  for (const auto& part : strict.report["parts"]) EXPECT_EQ(part["rewritten"], false) << part;

  // The ids come from German and French documents, yet both styles must be matched to our
  // Heading1.
  for (const auto& [file, id] : {std::pair{"pandoc__sdt_in_footnote.docx", "berschrift1"},
                                 std::pair{"pandoc__diagram.docx", "Titre1"}}) {
    const Probe p = probe(kCorpus / file, "styles");
    const nlohmann::json* style = style_of(p.report, id);
    // An assert, as the next line dereferences the pointer.
    ASSERT_NE(style, nullptr) << file;
    EXPECT_EQ((*style)["ours"], "Heading1") << file;
  }

  const Probe settings = probe(kCorpus / "pandoc__sdt_elements.docx", "settings");
  ASSERT_TRUE(settings.report["kept"].is_object());
  EXPECT_FALSE(settings.report["kept"]["items"].empty());
  EXPECT_TRUE(settings.report["assembled"].is_number()) << settings.report["assembled"];

  for (const char* file : {"docx2python__check_drop_my.docx", "pandoc__sdt_elements.docx"}) {
    const Probe p = probe(kCorpus / file, "sdt");
    ASSERT_FALSE(p.report["controls"].empty()) << file;
    for (const auto& control : p.report["controls"]) {
      // What is kept is the control's properties element as XML text, opening tag first, not a
      // summary of it.
      EXPECT_TRUE(std::string(control["kept"]).starts_with("<w:sdtPr")) << control;
    }
  }

  for (const char* file : {"oxsdk__pic-3.docx", "poi__WithGIF.docx"}) {
    const Probe p = probe(kCorpus / file, "anchor");
    ASSERT_FALSE(p.report["anchors"].empty()) << file;
    for (const auto& anchor : p.report["anchors"]) {
      EXPECT_EQ(anchor["wrap"]["mode"], "front") << file;
      EXPECT_EQ(anchor["wrap"]["h"]["from"], "column") << file;
      EXPECT_EQ(anchor["wrap"]["v"]["from"], "paragraph") << file;
    }
  }

  // A workbook, equation objects and a chart's .xlsx: nothing to refuse.
  for (const char* file :
       {"poi__EmbeddedDocument.docx", "oxsdk__equation-1.docx", "docx4j__chart.docx"}) {
    const Probe p = probe(kCorpus / file, "embed");
    ASSERT_FALSE(p.report["embeddings"].empty()) << file;
    for (const auto& object : p.report["embeddings"])
      EXPECT_TRUE(object["finding"].is_null()) << object;
  }
}

}  // namespace
