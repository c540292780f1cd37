/*
 * Checks how printed runs are joined into one PDF and how a PDF is cut down to the wanted pages.
 * Inputs come from make_pdf, or from run_with_places where links to named places are needed, and
 * go to disk before join_pdfs, keep_pages or count_pages reads them. join_pdfs writes to a
 * separate output path, while keep_pages changes the file it is given. Results are checked through
 * facts_of, through qpdf directly, or as raw bytes where a file must stay untouched.
 */
#include "pdf/join.h"

#include <gtest/gtest.h>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include "pdf_fixtures.h"

namespace ruvivudod::pdf::testing {
namespace {

using orvel_convert::PageRange;

TEST(Join, RunsBecomeOnePageTreeInOrderWithWhatEachPageInherited) {
  TempDir dir;
  // This run keeps its box, resources and rotation on the page tree node alone, so joining has to
  // bring them down to the page or they would be lost under the new tree.
  fs::path a = dir.write(
      "a.pdf", make_pdf({{595, 842, "RUN-A"}},
                        Fixture().inheriting().with_tags().in("en-GB").titled("First run")));
  // Language and title differ from the first run's, so the checks below can tell which run they
  // were taken from.
  fs::path b = dir.write(
      "b.pdf", make_pdf({{842, 595, "RUN-B"}}, Fixture().with_tags().in("de").titled("Second")));
  // C1 links to C2. That is page index 1 in this file but index 3 in the joined one, so the link
  // must follow the page object and not a number.
  fs::path c = dir.write(
      "c.pdf", make_pdf({{595, 842, "RUN-C1"}, {595, 842, "RUN-C2"}}, Fixture().linked()));
  fs::path out = dir.path / "joined.pdf";
  auto joined = join_pdfs({a, b, c}, out);
  ASSERT_TRUE(joined) << joined.error();

  PdfFacts f = facts_of(out);
  EXPECT_EQ(f.version, "1.4");
  EXPECT_EQ(f.count, 4);
  ASSERT_EQ(f.pages.size(), 4u);
  const std::vector<std::vector<double>> boxes = {
      {0, 0, 595, 842}, {0, 0, 842, 595}, {0, 0, 595, 842}, {0, 0, 595, 842}};
  const char* texts[] = {"RUN-A", "RUN-B", "RUN-C1", "RUN-C2"};
  for (std::size_t i = 0; i < 4; ++i) {
    // media_box holds what is set on the page itself; a box left on a tree node would read as
    // empty and fail here.
    EXPECT_EQ(f.pages[i].media_box, boxes[i]) << i;
    EXPECT_TRUE(f.pages[i].own_resources) << i;
    // /StructParents is a key into the structure tree's parent tree. The joined file has no such
    // tree, so the number must go as well.
    EXPECT_FALSE(f.pages[i].struct_parents) << i;
    EXPECT_NE(f.pages[i].contents.find(texts[i]), std::string::npos) << i;
  }
  // Inherited from the first run's page tree node.
  EXPECT_EQ(f.pages[0].rotate, 90);
  EXPECT_EQ(f.pages[1].rotate, 0);
  // The first run's language and properties; no structure tree survives.
  EXPECT_EQ(f.lang, "en-GB");
  EXPECT_EQ(f.title, "First run");
  EXPECT_FALSE(f.struct_tree);
  EXPECT_FALSE(f.mark_info);
  // A link inside a run still leads to its page.
  EXPECT_EQ(f.pages[2].link_target, 3);
}

// A one-page run as the printing browser writes one with named places: its
// page carries a link to each address of `links`, and the catalogue's /Dests
// names the page under each of `places`.
std::string run_with_places(const std::string& text, const std::vector<std::string>& links,
                            const std::vector<std::string>& places) {
  // qpdf reads from this memory without copying it. `bytes` is declared before `q` and so outlives
  // it.
  std::string bytes = make_pdf({{595, 842, text}});
  QPDF q;
  q.processMemoryFile("run", bytes.data(), bytes.size());
  QPDFObjectHandle page = q.getAllPages().at(0);
  QPDFObjectHandle annots = QPDFObjectHandle::newArray();
  for (const std::string& uri : links) {
    QPDFObjectHandle link =
        QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] >>");
    QPDFObjectHandle action = QPDFObjectHandle::parse("<< /S /URI >>");
    // The address is added as a string object and not pasted into the parsed text, so characters
    // special to PDF syntax need no escaping.
    action.replaceKey("/URI", QPDFObjectHandle::newString(uri));
    link.replaceKey("/A", action);
    annots.appendItem(q.makeIndirectObject(link));
  }
  // With no links the key stays absent, so the page looks like one that never had annotations.
  if (!links.empty()) page.replaceKey("/Annots", annots);
  QPDFObjectHandle dests = QPDFObjectHandle::newDictionary();
  // qpdf writes dictionary keys as names with their slash, so `places` must hold "/here" and not
  // "here".
  for (const std::string& name : places)
    dests.replaceKey(name, QPDFObjectHandle::newArray({page, QPDFObjectHandle::newName("/Fit")}));
  if (!places.empty()) q.getRoot().replaceKey("/Dests", q.makeIndirectObject(dests));
  QPDFWriter w(q);
  // The memory output has to be chosen before write, and the buffer can be fetched only after it.
  w.setOutputMemory();
  w.write();
  auto buffer = w.getBufferSharedPointer();
  return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

TEST(Join, LinksToAPlaceInAnotherRunLandOnItsPage) {
  TempDir dir;
  // A link with this prefix means a place in one of the runs; what follows the # is the place's
  // name.
  const std::string elsewhere = "https://elsewhere.ruvivudod.invalid/#";
  // "f%C3%A4r" matches the name "/f\xc3\xa4r" only once its percent codes are turned into bytes.
  // "gone" is named by neither run, and the last address lacks the prefix.
  fs::path a = dir.write(
      "a.pdf",
      run_with_places("A", {elsewhere + "f%C3%A4r", elsewhere + "gone", "https://example.org/"},
                      {"/here"}));
  // "/here" is named by both runs, so b's link to it must end on a's page although b has a place
  // of that name itself.
  fs::path b =
      dir.write("b.pdf", run_with_places("B", {elsewhere + "here"}, {"/f\xc3\xa4r", "/here"}));
  fs::path out = dir.path / "joined.pdf";
  auto joined = join_pdfs({a, b}, out);
  ASSERT_TRUE(joined) << joined.error();

  QPDF q;
  q.processFile(out.c_str());
  std::vector<QPDFObjectHandle> pages = q.getAllPages();
  ASSERT_EQ(pages.size(), 2u);
  // Object numbers are compared below because a place has to point at the very page in the joined
  // tree. A second copy of that page would look alike but lead nowhere in the document.
  QPDFObjectHandle dests = q.getRoot().getKey("/Dests");
  ASSERT_TRUE(dests.isDictionary());
  // Each place on its copied page; the first run to name "here" keeps it.
  EXPECT_EQ(dests.getKey("/f\xc3\xa4r").getArrayItem(0).getObjGen(), pages[1].getObjGen());
  EXPECT_EQ(dests.getKey("/here").getArrayItem(0).getObjGen(), pages[0].getObjGen());
  // The link to a place no run names is dropped; an address stays an address.
  std::vector<QPDFObjectHandle> first = pages[0].getKey("/Annots").getArrayAsVector();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].getKey("/Dest").getName(), "/f\xc3\xa4r");
  // The address action must go when the link gets its /Dest, as an annotation may not carry both.
  EXPECT_FALSE(first[0].hasKey("/A"));
  EXPECT_EQ(first[1].getKey("/A").getKey("/URI").getStringValue(), "https://example.org/");
  EXPECT_EQ(pages[1].getKey("/Annots").getArrayItem(0).getKey("/Dest").getName(), "/here");
}

