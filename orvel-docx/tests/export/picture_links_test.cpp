// Pictures that are links, read from Word and written back: a picture whose
// wp:docPr carries a:hlinkClick, and a picture run inside w:hyperlink, in
// line with text, alone in its paragraph and floating. Each goes back to
// Word as a picture with a:hlinkClick on its wp:docPr and an external
// hyperlink relationship; a link of a scheme the writer never writes leaves
// the picture a plain picture. The outline of a picture (its pic:spPr's
// a:ln) is read and written back the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "craft.hpp"
#include "docx_export/write.h"
#include "docx_import/read.h"
#include "orvel_base/base64.h"
#include "word_package.h"
#include "written.h"

namespace orvel_docx::docx_export {
namespace {

using docx_model::Document;

const std::string kOne = "https://example.org/one";
// Holds the plain ampersand of the model. In a relationships part the same address must be spelled
// with &amp;, so part_rels has its own escaped copy.
const std::string kTwo = "https://example.org/two?a=1&b=2";
const std::string kFloat = "mailto:someone@example.org";
// The reader is expected to keep this link in the model, while the writer must leave it out of the
// package.
const std::string kScript = "javascript:alert(1)";

// An empty id gives an empty string, so callers can paste the result in without asking whether the
// picture has a link.
std::string hlink(std::string_view id) {
  return id.empty() ? "" : R"(<a:hlinkClick r:id=")" + std::string(id) + R"("/>)";
}

// The graphic of the picture in rIdP, with `id` its link (or none).
std::string graphic(std::string_view id) {
  // The extent of 952500 by 476250 EMU is 100 by 50 pixels at 9525 EMU each, the size the notes
  // test expects. The link is repeated on pic:cNvPr as well as on wp:docPr. The single closing tag
  // of pic:spPr is where outlined later inserts a line.
  return R"(<a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture">)"
         R"(<pic:pic><pic:nvPicPr><pic:cNvPr id="1" name="image1.png">)" +
         hlink(id) +
         R"(</pic:cNvPr><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed="rIdP"/>)"
         R"(<a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x="0" y="0"/>)"
         R"(<a:ext cx="952500" cy="476250"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom>)"
         R"(</pic:spPr></pic:pic></a:graphicData></a:graphic>)";
}

std::string doc_pr(std::string_view id) {
  return R"(<wp:docPr id="1" name="Picture 1" descr="logo">)" + hlink(id) + "</wp:docPr>";
}

// Returns a complete w:r, so the same picture can stand directly in a paragraph or be wrapped in a
// w:hyperlink by the caller.
std::string inline_picture(std::string_view id) {
  return R"(<w:r><w:drawing><wp:inline distT="0" distB="0" distL="0" distR="0">)"
         R"(<wp:extent cx="952500" cy="476250"/><wp:effectExtent l="0" t="0" r="0" b="0"/>)" +
         doc_pr(id) + graphic(id) + "</wp:inline></w:drawing></w:r>";
}

// The anchor makes this picture float, so it is expected to be read as a block of its own even
// when text follows in the same paragraph. The inline picture becomes a run in that case.
std::string floating_picture(std::string_view id) {
  return R"(<w:r><w:drawing><wp:anchor distT="0" distB="0" distL="114300" distR="114300" )"
         R"(simplePos="0" relativeHeight="2" behindDoc="0" locked="0" layoutInCell="1" )"
         R"(allowOverlap="1"><wp:simplePos x="0" y="0"/><wp:positionH relativeFrom="column">)"
         R"(<wp:posOffset>0</wp:posOffset></wp:positionH><wp:positionV relativeFrom="paragraph">)"
         R"(<wp:posOffset>0</wp:posOffset></wp:positionV><wp:extent cx="952500" cy="476250"/>)"
         R"(<wp:effectExtent l="0" t="0" r="0" b="0"/><wp:wrapSquare wrapText="bothSides"/>)" +
         doc_pr(id) + graphic(id) + "</wp:anchor></w:drawing></w:r>";
}

std::string text(std::string_view t) {
  return R"(<w:r><w:t xml:space="preserve">)" + std::string(t) + "</w:t></w:r>";
}

// The test image as raw bytes, used both to fill the package and to check that the written image
// is unchanged. value() relies on the constant being valid base64.
std::string png_bytes() { return orvel_base::base64::decode(written::kPng).value(); }

// Has no leading space, so callers put one after the element name. The VML prefix v is not among
// the namespaces; a test that uses VML has to add it.
constexpr std::string_view kNamespaces =
    R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" )"
    R"(xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" )"
    R"(xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" )"
    R"(xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture")";

