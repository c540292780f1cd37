// Headers and footers per section: which section's furniture becomes the
// document's, which sections get their own or none, which switched-off
// parts are kept, the odd and even switch, and the counts for the report.
#include "docx_furniture/sections.h"

#include <gtest/gtest.h>

#include "docx_package/stores.h"
#include "word_package.h"

namespace {

namespace import = orvel_docx::docx_import;
using import::SectionRefs;
using orvel_docx::docx_model::Block;
using orvel_docx::docx_model::Document;
using orvel_docx::docx_model::Furniture;

// Footers are wrapped in w:hdr too, so the root's name does not say which role a part plays: that
// comes from the section's reference. The r prefix is not declared here, and a body that uses it
// has to declare it itself.
std::string part_xml(std::string_view body) {
  return "<w:hdr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
         "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
         "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
         "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\">" +
         std::string(body) + "</w:hdr>";
}

// The text goes in unescaped, so it must not hold "<" or "&". The preserve attribute keeps spaces
// at either end, which the tests of white space depend on.
std::string text_part(std::string_view text) {
  return part_xml("<w:p><w:r><w:t xml:space=\"preserve\">" + std::string(text) +
                  "</w:t></w:r></w:p>");
}

// The field carries its instruction and no stored result, so whatever a test sees of it comes from
// the instruction.
std::string field_part(std::string_view instr) {
  return part_xml("<w:p><w:fldSimple w:instr=\"" + std::string(instr) + "\"/></w:p>");
}

// A drawing whose text box holds a word: always dropped, counted once.
const std::string kBoxed = part_xml(
    "<w:p><w:r><w:t>Boxed</w:t></w:r><w:r><w:drawing><wp:inline><a:graphic><a:graphicData><wps:wsp>"
    "<wps:txbx><w:txbxContent><w:p><w:r><w:t>x</w:t></w:r></w:p></w:txbxContent></wps:txbx>"
    "</wps:wsp></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>");

// A package of header and footer parts, each with the relationship id
// "r" + its part's name.
struct Word {
  // The content types come first, and part() adds its entries behind them. run() builds the
  // package from this list each time it is called.
  std::vector<craft::Entry> entries{{"[Content_Types].xml", word_package::content_types()}};
  import::RelationshipMap rels;
  std::vector<SectionRefs> sections;
  std::vector<Block> body;
  std::optional<std::string> settings;
  orvel_docx::docx_shape::Theme theme = orvel_docx::docx_shape::Theme::standard();
  orvel_docx::docx_styles::Styles styles =
      orvel_docx::docx_styles::Styles::read(std::nullopt, std::nullopt);
  // Kept in the struct and not reset by run(), unlike doc. The tests make a new Word for each
  // case, so each one starts from these values.
  std::uint64_t budget = 268'435'456, counter = 0, kept = 0;

  // Adds the file and its relationship together: part("h", ...) makes word/h.xml and maps "rh" to
  // "h.xml". Parts and sections may be added in any order, as the references are looked up in
  // run().
  Word& part(const std::string& name, std::string xml) {
    entries.push_back({"word/" + name + ".xml", std::move(xml)});
    rels["r" + name] = name + ".xml";
    return *this;
  }
  // A section of `blocks` body paragraphs (each a few words) with its
  // references as "role=part" texts.
  Word& section(std::size_t blocks, std::vector<std::string> refs, bool title_page = false,
                std::string break_type = "") {
    for (std::size_t i = 0; i < blocks; ++i) {
      Block b;
      b.kind = "p";
      b.runs.emplace_back().text = "Body text of the section.";
      body.push_back(std::move(b));
    }
    SectionRefs s;
    s.break_type = std::move(break_type);
    for (const std::string& ref : refs) {
      const auto eq = ref.find('=');
      // "header=h" becomes the role "header" with the id "rh". The text must hold an "="; a name
      // that was never given to part() makes an id that rels does not know, which one of the cases
      // uses on purpose.
      s.refs.emplace_back(ref.substr(0, eq), "r" + ref.substr(eq + 1));
    }
    // Read after the section's blocks went in, so ends run on through the whole body: sections of
    // 1, 10 and 2 blocks end at 1, 11 and 13.
    s.end = body.size();
    s.title_page = title_page;
    sections.push_back(std::move(s));
    return *this;
  }