TEST(Join, ARunThatIsNoPdfIsRefused) {
  TempDir dir;
  fs::path a = dir.write("a.pdf", make_pdf({{595, 842, "A"}}));
  // The bad file comes second, so the failure arrives after a good run has already been named.
  fs::path bad = dir.write("bad.pdf", "not a pdf at all");
  auto joined = join_pdfs({a, bad}, dir.path / "out.pdf");
  ASSERT_FALSE(joined);
  // The fixed prefix is checked; the detail after it is left open.
  EXPECT_EQ(joined.error().rfind("cannot read a printed run of pages: ", 0), 0u) << joined.error();
}

TEST(Trim, KeepsTheWantedPagesAndCountsThem) {
  TempDir dir;
  struct Case {
    int pages;
    // Page ranges count from 1 and include both ends: {2, 3} of three pages leaves P2 and P3. An
    // end past the last page is cut off, as with {1, 3} of one page.
    std::vector<PageRange> keep;
    // Empty when the cut is refused; `error` then holds the message and the file must stay as it
    // was.
    std::optional<std::uint32_t> left;
    std::string error;
    std::vector<std::string> texts;  // left, in order
  };
  // The five-page case mixes order and overlap: {4,4}, {1,1}, {4,5} name page 4 twice. The result
  // is three pages in document order, P1, P4, P5. The refusals cover zero, one and three pages
  // because the message changes between "page" and "pages".
  const Case cases[] = {
      {1, {{1, 3}}, 1, "", {"P1"}},
      {1,
       {{5, 9}},
       std::nullopt,
       "none of the pages asked for is in the document, which has 1 page",
       {}},
      {3,
       {{5, 9}},
       std::nullopt,
       "none of the pages asked for is in the document, which has 3 pages",
       {}},
      {0,
       {{1, 1}},
       std::nullopt,
       "none of the pages asked for is in the document, which has 0 pages",
       {}},
      {3, {{2, 3}}, 2, "", {"P2", "P3"}},
      {5, {{4, 4}, {1, 1}, {4, 5}}, 3, "", {"P1", "P4", "P5"}},
      {3, {{1, 3}}, 3, "", {"P1", "P2", "P3"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::vector<PageSpec> specs;
    for (int i = 1; i <= c.pages; ++i) specs.push_back({595, 842, "P" + std::to_string(i)});
    const std::string bytes = make_pdf(specs, Fixture().with_tags());
    // keep_pages rewrites its file, so each case gets a fresh one.
    fs::path pdf = dir.write("doc" + std::to_string(n++) + ".pdf", bytes);
    SCOPED_TRACE(pdf.filename().string());
    auto r = keep_pages(pdf, c.keep);
    if (!c.left) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), c.error);
      EXPECT_EQ(read_file(pdf), bytes);
      continue;
    }
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, *c.left);
    EXPECT_EQ(*count_pages(pdf), *c.left);
    PdfFacts f = facts_of(pdf);
    // Fatal on a mismatch, since the loop below indexes f.pages by the expected texts.
    ASSERT_EQ(f.pages.size(), c.texts.size());
    for (std::size_t i = 0; i < c.texts.size(); ++i)
      EXPECT_NE(f.pages[i].contents.find(c.texts[i]), std::string::npos);
    // Every page kept: the file is left byte for byte as it was.
    if (*c.left == static_cast<std::uint32_t>(c.pages)) {
      EXPECT_EQ(read_file(pdf), bytes);
    }
    // A cut page leaves no text behind, though the structure tree still names it.
    for (int i = 1; i <= c.pages; ++i) {
      const std::string text = "P" + std::to_string(i);
      if (std::find(c.texts.begin(), c.texts.end(), text) == c.texts.end()) {
        // The parentheses are those of the drawn PDF string. They also keep P1 from matching a
        // longer text such as P12.
        EXPECT_FALSE(file_holds_text(pdf, "(" + text + ")")) << text;
      }
    }
    // Cutting keeps the structure tree, unlike joining.
    EXPECT_TRUE(facts_of(pdf).struct_tree);
  }
}