// A relationships part holding the picture rIdP and the links rIdL1 (kOne),
// rIdL2 (kTwo), rIdL3 (kFloat) and rIdL4 (kScript), and `more`.
std::string part_rels(const std::string& more = "") {
  // The same ids are used in each part that gets these relationships, which works because ids are
  // local to a part. The image target is relative to the word folder, so all of them share
  // word/media/image1.png.
  std::string rels =
      R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="rIdP" Type=")" +
      word_package::type("image") + R"(" Target="media/image1.png"/>)" + more;
  // Targets are pasted into the XML as they are, hence the hand-written &amp; in the second one;
  // parsed, it is equal to kTwo.
  const std::vector<std::pair<std::string, std::string>> links = {
      {"rIdL1", kOne},
      {"rIdL2", "https://example.org/two?a=1&amp;b=2"},
      {"rIdL3", kFloat},
      {"rIdL4", kScript}};
  for (const auto& [id, target] : links)
    rels += R"(<Relationship Id=")" + id + R"(" Type=")" + word_package::type("hyperlink") +
            R"(" Target=")" + target + R"(" TargetMode="External"/>)";
  return rels + "</Relationships>";
}

// A Word package holding `body`, and `header` as its default header when
// there is one, and the `notes` parts (footnotes or endnotes by name); each
// part has the relationships of part_rels.
std::string package(const std::string& body, const std::string& header = "",
                    const std::map<std::string, std::string>& notes = {}) {
  std::vector<craft::Entry> entries = {
      {"[Content_Types].xml", word_package::content_types()},
      {"word/media/image1.png", png_bytes()},
  };
  // The name of a notes part does three jobs: it is the file name, the end of the relationship id
  // and the relationship type. It therefore has to be exactly "footnotes" or "endnotes".
  for (const auto& [name, xml] : notes) {
    entries.push_back({"word/" + name + ".xml", xml});
    entries.push_back({"word/_rels/" + name + ".xml.rels", part_rels()});
  }
  std::string sect;
  std::string more;
  // Without a header both sect and more stay empty here, and the body ends without any w:sectPr.
  // With one, the section names rIdH, which must match the relationship added beside it.
  if (!header.empty()) {
    entries.push_back(
        {"word/header1.xml", "<w:hdr " + std::string(kNamespaces) + ">" + header + "</w:hdr>"});
    entries.push_back({"word/_rels/header1.xml.rels", part_rels()});
    more = R"(<Relationship Id="rIdH" Type=")" + word_package::type("header") +
           R"(" Target="header1.xml"/>)";
    sect = R"(<w:sectPr><w:headerReference w:type="default" r:id="rIdH"/></w:sectPr>)";
  }
  // w:sectPr has to be the last child of w:body, so it goes after the caller's paragraphs.
  entries.push_back({"word/document.xml", "<w:document " + std::string(kNamespaces) + "><w:body>" +
                                              body + sect + "</w:body></w:document>"});
  for (const auto& [name, xml] : notes)
    more += R"(<Relationship Id="rId)" + name + R"(" Type=")" + word_package::type(name) +
            R"(" Target=")" + name + R"(.xml"/>)";
  // Comes last because more has to hold the relationships of the header and of the notes before
  // the document's own relationships part is put together.
  entries.push_back({"word/_rels/document.xml.rels", part_rels(more)});
  return craft::build(entries).bytes;
}

Document read(std::string bytes) {
  auto document = docx_import::read_bytes_package(std::move(bytes), "links.docx");
  // A failed read is recorded and an empty Document returned, so the calling test goes on and
  // fails on its comparisons. The error text is evaluated on failure alone.
  EXPECT_TRUE(document) << document.error();
  return document ? document.value() : Document{};
}

// The body's pictures in order with the link each carries, as
// "block:LINK" for an image block and "run:LINK" for a picture in a line.
std::vector<std::string> picture_links(const Document& doc) {
  std::vector<std::string> out;
  for (const auto& block : doc.blocks) {
    // A picture without a link still adds "block:" or "run:", so the lists check the number and
    // the kind of the pictures as well as their links.
    if (block.kind == "image") out.push_back("block:" + block.link);
    for (const auto& run : block.runs)
      if (run.picture) out.push_back("run:" + run.link);
  }
  return out;
}

