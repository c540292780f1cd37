// Notes written in a Word file's own styles: the paragraph style its notes'
// paragraphs name (here a custom one, based on another, with a hanging
// indent) and the character style of their number marks are read as the
// looks of the note text and number styles, written back as those styles,
// and read again the same; a note paragraph in yet another style keeps what
// that style changes on its runs. A document without such styles gets the
// writer's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "craft.hpp"
#include "docx_export/write.h"
#include "docx_import/read.h"
#include "written.h"

namespace orvel_docx::docx_export {
namespace {

using written::package_of;

using docx_model::Document;
using docx_model::StyleLook;

// The leading space lets this be pasted straight after an element name, as in "<w:styles" + kW. It
// binds the prefix w and no other, so the parts built with it cannot use r: attributes without a
// further declaration.
const std::string kW = R"( xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")";
// Each part that uses this must start with it, because XML allows the declaration nowhere but at
// the very beginning of a document.
const std::string kDecl = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

// Builds one w:style element by pasting its arguments in as raw XML, so names must already be
// escaped and ppr and rpr must be well-formed fragments. An empty based_on leaves w:basedOn out
// altogether, which makes the style a root of its chain; empty ppr or rpr still give empty w:pPr
// and w:rPr elements, which change nothing that is inherited.
std::string paragraph_style(const std::string& id, const std::string& name,
                            const std::string& based_on, const std::string& ppr,
                            const std::string& rpr) {
  return R"(<w:style w:type="paragraph" w:styleId=")" + id + R"("><w:name w:val=")" + name +
         R"("/>)" + (based_on.empty() ? "" : R"(<w:basedOn w:val=")" + based_on + R"("/>)") +
         "<w:pPr>" + ppr + "</w:pPr><w:rPr>" + rpr + "</w:rPr></w:style>";
}

// Word counts font sizes in half points, so size(24) is 12 pt. w:szCs repeats the value for
// complex scripts such as Persian, which do not follow w:sz. The tests also use this to spell the
// XML they expect from the writer, so a change of attribute or element order here changes the
// expectations too.
std::string size(int half_points) {
  const std::string v = std::to_string(half_points);
  return R"(<w:sz w:val=")" + v + R"("/><w:szCs w:val=")" + v + R"("/>)";
}

// Names the same font for the Latin slots and for the complex script slot. Like size, it serves
// both the fixture and the expected output. The name is not escaped, so a font with & or a quote
// in it has to be written out by hand, as the last test of these does.
std::string fonts(const std::string& f) {
  return R"(<w:rFonts w:ascii=")" + f + R"(" w:hAnsi=")" + f + R"(" w:cs=")" + f + R"("/>)";
}

// Builds one paragraph of a note. The number mark belongs to the first paragraph of a note, so a
// continuation paragraph passes false for mark. With an empty style no w:pPr is written and the
// paragraph falls back to the default paragraph style.
std::string note_paragraph(const std::string& style, const std::string& runs, bool mark) {
  std::string p = "<w:p>";
  if (!style.empty()) p += R"(<w:pPr><w:pStyle w:val=")" + style + R"("/></w:pPr>)";
  if (mark)
    p += R"(<w:r><w:rPr><w:rStyle w:val="FootnoteReference"/></w:rPr><w:footnoteRef/></w:r>)";
  return p + runs + "</w:p>";
}

// xml:space="preserve" keeps the blanks at the ends of the text; without it the blank in " First
// note", which the expected runs contain, could be dropped. The text goes in unescaped.
std::string text_run(const std::string& text, const std::string& rpr = "") {
  return "<w:r>" + (rpr.empty() ? "" : "<w:rPr>" + rpr + "</w:rPr>") +
         R"(<w:t xml:space="preserve">)" + text + "</w:t></w:r>";
}