TEST(Trim, ReadsAndWritesOnlyThroughTheFileItself) {
  TempDir dir;
  fs::path pdf = dir.write("doc.pdf", make_pdf({{595, 842, "P1"}, {595, 842, "P2"}}));
  fs::path victim = dir.write("victim", "keep");
  // A cut written to this sibling name would follow the link and overwrite `victim`.
  fs::create_symlink(victim, dir.path / "doc.pdf.cut");
  auto r = keep_pages(pdf, {{2, 2}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(read_file(victim), "keep");
  EXPECT_TRUE(fs::is_symlink(dir.path / "doc.pdf.cut"));

  // The header is there but no page tree can be found behind it, so counting has to report an
  // error and not zero pages.
  fs::path junk = dir.write("junk.pdf", "%PDF-1.4 but nothing else");
  auto counted = count_pages(junk);
  ASSERT_FALSE(counted);
  EXPECT_EQ(counted.error().rfind("cannot read the PDF to count its pages: ", 0), 0u);
  // A file that cannot be opened is reported with the same opening words as one that cannot be
  // parsed.
  auto cut = keep_pages(dir.path / "missing.pdf", {{1, 1}});
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().rfind("cannot read the PDF to cut its pages: ", 0), 0u);
}

}  // namespace
}  // namespace ruvivudod::pdf::testing
