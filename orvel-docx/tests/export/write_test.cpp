// The Word writer from model fixtures: what reaches word/document.xml and the
// other parts, the package check's messages, and a failed or refused save
// leaving the target file as it was.
#include "docx_export/write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "docx_model/json.h"
#include "docx_model/validators.h"
#include "written.h"

namespace orvel_docx::docx_export {
namespace {

namespace fs = std::filesystem;
using docx_model::Document;

using written::doc;
using written::entries;

// Builds an archive of the given entries, in order, stored as given.
std::string zip_of(const std::vector<std::pair<std::string, std::string>>& parts) {
  // The archive is built in a memory buffer: libzip writes it there on close, and the bytes are
  // then read back out of the same source.
  zip_error_t error;
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  // zip_close gives up the archive's hold on its source, so one more reference is taken here;
  // without it the buffer would be gone before its bytes are read below. zip_source_free at the
  // end gives this reference back.
  zip_source_keep(buffer);
  zip_t* z = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  // Each source points into the caller's strings without copying them, and the last argument 0
  // tells libzip not to free them. The strings must stay alive until zip_close, which is when they
  // are read.
  for (const auto& [name, bytes] : parts)
    zip_file_add(z, name.c_str(), zip_source_buffer(z, bytes.data(), bytes.size(), 0), 0);
  zip_close(z);
  zip_stat_t st;
  // The size is known once the close has written the archive, so the stat has to come after it.
  zip_source_stat(buffer, &st);
  zip_source_open(buffer);
  std::string out(st.size, '\0');
  zip_source_read(buffer, out.data(), out.size());
  zip_source_close(buffer);
  zip_source_free(buffer);
  return out;
}

// Builds the model with a fixed time and gives the bytes of its document part. A failed build is
// reported as a test failure and gives an empty string, in which a check that something is absent
// would still pass, so the failure recorded here is what counts.
std::string document_xml(const char* json) {
  auto built = build(doc(json), "2026-12-18T02:00:00Z");
  EXPECT_TRUE(built) << built.error();
  return built ? entries(built.value().bytes)["word/document.xml"] : std::string();
}

TEST(WordWriter, AModelGivesTheSameBytesEveryTimeButForItsTimes) {
  // The third cell reopens layer "c" of its row: its kept id 7 is taken,
  // so it gets the first fresh id.
  const char* model =
      R"({"title":"T","blocks":[{"kind":"p","sdt":"s1","sdtPr":"<w:sdtPr><w:id w:val=\"5\"/></w:sdtPr>",
      "runs":[{"text":"a"}]},{"kind":"table","rows":[[
      {"runs":[{"text":"x"}],"sdtWrap":[{"id":"c","pr":"<w:sdtPr><w:id w:val=\"7\"/></w:sdtPr>"}]},
      {"runs":[{"text":"y"}],"sdtWrap":[{"id":"d","pr":"<w:sdtPr><w:id w:val=\"8\"/></w:sdtPr>"}]},
      {"runs":[{"text":"z"}],"sdtWrap":[{"id":"c","pr":"<w:sdtPr><w:id w:val=\"7\"/></w:sdtPr>"}]}]]}]})";
  // Two separate builds from two separately parsed models, so an id or an order carried over from
  // an earlier build in the process would show as a difference in the bytes.
  const auto first = build(doc(model), "2026-12-18T02:00:00Z");
  const auto second = build(doc(model), "2026-12-18T02:00:00Z");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first.value().bytes, second.value().bytes);
  const std::string body = entries(first.value().bytes)["word/document.xml"];
  // A layer id used twice in one row takes a fresh id from 2,000,000,000.
  EXPECT_NE(body.find(R"(<w:id w:val="2000000000"/>)"), std::string::npos) << body;
  // With another time the whole package may differ, so just the document part is compared: no time
  // may reach it.
  const auto later = build(doc(model), "2027-01-01T00:00:00Z");
  EXPECT_EQ(entries(later.value().bytes)["word/document.xml"], body);
}

// A block written alone: what its document part holds, and what it must not.
struct WrittenCase {
  // The label put into the failure message, to tell the rows of a table of cases apart.
  const char* what;
  // One block as JSON, or several parted by commas: the text is pasted between the brackets of
  // "blocks".
  const char* block;
  // Text that must occur in the document part. It must not be empty, since an empty string is
  // found in everything and would check nothing.
  const char* present;
  // Text that must not occur anywhere in the document part, its last section included. An empty
  // string here would fail every time, because find gives 0 for it.
  const char* absent;
};

// Builds a document from each case's block and searches the whole document part twice, once for
// each text. The expectations do not stop the loop, so one run shows every case that fails.
void expect_written(std::initializer_list<WrittenCase> cases) {
  for (const auto& c : cases) {
    const std::string body = document_xml((std::string(R"({"blocks":[)") + c.block + "]}").c_str());
    EXPECT_NE(body.find(c.present), std::string::npos) << c.what << "\n" << body;
    EXPECT_EQ(body.find(c.absent), std::string::npos) << c.what << "\n" << body;
  }
}

// Bad values are either dropped (a colour of the wrong form), mended ("c0ffee" to "C0FFEE", an
// empty table given a cell) or replaced by their plain text (a refused link, field or formula). In
// each case the block's own content still has to be written.
TEST(WordWriter, ValuesWordWouldRefuseAreLeftOutOrMadeSound) {
  // The equation cases tell the two outcomes apart by the closing tag: kept OMML ends its text
  // with </m:t>, while the LaTeX fallback is an ordinary run ending with </w:t>. A case that
  // checked the letters alone would pass either way.
  expect_written({
      {"a colour that is not six hex digits",
       R"({"kind":"p","runs":[{"text":"a","color":"red\"/>"}]})", "<w:t", "red"},
      {"a colour in lower case is upper-cased",
       R"({"kind":"p","runs":[{"text":"a","color":"c0ffee"}]})", R"(<w:color w:val="C0FFEE"/>)",
       "c0ffee"},
      {"a link of another scheme is text",
       R"({"kind":"p","runs":[{"text":"a","link":"javascript:alert"}]})",
       R"(<w:t xml:space="preserve">a</w:t>)", "w:hyperlink"},
      {"a table without rows gets one empty cell", R"({"kind":"table","rows":[]})", "<w:tc>",
       "<w:tr></w:tr>"},
      {"a row without cells gets one", R"({"kind":"table","rows":[[{"runs":[{"text":"x"}]}],[]]})",
       "<w:tr><w:tc>", "<w:tr></w:tr>"},
      {"OMML with a foreign element is its LaTeX",
       R"({"kind":"equation","tex":"x^2","omml":"<m:oMath><w:r><w:t>x</w:t></w:r></m:oMath>"})",
       ">x^2<", "<m:oMath"},
      {"OMML rebinding its prefix is its LaTeX",
       R"({"kind":"equation","tex":"y","omml":"<m:oMath><m:r xmlns:m=\"urn:x\"><m:t>y</m:t></m:r></m:oMath>"})",
       ">y<", "urn:x"},
      {"the page's OMML, keeping the spaces of its text, stays",
       R"({"kind":"equation","tex":"a b","omml":"<m:oMath><m:r><m:t xml:space=\"preserve\">a b</m:t></m:r></m:oMath>"})",
       R"(<m:t xml:space="preserve">a b</m:t>)", ">a b</w:t>"},
      {"xml:space elsewhere is refused",
       R"({"kind":"equation","tex":"c","omml":"<m:oMath><m:r xml:space=\"preserve\"><m:t>c</m:t></m:r></m:oMath>"})",
       ">c</w:t>", "<m:oMath"},
      {"plain OMML stays",
       R"({"kind":"equation","tex":"z","omml":"<m:oMath><m:r><m:t>z</m:t></m:r></m:oMath>"})",
       "<m:oMathPara><m:oMath>", ">z</w:t>"},
      {"a refused kept field is its result",
       R"({"kind":"p","runs":[{"text":"r","fld":"1","fldCode":"INCLUDETEXT \"c:\\\\x\""}]})",
       R"(<w:t xml:space="preserve">r</w:t>)", "INCLUDETEXT"},
      {"a known kept field is written",
       R"({"kind":"p","runs":[{"text":"3","fld":"1","fldCode":"NUMPAGES"}]})", "> NUMPAGES <",
       "fldSimple"},
      {"a list item's heading style is Word's own id",
       R"({"kind":"list","items":[{"style":"Heading03","runs":[{"text":"i"}]}]})",
       R"(w:val="Heading3")", "Heading03"},
      {"an unknown style is Body", R"({"kind":"p","style":"Heading7","runs":[]})",
       R"(w:val="Body")", "Heading7"},
      {"an instruction that is no contents list falls back",
       R"({"kind":"contents","levels":2,"tocInstr":"INCLUDETEXT \"x\""})",
       R"(TOC \o "1-2" \h \z \u)", "INCLUDETEXT"},
  });
}