// A body that refers to three footnotes and one endnote; the footnotes in
// the custom "NoteText" (12 pt IRNazli, hanging 272 twips, justified, right
// to left, from its base "Text"), one paragraph of the second in "Wide" (16 pt); the
// endnote names no style. The file's own "footnote text" style is not the
// one its notes use.
std::string fixture_package() {
  // Resolved through w:basedOn, NoteText takes font, direction, line spacing and alignment from
  // Text, adds the indent and replaces 14 pt (28) by 12 pt (24); Wide changes nothing but the
  // size, to 16 pt (32). FootnoteText is a decoy: a reader that went by the standard style id and
  // not by what the notes name would report B Lotus 11 pt for the note text.
  const std::string styles =
      kDecl + "<w:styles" + kW + "><w:docDefaults><w:rPrDefault><w:rPr>" +
      fonts("Times New Roman") + size(20) + "</w:rPr></w:rPrDefault></w:docDefaults>" +
      R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>)" +
      paragraph_style("Text", "text of mine", "Normal",
                      R"(<w:bidi/><w:spacing w:line="240" w:lineRule="auto"/><w:jc w:val="both"/>)",
                      fonts("IRNazli") + size(28)) +
      paragraph_style("NoteText", "note text of mine", "Text",
                      R"(<w:ind w:left="272" w:hanging="272"/>)", size(24)) +
      paragraph_style("Wide", "wide", "NoteText", "", size(32)) +
      paragraph_style("FootnoteText", "footnote text", "Normal", "", fonts("B Lotus") + size(22)) +
      R"(<w:style w:type="character" w:styleId="FootnoteReference"><w:name w:val="footnote reference"/><w:rPr>)" +
      fonts("B Lotus") + size(22) +
      R"(<w:vertAlign w:val="superscript"/></w:rPr></w:style></w:styles>)";
  // Word keeps the rule above the notes as footnotes with a w:type and the ids -1 and 0. They are
  // not notes, so they must not turn up among the runs the test expects.
  const std::string separators =
      R"(<w:footnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>)"
      R"(<w:footnote w:type="continuationSeparator" w:id="0"><w:p><w:r><w:continuationSeparator/></w:r></w:p></w:footnote>)";
  // The second note tests two sources of a differing size: "small" has 10 pt set on the run
  // itself, while "Wide text" has no run properties and gets 16 pt from the style of its
  // paragraph.
  const std::string footnotes =
      kDecl + "<w:footnotes" + kW + ">" + separators + R"(<w:footnote w:id="1">)" +
      note_paragraph("NoteText", text_run(" First note"), true) +
      R"(</w:footnote><w:footnote w:id="2">)" +
      note_paragraph("NoteText", text_run(" Second ") + text_run("small", size(20)), true) +
      note_paragraph("Wide", text_run("Wide text"), false) +
      R"(</w:footnote><w:footnote w:id="3">)" +
      note_paragraph("NoteText", text_run(" Third"), true) + "</w:footnote></w:footnotes>";
  // Neither the paragraph nor the number mark names a style here, so the look of the endnote text
  // has to come from Normal and, as Normal sets nothing, from the document defaults: Times New
  // Roman, 10 pt.
  const std::string endnotes =
      kDecl + "<w:endnotes" + kW +
      R"(><w:endnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:endnote>)"
      R"(<w:endnote w:id="1"><w:p><w:r><w:endnoteRef/></w:r>)" +
      text_run(" Closing") + "</w:p></w:endnote></w:endnotes>";
  // The reference runs in the body carry no w:rStyle. FootnoteReference is named just by the mark
  // runs inside the footnotes, so the look of the marks has to be found there.
  const std::string document =
      kDecl + "<w:document" + kW + "><w:body><w:p>" + text_run("Body") +
      R"(<w:r><w:footnoteReference w:id="1"/></w:r>)" + text_run(" more") +
      R"(<w:r><w:footnoteReference w:id="2"/></w:r><w:r><w:footnoteReference w:id="3"/></w:r>)"
      R"(<w:r><w:endnoteReference w:id="1"/></w:r></w:p></w:body></w:document>)";
  // An open fragment: its attribute value is closed by the quote that begins the next piece. So
  // rel + "1" + type + "styles..." gives Id="rId1" and a Type ending in /styles.
  const std::string rel = R"(<Relationship Id="rId)";
  const std::string type =
      R"(" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/)";
  // No XML in the fixture mentions rId1 to rId3. Styles, footnotes and endnotes are tied to the
  // document by their relationship types alone.
  const std::string rels =
      kDecl +
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)" +
      rel + "1" + type + R"(styles" Target="styles.xml"/>)" + rel + "2" + type +
      R"(footnotes" Target="footnotes.xml"/>)" + rel + "3" + type +
      R"(endnotes" Target="endnotes.xml"/></Relationships>)";
  const std::string main = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
  // The Default for xml says no more than application/xml, so each WordprocessingML part needs an
  // Override with its own content type.
  const std::string types =
      kDecl +
      R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
      R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
      R"(<Default Extension="xml" ContentType="application/xml"/>)"
      R"(<Override PartName="/word/document.xml" ContentType=")" +
      main + R"(document.main+xml"/><Override PartName="/word/styles.xml" ContentType=")" + main +
      R"(styles+xml"/><Override PartName="/word/footnotes.xml" ContentType=")" + main +
      R"(footnotes+xml"/><Override PartName="/word/endnotes.xml" ContentType=")" + main +
      R"(endnotes+xml"/></Types>)";
  const std::string package_rels =
      kDecl +
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>)";
  return craft::build({{"[Content_Types].xml", types},
                       {"_rels/.rels", package_rels},
                       {"word/_rels/document.xml.rels", rels},
                       {"word/document.xml", document},
                       {"word/styles.xml", styles},
                       {"word/footnotes.xml", footnotes},
                       {"word/endnotes.xml", endnotes}})
      .bytes;
}