// The hyperlink relationships of a written document part, as target by id.
std::map<std::string, std::string> hyperlinks(const std::string& rels) {
  std::map<std::string, std::string> out;
  // The blank at the end of the search text keeps the enclosing Relationships element from
  // matching.
  for (std::size_t at = rels.find("<Relationship "); at != std::string::npos;
       at = rels.find("<Relationship ", at + 1)) {
    const std::string one = rels.substr(at, rels.find("/>", at) - at);
    if (one.find("/relationships/hyperlink\"") == std::string::npos) continue;
    // An address outside the package must be marked External; otherwise the target would be taken
    // for a part of the package.
    EXPECT_NE(one.find(R"(TargetMode="External")"), std::string::npos) << one;
    // Reads an attribute that the element is known to have. Searching for the name with =" behind
    // it keeps Target from matching TargetMode.
    auto value = [&](std::string_view name) {
      const std::size_t from = one.find(std::string(name) + "=\"") + name.size() + 2;
      return one.substr(from, one.find('"', from) - from);
    };
    std::string target = value("Target");
    // Undoes the escaping of ampersands: erasing the four characters after & turns a=1&amp;b=2
    // into a=1&b=2. The search goes on behind the kept &, so nothing is unescaped twice.
    for (std::size_t amp = target.find("&amp;"); amp != std::string::npos;
         amp = target.find("&amp;", amp + 1))
      target.erase(amp + 1, 4);
    out[value("Id")] = target;
  }
  return out;
}

// The links of the written pictures of a part, in order: the target of each
// wp:docPr's a:hlinkClick, or "" for a picture without one.
std::vector<std::string> written_links(written::Written& w, const std::string& part = "document") {
  // Takes the relationships of the named part itself. The same id may mean something else in
  // another part, so a header or notes part cannot be checked against those of the document.
  const std::string xml = w["word/" + part + ".xml"];
  const auto targets = hyperlinks(w["word/_rels/" + part + ".xml.rels"]);
  std::vector<std::string> out;
  for (std::size_t at = xml.find("<wp:docPr "); at != std::string::npos;
       at = xml.find("<wp:docPr ", at + 1)) {
    const std::size_t end = xml.find('>', at);
    // A wp:docPr that closes itself has no children and so no link. It still adds an empty entry,
    // to keep the list in step with the pictures.
    if (xml[end - 1] == '/') {
      out.emplace_back();
      continue;
    }
    const std::string inner = xml.substr(end + 1, xml.find("</wp:docPr>", end) - end - 1);
    const std::string head = R"(<a:hlinkClick r:id=")";
    // Asks that a:hlinkClick be the first thing inside wp:docPr, since the id is cut out right
    // behind this text.
    EXPECT_TRUE(inner.starts_with(head)) << inner;
    const std::string id = inner.substr(head.size(), inner.find('"', head.size()) - head.size());
    const auto target = targets.find(id);
    // A link whose id has no hyperlink relationship is reported in words, so it can match neither
    // an address nor the empty entry of a plain picture.
    out.push_back(target == targets.end() ? "(no relationship " + id + ")" : target->second);
  }
  return out;
}

written::Written write(const Document& doc) {
  // The time is passed in, not taken from the clock, so that two builds of the same document can
  // be compared.
  auto built = build(doc, "2026-12-18T02:00:00Z");
  EXPECT_TRUE(built) << built.error();
  if (!built) return {};
  return {written::entries(built.value().bytes), built.value().notes};
}

