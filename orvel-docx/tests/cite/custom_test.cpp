// The style a reference manager recorded in docProps/custom.xml: Zotero's
// numbered preference properties joined in number order, Mendeley's style
// property, and the raw attribute reader they use.
#include "docx_cite/custom.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "orvel_xml/reader.h"

namespace {

using namespace orvel_docx::docx_cite;

// The value goes in as it is, so it must already be escaped for XML. The properties share one pid
// and differ by name alone.
std::string property(const std::string& name, const std::string& value) {
  return "<property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"2\" name=\"" + name +
         "\"><vt:lpwstr>" + value + "</vt:lpwstr></property>";
}

// Adds the root element and its namespaces around properties that are already written out as XML.
// The cases with broken input write their own root instead, or append to this one.
std::string custom(const std::string& properties) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Properties "
         "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/custom-properties\" "
         "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">" +
         properties + "</Properties>";
}

// Zotero's preferences as Word stores them: XML escaped into the text.
std::string prefs(const std::string& style_address) {
  // The style's id is quoted with &quot; and the other attributes with plain quotes. Both are
  // allowed in XML text and decode to the same character.
  return "&lt;data data-version=\"3\"&gt;&lt;session id=\"x\"/&gt;&lt;style id=&quot;" +
         style_address + "&quot; locale=\"en-US\"/&gt;&lt;/data&gt;";
}