// A link of the writer's own is written in its link look; one drawn in its
// runs' own look (a Word file's) goes back with those runs' marks alone, so
// the file prints as it did before.
TEST(WordWriter, LinkInItsRunsOwnLookKeepsThatLook) {
  // The first case has the writer's colour C23049 and its underline, the others must lack that
  // colour. The third keeps 0563C1 because its run says so itself, not because it is a link.
  expect_written({
      {"a link of the editor's own",
       R"({"kind":"p","runs":[{"text":"a","link":"https://e.org/"}]})",
       R"(<w:rPr><w:color w:val="C23049"/><w:u w:val="single"/></w:rPr>)", "0563C1"},
      {"a plain link in its own look",
       R"({"kind":"p","runs":[{"text":"a","link":"https://e.org/","linkOwnLook":true}]})",
       R"(<w:hyperlink r:id="rId10"><w:r><w:t xml:space="preserve">a</w:t>)", "C23049"},
      {"a blue underlined link in its own look",
       R"({"kind":"p","runs":[{"text":"a","u":true,"color":"0563C1","link":"https://e.org/",)"
       R"("linkOwnLook":true}]})",
       R"(<w:rPr><w:color w:val="0563C1"/><w:u w:val="single"/></w:rPr>)", "C23049"},
  });
}

// Word's lines of a contents field that names styles alone go back while
// the headings it lists stay the same; a heading only by its outline level is
// not one of them, and the instruction comes back as it was.
TEST(WordWriter, AContentsListOfStylesAloneKeepsItsLinesBesideHeadingsByOutlineLevel) {
  // The print is taken over "Chapter one" alone, though the blocks below hold two Heading1
  // paragraphs. It matches the document just when the one marked outlineHeading is not counted
  // among the listed headings.
  const std::string print = docx_model::toc_print({{1, "Chapter one"}}, 0);
  const std::string json =
      R"({"blocks":[{"kind":"contents","tocInstr":"TOC \\h \\z \\t \"Chapter,1\"","tocPrint":")" +
      print + R"(","tocLines":[{"level":1,"text":"Chapter one\t2"}]},
      {"kind":"p","style":"Heading1","runs":[{"text":"Chapter one"}]},
      {"kind":"p","style":"Heading1","outlineHeading":true,"runs":[{"text":"A verse set apart"}]}]})";
  const std::string body = document_xml(json.c_str());
  // The JSON escapes are undone on reading, so the instruction is looked for with single
  // backslashes, and with the space that the writer puts on each side of it.
  EXPECT_NE(body.find(R"(> TOC \h \z \t "Chapter,1" </w:instrText>)"), std::string::npos) << body;
  // The kept line "Chapter one\t2" must come back with its tab as a w:tab element and its page
  // number in a run of its own.
  EXPECT_NE(body.find(R"(<w:r><w:tab/></w:r><w:r><w:t xml:space="preserve">2</w:t></w:r>)"),
            std::string::npos)
      << body;
  // A dirty field is one Word is to work out anew on opening, which would replace the kept lines.
  EXPECT_EQ(body.find("w:dirty"), std::string::npos) << body;
}

TEST(WordWriter, CheckBoxesAndDropDownsAreDrawnFromTheirFormDataAlone) {
  // The text the reader gave them is their form data's; a result written
  // beside that data shows the value twice.
  const std::pair<const char*, const char*> cases[] = {
      {"FORMDROPDOWN",
       R"(<w:ffData><w:name w:val=\"D\"/><w:ddList><w:listEntry w:val=\"Choice B\"/></w:ddList></w:ffData>)"},
      {"FORMCHECKBOX",
       R"(<w:ffData><w:name w:val=\"C\"/><w:checkBox><w:checked/></w:checkBox></w:ffData>)"},
  };
  // The form data is pasted into a JSON string, which is why the raw strings above carry
  // backslashes before their quotes.
  for (const auto& [code, form] : cases) {
    const std::string body = document_xml(
        (std::string(R"({"blocks":[{"kind":"p","runs":[{"text":"Choice B","fld":"1","fldCode":")") +
         code + R"(","fldForm":")" + form + R"("}]}]})")
            .c_str());
    EXPECT_NE(body.find("<w:ffData><w:name"), std::string::npos) << code << "\n" << body;
    // The separating mark is followed at once by the end mark, so the field is still complete but
    // its result is empty.
    EXPECT_NE(
        body.find(
            R"(<w:fldChar w:fldCharType="separate"/></w:r><w:r><w:fldChar w:fldCharType="end"/>)"),
        std::string::npos)
        << code << "\n"
        << body;
    // The choice may occur inside the form data as an attribute, so the search is for it as the
    // text of a run.
    EXPECT_EQ(body.find(">Choice B</w:t>"), std::string::npos) << code << "\n" << body;
  }
}

// The body between <w:body> and its last section, for short comparisons.
std::string body_of(const std::string& document) {
  // Skips the eight characters of "<w:body>" and stops at the last section's properties. The
  // search runs from the end, so sections closed inside paragraphs stay in the result. The
  // document must hold both tags, as the positions are not checked.
  const std::size_t from = document.find("<w:body>") + 8;
  return document.substr(from, document.rfind("<w:sectPr>") - from);
}