TEST(PictureLinks, ALinkOnAPictureIsReadAndWrittenBackToWord) {
  struct Case {
    const char* what;
    std::string body;
    std::vector<std::string> read;     // as picture_links gives them
    std::vector<std::string> written;  // as written_links gives them
  };
  // Alone in its paragraph a picture becomes an image block, with text around it a run, and the
  // link has to follow it to either place. The script link shows up in the read list but not in
  // the written one, because it is the writer that refuses the scheme. rIdX has no relationship in
  // part_rels, so that link is already gone after reading.
  const Case cases[] = {
      {"a:hlinkClick on a picture alone in its paragraph",
       "<w:p>" + inline_picture("rIdL1") + "</w:p>",
       {"block:" + kOne},
       {kOne}},
      {"a:hlinkClick on a picture in a line of text",
       "<w:p>" + text("see ") + inline_picture("rIdL1") + text(" here") + "</w:p>",
       {"run:" + kOne},
       {kOne}},
      {"a picture run inside w:hyperlink, in a line of text",
       "<w:p>" + text("see ") + R"(<w:hyperlink r:id="rIdL2">)" + inline_picture("") +
           "</w:hyperlink>" + text(" here") + "</w:p>",
       {"run:" + kTwo},
       {kTwo}},
      {"a picture run inside w:hyperlink, alone in its paragraph",
       R"(<w:p><w:hyperlink r:id="rIdL2">)" + inline_picture("") + "</w:hyperlink></w:p>",
       {"block:" + kTwo},
       {kTwo}},
      {"the picture's own link wins over the one around it",
       R"(<w:p><w:hyperlink r:id="rIdL2">)" + inline_picture("rIdL1") + "</w:hyperlink></w:p>",
       {"block:" + kOne},
       {kOne}},
      {"a floating picture",
       "<w:p>" + floating_picture("rIdL3") + text("beside") + "</w:p>",
       {"block:" + kFloat},
       {kFloat}},
      {"a picture without a link stays one",
       "<w:p>" + inline_picture("") + "</w:p>",
       {"block:"},
       {""}},
      {"a link the writer never writes leaves a plain picture",
       "<w:p>" + inline_picture("rIdL4") + "</w:p>" + "<w:p>" + text("a ") +
           inline_picture("rIdL4") + "</w:p>",
       {"block:" + kScript, "run:" + kScript},
       {"", ""}},
      {"an unknown relationship is no link",
       "<w:p>" + inline_picture("rIdX") + "</w:p>",
       {"block:"},
       {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Document doc = read(package(c.body));
    EXPECT_EQ(picture_links(doc), c.read);
    auto w = write(doc);
    EXPECT_EQ(written_links(w), c.written) << w["word/document.xml"];
    // A refused link must leave no trace at all: a relationship that no picture points to would
    // still carry the address into the package.
    for (const auto& [id, target] : hyperlinks(w["word/_rels/document.xml.rels"]))
      EXPECT_NE(target, kScript) << id;
  }
}

TEST(PictureLinks, AWrittenLinkedPictureReadsBackTheSame) {
  const std::string body = "<w:p>" + inline_picture("rIdL1") + "</w:p><w:p>" + text("see ") +
                           R"(<w:hyperlink r:id="rIdL2">)" + inline_picture("") +
                           "</w:hyperlink></w:p><w:p>" + floating_picture("rIdL3") +
                           text("beside") + "</w:p>";
  const Document first = read(package(body));
  // The middle picture is expected as a run because "see " stands before it in its paragraph; the
  // other two are blocks, one alone and one floating.
  const std::vector<std::string> want = {"block:" + kOne, "run:" + kTwo, "block:" + kFloat};
  ASSERT_EQ(picture_links(first), want);
  auto built = build(first, "2026-12-18T02:00:00Z");
  ASSERT_TRUE(built) << built.error();
  const Document second = read(built.value().bytes);
  EXPECT_EQ(picture_links(second), want);
  // Saved again, the package is the same, byte for byte.
  auto again = build(second, "2026-12-18T02:00:00Z");
  ASSERT_TRUE(again) << again.error();
  // Compares the unpacked parts by name and content, not the zip archives themselves.
  EXPECT_EQ(written::entries(again.value().bytes), written::entries(built.value().bytes));
}

TEST(PictureLinks, AHeadersPictureKeepsItsLinkInItsOwnPart) {
  const std::string header = "<w:p>" + inline_picture("rIdL1") + "</w:p>" +
                             R"(<w:p><w:hyperlink r:id="rIdL2">)" + inline_picture("") +
                             "</w:hyperlink></w:p><w:p>" + inline_picture("rIdL4") + "</w:p>";
  // The body is one empty paragraph, so the pictures can come from nowhere but the header.
  const Document doc = read(package("<w:p/>", header));
  // An assertion and not an expectation, because the next lines index the first element.
  ASSERT_EQ(doc.furniture.size(), 1u);
  std::vector<std::string> links;
  for (const auto& block : doc.furniture[0].blocks)
    if (block.kind == "image") links.push_back(block.link);
  EXPECT_EQ(links, (std::vector<std::string>{kOne, kTwo, kScript}));
  auto w = write(doc);
  // The links are looked up in the header's own relationships. One written into those of the
  // document by mistake would show here as having no relationship.
  EXPECT_EQ(written_links(w, "header1"), (std::vector<std::string>{kOne, kTwo, ""}))
      << w["word/header1.xml"];
}

// A link to a bookmark (w:hyperlink w:anchor) points at the paragraph the
// bookmark names and goes back to Word as a link to that paragraph's
// bookmark; a link to a bookmark the file does not hold is plain text.
TEST(PictureLinks, ALinkToABookmarkGoesBackAsOne) {
  const std::string body = R"(<w:p><w:bookmarkStart w:id="7" w:name="chapter_two"/>)" +
                           text("Chapter two") + R"(<w:bookmarkEnd w:id="7"/></w:p><w:p>)" +
                           text("see ") + R"(<w:hyperlink w:anchor="chapter_two" w:history="1">)" +
                           text("the chapter") + R"(</w:hyperlink>)" + text(" and ") +
                           R"(<w:hyperlink w:anchor="nowhere">)" + text("nothing") +
                           "</w:hyperlink></w:p>";
  const Document doc = read(package(body));
  ASSERT_EQ(doc.blocks.size(), 2u);
  // The block takes the bookmark's name as its id; that id is what an inner link of the model
  // names after its "#".
  EXPECT_EQ(doc.blocks[0].id, "chapter_two");
  std::vector<std::string> links;
  for (const auto& run : doc.blocks[1].runs) links.push_back(run.text + "=" + run.link);
  // The link to "nowhere" has no paragraph to point to, so its text stays and its link is empty.
  EXPECT_EQ(links,
            (std::vector<std::string>{"see =", "the chapter=#chapter_two", " and =", "nothing="}));
  auto built = build(doc, "2026-12-18T02:00:00Z");
  ASSERT_TRUE(built) << built.error();
  const std::string xml = written::entries(built.value().bytes)["word/document.xml"];
  // The writer numbers bookmarks afresh, so id 7 becomes 1, and puts _Ref before the block's id.
  // The anchor of the link below must get the same prefix, or it would point at nothing.
  EXPECT_NE(xml.find(R"(<w:bookmarkStart w:id="1" w:name="_Refchapter_two"/>)"), std::string::npos)
      << xml;
  EXPECT_NE(xml.find(R"(<w:hyperlink w:anchor="_Refchapter_two" w:history="1"><w:r>)"),
            std::string::npos)
      << xml;
  EXPECT_EQ(xml.find("nowhere"), std::string::npos);
  // Read back and saved again, the same document part.
  auto again = build(read(built.value().bytes), "2026-12-18T02:00:00Z");
  ASSERT_TRUE(again) << again.error();
  // Equal text also proves that _Ref is not put before a name that has it already; the bookmark
  // would otherwise grow with each save.
  EXPECT_EQ(written::entries(again.value().bytes)["word/document.xml"], xml);
}

// A web link with a fragment, as Word writes it (the relationship's target
// and w:anchor), reads as the target, "#" and the fragment, and goes back
// to Word in the same two pieces; a link ending in a bare "#" goes whole
// into the target, a fragment's spaces and control characters go
// percent-encoded, and a link of a scheme never written stays text.
TEST(PictureLinks, AWebLinksFragmentGoesBackAsWordWroteIt) {
  // Two links share rIdL1, one with an anchor and one without, to show that the fragment belongs
  // to the single link and not to the relationship's target.
  const std::string body =
      "<w:p>" + std::string(R"(<w:hyperlink r:id="rIdL1" w:anchor="L67" w:history="1">)") +
      text("line") + R"(</w:hyperlink><w:hyperlink r:id="rIdL2" w:anchor="v=onepage&amp;q">)" +
      text("book") + R"(</w:hyperlink><w:hyperlink r:id="rIdL1">)" + text("plain") +
      R"(</w:hyperlink><w:hyperlink r:id="rIdL4" w:anchor="x">)" + text("script") +
      "</w:hyperlink></w:p>";
  Document doc = read(package(body));
  ASSERT_EQ(doc.blocks.size(), 1u);
  std::vector<std::string> links;
  for (const auto& run : doc.blocks[0].runs) links.push_back(run.text + "=" + run.link);
  EXPECT_EQ(links,
            (std::vector<std::string>{"line=" + kOne + "#L67", "book=" + kTwo + "#v=onepage&q",
                                      "plain=" + kOne, "script=" + kScript + "#x"}));
  docx_model::Run bare;
  bare.text = "bare";
  // Splitting this one would leave an empty fragment for w:anchor and lose the "#", so it has to
  // stay whole.
  bare.link = "https://example.org/three#";
  doc.blocks[0].runs.push_back(bare);
  // A fragment with a space and a control character is kept, encoded.
  docx_model::Run spaced;
  spaced.text = "spaced";
  // The character \x01 is not allowed in XML 1.0, not even as a character reference, so it can be
  // kept in an attribute just in encoded form: "part two\x01" becomes part%20two%01.
  spaced.link = "https://example.org/four#part two\x01";
  doc.blocks[0].runs.push_back(spaced);
  // Each written w:hyperlink as "target|anchor".
  auto written_anchors = [](std::map<std::string, std::string>& w) {
    const std::string xml = w["word/document.xml"];
    const auto targets = hyperlinks(w["word/_rels/document.xml.rels"]);
    std::vector<std::string> out;
    for (std::size_t at = xml.find("<w:hyperlink "); at != std::string::npos;
         at = xml.find("<w:hyperlink ", at + 1)) {
      const std::string head = xml.substr(at, xml.find('>', at) - at);
      // The blank before the name makes sure that a whole attribute name is matched; the 3 added
      // to its length counts that blank, the equals sign and the quote. An attribute that is
      // missing gives an empty string, which is the normal case for w:anchor.
      auto value = [&](const std::string& name) {
        const std::size_t from = head.find(" " + name + "=\"");
        if (from == std::string::npos) return std::string();
        const std::size_t start = from + name.size() + 3;
        return head.substr(start, head.find('"', start) - start);
      };
      const auto target = targets.find(value("r:id"));
      out.push_back((target == targets.end() ? "(none)" : target->second) + "|" +
                    value("w:anchor"));
    }
    return out;
  };
  auto built = build(doc, "2026-12-18T02:00:00Z");
  ASSERT_TRUE(built) << built.error();
  auto w = written::entries(built.value().bytes);
  // Six runs carry links but five hyperlinks are expected: the script link is written as text. The
  // anchor still shows &amp; because the helper returns it as it stands in the XML, while
  // hyperlinks unescapes the targets.
  EXPECT_EQ(written_anchors(w),
            (std::vector<std::string>{kOne + "|L67", kTwo + "|v=onepage&amp;q", kOne + "|",
                                      "https://example.org/three#|",
                                      "https://example.org/four|part%20two%01"}))
      << w["word/document.xml"];
  // Read back and saved again, the same document part and relationships.
  auto again = build(read(built.value().bytes), "2026-12-18T02:00:00Z");
  ASSERT_TRUE(again) << again.error();
  auto w2 = written::entries(again.value().bytes);
  EXPECT_EQ(w2["word/document.xml"], w["word/document.xml"]);
  // The document part names its links by id alone, so equal document text proves little unless the
  // relationships behind the ids are the same too.
  EXPECT_EQ(w2["word/_rels/document.xml.rels"], w["word/_rels/document.xml.rels"]);
}

// Pictures in footnotes and endnotes, in a line of text, inside a
// w:hyperlink, floating and as VML image data, come in with their links;
// they go back to Word in the notes' own parts, each part with its own
// image and hyperlink relationships, the picture stored once; read back
// and saved again, the same package. A text box among them gives its text
// to the note and is said to be left out.
TEST(PictureLinks, PicturesInNotesGoBackInTheNotesParts) {
  const std::string ns = std::string(kNamespaces) + R"( xmlns:v="urn:schemas-microsoft-com:vml")";
  // One footnote with an inline picture that has its own link, one linked from around it, a
  // floating one without a link, and a text box that holds text but no picture. The separator note
  // in front must not be read as a note.
  const std::string footnotes =
      "<w:footnotes " + ns +
      R"(><w:footnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p>)"
      R"(</w:footnote><w:footnote w:id="1"><w:p><w:r><w:footnoteRef/></w:r>)" +
      text(" see ") + inline_picture("rIdL1") + text(" and ") + R"(<w:hyperlink r:id="rIdL2">)" +
      inline_picture("") + "</w:hyperlink></w:p><w:p>" + floating_picture("") +
      "<w:r><w:pict><v:shape><v:textbox><w:txbxContent><w:p>" + text("boxed") +
      "</w:p></w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p></w:footnote></"
      "w:footnotes>";
  // A picture in the older VML form, sized by its style: 75pt by 37.5pt is 100 by 50 pixels at 96
  // to the inch, the same as the DrawingML pictures.
  const std::string endnotes =
      "<w:endnotes " + ns + R"(><w:endnote w:id="1"><w:p><w:r><w:endnoteRef/></w:r>)" +
      text(" end ") +
      R"(<w:r><w:pict><v:shape style="width:75pt;height:37.5pt"><v:imagedata r:id="rIdP"/>)"
      "</v:shape></w:pict></w:r></w:p></w:endnote></w:endnotes>";
  const std::string body = "<w:p>" + text("text") +
                           R"(<w:r><w:footnoteReference w:id="1"/></w:r>)"
                           R"(<w:r><w:endnoteReference w:id="1"/></w:r></w:p>)";
  // The notes' pictures in order, as "KIND:WIDTHxHEIGHT:LINK", and their text.
  const auto pictures = [](const Document& doc) {
    std::vector<std::string> out;
    for (const auto& note : doc.notes)
      for (const auto& run : note.runs) {
        // Runs with neither a picture nor text, such as the break between two paragraphs, are
        // passed over, so the expected list does not show where paragraphs end.
        if (run.picture)
          out.push_back(note.kind + ":" + std::to_string(static_cast<int>(run.picture->width_px)) +
                        "x" + std::to_string(static_cast<int>(run.picture->height_px)) + ":" +
                        run.link);
        else if (!run.text.empty())
          out.push_back(note.kind + ":" + run.text);
      }
    return out;
  };
  const std::vector<std::string> want = {"foot: see ",          "foot:100x50:" + kOne, "foot: and ",
                                         "foot:100x50:" + kTwo, "foot:100x50:",        "foot:boxed",
                                         "end: end ",           "end:100x50:"};
  const Document first =
      read(package(body, "", {{"footnotes", footnotes}, {"endnotes", endnotes}}));
  EXPECT_EQ(pictures(first), want);
  const std::string left_out =
      "1 drawing in a note was left out: RuvivUdod keeps the text, pictures, shapes, charts, "
      "diagrams and embedded objects of footnotes and endnotes, not the frames of their text "
      "boxes";
  // The message has to appear exactly once and with the count 1: the text box is the one drawing
  // that is lost, and its text is kept as "foot:boxed".
  EXPECT_EQ(std::count(first.import_notes.begin(), first.import_notes.end(), left_out), 1)
      << testing::PrintToString(first.import_notes);
  // Import messages that report lost pictures would contain one of these phrases. None may appear,
  // as the pictures are all expected in the notes.
  for (const auto& note : first.import_notes)
    for (const char* lost : {"picture was", "pictures were"})
      EXPECT_EQ(note.find(lost), std::string::npos) << note;

  auto built = build(first, "2026-12-18T02:00:00Z");
  ASSERT_TRUE(built) << built.error();
  EXPECT_TRUE(check_package(built.value().bytes));
  written::Written w{written::entries(built.value().bytes), built.value().notes};
  // These are the writer's remarks, not footnotes. An empty list means that it reported nothing
  // about the pictures it put into the notes.
  EXPECT_TRUE(w.notes.empty()) << testing::PrintToString(w.notes);
  EXPECT_EQ(written_links(w, "footnotes"), (std::vector<std::string>{kOne, kTwo, ""}))
      << w["word/footnotes.xml"];
  EXPECT_EQ(written_links(w, "endnotes"), (std::vector<std::string>{""})) << w["word/endnotes.xml"];
  for (const std::string part : {"footnotes", "endnotes"}) {
    SCOPED_TRACE(part);
    const std::string rels = w["word/_rels/" + part + ".xml.rels"];
    // Each notes part needs its own relationship to the image; the one in another part cannot be
    // used from here. Both are expected to lead to the same file.
    const std::string image =
        R"(Type=")" + word_package::type("image") + R"(" Target="media/image1.png")";
    EXPECT_NE(rels.find(image), std::string::npos) << rels;
    const std::string xml = w["word/" + part + ".xml"];
    // For the endnotes this also shows that the VML picture goes back as DrawingML, with 75pt
    // turned into 952500 EMU.
    EXPECT_NE(xml.find(R"(<wp:extent cx="952500" cy="476250"/>)"), std::string::npos) << xml;
  }
  EXPECT_EQ(w["word/media/image1.png"], png_bytes());
  // The four uses of the picture, three in the footnote and one in the endnote, must share a
  // single stored image.
  EXPECT_EQ(w.parts.count("word/media/image2.png"), 0u);
  EXPECT_NE(w["[Content_Types].xml"].find(R"(<Default Extension="png" ContentType="image/png"/>)"),
            std::string::npos)
      << w["[Content_Types].xml"];

  const Document second = read(built.value().bytes);
  EXPECT_EQ(pictures(second), want);
  auto again = build(second, "2026-12-18T02:00:00Z");
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(written::entries(again.value().bytes), w.parts);
}

}  // namespace
}  // namespace orvel_docx::docx_export

