// The kept drawing tree: parsing within its limits, writing back, the
// lookups, renumbering and element_len.
#include "docx_shape/tree.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace orvel_docx::docx_shape;

// A refused parse comes back as "<absent>", which no case expects, so it shows up as a mismatch.
std::string round_trip(std::string_view text) {
  const auto root = parse(text);
  if (!root) return "<absent>";
  std::string out;
  root->write(out);
  return out;
}

// Empty pairs collapse, attributes get double quotes and single spaces, and the prolog, comments,
// processing instructions and text outside the root are dropped. References and CDATA are written
// back as they were read, so an entity declared in a DOCTYPE is never expanded. A byte that is not
// valid UTF-8 becomes U+FFFD.
TEST(DrawingTree, WritesBackWhatItReadsUpToItsNormalisations) {
  struct Case {
    const char* source;
    const char* written;
  } cases[] = {
      {"<a></a>", "<a/>"},
      {"<a x='say \"hi\"'/>", "<a x=\"say &quot;hi&quot;\"/>"},
      {"<a>x &amp; y</a>", "<a>x &amp; y</a>"},
      {"<a><![CDATA[<b>]]></a>", "<a><![CDATA[<b>]]></a>"},
      {"<?xml version=\"1.0\"?><a><!-- gone --><?pi gone?>t</a>", "<a>t</a>"},
      {"lead <a   x = \"1\"\n y='2'> <b/> </a> tail", "<a x=\"1\" y=\"2\"> <b/> </a>"},
      {"<w:p xmlns:w=\"u\"><w:r w:rsidR=\"00A1\"><w:t>&#x41;&lt;</w:t></w:r></w:p>",
       "<w:p xmlns:w=\"u\"><w:r w:rsidR=\"00A1\"><w:t>&#x41;&lt;</w:t></w:r></w:p>"},
      {"<!DOCTYPE a [<!ENTITY e \"boom\">]><a>&e;</a>", "<a>&e;</a>"},
      {"<a>\xff</a>", "<a>\xef\xbf\xbd</a>"},
  };
  for (const Case& c : cases) EXPECT_EQ(round_trip(c.source), c.written) << c.source;
}

// Text round the root is tolerated, but there has to be exactly one root, closed in order, with
// quoted attributes and no attribute name used twice.
TEST(DrawingTree, RefusesWhatIsNotOneWellFormedElement) {
  for (const char* bad : {"<a/><b/>", "<a>", "<a></b>", "</a>", "<a x='1' x='2'/>", "", "text",
                          "<a x=1/>", "<a><b></a></b>"}) {
    EXPECT_FALSE(parse(bad)) << bad;
  }
}

// Each reference splits the text round it, which is why one run of characters becomes three kids.
// The kids hold the raw source, and own_text joins and decodes them.
TEST(DrawingTree, KeepsReferencesAsTheirOwnTextKids) {
  const auto root = parse("<a>x &amp; y</a>");
  ASSERT_TRUE(root);
  ASSERT_EQ(root->kids.size(), 3u);
  EXPECT_EQ(*root->kids[0].text(), "x ");
  EXPECT_EQ(*root->kids[1].text(), "&amp;");
  EXPECT_EQ(*root->kids[2].text(), " y");
  EXPECT_EQ(own_text(*root), "x & y");
}

// Wraps `inner` in `open` nested elements, each with a separate start and end tag.
std::string nested(std::size_t open, const char* inner) {
  std::string text;
  for (std::size_t i = 0; i < open; ++i) text += "<e>";
  text += inner;
  for (std::size_t i = 0; i < open; ++i) text += "</e>";
  return text;
}

// The depth limit is 128 elements open at once. A self-closing leaf at the bottom does not count
// as a level, but the same leaf written as a start and end tag does and is refused.
TEST(DrawingTree, HoldsToItsLimits) {
  EXPECT_TRUE(parse(nested(128, "<leaf/>")));
  EXPECT_FALSE(parse(nested(128, "<leaf></leaf>")));
  EXPECT_TRUE(parse(nested(128, "")));

  std::string many = "<r>";
  for (int i = 0; i < 99'999; ++i) many += "<e/>";
  EXPECT_TRUE(parse(many + "</r>"));  // 100,000 elements with the root
  EXPECT_FALSE(parse(many + "<e/></r>"));

  // The shell's 7 bytes are taken off the filler, so the text lands exactly on kMaxTreeBytes.
  const std::string shell = "<a></a>";
  std::string big = "<a>" + std::string(kMaxTreeBytes - shell.size(), 'x') + "</a>";
  ASSERT_EQ(big.size(), kMaxTreeBytes);
  EXPECT_TRUE(parse(big));
  // insert changes `big` itself, so this check has to come after the one at the limit.
  EXPECT_FALSE(parse(big.insert(3, "x")));
}

// Numbers may have spaces round them, an exponent, a leading plus, or no digits on one side of the
// point. Units, hex, infinities, NaN and an empty value all read as absent, the same as a missing
// attribute.
TEST(DrawingTree, ReadsValuesAndNumbers) {
  const auto root = parse(
      "<a v='a &amp; b' n=' 12.5 ' e='1e3' i='inf' nan='NaN' px='12px' none='' h='0x10' p='+.5' "
      "q='5.'/>");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->get("v"), "a & b");
  EXPECT_FALSE(root->get("missing"));
  EXPECT_EQ(root->num("n"), 12.5);
  EXPECT_EQ(root->num("e"), 1000);
  EXPECT_EQ(root->num("p"), 0.5);
  EXPECT_EQ(root->num("q"), 5);
  for (const char* absent : {"i", "nan", "px", "none", "h", "missing"}) {
    EXPECT_FALSE(root->num(absent)) << absent;
  }
  // A value too large for a double is absent, not infinite.
  EXPECT_FALSE(decimal("1e999"));
}