// Neighbouring blocks with one control id share a single wrapper. The whole body is compared, not
// searched, so a wrapper too many, one closed late or a stray paragraph fails as well.
TEST(WordWriter, ContentControlsGroupTheBlocksThatShareThem) {
  // The same properties are used for the controls "a" and "b", so that two wrappers in the result
  // can come from nothing but the differing ids.
  const std::string pr = R"(,"sdtPr":"<w:sdtPr><w:tag w:val=\"t\"/></w:sdtPr>")";
  // Makes one block as JSON. An empty control id leaves the properties out, which stands for a
  // block in no control.
  auto p = [&](const char* sdt, const char* text, const char* kind = "p") {
    return std::string(R"({"kind":")") + kind + R"(","sdt":")" + sdt + R"(")" + (*sdt ? pr : "") +
           R"(,"runs":[{"text":")" + text + R"("}]})";
  };
  const std::string open = R"(<w:sdt><w:sdtPr><w:tag w:val="t"/></w:sdtPr><w:sdtContent>)";
  const std::string close = "</w:sdtContent></w:sdt>";
  // The paragraph expected for a given text: the style Body is written out even though the model
  // names no style.
  auto para = [](const char* text) {
    return std::string(
               R"(<w:p><w:pPr><w:pStyle w:val="Body"/></w:pPr><w:r><w:t xml:space="preserve">)") +
           text + "</w:t></w:r></w:p>";
  };
  struct Case {
    std::string what, blocks, body;
  };
  const Case cases[] = {
      {"two paragraphs of one control", p("a", "1") + "," + p("a", "2"),
       open + para("1") + para("2") + close},
      {"another control", p("a", "1") + "," + p("b", "2"),
       open + para("1") + close + open + para("2") + close},
      {"a block of no control closes it", p("a", "1") + "," + p("", "2"),
       open + para("1") + close + para("2")},
      {"a rule with the same id closes it and the next opens anew",
       p("a", "1") + "," + p("a", "", "rule") + "," + p("a", "2"),
       open + para("1") + close +
           R"(<w:p><w:pPr><w:pBdr><w:bottom w:val="single" w:sz="6" w:space="1" w:color="C9D0DC"/></w:pBdr></w:pPr></w:p>)" +
           open + para("2") + close},
      {"refused properties leave the block bare",
       R"({"kind":"p","sdt":"a","sdtPr":"<w:rPr/>","runs":[{"text":"1"}]})", para("1")},
  };
  // The rule case has control "a" on all three blocks, yet expects the rule outside any wrapper
  // and a second wrapper after it. In the last case the properties are a w:rPr element instead of
  // w:sdtPr, so the paragraph is written without a control.
  for (const auto& c : cases)
    EXPECT_EQ(body_of(document_xml(("{\"blocks\":[" + c.blocks + "]}").c_str())), c.body) << c.what;
}

// A paragraph's borders go back side by side in Word's order, sides that do
// not hold left out, with its fill after them; a rule after it is its line
// below.
TEST(WordWriter, AParagraphsBordersAndFillGoBackBeforeItsTabs) {
  // The text in ppr must follow the style element directly, so it also fixes what comes first
  // among the properties.
  struct Case {
    std::string what, block, ppr;
  };
  const std::string tabs = R"(,"tabs":[{"kind":"left","leader":"","pos":720}])";
  // The five strings are the top, left, bottom, right and between sides, each as style, size,
  // space and colour. In the first case positions 0, 1 and 4 are filled, which gives top, left and
  // between; in the third, positions 0 and 2 give top and bottom.
  const Case cases[] = {
      {"a box with a fill",
       R"({"kind":"p","paraBorders":["single:4:1:auto","dotted:8:4:ff0000","","","double:12:4:1F3864"],"paraShade":"deeaf6")" +
           tabs + "}",
       R"(<w:pBdr><w:top w:val="single" w:sz="4" w:space="1" w:color="auto"/><w:left w:val="dotted" w:sz="8" w:space="4" w:color="FF0000"/><w:between w:val="double" w:sz="12" w:space="4" w:color="1F3864"/></w:pBdr><w:shd w:val="clear" w:color="auto" w:fill="DEEAF6"/><w:tabs>)"},
      {"sides that do not hold",
       R"({"kind":"p","paraBorders":["wavy:4:1:auto","single:1:0:auto","single:4:32:auto","single:4:0:red",""],"paraShade":"blue"})",
       R"(</w:pPr>)"},
      {"a rule after a boxed paragraph",
       R"({"kind":"p","paraBorders":["single:4:1:auto","","single:4:1:auto","",""],"runs":[{"text":"a"}]},{"kind":"rule"})",
       R"(<w:pBdr><w:top w:val="single" w:sz="4" w:space="1" w:color="auto"/><w:bottom w:val="single" w:sz="6" w:space="1" w:color="C9D0DC"/></w:pBdr>)"},
  };
  for (const auto& c : cases) {
    const std::string body = body_of(document_xml(("{\"blocks\":[" + c.block + "]}").c_str()));
    // In the second case the style must be followed by the closing tag at once: one bad part
    // (style "wavy", size 1, space 32, colour "red") drops its side, and with no side left there
    // is no empty border element. In the third the rule's line, size 6, takes the place of the
    // box's own bottom line, size 4.
    EXPECT_NE(body.find(R"(<w:pStyle w:val="Body"/>)" + c.ppr), std::string::npos) << c.what << "\n"
                                                                                   << body;
  }
}

// The top margin of 10 mm is 567 twips and the others, 25 mm, are 1417. Different margins show
// which of them each distance is measured against.
TEST(WordWriter, APagesOwnHeaderAndFooterDistancesAreWrittenElseAShareOfItsMargins) {
  struct Case {
    const char* what;
    std::string page;
    std::string margins;
  };
  // A given 8 mm is 454 twips, and a footer of 0 is a value, not a missing one. With none given,
  // the distance is about five twelfths of its margin: 236 of 567 and 591 of 1417. A header of 30
  // mm is cut to its margin, 567, and a negative footer counts as not given, so it is 591 again.
  const Case cases[] = {
      {"its own", R"("headerMm":8,"footerMm":0)",
       R"(w:top="567" w:right="1417" w:bottom="1417" w:left="1417" w:header="454" w:footer="0")"},
      {"none: a share of the margins", "",
       R"(w:top="567" w:right="1417" w:bottom="1417" w:left="1417" w:header="236" w:footer="591")"},
      {"past the margin: the margin", R"("headerMm":30,"footerMm":-2)",
       R"(w:top="567" w:right="1417" w:bottom="1417" w:left="1417" w:header="567" w:footer="591")"},
  };
  for (const auto& c : cases) {
    // The comma is added just when the case gives distances; otherwise it would be left hanging
    // before the closing brace and the JSON would not parse.
    const std::string body =
        document_xml((R"({"page":{"widthMm":210,"heightMm":297,"margins":[10,25,25,25])" +
                      std::string(c.page.empty() ? "" : ",") + c.page + R"(},"blocks":[]})")
                         .c_str());
    EXPECT_NE(body.find("<w:pgMar " + c.margins + R"( w:gutter="0"/>)"), std::string::npos)
        << c.what << "\n"
        << body;
  }
}