Document read_package(const std::string& bytes) {
  return written::read_package(bytes, "note-styles.docx");
}

// Returns a pointer into d.looks, or null when no look has that style name. The pointer is good as
// long as the document lives and its looks are not changed, so do not call this on a temporary and
// keep the result.
const StyleLook* look_of(const Document& d, std::string_view style) {
  for (const auto& look : d.looks)
    if (look.style == style) return &look;
  return nullptr;
}

// The looks of the note styles as the writer uses them.
struct NoteLook {
  std::string style, font;
  // first_line_pt is negative for a hanging indent. Both numbers stay 0 when the look does not set
  // them, so a look that says 0 and one that says nothing compare as equal.
  float size_pt = 0, first_line_pt = 0;
  std::string align;
  bool rtl = false;
  // Compares the floats exactly. This holds for the expected values because the same literal
  // precision is used, -13.6f and not the double -13.6.
  bool operator==(const NoteLook&) const = default;
};

// Lets a failed comparison print readable looks. It must stay in the namespace of NoteLook, since
// that is where argument-dependent lookup from inside GoogleTest finds it.
std::ostream& operator<<(std::ostream& out, const NoteLook& l) {
  return out << l.style << " " << l.font << " " << l.size_pt << "pt first " << l.first_line_pt
             << " " << l.align << (l.rtl ? " rtl" : "");
}

// Gives the looks in a fixed order, whatever their order in the document. A style without a look
// is skipped, not reported as zeros, so a missing look shows as a shorter list.
std::vector<NoteLook> note_looks(const Document& d) {
  std::vector<NoteLook> out;
  for (const char* style : {"FootnoteText", "FootnoteReference", "EndnoteText"}) {
    const StyleLook* look = look_of(d, style);
    if (!look) continue;
    out.push_back({style, look->font, look->size_pt.value_or(0), look->first_line_pt.value_or(0),
                   look->align, look->rtl});
  }
  return out;
}

// Each note's runs as text and size, paragraphs apart by "|".
std::vector<std::string> note_runs(const Document& d) {
  std::vector<std::string> out;
  for (const auto& note : d.notes) {
    std::string line = note.kind + ":";
    for (const auto& run : note.runs) {
      // A run with br set stands for the break between two paragraphs of a note; nothing else of
      // it is reported.
      if (run.br) {
        line += "|";
        continue;
      }
      // A size of 0 or an empty font means that the run follows the style of the notes, and is
      // left out: "[ Second ]" against "[small 10]". Sizes are cut to whole points, so 10.5 would
      // also read as 10.
      line += "[" + run.text + (run.size_pt ? " " + std::to_string(int(run.size_pt)) : "") +
              (run.font.empty() ? "" : " " + run.font) + "]";
    }
    out.push_back(line);
  }
  return out;
}