namespace orvel_docx::docx_export {
namespace {

// A picture whose pic:spPr ends with `line`, in line with text or alone.
std::string outlined(const std::string& line, bool in_text) {
  std::string picture = inline_picture("");
  // Puts the line directly before the end tag, behind the geometry, where DrawingML expects a:ln.
  // An empty line inserts nothing and leaves the picture without an outline.
  picture.insert(picture.find("</pic:spPr>"), line);
  return "<w:p>" + (in_text ? text("see ") : "") + picture + "</w:p>";
}

std::optional<docx_model::Line> line_read(const Document& doc) {
  // The model keeps the outline in two places, on an image block itself or on the picture of a
  // run, and the first picture found decides. A document without a picture also gives nullopt, so
  // the failure is recorded to tell that from a picture without a line.
  for (const auto& block : doc.blocks) {
    if (block.kind == "image") return block.line;
    for (const auto& run : block.runs)
      if (run.picture) return run.picture->line;
  }
  ADD_FAILURE() << "no picture read";
  return std::nullopt;
}

TEST(PictureLines, AnOutlineIsReadWithItsColourAndWrittenBackAsALine) {
  struct Case {
    const char* what;
    std::string line;
    std::optional<docx_model::Line> read;
  };
  // Widths are in EMU, 12700 to the point: 76200 is 6 pt and 9525 is 0.75 pt. The package has no
  // theme part, so scheme colours must come from defaults; 223962 is Office's familiar accent
  // 4472C4 with each channel halved by the shade of 50000, that is 50 percent. RGB values are
  // brought to capitals.
  const Case cases[] = {
      {"a scheme colour of the theme, 6 pt",
       R"(<a:ln w="76200"><a:solidFill><a:schemeClr val="tx1"/></a:solidFill><a:miter lim="800000"/></a:ln>)",
       docx_model::Line{76200, "000000"}},
      {"an accent with a shade",
       R"(<a:ln w="12700"><a:solidFill><a:schemeClr val="accent1"><a:shade val="50000"/></a:schemeClr></a:solidFill></a:ln>)",
       docx_model::Line{12700, "223962"}},
      {"an RGB colour, no width named (0.75 pt)",
       R"(<a:ln><a:solidFill><a:srgbClr val="c00000"/></a:solidFill></a:ln>)",
       docx_model::Line{9525, "C00000"}},
      {"no line", R"(<a:ln w="76200"><a:noFill/></a:ln>)", std::nullopt},
      {"a line of width 0",
       R"(<a:ln w="0"><a:solidFill><a:srgbClr val="000000"/></a:solidFill></a:ln>)", std::nullopt},
      {"an unreadable colour",
       R"(<a:ln w="9525"><a:solidFill><a:srgbClr val="zz"/></a:solidFill></a:ln>)", std::nullopt},
      {"no a:ln at all", "", std::nullopt},
  };
  for (const Case& c : cases) {
    // The same outline is tried as a run and as a block, since the two are kept in different
    // fields and either could lose it alone.
    for (const bool in_text : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (in_text ? ", in a line of text" : ", alone"));
      const Document doc = read(package(outlined(c.line, in_text)));
      const auto line = line_read(doc);
      // Has to stop the test here, because line is dereferenced further down when an outline is
      // expected.
      ASSERT_EQ(line.has_value(), c.read.has_value());
      auto built = build(doc, "2026-12-18T02:00:00Z");
      ASSERT_TRUE(built) << built.error();
      const std::string xml = written::entries(built.value().bytes)["word/document.xml"];
      if (!c.read) {
        // An outline that is off, of no width or unreadable leaves no a:ln behind, not even one
        // with a:noFill. There is then nothing to read again, so the case ends here.
        EXPECT_EQ(xml.find("<a:ln"), std::string::npos);
        continue;
      }
      EXPECT_EQ(line->width_emu, c.read->width_emu);
      EXPECT_EQ(line->color, c.read->color);
      // Ends with the closing tag of pic:spPr to check that the line is the last child, and with
      // nothing between that could be an extra property of the line.
      const std::string ln = R"(<a:ln w=")" + std::to_string(c.read->width_emu) +
                             R"("><a:solidFill><a:srgbClr val=")" + c.read->color +
                             R"("/></a:solidFill></a:ln></pic:spPr>)";
      EXPECT_NE(xml.find(ln), std::string::npos) << xml;
      const auto again = line_read(read(built.value().bytes));
      ASSERT_TRUE(again);
      EXPECT_EQ(again->color, c.read->color);
    }
  }
}

TEST(PictureLines, ALineTheWriterCannotTrustIsLeftOut) {
  // Each of these breaks one rule: a width of 0, a width one above 20116800, the largest DrawingML
  // allows, a colour of five digits, and a colour whose quote would end the attribute and put
  // further markup into the document.
  for (const docx_model::Line& bad :
       {docx_model::Line{0, "000000"}, docx_model::Line{20116801, "000000"},
        docx_model::Line{9525, "00000"}, docx_model::Line{9525, R"(0"/><x)"}}) {
    Document doc = read(package("<w:p>" + inline_picture("") + "</w:p>"));
    ASSERT_FALSE(doc.blocks.empty());
    ASSERT_EQ(doc.blocks.front().kind, "image");
    // Set directly in the model, past the reader, so that the writer's own check is what is
    // tested. The document is read anew for each value, so none carries over to the next.
    doc.blocks.front().line = bad;
    written::Written w = write(doc);
    EXPECT_EQ(w["word/document.xml"].find("<a:ln"), std::string::npos) << bad.color;
  }
}

}  // namespace
}  // namespace orvel_docx::docx_export