// An eighth of an inch is 180 twips or 3.175 mm. A margin that equals a multiple of it once
// rounded to a tenth of a millimetre is taken for that multiple, so a file's margins do not drift
// by a few twips on each save.
TEST(WordWriter, InchMarginsKeptAsTenthsOfAMillimetreGoBackAsTheirTwips) {
  struct Case {
    const char* margins;
    const char* twips;
  };
  // 31.8 mm is what the reader keeps of 1800 twips (1.25 in), 19.1 of 1080;
  // lengths that are no eighth of an inch keep the nearest twip.
  const Case cases[] = {
      {"[31.8,31.8,25.4,19.1]", R"(w:top="1800" w:right="1800" w:bottom="1440" w:left="1080")"},
      {"[20,31.7,25,30]", R"(w:top="1134" w:right="1797" w:bottom="1417" w:left="1701")"},
      {"[12.7,6.4,3.2,31.75]", R"(w:top="720" w:right="360" w:bottom="180" w:left="1800")"},
  };
  for (const auto& c : cases) {
    const std::string body =
        document_xml((std::string(R"({"page":{"widthMm":215.9,"heightMm":279.4,"margins":)") +
                      c.margins + R"(},"blocks":[]})")
                         .c_str());
    // The page size here is that of US Letter, 215.9 by 279.4 mm, which is exactly 12240 by 15840
    // twips.
    EXPECT_NE(body.find(R"(<w:pgSz w:w="12240" w:h="15840"/>)"), std::string::npos) << body;
    EXPECT_NE(body.find(std::string("<w:pgMar ") + c.twips), std::string::npos) << c.margins << "\n"
                                                                                << body;
  }
}

TEST(WordWriter, SectionMarksAndColumnsEndTheirSections) {
  // A mark that names a section the model does not list ends nothing, so the first mark adds no
  // section; the second, naming s2, closes the one that holds "a".
  const std::string body = body_of(document_xml(
      R"({"sections":[{"id":"s2","break":"oddPage","restart":3,"format":"upperRoman","differentFirstPage":true}],
      "blocks":[{"kind":"p","runs":[{"text":"a"}]},{"kind":"sectionmark","section":"nowhere"},
      {"kind":"sectionmark","section":"s2"},{"kind":"p","runs":[{"text":"b"}]},{"kind":"columns","count":7,"blocks":[{"kind":"p","runs":[{"text":"c"}]}]},
      {"kind":"pagebreak","section":"nowhere"}]})"));
  // The first section closes at the mark with the document's page; the
  // second closes before the columns with its own break and first page;
  // the columns' own section continues.
  const std::string page =
      R"(<w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1417" w:right="1417" w:bottom="1417" w:left="1417" w:header="591" w:footer="591" w:gutter="0"/>)";
  // Word keeps a section's properties at its end, so the document's own page is written in a
  // paragraph of its own where s2 begins.
  EXPECT_NE(body.find("<w:p><w:pPr><w:sectPr>" + page + "</w:sectPr></w:pPr></w:p>"),
            std::string::npos)
      << body;
  // The break type belongs to the section that starts with it, so oddPage is in the properties of
  // s2 and not in those of the section before it.
  EXPECT_NE(body.find(R"(<w:sectPr><w:type w:val="oddPage"/>)" + page +
                      R"(<w:pgNumType w:fmt="upperRoman"/><w:titlePg/></w:sectPr>)"),
            std::string::npos)
      << body;
  // The model asks for seven columns and four are written, the most this expects from the writer.
  EXPECT_NE(body.find(R"(<w:cols w:num="4" w:space="340" w:equalWidth="1"/>)"), std::string::npos)
      << body;
  // A page break whose section is not listed still breaks the page, as a plain break in a
  // paragraph.
  EXPECT_NE(body.find(R"(<w:p><w:r><w:br w:type="page"/></w:r></w:p>)"), std::string::npos);
  // Here s2 is the last section, so its properties close the body instead of sitting in a
  // paragraph. It names no format, so the start is written alone.
  const std::string whole = document_xml(
      R"({"sections":[{"id":"s2","break":"oddPage","restart":3,"differentFirstPage":true}],
      "blocks":[{"kind":"p","runs":[]},{"kind":"sectionmark","section":"s2"}]})");
  EXPECT_NE(whole.find(R"(<w:pgNumType w:start="3"/><w:titlePg/></w:sectPr></w:body>)"),
            std::string::npos)
      << whole;
  // Page numbers in letters go back as letters, the document's with its
  // start, Arabic abjad letters too; a format of no letters of ours is
  // decimal, written as nothing.
  const std::string letters = document_xml(
      R"({"numberFrom":4,"numberFormat":"lowerLetter","sections":[{"id":"s2","break":"nextPage","format":"upperLetter"},{"id":"s3","break":"nextPage","format":"hindiNumbers"},{"id":"s4","break":"nextPage","format":"arabicAbjad"}],
      "blocks":[{"kind":"pagebreak","section":"s2"},{"kind":"pagebreak","section":"s3"},{"kind":"pagebreak","section":"s4"}]})");
  // The document's numbering belongs to the first section, which ends at the break to s2.
  EXPECT_NE(letters.find(R"(<w:pgNumType w:fmt="lowerLetter" w:start="4"/></w:sectPr>)"),
            std::string::npos)
      << letters;
  EXPECT_NE(letters.find(R"(<w:pgNumType w:fmt="upperLetter"/></w:sectPr>)"), std::string::npos)
      << letters;
  // The name of an unknown format must not reach the file at all, so the whole part is searched
  // and not just the section s3.
  EXPECT_EQ(letters.find("hindiNumbers"), std::string::npos) << letters;
  EXPECT_NE(letters.find(R"(<w:pgNumType w:fmt="arabicAbjad"/></w:sectPr>)"), std::string::npos)
      << letters;
}

// Page borders go back with the section they belong to, after its margins;
// ones that do not hold are left out.
TEST(WordWriter, PageBordersGoBackWithTheirSections) {
  // The string holds what the border is measured from, the pages it is shown on, then top, left,
  // bottom and right, parted by bars. The document's has two empty sides between its top and its
  // last entry, so that one is the right side.
  const std::string whole = document_xml(
      R"({"pageBorders":"text|firstPage|basicWideMidline:14:1:auto|||single:4:4:2f5496",
      "sections":[{"id":"s2","break":"nextPage","pageBorders":"page|allPages|single:4:24:auto|||"},
                  {"id":"s3","break":"nextPage","pageBorders":"page|allPages|single:4:99:auto|||"}],
      "blocks":[{"kind":"p","runs":[]},{"kind":"pagebreak","section":"s2"},{"kind":"pagebreak","section":"s3"}]})");
  // The schema wants the borders right after the margins, so the search starts with the end of the
  // margin element. The colour 2f5496 comes back in upper case.
  EXPECT_NE(
      whole.find(
          R"(w:gutter="0"/><w:pgBorders w:offsetFrom="text" w:display="firstPage"><w:top w:val="basicWideMidline" w:sz="14" w:space="1" w:color="auto"/><w:right w:val="single" w:sz="4" w:space="4" w:color="2F5496"/></w:pgBorders></w:sectPr></w:pPr>)"),
      std::string::npos)
      << whole;
  // allPages is what Word takes when nothing is said, so no display attribute is written for it.
  EXPECT_NE(
      whole.find(
          R"(w:gutter="0"/><w:pgBorders w:offsetFrom="page"><w:top w:val="single" w:sz="4" w:space="24" w:color="auto"/></w:pgBorders></w:sectPr></w:pPr>)"),
      std::string::npos)
      << whole;
  // The only side of s3 has a space of 99, which is past what a border may have, so it is dropped.
  EXPECT_EQ(whole.find(R"(w:space="99")"), std::string::npos) << whole;
}