TEST(WordNoteStyles, TheNotesOwnStylesAreReadWrittenBackAndReadAgainTheSame) {
  const Document first = read_package(fixture_package());
  // Worked out from the fixture: 24 half points are 12 pt, a hanging indent of 272 twips is -272 /
  // 20 = -13.6 pt, and w:jc "both" is called "justify" in the model.
  const std::vector<NoteLook> looks = {
      {"FootnoteText", "IRNazli", 12, -13.6f, "justify", true},
      {"FootnoteReference", "B Lotus", 11, 0, ""},
      // The endnote's paragraph names no style: the default paragraph
      // style's look, the body's font and size.
      {"EndnoteText", "Times New Roman", 10, 0, "left"},
  };
  EXPECT_EQ(note_looks(first), looks);
  // A run keeps what differs from the notes' style: its own size, or that
  // of the other style its paragraph names.
  const std::vector<std::string> runs = {
      "foot:[ First note]",
      "foot:[ Second ][small 10]|[Wide text 16]",
      "foot:[ Third]",
      "end:[ Closing]",
  };
  // "Wide text" shows its 16 pt but no font, because Wide inherits IRNazli and so differs from the
  // notes' style in size alone. " Second " is at the style's own 12 pt and shows nothing.
  EXPECT_EQ(note_runs(first), runs);

  const std::string package = package_of(first);
  auto parts = written::entries(package);
  // The references into parts stay good while further parts are looked up, as a map does not move
  // its elements. A part that is missing would come back as an empty string and fail the searches
  // below.
  const std::string& styles = parts["word/styles.xml"];
  // The custom names are gone: the writer puts the look into the standard FootnoteText, based
  // directly on Normal, with all that Text and NoteText added together written out in one style.
  // Whole elements are matched, so an extra property or another order of children fails as well.
  for (const std::string& expected : std::vector<std::string>{
           R"(<w:style w:type="paragraph" w:styleId="FootnoteText"><w:name w:val="footnote text"/>)"
           R"(<w:basedOn w:val="Normal"/><w:pPr><w:bidi/><w:spacing w:after="0" )"
           R"(w:line="240" w:lineRule="auto"/><w:ind w:left="272" w:hanging="272"/>)"
           R"(<w:jc w:val="both"/></w:pPr><w:rPr>)" +
               fonts("IRNazli") + size(24) + "</w:rPr></w:style>",
           R"(<w:style w:type="character" w:styleId="FootnoteReference">)"
           R"(<w:name w:val="footnote reference"/><w:rPr>)" +
               fonts("B Lotus") + size(22) +
               R"(<w:vertAlign w:val="superscript"/></w:rPr></w:style>)",
           // No 9 pt of the writer's own: the body's 10 pt.
           R"(<w:style w:type="paragraph" w:styleId="EndnoteText"><w:name w:val="endnote text"/>)"
           R"(<w:basedOn w:val="Normal"/><w:pPr><w:spacing w:after="0" )"
           R"(w:line="240" w:lineRule="auto"/></w:pPr><w:rPr></w:rPr></w:style>)",
       })
    EXPECT_NE(styles.find(expected), std::string::npos) << expected << "\n" << styles;
  const std::string& footnotes = parts["word/footnotes.xml"];
  // Matching from the opening to the closing w:rPr proves that the size is the one property left
  // on the run. In the same way "Wide" below has lost its paragraph style and carries the 16 pt
  // directly.
  EXPECT_NE(footnotes.find(R"(<w:rPr>)" + size(20) + R"(</w:rPr><w:t xml:space="preserve">small)"),
            std::string::npos)
      << footnotes;
  EXPECT_NE(footnotes.find(R"(<w:rPr>)" + size(32) + R"(</w:rPr><w:t xml:space="preserve">Wide)"),
            std::string::npos)
      << footnotes;

  const Document second = read_package(package);
  EXPECT_EQ(note_looks(second), looks);
  EXPECT_EQ(note_runs(second), runs);
  auto again = written::entries(package_of(second));
  // The first writing may rename and flatten styles, but a second must change nothing more.
  // Otherwise a document would drift each time it is opened and saved.
  EXPECT_EQ(again["word/styles.xml"], styles);
  EXPECT_EQ(again["word/footnotes.xml"], footnotes);
  EXPECT_EQ(again["word/endnotes.xml"], parts["word/endnotes.xml"]);
}