// find goes down through descendants before later siblings and never returns the node it starts
// from, although the root is an x too. child looks at direct kids only, so it gives the other x.
TEST(DrawingTree, FindsTheFirstMatchInDocumentOrderBelowTheNode) {
  const auto root = parse("<x><k><x id='deep'/></k><x id='later'/></x>");
  ASSERT_TRUE(root);
  const Node* hit = root->find("x");
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->get("id"), "deep");
  EXPECT_EQ(root->child("x")->get("id"), "later");
  EXPECT_FALSE(root->child("nothing"));
  EXPECT_EQ(root->els().size(), 2u);
}

// Other elements between the points are skipped, but one point lacking a coordinate makes the
// whole list absent instead of shortening it.
TEST(DrawingTree, ReadsPointListsWhole) {
  const auto good = parse("<c><a:pt x='1' y='2'/><other/><a:pt x='3' y='4'/></c>");
  ASSERT_TRUE(good);
  const auto pts = points(*good);
  ASSERT_TRUE(pts);
  ASSERT_EQ(pts->size(), 2u);
  EXPECT_EQ((*pts)[1], (std::pair{3.0, 4.0}));
  EXPECT_FALSE(points(*parse("<c><a:pt x='1' y='2'/><a:pt x='3'/></c>")));
}

// The second argument is the prefix bound to relationships. Attributes with that prefix count, and
// o:relid counts besides; xmlns declarations and xml:space do not, even when the prefix given is
// "xml".
TEST(DrawingTree, TellsRelationshipAttributes) {
  EXPECT_FALSE(rel_attr("xmlns:r", "r"));
  EXPECT_TRUE(rel_attr("r:embed", "r"));
  EXPECT_TRUE(rel_attr("r:id", "r"));
  EXPECT_TRUE(rel_attr("o:relid", "r"));
  EXPECT_FALSE(rel_attr("r:id", "rel"));
  EXPECT_TRUE(rel_attr("rel:id", "rel"));
  EXPECT_FALSE(rel_attr("xml:space", "xml"));
  EXPECT_FALSE(rel_attr("id", "r"));
}

TEST(DrawingTree, RenumbersRelationshipsAndDrawingIds) {
  auto root = parse(
      "<w:drawing><wp:docPr id='7' name='a'/><a:blip r:embed='rId1' r:link=''/>"
      "<v:imagedata o:relid='rId&amp;2'/><wp:docPr id='9'/></w:drawing>");
  ASSERT_TRUE(root);
  std::uint64_t next = 100;
  Renumber context;
  // The map is given decoded ids, hence "rId&2" for the attribute written with a reference. The
  // empty r:link also finds no match here, yet it is left alone and does not clear all_mapped.
  context.map = [](std::string_view id) -> std::optional<std::string> {
    if (id == "rId1") return "rId10";
    if (id == "rId&2") return "rId20";
    return std::nullopt;
  };
  // Called once for each wp:docPr in document order, giving 100 and then 101.
  context.next_id = [&] { return next++; };
  visit_mut(*root, context);
  EXPECT_TRUE(context.all_mapped);
  std::string out;
  root->write(out);
  EXPECT_EQ(out,
            "<w:drawing><wp:docPr id=\"100\" name=\"a\"/><a:blip r:embed=\"rId10\" r:link=\"\"/>"
            "<v:imagedata o:relid=\"rId20\"/><wp:docPr id=\"101\"/></w:drawing>");

  auto unknown = parse("<w:drawing><a:blip r:embed='rId9'/></w:drawing>");
  Renumber strict;
  strict.map = [](std::string_view) { return std::optional<std::string>(); };
  strict.next_id = [] { return std::uint64_t{1}; };
  visit_mut(*unknown, strict);
  // One id the map does not know clears the flag. The visit reports it only this way, so a caller
  // has to read all_mapped afterwards.
  EXPECT_FALSE(strict.all_mapped);
}

// Gives the byte length of the element the text starts with, ignoring what follows. A ">" in a
// quoted value or an end tag in a comment does not end it: 9 bytes of start tag, 13 of comment and
// 4 of end tag make 26.
TEST(DrawingTree, MeasuresAnElementInsideALargerText) {
  EXPECT_EQ(element_len("<a><b/></a>tail"), 11u);
  EXPECT_EQ(element_len("<b/>"), 4u);
  EXPECT_EQ(element_len("<a x='>'><!-- </a> --></a><c/>"), 26u);
  EXPECT_FALSE(element_len("</a>"));
  EXPECT_FALSE(element_len("<a><b></a>"));
  EXPECT_FALSE(element_len("<a>"));
  const std::string huge = "<a>" + std::string(kMaxTreeBytes + 10, 'x') + "</a>";
  EXPECT_FALSE(element_len(huge));
}

}  // namespace