// Two runs with field id 1 are one field and two paragraphs with control id "s" are one control,
// so each is counted once. The two pictures are separate blocks and count as two.
TEST(WordWriter, WhatIsLeftOutIsSaidOnceForEachObject) {
  auto built = build(doc(R"({"blocks":[
      {"kind":"p","runs":[{"text":"a","fld":"1","fldCode":"INCLUDETEXT x"},{"text":"b","fld":"1","fldCode":"INCLUDETEXT x"}]},
      {"kind":"p","sdt":"s","sdtPr":"<w:rPr/>","runs":[]},{"kind":"p","sdt":"s","sdtPr":"<w:rPr/>","runs":[]},
      {"kind":"image","mime":"image/png","data":"not base64!"},{"kind":"image","mime":"image/png","data":"@@@@"}]})"),
                     "2026-12-18T02:00:00Z");
  ASSERT_TRUE(built) << built.error();
  // The exact list fixes the order of the notes, and the wording for one ("was") and for more
  // ("were").
  EXPECT_EQ(built.value().notes,
            (std::vector<std::string>{"1 content control was left out of the Word file.",
                                      "1 field kept from Word was left out of the Word file.",
                                      "2 pictures were left out of the Word file."}));
}

TEST(WordWriter, EachNumberedListCountsFromItsOwnStart) {
  // Two numbered lists apart, the second going on from 4, and a lettered
  // one: each its own instance, none counting on from the list before it; a
  // bulleted list keeps the shared instance.
  auto built = build(doc(R"({"blocks":[
      {"kind":"list","ordered":true,"items":[{"runs":[{"text":"a"}]},{"runs":[{"text":"b"}]}]},
      {"kind":"p","runs":[{"text":"between"}]},
      {"kind":"list","ordered":true,"start":4,"items":[{"runs":[{"text":"c"}]}]},
      {"kind":"list","ordered":true,"listFormat":"upperLetter","start":99999,"items":[{"runs":[{"text":"d"}]}]},
      {"kind":"list","items":[{"runs":[{"text":"e"}]}]}]})"),
                     "2026-12-18T02:00:00Z");
  ASSERT_TRUE(built) << built.error();
  // The map is kept in a variable because the two references below point into it.
  auto parts = entries(built.value().bytes);
  const std::string& body = parts["word/document.xml"];
  const std::string& numbering = parts["word/numbering.xml"];
  std::vector<std::string> ids;
  // Collects the number instance of every list paragraph in body order. Moving 16 characters on,
  // the length of the searched text, puts the position at the id and also lets the next search go
  // past this match.
  for (std::size_t at = 0; (at = body.find(R"(<w:numId w:val=")", at)) != std::string::npos;) {
    at += 16;
    ids.push_back(body.substr(at, body.find('"', at) - at));
  }
  // The two items of the first list share 40000, the other numbered lists take the next ids, and
  // the bullet uses the shared instance 1.
  EXPECT_EQ(ids, (std::vector<std::string>{"40000", "40000", "40001", "40002", "1"}));
  // An instance of its own is not enough in Word, where instances of one abstract list go on
  // counting together; the start override is what begins the count again. The start 99999 is cut
  // to 32767.
  for (
      const char* num :
      {R"(<w:num w:numId="40000"><w:abstractNumId w:val="1"/><w:lvlOverride w:ilvl="0"><w:startOverride w:val="1"/></w:lvlOverride></w:num>)",
       R"(<w:num w:numId="40001"><w:abstractNumId w:val="1"/><w:lvlOverride w:ilvl="0"><w:startOverride w:val="4"/></w:lvlOverride></w:num>)",
       R"(<w:num w:numId="40002"><w:abstractNumId w:val="3"/><w:lvlOverride w:ilvl="0"><w:startOverride w:val="32767"/></w:lvlOverride></w:num>)"})
    EXPECT_NE(numbering.find(num), std::string::npos) << num << "\n" << numbering;
  // The schema wants all abstract lists before the first instance. The space at the end of each
  // searched text keeps abstractNumId and numId from matching.
  EXPECT_LT(numbering.rfind("<w:abstractNum "), numbering.find("<w:num "));
}

TEST(WordWriter, OnlyTopLevelHeadingsRestartTheirNumbering) {
  // Both headings carry a numberAt, 2 in the table cell and 5 at the top level, so the number
  // found in the override shows which of them was used.
  auto built =
      build(doc(R"({"headingNumbers":[{"fmt":"decimal","text":"%1"},{},{},{},{},{}],"blocks":[
      {"kind":"table","rows":[[{"blocks":[{"kind":"p","style":"Heading1","numberAt":2,"runs":[{"text":"in"}]}]}]]},
      {"kind":"p","style":"Heading1","numberAt":5,"runs":[{"text":"top"}]}]})"),
            "2026-12-18T02:00:00Z");
  ASSERT_TRUE(built) << built.error();
  auto parts = entries(built.value().bytes);
  const std::string& body = parts["word/document.xml"];
  const std::string& numbering = parts["word/numbering.xml"];
  // The restart is the top heading's, with its start, as the numbering part has it.
  EXPECT_NE(
      numbering.find(
          R"(<w:num w:numId="21"><w:abstractNumId w:val="20"/><w:lvlOverride w:ilvl="0"><w:startOverride w:val="5"/>)"),
      std::string::npos);
  // The heading in the cell stays in the shared instance 20 and the top one has 21. A missing id
  // gives npos, which is not less than the position of the text, so these checks also fail when
  // the id is not written.
  EXPECT_LT(body.find(R"(<w:numId w:val="20"/>)"), body.find(">in<"));
  EXPECT_LT(body.find(R"(<w:numId w:val="21"/>)"), body.find(">top<"));
  // The first use of 21 must come after the cell's text; otherwise the heading in the table would
  // have taken the restart.
  EXPECT_GT(body.find(R"(<w:numId w:val="21"/>)"), body.find(">in<"));
}

TEST(WordWriter, MarginsLeaveAnInchOfTextAndHeadingStylesKeepTheirOwnName) {
  // Left and right ask for 120 mm of a page 100 mm wide. Of 5669 twips, 1440 are set aside and
  // 4229 remain, which is odd, so the two sides get 2115 and 2114.
  const std::string body = document_xml(
      R"({"page":{"widthMm":100,"heightMm":100,"margins":[60,60,60,60]},"blocks":[]})");
  // 100 mm is 5669 twips: 1440 are kept for text, the rest split evenly.
  EXPECT_NE(body.find(R"(w:right="2115" w:bottom="2115" w:left="2114")"), std::string::npos)
      << body;
  EXPECT_NE(body.find(R"(<w:body><w:sectPr>)"), std::string::npos) << "no blocks: only the section";
}