TEST(CiteCustom, StyleIdsFromZoteroAndMendeleyProperties) {
  const std::string full = prefs("http://www.zotero.org/styles/apa");
  // Cuts between references: inside the style marker, and inside the address.
  const std::size_t marker = full.find(" id=&quot;");
  const std::size_t address = full.find("zotero.org");
  // The blanks around the address must be trimmed before the last path segment, "harvard1", is
  // taken.
  const std::string mendeley =
      property("Mendeley Citation Style_1", " http://www.zotero.org/styles/harvard1 ");
  // The style is the last segment of the address, with one trailing slash ignored. Property
  // numbers compare as numbers, with a leading sign or zeros allowed, and the largest is
  // 4294967295, the top of 32 unsigned bits; one more and the property is not a preference. Once
  // the joined text holds a style marker, Mendeley's property is not consulted, even if the
  // address ends in a blank segment and gives no style.
  const struct {
    const char* what;
    std::string properties;
    std::optional<std::string> style;
  } cases[] = {
      {"one preference", property("ZOTERO_PREF_1", full), "apa"},
      {"pieces joined in number order, not document order",
       property("ZOTERO_PREF_2", full.substr(marker)) +
           property("ZOTERO_PREF_1", full.substr(0, marker)),
       "apa"},
      {"10 sorts after 9, and a sign is allowed",
       property("ZOTERO_PREF_10", full.substr(address)) +
           property("ZOTERO_PREF_+9", full.substr(0, address)),
       "apa"},
      {"equal numbers keep document order",
       property("ZOTERO_PREF_1", full.substr(0, marker)) +
           property("ZOTERO_PREF_01", full.substr(marker)),
       "apa"},
      {"not preference numbers",
       property("ZOTERO_PREF_", full) + property("ZOTERO_PREF_1a", full) +
           property("ZOTERO_PREF_4294967296", full) + property("zotero_pref_1", full),
       std::nullopt},
      {"the largest number", property("ZOTERO_PREF_4294967295", full), "apa"},
      {"a trailing slash", property("ZOTERO_PREF_1", prefs("http://x/styles/chicago-author-date/")),
       "chicago-author-date"},
      {"no slash at all", property("ZOTERO_PREF_1", prefs(" ieee ")), "ieee"},
      {"no closing quote", property("ZOTERO_PREF_1", "&lt;style id=&quot;http://x/mla"), "mla"},
      {"a character reference",
       property("ZOTERO_PREF_1", "&lt;style id=&#34;http://x/nature&#x22;/&gt;"), "nature"},
      {"Mendeley without a Zotero style", property("ZOTERO_PREF_1", "&lt;data/&gt;") + mendeley,
       "harvard1"},
      {"a Zotero style that yields nothing is final",
       property("ZOTERO_PREF_1", prefs("http://x/styles/ /")) + mendeley, std::nullopt},
      {"the last Mendeley property counts",
       mendeley + property("Mendeley Citation Style_1", "http://x/vancouver"), "vancouver"},
      {"nothing", property("Other", full.substr(0, 10)), std::nullopt},
      {"an empty property tag is passed over",
       "<property name=\"ZOTERO_PREF_1\"/>" + property("ZOTERO_PREF_2", full), "apa"},
      {"a prefixed property is another element",
       "<op:property name=\"ZOTERO_PREF_1\">" + full + "</op:property>", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(style_from_custom(custom(c.properties)), c.style);
  }
}

TEST(CiteCustom, WhatWasReadBeforeAFaultCounts) {
  const std::string full = prefs("http://www.zotero.org/styles/apa");
  // The fault comes after the root has closed, and the property read before it still gives the
  // style.
  EXPECT_EQ(style_from_custom(custom(property("ZOTERO_PREF_1", full)) + "<broken"), "apa");
  // The mismatched end tag stops the reading, but the first property was already complete.
  EXPECT_EQ(style_from_custom("<Properties>" + property("ZOTERO_PREF_1", full) + "<a></b>" +
                              property("ZOTERO_PREF_2", "ignored")),
            "apa");
  // Here the property itself never ends, so its text does not count although it holds a whole
  // style element.
  EXPECT_EQ(style_from_custom("<Properties><property name=\"ZOTERO_PREF_1\">" + full),
            std::nullopt);
  EXPECT_EQ(style_from_custom(""), std::nullopt);
  EXPECT_EQ(style_from_custom("not xml at all"), std::nullopt);
}

TEST(CiteCustom, DoctypesExpandNothing) {
  // Entity b stands for ten uses of a, which would be 100 letters if written out. The references
  // sit in the same text as the style marker, and reading has to get past them.
  const std::string attack =
      "<?xml version=\"1.0\"?><!DOCTYPE Properties [<!ENTITY a \"aaaaaaaaaa\">"
      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY s \"http://x/evil\">]>"
      "<Properties>" +
      property("ZOTERO_PREF_1", "&b;&lt;style id=&quot;&s;http://x/apa&quot;/&gt;") +
      property("Mendeley Citation Style_1", "&s;") + "</Properties>";
  // The address after the two references still gives its last segment, and a Zotero style that is
  // found leaves the Mendeley property unused.
  EXPECT_EQ(style_from_custom(attack), "apa");
}

TEST(CiteCustom, AttributesAreRawFirstMatchesByQualifiedName) {
  const std::string xml =
      "<p a=\"x &amp; y\" b:a=\"other\" c=\"\xc3\x28\" d='single' n=\"&#65;\"/>";
  orvel_xml::Options options;
  // The prefix b is not declared in this text, so namespace handling is turned off and "b:a" is
  // just a name with a colon in it.
  options.namespaces = false;
  // Lets the malformed bytes in "c" through the reader, so that attr is what deals with them.
  options.check_encoding = false;
  orvel_xml::Reader reader(xml, options);
  const orvel_xml::Event& tag = reader.next();
  ASSERT_TRUE(tag.is_element());
  // References are not decoded: "&amp;" stays five characters, and "&#65;" below does not become
  // "A".
  EXPECT_EQ(attr(tag, "a"), "x &amp; y");
  EXPECT_EQ(attr(tag, "b:a"), "other");
  // The byte C3 opens a two-byte sequence, but 28 cannot continue it. C3 alone becomes U+FFFD, and
  // 28 is kept as "(".
  EXPECT_EQ(attr(tag, "c"), "\xef\xbf\xbd(");
  EXPECT_EQ(attr(tag, "d"), "single");
  EXPECT_EQ(attr(tag, "n"), "&#65;");
  // Names match by exact case and in full, so neither "A" nor the bare prefix "b" finds anything.
  EXPECT_EQ(attr(tag, "A"), std::nullopt);
  EXPECT_EQ(attr(tag, "b"), std::nullopt);
}

}  // namespace
