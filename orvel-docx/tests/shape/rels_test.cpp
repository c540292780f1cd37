// A part's relationships and the namespace declarations on its root.
#include "docx_shape/rels.h"

#include <gtest/gtest.h>

namespace {

using namespace orvel_docx::docx_shape;

// Six entries leave two keys. An entry without a Target, one without an Id and one whose element
// name carries a prefix are all dropped, and a repeated Id takes its last entry whole, type and
// target together.
TEST(PartRelationships, ReadsEveryUsableRelationship) {
  const auto rels = relationships(
      "<Relationships xmlns='http://schemas.openxmlformats.org/package/2006/relationships'>"
      "<Relationship Id='rId1' Type='t/image' Target='media/a&amp;b.png'/>"
      "<Relationship Id='rId2' Target='https://example.org/' TargetMode='external'/>"
      "<Relationship Id='rId3' Type='t'/>"
      "<Relationship Type='t' Target='x'/>"
      "<Relationship Id='rId1' Type='t/hyperlink' Target='second'/>"
      "<r:Relationship Id='rId4' Type='t' Target='x'/>"
      "</Relationships>");
  ASSERT_EQ(rels.size(), 2u);
  EXPECT_EQ(rels.at("rId1").target, "second");
  EXPECT_EQ(rels.at("rId1").type, "t/hyperlink");
  EXPECT_FALSE(rels.at("rId1").external);
  EXPECT_TRUE(rels.at("rId2").external);
  // A missing Type does not drop the entry; it is kept with an empty type.
  EXPECT_EQ(rels.at("rId2").type, "");
  // Cut-off markup gives an empty map instead of a failure.
  EXPECT_TRUE(relationships("<Relationships><Relationship").empty());
  EXPECT_TRUE(relationships("").empty());
}

// The default declaration is left out, as is one made on a child element, and values come back
// with their references decoded.
TEST(PartRelationships, ReadsTheRootsPrefixedDeclarations) {
  const auto ns = root_namespaces(
      "<?xml version='1.0'?><!-- c --><w:document xmlns='d' xmlns:w='one' xmlns:a='x&amp;y'>"
      "<w:body xmlns:inner='no'/></w:document>");
  EXPECT_EQ(ns.size(), 2u);
  EXPECT_EQ(ns.at("a"), "x&y");
  EXPECT_EQ(ns.at("w"), "one");
  EXPECT_EQ(ns.count("inner"), 0u);
  EXPECT_TRUE(root_namespaces("no markup").empty());
  // A prefix declared twice on one tag is not well-formed: the tag is refused.
  EXPECT_TRUE(root_namespaces("<a xmlns:w='1' xmlns:w='2'/>").empty());
}

}  // namespace