// The quote style is the editor's own look (a rule beside it, italic,
// indented) only when the document gives no look of it: a Word style read as
// a quote (Block Text, whose contents lines hang their numbers before a tab)
// is written with its hanging lines, upright and without the rule.
TEST(WordWriter, AQuoteStyleReadFromWordKeepsItsOwnLook) {
  struct Case {
    // The document's looks as a JSON array; an empty one means it says nothing about the style.
    const char* looks;
    bool rule;
    bool italic;
    // The indent expected in the style, or null when the style must have none.
    const char* indent;
  } cases[] = {
      {"[]", true, true, R"(<w:ind w:left="567"/>)"},
      {R"([{"style":"Quote","font":"Times New Roman","sizePt":11,"firstLinePt":-45}])", false,
       false, R"(<w:ind w:left="900" w:hanging="900"/>)"},
      {R"([{"style":"Quote","italic":true}])", false, true, nullptr},
  };
  for (const Case& c : cases) {
    const std::string json =
        std::string(R"({"looks":)") + c.looks +
        R"(,"blocks":[{"kind":"p","style":"Quote","runs":[{"text":"C.\tIssues"}]}]})";
    auto built = build(doc(json.c_str()), "2026-12-18T02:00:00Z");
    ASSERT_TRUE(built) << built.error();
    const std::string styles = entries(built.value().bytes)["word/styles.xml"];
    const auto start = styles.find(R"(w:styleId="Quote")");
    ASSERT_NE(start, std::string::npos) << styles;
    // Cuts out the one style, so that a border, an italic or an indent of another style cannot
    // answer for it.
    const std::string quote = styles.substr(start, styles.find("</w:style>", start) - start);
    // Comparing the result of the search with the flag checks both ways: the rule must be there
    // when expected and be missing when not.
    EXPECT_EQ(quote.find("<w:pBdr>") != std::string::npos, c.rule) << c.looks << quote;
    EXPECT_EQ(quote.find("<w:i/>") != std::string::npos, c.italic) << c.looks << quote;
    if (c.indent) {
      EXPECT_NE(quote.find(c.indent), std::string::npos) << c.looks << quote;
    } else {
      EXPECT_EQ(quote.find("<w:ind "), std::string::npos) << c.looks << quote;
    }
  }
}