  // Filled by run(), so a test has to call that before it looks here.
  Document doc;
  import::SectionFurniture run(){auto package = word_package::open(entries);
  auto scope = import::ImportScope::begin(package);
  // An EXPECT, because the ASSERT macros return without a value and cannot stand in a function
  // that gives a result.
  EXPECT_TRUE(scope);
  // Starts from an empty document, so a second run() shows nothing left over from the first.
  doc = Document{};
  return import::furniture_sections({sections, body, rels, package, styles,
                                     import::ShapeShare{theme, budget, counter, kept}, settings},
                                    doc);
}
};  // namespace

// "role:text" for each furniture entry, "role:-" for an empty one.
std::string show(const std::vector<Furniture>& list) {
  std::string out;
  for (const Furniture& f : list) {
    if (!out.empty()) out += " ";
    const std::string text = import::furniture_text(f.blocks);
    // Three outcomes: "-" for no blocks, "{}" for blocks that hold no text, such as a picture, and
    // else the text with its white space collapsed. Differences in spacing alone do not show up
    // here.
    out += f.role + ":" + (f.blocks.empty() ? "-" : text.empty() ? "{}" : text);
  }
  return out;
}

std::string show(const std::map<std::string, std::vector<Furniture>>& by_section) {
  std::string out;
  // The separator goes between sections only, so the expected texts start straight with an id.
  for (const auto& [id, list] : by_section)
    out += (out.empty() ? "" : " / ") + id + " " + show(list);
  return out;
}

// The namespace is not Word's own and need not be: the switch is found by its prefixed name, as
// the cases without any declaration show further down.
const std::string kSettingsOddEven =
    "<w:settings xmlns:w=\"w\"><w:evenAndOddHeaders/></w:settings>";

TEST(FurnitureSections, OneSectionGivesTheDocumentItsHeaderAndFooter) {
  Word w;
  w.part("header1", text_part("  Annual\treport ")).part("footer1", text_part("Page"));
  w.section(3, {"header=header1", "footer=footer1"});
  // Set on the section directly, since section() takes no page. The checks at the end expect to
  // find it as the document's page.
  w.sections[0].page =
      orvel_docx::docx_model::Page{100, 200, {1, 2, 3, 4}, true, std::nullopt, std::nullopt};
  const auto out = w.run();
  EXPECT_EQ(show(w.doc.furniture), "header:Annual report footer:Page");
  // The plain text fields hold the collapsed words: the two leading spaces, the tab and the
  // trailing space of the part come out as "Annual report".
  EXPECT_EQ(w.doc.header, "Annual report");
  EXPECT_EQ(w.doc.footer, "Page");
  EXPECT_TRUE(out.by_section.empty());
  EXPECT_TRUE(out.hidden.empty());
  EXPECT_FALSE(w.doc.different_first_page);
  EXPECT_TRUE(w.doc.page.landscape);
  EXPECT_EQ(w.doc.page.width_mm, 100);
}

TEST(FurnitureSections, SectionsInheritAndDifferAsWordShowsThem) {
  struct Case {
    const char* name;
    // Fills a fresh Word for the case; the loop below runs it and compares the results.
    std::function<void(Word&)> build;
    const char* document;  // Document.furniture
    const char* sections;  // the section map
    // Ids of the sections that show no furniture at all, joined by spaces.
    const char* hidden;
    bool first_page;
  };
  const std::vector<Case> cases = {
      {"later sections inherit the first's parts",
       [](Word& w) {
         // The second and third sections name nothing, so neither gets an entry in the map:
         // inheriting needs none.
         w.part("h", text_part("Head")).part("f", text_part("Foot"));
         w.section(1, {"header=h", "footer=f"}).section(10, {}).section(2, {});
       },
       "header:Head footer:Foot", "", "", false},
      {"a short cover with a title page and an empty first-page header",
       [](Word& w) {
         // The cover names no plain header, so the document takes "Head" from the section after
         // it. The title page keeps the cover blank: a part with one empty paragraph comes out
         // without blocks, and the footer's first-page role is added empty beside it.
         w.part("h", text_part("Head")).part("e", part_xml("<w:p/>"));
         w.section(1, {"headerFirst=e"}, true).section(10, {"header=h"});
       },
       "header:Head headerFirst:- footerFirst:-", "", "", true},
      {"a cover without a title page or a header before the main section",
       [](Word& w) {
         // The cover has no title page here, yet the document's first page is switched on with two
         // empty roles. Otherwise "Head" and "Foot" would appear on a cover that shows neither.
         w.part("h", text_part("Head")).part("f", text_part("Foot"));
         w.section(2, {}).section(10, {"header=h", "footer=f"});
       },
       "header:Head footer:Foot headerFirst:- footerFirst:-", "", "", true},
      {"a first section longer than a cover keeps its blank header on every page of it",
       [](Word& w) {
         // The blank header is named by the first section, so it is the document's, and "Head" and
         // "Foot" go to the second section's own list. No first-page switch could blank all the
         // pages of 80 blocks.
         w.part("h", text_part("Head")).part("f", text_part("Foot")).part("e", part_xml("<w:p/>"));
         w.section(80, {"header=e"}).section(10, {"header=h", "footer=f"});
       },
       "header:-", "ws1 header:Head footer:Foot", "", false},
      {"a later section with another header gets its own, the footer inherited",
       [](Word& w) {
         // The section's list holds what differs and no more: its footer is the document's and is
         // left out.
         w.part("h", text_part("Head")).part("h2", text_part("Other")).part("f", text_part("Foot"));
         w.section(10, {"header=h", "footer=f"}).section(3, {"header=h2"});
       },
       "header:Head footer:Foot", "ws1 header:Other", "", false},
      {"with odd and even pages the own list has even roles too",
       [](Word& w) {
         // The second section names a plain header alone, so its list has no even role even with
         // the switch on: "Even" stays the document's.
         w.settings = kSettingsOddEven;
         w.part("h", text_part("Head")).part("h2", text_part("Other")).part("e", text_part("Even"));
         w.section(10, {"header=h", "headerEven=e"}).section(3, {"header=h2"});
       },
       "header:Head headerEven:Even", "ws1 header:Other", "", false},
      {"a new-page section without furniture is hidden, a continuous one is not",
       [](Word& w) {
         // Sections 1 to 3 all name a part without content. Those that begin a new page (nextPage,
         // oddPage) are listed as hidden; the continuous one is not, and it gets no entry in the
         // map either.
         w.part("h", text_part("Head"));
         w.section(10, {"header=h"})
             .section(2, {"header=e"}, false, "nextPage")
             .section(2, {"header=e"}, false, "continuous")
             .section(1, {"header=e"}, false, "oddPage");
         // Added after the sections that name it, which works because nothing is looked up before
         // run().
         w.part("e", part_xml(""));
       },
       "header:Head", "", "ws1 ws3", false},
      {"a part of its own is the section's own, though it has the same words",
       [](Word& w) {
         // Both texts collapse to "Head line", yet the second section gets an entry. What counts
         // is that it names another part, not what the part says.
         w.part("h", text_part("Head  line")).part("h2", text_part(" Head\tline "));
         w.section(10, {"header=h"}).section(3, {"header=h2"});
       },
       "header:Head line", "ws1 header:Head line", "", false},
      {"a part in other letters",
       [](Word& w) {
         w.part("h", text_part("Head line")).part("h2", text_part("HEAD LINE"));
         w.section(10, {"header=h"}).section(3, {"header=h2"});
       },
       "header:Head line", "ws1 header:HEAD LINE", "", false},
      {"even-page parts are kept while odd and even pages are off, an empty one too",
       [](Word& w) {
         // No settings are given, so odd and even pages are off. Both even roles stay in the list
         // all the same, the one with an empty paragraph as a role without blocks.
         w.part("h", text_part("Head")).part("e", text_part("Even")).part("ef", part_xml("<w:p/>"));
         w.section(10, {"header=h", "headerEven=e", "footerEven=ef"});
       },
       "header:Head headerEven:Even footerEven:-", "", "", false},
      {"a first-page header kept aside when no section shows it",
       [](Word& w) {
         // Without a title page the first-page header is kept but the switch stays off, and no
         // empty footerFirst is added beside it.
         w.part("h", text_part("Head")).part("first", text_part("Cover head"));
         w.section(10, {"header=h", "headerFirst=first"});
       },
       "header:Head headerFirst:Cover head", "", "", false},
      {"a later title-page section keeps its own first-page parts",
       [](Word& w) {
         // The title page belongs to the second section, so the empty footerFirst is added to that
         // section's list, and the document's own first-page switch stays off.
         w.part("h", text_part("Head")).part("first", text_part("Chapter head"));
         w.section(10, {"header=h"}).section(3, {"headerFirst=first"}, true);
       },
       "header:Head", "ws1 headerFirst:Chapter head footerFirst:-", "", false},
      {"a switched-off part of a later section is kept on it",
       [](Word& w) {
         // The same keeping of switched-off parts, now for a later section: the even header goes
         // on its own list and not on the document's.
         w.part("h", text_part("Head")).part("e2", text_part("Even two"));
         w.section(10, {"header=h"}).section(3, {"headerEven=e2"});
       },
       "header:Head", "ws1 headerEven:Even two", "", false},
      {"an unknown relationship id is a role with an empty part",
       [](Word& w) {
         // The id "rnothing" is in no relationship. The role is not dropped for that: it stays
         // with no blocks, and the footer beside it is read as usual.
         w.part("f", text_part("Foot"));
         w.section(4, {"header=nothing", "footer=f"});
       },
       "header:- footer:Foot", "", "", false},
  };
  for (const Case& c : cases) {
    Word w;
    c.build(w);
    const auto out = w.run();
    EXPECT_EQ(show(w.doc.furniture), c.document) << c.name;
    EXPECT_EQ(show(out.by_section), c.sections) << c.name;
    std::string hidden;
    for (const std::string& id : out.hidden) hidden += (hidden.empty() ? "" : " ") + id;
    EXPECT_EQ(hidden, c.hidden) << c.name;
    EXPECT_EQ(w.doc.different_first_page, c.first_page) << c.name;
  }
}

// Word's own parts, each section's where it names one and the one before's
// where it names none: a part differing only in its look is a part of its
// own, an empty one still a part.
TEST(FurnitureSections, EachSectionKeepsThePartsItNamed) {
  struct Case {
    const char* name;
    std::function<void(Word&)> build;
    const char* document;
    const char* sections;
  };
  const std::vector<Case> cases = {
      {"a short first section's footer and empty header, the next section's own footer",
       [](Word& w) {
         // The two footers say the same word and differ in alignment alone, which is enough for an
         // entry of its own. The header with two empty paragraphs is the document's, though the
         // section has just 2 blocks, and the second section inherits it without an entry.
         w.part("h", part_xml("<w:p/><w:p/>"))
             .part("f1", text_part("Page"))
             .part("f2", part_xml("<w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr><w:r><w:t>Page</w:t>"
                                  "</w:r></w:p>"));
         w.section(2, {"header=h", "footer=f1"}).section(20, {"footer=f2"});
       },
       "header:- footer:Page", "ws1 footer:Page"},
      {"a title-page section inheriting the first's first-page parts keeps only its own",
       [](Word& w) {
         w.part("h", text_part("Head")).part("hf", text_part("Title")).part("f", text_part("Foot"));
         w.part("h2", text_part("Other"));
         // Both sections have a title page, but the second names no first-page part. It inherits
         // "Title" and the empty first-page footer, so its list holds the plain header alone.
         w.section(3, {"header=h", "headerFirst=hf", "footer=f"}, true)
             .section(10, {"header=h2"}, true);
       },
       "header:Head footer:Foot headerFirst:Title footerFirst:-", "ws1 header:Other"},
  };
  for (const Case& c : cases) {
    Word w;
    c.build(w);
    const auto out = w.run();
    EXPECT_EQ(show(w.doc.furniture), c.document) << c.name;
    EXPECT_EQ(show(out.by_section), c.sections) << c.name;
    // Zero says that no first-section part had to give way to a later section's.
    EXPECT_EQ(out.first_not_kept, 0u) << c.name;
  }
}

// However short or long the first section, with a title page or without,
// its header is the document's and the larger section's is its own: none
// is left out.
TEST(FurnitureSections, FirstSectionsOwnFurnitureIsTheDocumentsAndNoneIsLost) {
  // Four runs: 2 and 8 blocks, each with and without a title page, against a main section of 20
  // blocks.
  for (std::size_t blocks : {2, 8})
    for (bool title_page : {true, false}) {
      Word w;
      w.part("h", text_part("Main head")).part("c", text_part("Cover head"));
      w.section(blocks, {"header=c"}, title_page).section(20, {"header=h"});
      const auto out = w.run();
      EXPECT_EQ(out.first_not_kept, 0u) << blocks << " " << title_page;
      EXPECT_EQ(show(out.by_section), "ws1 header:Main head") << blocks << " " << title_page;
      // With a title page the list may hold first-page roles as well, so just its first entry is
      // checked. The size comes first in the condition, so that an empty list fails the test and
      // is not indexed.
      EXPECT_TRUE(w.doc.furniture.size() >= 1 && w.doc.furniture[0].role == "header" &&
                  import::furniture_text(w.doc.furniture[0].blocks) == "Cover head");
    }
}

TEST(FurnitureSections, APartIsReadOnceAndItsDrawingsCountedOnce) {
  Word w;
  w.part("h", kBoxed).part("h2", text_part("Other"));
  // The boxed part is named by the first and the last section and inherited by the two after the
  // first. A count per use would come to more than the one expected.
  w.section(3, {"header=h"})
      .section(10, {})
      .section(1, {}, false, "nextPage")
      .section(1, {"header=h2"})
      .section(1, {"header=h"});
  const auto out = w.run();
  EXPECT_EQ(out.text_dropped, 1u);
  EXPECT_EQ(show(w.doc.furniture), "header:Boxed");
  // The last section names the document's own part again, and that makes no entry: an entry needs
  // a different part. The nextPage section inherits a header and so gets none either.
  EXPECT_EQ(show(out.by_section), "ws3 header:Other");
}

TEST(FurnitureSections, PageNumbersComeFromTheDocumentsPageField) {
  struct Case {
    const char* name;
    std::function<void(Word&)> build;
    bool page_numbers;
  };
  const std::vector<Case> cases = {
      {"a PAGE field in the document's footer",
       [](Word& w) {
         w.part("f", field_part("PAGE"));
         w.section(3, {"footer=f"});
       },
       true},
      {"a NUMPAGES field alone",
       [](Word& w) {
         // The total number of pages is a field too, but it is not a page number and leaves the
         // switch off.
         w.part("f", field_part("NUMPAGES"));
         w.section(3, {"footer=f"});
       },
       false},
      {"a PAGE field in a section's own part",
       [](Word& w) {
         // The second section's footer goes to its own list, so its PAGE field does not turn on
         // the document's page numbers.
         w.part("f", text_part("Foot")).part("f2", field_part("PAGE"));
         w.section(10, {"footer=f"}).section(3, {"footer=f2"});
       },
       false},
  };
  for (const Case& c : cases) {
    Word w;
    c.build(w);
    const auto out = w.run();
    EXPECT_EQ(w.doc.page_numbers, c.page_numbers) << c.name;
    // No note in any of the cases: these fields stand in plain paragraphs, while the next test has
    // one in a shape that is dropped.
    EXPECT_FALSE(out.page_number_note) << c.name;
  }
}

TEST(FurnitureSections, APageNumberInADroppedShapeTurnsPageNumbersOnOnce) {
  const std::string boxed_page = part_xml(
      "<w:p><w:r><w:t>Head</w:t></w:r><w:r><w:drawing><wp:inline><a:graphic><a:graphicData>"
      "<wps:wsp><wps:txbx><w:txbxContent><w:p><w:r><w:t>Page </w:t></w:r><w:r><w:instrText>"
      "PAGE</w:instrText></w:r></w:p></w:txbxContent></wps:txbx></wps:wsp></a:graphicData>"
      "</a:graphic></wp:inline></w:drawing></w:r></w:p>");
  Word w;
  w.part("h", boxed_page);
  w.section(3, {"header=h"});
  // The box is dropped together with its PAGE field, so the page number would be lost. The
  // document's switch is turned on in its place and the note records that.
  auto out = w.run();
  EXPECT_TRUE(w.doc.page_numbers);
  EXPECT_TRUE(out.page_number_note);

  // Only in a switched-off part: not the document's page numbers.
  Word aside;
  // Without settings the even header is switched off, so its dropped page number sets neither the
  // switch nor the note.
  aside.part("h", text_part("Head")).part("e", boxed_page);
  aside.section(3, {"header=h", "headerEven=e"});
  out = aside.run();
  EXPECT_FALSE(aside.doc.page_numbers);
  EXPECT_FALSE(out.page_number_note);
  // The even part is kept with the words outside its box; the "Page " inside the box is gone.
  EXPECT_EQ(show(aside.doc.furniture), "header:Head headerEven:Head");
}

TEST(FurnitureSections, CountsPicturesTheEditorCannotDraw) {
  Word w;
  // Each a:blip declares the r prefix for itself, because part_xml does not.
  const std::string pictures = part_xml(
      "<w:p><w:r><w:drawing><a:blip r:embed=\"rEmf\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"/>"
      "</w:drawing></w:r><w:r><w:drawing><a:blip r:embed=\"rPng\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"/>"
      "</w:drawing></w:r></w:p>");
  w.part("h", pictures);
  // A part's pictures are found through its own relationships file, named after the part, with
  // targets relative to word/: "media/a.emf" is word/media/a.emf.
  w.entries.push_back({"word/_rels/h.xml.rels",
                       word_package::rels({{"rEmf", word_package::type("image"), "media/a.emf"},
                                           {"rPng", word_package::type("image"), "media/b.png"}})});
  w.entries.push_back({"word/media/a.emf", "not really an EMF"});
  // The hex escape ends at the P, which is no hex digit, so the text is the byte 0x89 followed by
  // "PNG".
  w.entries.push_back({"word/media/b.png", "\x89PNG"});
  w.section(2, {"header=h"}).section(3, {"header=h"});
  const auto out = w.run();
  // Both sections name the part, yet its one undrawable picture is counted once.
  EXPECT_EQ(out.unshowable, 1u);
  ASSERT_EQ(w.doc.furniture.size(), 1u);
  // The picture that cannot be drawn is counted but the part still gives two blocks.
  EXPECT_EQ(w.doc.furniture[0].blocks.size(), 2u);
}

TEST(FurnitureSections, NoSectionsNoFurniture) {
  Word w;
  w.settings = kSettingsOddEven;
  // Odd and even pages are a setting of the whole document, so the switch is read even when there
  // is no section to use it.
  const auto out = w.run();
  EXPECT_TRUE(w.doc.furniture.empty());
  EXPECT_TRUE(out.by_section.empty());
  EXPECT_TRUE(w.doc.different_odd_even);
}

TEST(FurnitureSections, OddAndEvenIsTheElementWithWordsOnOffRule) {
  // The switch needs a real element that is a direct child of w:settings. One in a comment, one
  // nested in w:x and one whose name merely begins alike are all off, and so is one that comes
  // after broken markup. A missing settings part is off as well.
  const std::vector<std::pair<std::optional<std::string>, bool>> cases = {
      {std::nullopt, false},
      {"<w:settings><w:evenAndOddHeaders/></w:settings>", true},
      {"<w:settings><w:evenAndOddHeaders /></w:settings>", true},
      {"<w:settings>\n  <w:evenAndOddHeaders\n/></w:settings>", true},
      {"<w:settings><w:evenAndOddHeaders w:val=\"on\"/></w:settings>", true},
      {"<w:settings><w:evenAndOddHeaders w:val='1'/></w:settings>", true},
      {"<w:settings><w:evenAndOddHeaders w:val=\"true\"></w:evenAndOddHeaders></w:settings>", true},
      {"<w:settings><w:evenAndOddHeaders w:val=\"0\"/></w:settings>", false},
      {"<w:settings><w:evenAndOddHeaders w:val=\"false\"/></w:settings>", false},
      {"<w:settings><w:evenAndOddHeaders w:val=\"off\"/></w:settings>", false},
      {"<w:settings><w:zoom/></w:settings>", false},
      {"<w:settings><!-- <w:evenAndOddHeaders/> --></w:settings>", false},
      {"<w:settings><w:x><w:evenAndOddHeaders/></w:x></w:settings>", false},
      {"<w:settings><w:evenAndOddHeadersX/></w:settings>", false},
      {"<w:settings><w:bad</w:settings><w:evenAndOddHeaders/>", false},
  };
  for (const auto& [settings, on] : cases)
    EXPECT_EQ(import::odd_and_even(settings), on) << settings.value_or("(none)");
}

TEST(FurnitureSections, FurnitureTextAndEmptiness) {
  // Makes one run per text, so a test can place white space at the border between runs.
  auto block = [](std::vector<std::string> texts) {
    Block b;
    b.kind = "p";
    for (auto& t : texts) b.runs.emplace_back().text = t;
    return b;
  };
  // Runs join with nothing between them and blocks with a space: " a" and "b" with a tab give
  // "ab", then the two no-break spaces collapse to one space, for "ab c d".
  EXPECT_EQ(import::furniture_text({block({" a", "b\t"}), block({"c\u00A0\u00A0d "})}), "ab c d");
  EXPECT_EQ(import::furniture_text({}), "");
  // White space alone counts as empty, and so does a block without runs.
  EXPECT_TRUE(import::furniture_empty({block({" ", "\t"}), block({})}));
  EXPECT_FALSE(import::furniture_empty({block({"x"})}));
  Block field = block({});
  // The run has a field and no text. It still counts as content, or a footer with nothing but a
  // page number would be taken for blank.
  field.runs.emplace_back().field = "page";
  EXPECT_FALSE(import::furniture_empty({field}));
  Block image;
  // An image has no runs at all, so emptiness cannot be judged by text alone: the kind matters
  // too.
  image.kind = "image";
  EXPECT_FALSE(import::furniture_empty({image}));
}

}  // namespace
