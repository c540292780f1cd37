/*
 * Checks two XML text helpers, one that escapes attribute values and one that resolves references,
 * against tables of input and expected output. They are not exact inverses: escape_attr drops
 * characters such as U+0001 and U+FFFE, and unescape_xml leaves what it can't resolve as it
 * stands.
 */
#include <gtest/gtest.h>

#include "docx_common/escape.h"

namespace {

using orvel_docx::docx_fields::escape_attr;
using orvel_docx::docx_fields::unescape_xml;

TEST(FieldText, EscapesAttributeValues) {
  // The first literal is split after \x01 because the hex escape would otherwise take the b as
  // another digit.
  const std::pair<std::string, std::string> cases[] = {
      {"a\x01"
       "b",
       "ab"},
      {"say \"hi\"", "say &quot;hi&quot;"},
      {"<a & b>", "&lt;a &amp; b&gt;"},
      {"it's", "it's"},
      {"tab\tline\nreturn\r", "tab\tline\nreturn\r"},
      {"x\xEF\xBF\xBEy\xEF\xBF\xBFz\xEF\xBF\xBD",
       "xyz\xEF\xBF\xBD"},  // U+FFFE, U+FFFF go; U+FFFD stays
      {"&amp;", "&amp;amp;"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(escape_attr(in), out) << in;
}

TEST(FieldText, ResolvesReferencesItCanAndKeepsTheRestAsText) {
  // Text is resolved once: "&amp;lt;" gives "&lt;", not "<". A plus sign before the digits is
  // accepted, a minus is not. 4294967296 is 2 to the 32nd, so a 32-bit value that wrapped would
  // show here.
  const std::pair<std::string, std::string> cases[] = {
      {"a&amp;b", "a&b"},
      {"&quot;&apos;&lt;&gt;", "\"'<>"},
      {"&#x41;&#X42;&#x+43;&#+66;&#0000065;", "ABCBA"},
      {"&bogus;", "&bogus;"},
      {"&#1;", "&#1;"},
      {"&#9;&#10;&#13;", "\t\n\r"},
      {"&#x85;&#x7F;&#xD800;&#x110000;", "&#x85;&#x7F;&#xD800;&#x110000;"},
      {"&#4294967296;", "&#4294967296;"},
      {"&AMP;", "&AMP;"},
      {"&#x;&#;&#-65;", "&#x;&#;&#-65;"},
      {"&amp;lt;", "&lt;"},
      {"& x;", "& x;"},
      {"&#00000065;", "A"},              // a name of 9 bytes
      {"&#000000065;", "&#000000065;"},  // 10 bytes: too long
      {"&&amp;", "&&"},
      {"no ampersand", "no ampersand"},
      {"&", "&"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(unescape_xml(in), out) << in;
  // A long run of "&" without ";" stays linear and unchanged.
  const std::string many(1 << 20, '&');
  EXPECT_EQ(unescape_xml(many), many);
}

}  // namespace