// Encodes bytes as base64, the form in which the model holds kept parts.
std::string b64(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // The last group may hold one or two bytes; the missing ones count as zero in the 24 bits
    // built below.
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t v = 0;
    // The cast keeps a byte such as 0xEF from being extended as a negative number, which would set
    // all the bits above it.
    for (std::size_t k = 0; k < 3; ++k)
      v = v << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0);
    // A group of n bytes gives n + 1 letters and is filled up with "=". For the single byte "a",
    // 0x61, the 24 bits are 0x610000, the first two sixes are 24 and 16, and the result is "YQ==".
    for (std::size_t k = 0; k < 4; ++k) out += k <= n ? kAlphabet[(v >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

TEST(WordWriter, KeptPartsGoBackByteForByteUnderIdsOfTheirOwn) {
  const std::string panes = R"(<wetp:taskpanes xmlns:wetp="urn:t"/>)";
  const std::string custom = R"(<?xml version="1.0"?><Properties xmlns="urn:c"/>)";
  // The three bytes inside the element are a byte order mark, which a pass through a parser or a
  // text conversion could lose.
  const std::string item = "<a>\xEF\xBB\xBF</a>";
  Document d = doc(R"({"blocks":[]})");
  // Each kept part is its name in the package, its content type and its bytes in base64.
  d.kept_parts = {
      {"word/webextensions/taskpanes.xml", "application/vnd.ms-office.webextensiontaskpanes+xml",
       b64(panes)},
      {"docProps/custom.xml", "application/vnd.openxmlformats-officedocument.custom-properties+xml",
       b64(custom)},
      {"customXml/item1.xml", "application/xml", b64(item)},
      {"/customXml/item2.xml", "application/xml", b64(item)},  // a name no package holds
      {"customXml/item3.xml", "application/xml", b64("<!DOCTYPE a><a/>")},  // a declaration
      {"word/vbaProject.bin", "application/vnd.ms-office.vbaProject", b64("macro")},
      {"word/styles.xml", "application/xml", b64("<w:styles/>")},  // the writer's own
  };
  const std::string panes_type =
      "http://schemas.microsoft.com/office/2011/relationships/webextensiontaskpanes";
  const std::string office = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  // Each kept relationship is its owner (the package or the document), its id, its type and its
  // target.
  d.kept_rels = {
      // "rId5" and "rIdrId5" both lose their "rId": the second moves on.
      {"package", "rId5", panes_type, "word/webextensions/taskpanes.xml"},
      {"package", "rIdrId5", panes_type, "word/webextensions/taskpanes.xml"},
      {"package", "rId9", office + "custom-properties", "docProps/custom.xml"},  // written by us
      {"document", "rId1", office + "customXml", "../customXml/item1.xml"},  // rId1 is the styles'
      {"document", "rId77", office + "customXml", "../customXml/item1.xml"},
      {"document", "rId78", office + "customXml", "https://example.org/x.xml"},
  };
  auto built = build(d, "2026-12-18T02:00:00Z");
  ASSERT_TRUE(built) << built.error();
  auto parts = entries(built.value().bytes);
  const std::string& package = parts["_rels/.rels"];
  const std::string& document = parts["word/_rels/document.xml.rels"];
  EXPECT_NE(package.find(R"(Id="rIdK5")"), std::string::npos) << package;
  EXPECT_NE(package.find(R"(Id="rIdK6")"), std::string::npos) << package;
  // The custom properties are reached through the writer's own rId4. The kept rId9 has the same
  // target and is not written a second time, as the check for rIdK9 shows.
  EXPECT_NE(package.find(R"(Id="rId4" Type=")" + office +
                         R"(custom-properties" Target="docProps/custom.xml"/>)"),
            std::string::npos);
  EXPECT_EQ(package.find("rIdK9"), std::string::npos);
  // The id rId1 is taken in the document, so the kept relationship comes back under another one,
  // while rId77 is free and stays as it was.
  EXPECT_NE(document.find(R"(<Relationship Id="rIdK2" Type=")" + office + "customXml"),
            std::string::npos)
      << document;
  EXPECT_NE(document.find(R"(Id="rId77")"), std::string::npos);
  // A target that is a web address is no part of the package, so its relationship is dropped.
  EXPECT_EQ(document.find("example.org"), std::string::npos);
  EXPECT_EQ(parts["customXml/item1.xml"], item);
  EXPECT_EQ(parts["word/webextensions/taskpanes.xml"], panes);
  EXPECT_EQ(parts["docProps/custom.xml"], custom);
  // Where a kept part has the name of one the writer makes, the writer's stays.
  EXPECT_NE(parts["word/styles.xml"], "<w:styles/>");
  for (const char* gone : {"customXml/item2.xml", "/customXml/item2.xml", "customXml/item3.xml",
                           "word/vbaProject.bin"})
    EXPECT_EQ(parts.count(gone), 0u) << gone;
  // A kept part needs its content type declared again, or a reader would see it under the default
  // of its extension.
  EXPECT_NE(parts["[Content_Types].xml"].find(R"(<Override PartName="/customXml/item1.xml")"),
            std::string::npos);
  // The three are item2, item3 and the macro part. The kept styles part is replaced by the
  // writer's own and is not counted.
  EXPECT_EQ(built.value().notes,
            std::vector<std::string>{"3 kept parts were left out of the Word file."});
}

TEST(PackageCheck, NamesTheFirstFault) {
  const std::string ct = R"(<?xml version="1.0"?><Types/>)";
  const std::string rels = R"(<Relationships><Relationship Id="rId1"/></Relationships>)";
  const std::string doc_ok = "<w:document><w:body/></w:document>";
  struct Case {
    std::vector<std::pair<std::string, std::string>> parts;
    std::string message;  // a prefix
  };
  // The order of the checks shows in the second case: its document is broken too, but the missing
  // _rels/.rels is named first. The label part is likewise refused for being there, before its
  // broken XML is looked at.
  const Case cases[] = {
      {{{"_rels/.rels", rels}, {"word/document.xml", doc_ok}}, "[Content_Types].xml is missing"},
      {{{"[Content_Types].xml", ct}, {"word/document.xml", "<a"}}, "_rels/.rels is missing"},
      {{{"[Content_Types].xml", ct},
        {"_rels/.rels", rels},
        {"word/document.xml", "<w:document><w:body>"}},
       "word/document.xml ends with an element still open"},
      {{{"[Content_Types].xml", ct},
        {"_rels/.rels", rels},
        {"word/document.xml", "<w:document><w:p"}},
       "word/document.xml is not well-formed XML: "},
      {{{"[Content_Types].xml", ct}, {"_rels/.rels", rels}, {"word/document.xml", "<w:r></w:p>"}},
       "word/document.xml is not well-formed XML: "},
      {{{"[Content_Types].xml", ct},
        {"_rels/.rels",
         R"(<Relationships><Relationship Id="a"/><Relationship Id="a"/></Relationships>)"},
        {"word/document.xml", doc_ok}},
       "_rels/.rels holds the relationship id a twice"},
      {{{"[Content_Types].xml", ct},
        {"_rels/.rels", rels},
        {"word/document.xml", R"(<w:document><w:hyperlink r:id="rId9"/></w:document>)"},
        {"word/_rels/document.xml.rels", rels}},
       "word/document.xml refers to the relationship rId9, which word/_rels/document.xml.rels "
       "lacks"},
      {{{"[Content_Types].xml", ct},
        {"_rels/.rels", rels},
        {"word/document.xml", doc_ok},
        {"docMetadata/LabelInfo.xml", "<x"}},
       "docMetadata/LabelInfo.xml: label metadata"},
      {{{"[Content_Types].xml", ct},
        {"_rels/.rels", rels},
        {"word/document.xml", doc_ok},
        {"word/media/a.png", "<<<"},
        {"word/B.XML", "<<<"},
        {"word/empty.xml", ""}},
       ""},
  };
  for (const auto& c : cases) {
    auto checked = check_package(zip_of(c.parts));
    // An empty message means the package must pass. That case holds broken bytes in a picture and
    // in a part with the extension in capitals, and an empty .xml part, none of which may be
    // reported.
    if (c.message.empty()) {
      EXPECT_TRUE(checked) << checked.error();
      continue;
    }
    ASSERT_FALSE(checked) << c.message;
    // Only the start is compared, because the XML reader's own words follow in some messages.
    EXPECT_TRUE(checked.error().starts_with(c.message)) << checked.error();
  }
  const std::string whole =
      zip_of({{"[Content_Types].xml", ct}, {"_rels/.rels", rels}, {"word/document.xml", doc_ok}});
  // A zip's directory is found through a record at its very end, so losing five bytes is enough to
  // make the whole archive unreadable.
  auto cut = check_package(std::string_view(whole).substr(0, whole.size() - 5));
  ASSERT_FALSE(cut);
  EXPECT_TRUE(cut.error().starts_with("not a zip: i/o error: not a readable zip package: "))
      << cut.error();
}

class SaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes that run side by side out of each other's
    // folder.
    dir = fs::temp_directory_path() / ("word-save-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    target = dir / "keep.docx";
    // The stream is a temporary, so the file is flushed and closed by the end of this statement.
    std::ofstream(target) << "original bytes";
  }
  // The mode is put back first: a test that stopped while the folder was read-only would otherwise
  // leave files that cannot be removed.
  void TearDown() override {
    ::chmod(dir.c_str(), 0755);
    fs::remove_all(dir);
  }
  // Gives the target's bytes as they are on disk now, or an empty string when the file cannot be
  // opened.
  std::string read_target() {
    std::ifstream in(target);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Counts the folder's entries. With the target as the one expected file, anything above 1 is a
  // temporary file left behind.
  std::size_t files() {
    return std::distance(fs::directory_iterator(dir), fs::directory_iterator());
  }
  fs::path dir, target;
};

TEST_F(SaveTest, ASaveWritesACheckedPackage) {
  auto written = write(doc(R"({"blocks":[{"kind":"p","runs":[{"text":"Hello"}]}]})"), target,
                       "2026-12-18T02:00:00Z");
  ASSERT_TRUE(written) << written.error();
  // Reads the saved file back from disk and checks that, so a write cut short would show too.
  EXPECT_TRUE(check_package(read_target()));
  EXPECT_EQ(files(), 1u);
}

TEST_F(SaveTest, ARefusedOrFailedSaveLeavesTheTargetByteForByte) {
  // Past the opening limits: refused before anything is written.
  Document big;
  // The 20,001 kept parts are past the limit by themselves; together with the nine other parts
  // they make the 20,010 of the message.
  big.kept_parts.resize(20'001);
  for (std::size_t i = 0; i < big.kept_parts.size(); ++i)
    big.kept_parts[i] = {"customXml/i" + std::to_string(i) + ".xml", "application/xml",
                         "PGEvPg=="};  // <a/>
  auto refused = write(big, target, "2026-12-18T02:00:00Z");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "keep.docx was not written: it would hold 20010 parts, more than Ruze can open again "
            "(the limit is "
            "20,000 parts).");
  EXPECT_EQ(read_target(), "original bytes");
  EXPECT_EQ(files(), 1u);

  // A folder without write permission lets no new file be made in it, though the target itself
  // could still be written. The part is passed over for root, whom the mode does not stop.
  if (::geteuid() != 0) {  // root writes into a read-only folder
    ::chmod(dir.c_str(), 0555);
    auto failed = write(doc(R"({"blocks":[]})"), target, "2026-12-18T02:00:00Z");
    EXPECT_FALSE(failed);
    ::chmod(dir.c_str(), 0755);
    EXPECT_EQ(read_target(), "original bytes");
    EXPECT_EQ(files(), 1u);
  }
}

// What a save into a folder that cannot take it did, seen from a child
// process that has a mount namespace of its own.
struct Refused {
  std::string skipped;  // why the machine allows no such folder; empty when it ran
  // Stays false when the save went through or the case was skipped, so skipped has to be looked at
  // first.
  bool failed = false;
  // The save's message, empty on success, and what the target holds after the save.
  std::string error, content;
  std::vector<std::string> names;  // the folder's entries after the save
};

// In a child process, in a mount namespace of its own, mounts a small tmpfs
// on `dir`, writes the target's old bytes into it, makes it read-only
// (`full` false) or fills it (`full` true), and saves a document over the
// target. Root may write into any folder it owns, so only a read-only mount
// or a full file system refuses it.
Refused skipped(std::string why) {
  // The other fields keep their defaults; a caller tells this result from a real one by the reason
  // not being empty.
  Refused r;
  r.skipped = std::move(why);
  return r;
}

// The child does the mounting and the save and reports through a pipe as lines: the outcome, the
// error, the target's content, then one file name a line. The parent reads them into the result.
// The mounts belong to the child's namespace, so they vanish when it ends and the parent's folder
// is as before.
Refused save_into_refusing_folder(const fs::path& dir, bool full) {
  int out[2];
  if (::pipe(out) != 0) return skipped("no pipe");
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    std::string said;
    // Sends the report and ends the child at once. _exit leaves out the exit handlers and the
    // flushing of buffers copied from the parent, so the child neither prints output twice nor
    // goes on running the tests.
    auto finish = [&](const std::string& text) {
      [[maybe_unused]] auto n = ::write(out[1], text.data(), text.size());
      ::_exit(0);
    };
    // A mount namespace alone needs privileges. Without them a user namespace is asked for along
    // with it, in which the child holds the rights to mount.
    if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
      finish("skip\nno mount namespace here (" + std::string(std::strerror(errno)) + ")");
    // Mounts are made private first, as the new one could otherwise spread to the namespace the
    // parent is in. The tmpfs has just 256 KB, so it is quickly filled.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=256k,mode=755") != 0)
      finish("skip\nno tmpfs may be mounted here (" + std::string(std::strerror(errno)) + ")");
    const fs::path target = dir / "keep.docx";
    // Written while the file system still has room and can be written to; both ways of refusing
    // come after it.
    std::ofstream(target) << "original bytes";
    if (full) {
      // Fill the file system to the last byte.
      const int fd = ::open((dir / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
      const std::string block(4096, 'x');
      // Writes 4096 bytes at a time until that fails, then tries 2048, 1024 and so on down to 1.
      // When a single byte is refused the chunk becomes 0 and the loop ends, with no room left for
      // even a small file.
      std::size_t chunk = block.size();
      while (chunk > 0)
        if (::write(fd, block.data(), chunk) < 0) chunk /= 2;
      ::close(fd);
    } else if (::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      finish("skip\nthe tmpfs cannot be made read-only (" + std::string(std::strerror(errno)) +
             ")");
    }
    auto saved = write(doc(R"({"title":"New","blocks":[{"kind":"p","runs":[{"text":"new"}]}]})"),
                       target, "2026-12-18T02:00:00Z");
    // A successful save sends an empty second line, so the content is the third line either way.
    // This needs an error message without line breaks.
    said = saved ? "saved\n\n" : "failed\n" + saved.error() + "\n";
    std::ifstream in(target);
    said += std::string(std::istreambuf_iterator<char>(in), {}) + "\n";
    for (const auto& e : fs::directory_iterator(dir)) said += e.path().filename().string() + "\n";
    finish(said);
  }
  ::close(out[1]);
  std::string text;
  char buffer[4096];
  // The read ends when no one holds the writing end any more. That is why the parent closes its
  // own copy first; with it open, this loop would wait forever after the child has gone.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Splits the report at line breaks and keeps empty lines, since the meaning of a line is its
  // position. A last line without a break, as in the skip reports, is taken too.
  std::vector<std::string> lines;
  for (std::size_t at = 0, next; at < text.size(); at = next + 1) {
    next = text.find('\n', at);
    if (next == std::string::npos) next = text.size();
    lines.push_back(text.substr(at, next - at));
  }
  // This is also where a failed fork and a child that died before its report end up: the pipe
  // closes with nothing in it.
  if (lines.empty()) return skipped("the child process said nothing");
  if (lines[0] == "skip") return skipped(lines.size() > 1 ? lines[1] : "skipped");
  Refused r;
  r.failed = lines[0] == "failed";
  if (lines.size() > 1) r.error = lines[1];
  if (lines.size() > 2) r.content = lines[2];
  for (std::size_t i = 3; i < lines.size(); ++i) r.names.push_back(lines[i]);
  // A folder is listed in no fixed order, so the names are sorted to be compared with a list.
  std::sort(r.names.begin(), r.names.end());
  return r;
}

TEST_F(SaveTest, AReadOnlyOrFullFolderLeavesTheTargetByteForByte) {
  struct Case {
    bool full;
    // The system's own text for the error, which the save's message must end with.
    const char* cause;
    std::vector<std::string> names;  // no temporary file among them
  };
  const Case cases[] = {
      {false, "Read-only file system", {"keep.docx"}},
      {true, "No space left on device", {"filler", "keep.docx"}},
  };
  for (const auto& c : cases) {
    const Refused r = save_into_refusing_folder(dir, c.full);
    // Ends the whole test at the first case the machine does not allow; a missing right to mount
    // is no failure of the writer.
    if (!r.skipped.empty()) GTEST_SKIP() << r.skipped;
    EXPECT_TRUE(r.failed) << c.cause;
    // One sentence that names the file and the cause.
    EXPECT_EQ(r.error, "cannot write " + (dir / "keep.docx").string() + ": " + c.cause);
    EXPECT_EQ(r.content, "original bytes") << c.cause;
    // The exact list shows that no temporary file is left. The filler is among the names of the
    // full folder because the child made it.
    EXPECT_EQ(r.names, c.names) << c.cause;
  }
}

}  // namespace
}  // namespace orvel_docx::docx_export