TEST(WordNoteStyles, LinksInNotesAreWrittenWithTheirNotesPartsRelationships) {
  // The raw string needs the delimiter j because the JSON contains a closing bracket followed by a
  // quote, in alert(1)", which would end a plain raw string there.
  const Document model = written::doc(R"j({"title":"t",
    "blocks":[{"kind":"p","style":"Body","runs":[{"text":"a"},{"text":"","noteId":"f"},
                                                  {"text":"","noteId":"e"}]}],
    "notes":[{"id":"f","kind":"foot","runs":[{"text":"see "},{"text":"here","link":"https://example.com/f"}]},
             {"id":"e","kind":"end","runs":[{"text":"there","link":"https://example.com/e?a=1&b=2"},
                                            {"text":" not","link":"javascript:alert(1)"}]}]})j");
  const std::string package = package_of(model);
  auto parts = written::entries(package);
  // The second target is given as it stands in the XML, with &amp;, since the relationships are
  // searched as text and not parsed.
  for (const auto& [part, target] : {std::pair{"footnotes", "https://example.com/f"},
                                     std::pair{"endnotes", "https://example.com/e?a=1&amp;b=2"}}) {
    SCOPED_TRACE(part);
    const std::string rels = parts[std::string("word/_rels/") + part + ".xml.rels"];
    EXPECT_NE(rels.find(std::string("Target=\"") + target + "\" TargetMode=\"External\""),
              std::string::npos)
        << rels;
    EXPECT_EQ(rels.find("javascript"), std::string::npos);
    // Both parts are expected to use the same id. Relationship ids are local to their part, so
    // rId10 of the footnotes and rId10 of the endnotes lead to different targets.
    EXPECT_NE(parts[std::string("word/") + part + ".xml"].find("<w:hyperlink r:id=\"rId10\">"),
              std::string::npos);
  }
  // Read back, the notes keep their links.
  std::vector<std::string> links;
  // The document is a temporary, but the loop binds a reference to one of its members, which keeps
  // the whole of it alive until the loop ends.
  for (const auto& note : read_package(package).notes)
    for (const auto& run : note.runs)
      if (!run.link.empty()) links.push_back(run.text + "|" + run.link);
  EXPECT_EQ(links, (std::vector<std::string>{"here|https://example.com/f",
                                             "there|https://example.com/e?a=1&b=2"}));
}

TEST(WordNoteStyles, WithoutLooksTheWritersOwnNoteStylesStandAndABadLookIsLeftOut) {
  // The body's 11 pt matters below: the EndnoteReference look names the same size. The EndnoteText
  // look mixes one usable value, a font that needs escaping, with values the writer must refuse.
  const Document model = written::doc(R"({"title":"t","bodyFont":"Georgia","bodySizePt":11,
    "blocks":[{"kind":"p","style":"Body","runs":[{"text":"a"},{"text":"","noteId":"n1"}]}],
    "notes":[{"id":"n1","kind":"foot","runs":[{"text":"note"}]}],
    "looks":[{"style":"EndnoteText","font":"A & \"B\"","sizePt":500,"firstLinePt":-9999,
              "align":"justified","kept":"bogus=1"},
             {"style":"EndnoteReference","font":"","sizePt":11,"color":"red"}]})");
  auto parts = written::entries(package_of(model));
  const std::string& styles = parts["word/styles.xml"];
  // FootnoteText has no look and gets the writer's own 9 pt, size(18). EndnoteText has one, and
  // although its size is refused, the 9 pt do not come back: the font is the sole run property.
  // For EndnoteReference the colour "red" is dropped too, so nothing but the superscript is left.
  for (const std::string& expected : std::vector<std::string>{
           R"(<w:style w:type="paragraph" w:styleId="FootnoteText"><w:name w:val="footnote text"/>)"
           R"(<w:basedOn w:val="Normal"/><w:pPr><w:spacing w:after="0"/></w:pPr><w:rPr>)" +
               size(18) + "</w:rPr></w:style>",
           std::string(R"(<w:style w:type="character" w:styleId="FootnoteReference">)"
                       R"(<w:name w:val="footnote reference"/><w:rPr>)"
                       R"(<w:vertAlign w:val="superscript"/></w:rPr></w:style>)"),
           // The look's font escaped; its size, indent, alignment and
           // kept entry out of bounds, left out.
           R"(<w:style w:type="paragraph" w:styleId="EndnoteText"><w:name w:val="endnote text"/>)"
           R"(<w:basedOn w:val="Normal"/><w:pPr><w:spacing w:after="0"/></w:pPr>)"
           R"(<w:rPr><w:rFonts w:ascii="A &amp; &quot;B&quot;" w:hAnsi="A &amp; &quot;B&quot;" )"
           R"(w:cs="A &amp; &quot;B&quot;"/></w:rPr></w:style>)",
           // The body's size is no change of size.
           std::string(R"(<w:style w:type="character" w:styleId="EndnoteReference">)"
                       R"(<w:name w:val="endnote reference"/><w:rPr>)"
                       R"(<w:vertAlign w:val="superscript"/></w:rPr></w:style>)"),
       })
    EXPECT_NE(styles.find(expected), std::string::npos) << expected << "\n" << styles;
}

}  // namespace
}  // namespace orvel_docx::docx_export