namespace orvel_docx::docx_export {
namespace {

// Each written part passes xmllint, and python-docx opens the file.
TEST_F(SaveTest, OtherXmlReadersAcceptEveryPart) {
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "xmllint is not installed";
  // One model that touches many parts at once: text and a link that need escaping, a tab, a
  // cross-reference, an endnote, a hidden list marker, spanning cells, a nested block in a cell,
  // columns, a contents list, and heading numbers with an unknown format and empty levels.
  const char* model = R"({"title":"A & B","header":"Head","pageNumbers":true,"blocks":[
    {"kind":"p","style":"Heading1","id":"h","runs":[{"text":"Title <1>"}]},
    {"kind":"p","runs":[{"text":"x\ty","b":true,"link":"https://e.org/?a&b"},{"text":"r","xref":"h","xrefShow":"page"},
      {"noteId":"n"}]},
    {"kind":"list","items":[{"runs":[{"text":"i"}],"level":3,"markerHidden":true}],"levelMarks":["center:tab:"]},
    {"kind":"table","head":[[{"runs":[{"text":"h"}],"colspan":2}]],"rows":[[{"runs":[{"text":"a"}],"rowspan":2},
      {"blocks":[{"kind":"p","runs":[{"text":"in"}]}]}],[{"runs":[{"text":"b"}]}]]},
    {"kind":"columns","count":2,"blocks":[{"kind":"p","runs":[{"text":"c"}]}]},
    {"kind":"contents"},{"kind":"rule"},{"kind":"pagebreak"}],
    "notes":[{"id":"n","kind":"end","runs":[{"text":"e"}]}],
    "headingNumbers":[{"fmt":"decimal","text":"%1"},{"fmt":"x","text":"%2"},{},{},{},{}]})";
  auto written = write(doc(model), target, "2026-12-18T02:00:00Z");
  ASSERT_TRUE(written) << written.error();
  // Every entry goes through the parser, with no look at its name, so all that this model gives
  // must be XML.
  for (const auto& [name, bytes] : entries(read_target())) {
    const fs::path part = dir / "part.xml";
    // The temporary stream closes here, so the file is complete when xmllint opens it. The same
    // file is overwritten for each part.
    std::ofstream(part, std::ios::binary) << bytes;
    EXPECT_EQ(std::system(("xmllint --noout " + part.string() + " 2>/dev/null").c_str()), 0)
        << name << "\n"
        << bytes;
  }
  // This half runs where python-docx is installed and is passed over without a word elsewhere.
  // Reading "Title <1>" back shows that the angle brackets were escaped once and not twice.
  if (std::system("/usr/bin/python3 -c 'import docx' 2>/dev/null") == 0) {
    EXPECT_EQ(std::system(("/usr/bin/python3 -c 'import docx,sys; d=docx.Document(sys.argv[1]); "
                           "assert d.paragraphs[0].text == \"Title <1>\"' " +
                           target.string())
                              .c_str()),
              0);
  }
}

}  // namespace
}  // namespace orvel_docx::docx_export
