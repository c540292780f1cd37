// The writer: escaping, characters XML cannot carry, element structure, and
// round trips through the reader.
#include "orvel_xml/writer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "orvel_xml/chars.h"
#include "orvel_xml/reader.h"
#include "orvel_xml/unescape.h"

namespace {

using orvel_xml::Kind;

TEST(Writer, EscapesTheFiveMarkupCharacters) {
  EXPECT_EQ(orvel_xml::escaped("a & b < c > d \"e\" 'f'"),
            "a &amp; b &lt; c &gt; d &quot;e&quot; &apos;f&apos;");
  // Input is taken as plain text even when it looks escaped, so "&amp;" is escaped again. Callers
  // must therefore escape once, or a reader will show the reference instead of the character.
  EXPECT_EQ(orvel_xml::escaped("&amp;"), "&amp;amp;");
}

TEST(Writer, KeepsLineBreaksInTextAndProtectsThemInAttributes) {
  EXPECT_EQ(orvel_xml::escaped("a\tb\nc\rd"), "a\tb\nc\rd");
  // The second argument selects attribute rules. XML parsers turn a literal tab or line break in
  // an attribute value into a space, so these three characters are written as references to
  // survive.
  EXPECT_EQ(orvel_xml::escaped("a\tb\nc\rd", true), "a&#9;b&#10;c&#13;d");
}

TEST(Writer, DropsWhatXmlCannotCarry) {
  struct Case {
    std::string in;
    std::string out;
  };
  // The NUL case needs an explicit length, because a string made from the bare literal would end
  // at the NUL. Several literals are split before "b" because a hexadecimal escape takes every hex
  // digit after it, and b is one.
  const Case cases[] = {
      {std::string("a\0b", 3), "ab"},
      {"a\x01\x08\x0B\x0C\x1F"
       "b",
       "ab"},
      {"a\xED\xA0\x80"
       "b",
       "ab"},  // a lone surrogate encoded in UTF-8
      {"a\xED\xB0\x80\xED\xA0\x80"
       "b",
       "ab"},
      {"a\xEF\xBF\xBE\xEF\xBF\xBF"
       "b",
       "ab"},  // U+FFFE, U+FFFF
      {"a\xFF\xC3"
       "b",
       "ab"},              // bytes that are no UTF-8 at all
      {"a\xE2\x82", "a"},  // cut off at the end
      {"a\xC0\xAF"
       "b",
       "ab"},  // overlong
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x7F\xC2\x85",
       "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x7F\xC2\x85"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(orvel_xml::escaped(c.in), c.out);
    // append_clean() adds to what the string already holds, so each case starts with a fresh one.
    // None of these inputs has a markup character, which is why one expected value serves both
    // functions.
    std::string clean;
    orvel_xml::append_clean(c.in, clean);
    EXPECT_EQ(clean, c.out);
  }
  std::string clean;
  // Cleaning is not escaping: markup passes through as it is and just the control character goes.
  orvel_xml::append_clean("<b>&amp;</b>\x01", clean);
  EXPECT_EQ(clean, "<b>&amp;</b>");
}

// With drop_unfit set, control characters, U+FFFE and U+FFFF vanish, but malformed UTF-8 leaves a
// U+FFFD for each bad byte. This differs from escaped(), which drops malformed bytes without a
// mark.
TEST(Writer, EscapesMarkupBuiltAsAStringWithTheUnfitKeptOrDropped) {
  // The defaults leave apostrophes alone and keep unfit bytes, so a value escaped this way may
  // stand between double quotes but not between apostrophes.
  const orvel_xml::MarkupEscape keep;
  const orvel_xml::MarkupEscape drop{.drop_unfit = true};
  const orvel_xml::MarkupEscape both{.apostrophe = true, .drop_unfit = true};
  struct Case {
    std::string in;
    orvel_xml::MarkupEscape how;
    std::string out;
  };
  const Case cases[] = {
      {"a & b < c > d \"e\" 'f'", keep, "a &amp; b &lt; c &gt; d &quot;e&quot; 'f'"},
      {"a & b < c > d \"e\" 'f'", both, "a &amp; b &lt; c &gt; d &quot;e&quot; &apos;f&apos;"},
      {"&amp;", keep, "&amp;amp;"},
      {"tab\tline\nreturn\r", drop, "tab\tline\nreturn\r"},
      // Without dropping every other byte passes, even one XML refuses.
      {std::string("a\0\x01\xFF\xEF\xBF\xBE\xED\xA0\x80z", 12), keep,
       std::string("a\0\x01\xFF\xEF\xBF\xBE\xED\xA0\x80z", 12)},
      {std::string("a\0\x01\x08\x0B\x0C\x1F", 7) + "b", drop, "ab"},
      {"x\xEF\xBF\xBEy\xEF\xBF\xBFz", drop, "xyz"},  // U+FFFE, U+FFFF
      // A byte that begins no UTF-8 sequence is one U+FFFD: a lone
      // surrogate, a stray byte, a cut-off sequence and an overlong form.
      {"a\xED\xA0\x80"
       "b",
       drop, "a\uFFFD\uFFFD\uFFFDb"},
      {"a\xFF"
       "b\xE2\x82",
       drop, "a\uFFFDb\uFFFD\uFFFD"},
      {"\xC0\xAF", drop, "\uFFFD\uFFFD"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x7F\xC2\x85\xEF\xBF\xBD", both,
       "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x7F\xC2\x85\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    const std::string out = orvel_xml::markup_escaped(c.in, c.how);
    EXPECT_EQ(out, c.out) << c.in;
    // Output that kept unfit bytes may not be readable XML, so only the dropping cases go through
    // the reader.
    if (!c.how.drop_unfit) continue;
    // What it writes stands between double quotes and as text, and reads
    // back as written.
    const std::string doc = "<a v=\"" + out + "\">" + out + "</a>";
    orvel_xml::Options decoding;
    // Without decoding, a reference would come as a ref event and end the loop that collects text
    // events too early.
    decoding.decode_references = true;
    orvel_xml::Reader reader(doc, decoding);
    const auto& start = reader.next();
    ASSERT_EQ(start.kind, Kind::start) << reader.error().text() << "\n" << doc;
    // The reader gives attribute values raw, so both sides are unescaped. The comparison is with
    // the expected output, not the input, since dropped characters cannot come back.
    EXPECT_EQ(orvel_xml::unescape(start.attribute("v")->value), orvel_xml::unescape(c.out));
    std::string read;
    const orvel_xml::Event* e;
    while ((e = &reader.next())->kind == Kind::text) read += e->text;
    ASSERT_EQ(e->kind, Kind::end) << reader.error().text() << "\n" << doc;
    EXPECT_EQ(read, orvel_xml::unescape(c.out));
  }
}

// A start tag stays open until the next call decides its form, so attributes can still be added
// and an element with no content becomes an empty tag.
TEST(Writer, WritesElementsAttributesTextAndRawMarkup) {
  std::string out;
  orvel_xml::Writer w(out);
  w.declaration();
  w.start("cp:coreProperties");
  w.attribute("xmlns:cp", "urn:cp");
  w.start("dc:title");
  w.text("Tom & Jerry");
  w.end();
  w.start("cp:lastModifiedBy");
  // Even empty text counts as content: it closes the start tag, so the element is written as a
  // pair of tags, unlike `empty` and `inner`.
  w.text("");
  w.end();
  w.start("empty");
  w.attribute("v", "\"<x>\"");
  w.end();
  w.raw("<kept a='1'/>");
  w.start("open");
  w.start("inner");
  // finish() closes all that is still open, innermost first: inner, open and then
  // cp:coreProperties, which leaves the depth at 0.
  w.finish();
  EXPECT_EQ(out,
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
            "<cp:coreProperties xmlns:cp=\"urn:cp\"><dc:title>Tom &amp; Jerry</dc:title>"
            "<cp:lastModifiedBy></cp:lastModifiedBy><empty v=\"&quot;&lt;x&gt;&quot;\"/>"
            "<kept a='1'/><open><inner/></open></cp:coreProperties>");
  EXPECT_EQ(w.depth(), 0u);
  w.end();  // nothing open: nothing written
  std::string plain;
  // Passing false leaves out the standalone part of the declaration.
  orvel_xml::Writer(plain).declaration(false);
  EXPECT_EQ(plain, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
}

TEST(Writer, IgnoresAnAttributeAfterContent) {
  std::string out;
  orvel_xml::Writer w(out);
  w.start("a");
  w.text("t");
  // The text has already closed the start tag, so there is no place left for the attribute; the
  // call writes nothing and the element stays well formed.
  w.attribute("late", "1");
  w.end();
  EXPECT_EQ(out, "<a>t</a>");
}

// The characters of `s` XML can carry, in order.
std::string carried(std::string_view s) {
  std::string out;
  orvel_xml::append_clean(s, out);
  return out;
}

TEST(Writer, WhatItWritesReadsBackAsTheSameText) {
  // The fixed seed gives the same 500 documents on each run, so a failure can be repeated.
  std::mt19937 rng(5);
  // The pieces mix markup, white space, characters XML refuses, malformed bytes and sequences with
  // a meaning of their own. "&amp;" must come back as five characters and not as "&".
  const std::string alphabet[] = {"a",
                                  " ",
                                  "&",
                                  "<",
                                  ">",
                                  "\"",
                                  "'",
                                  "\t",
                                  "\n",
                                  "\r",
                                  "\x01",
                                  std::string("\0", 1),
                                  "\xC3\xA9",
                                  "\xED\xA0\x80",
                                  "\xFF",
                                  "\xEF\xBF\xBF",
                                  "\xF0\x9F\x98\x80",
                                  "]]>",
                                  "&amp;"};
  for (int round = 0; round < 500; ++round) {
    std::string text;
    std::string value;
    // The count runs from 0 to 11 and is shared by text and value, which are drawn separately.
    // With 0 both are empty, and the start event asserted below still comes, because text("")
    // writes a pair of tags.
    const int n = static_cast<int>(rng() % 12);
    for (int i = 0; i < n; ++i) text += alphabet[rng() % std::size(alphabet)];
    for (int i = 0; i < n; ++i) value += alphabet[rng() % std::size(alphabet)];

    std::string out;
    orvel_xml::Writer w(out);
    w.declaration();
    w.start("w:t");
    w.attribute("xmlns:w", "urn:w");
    w.attribute("w:val", value);
    w.text(text);
    w.end();

    orvel_xml::Options decoding;
    decoding.decode_references = true;
    orvel_xml::Reader reader(out, decoding);
    ASSERT_EQ(reader.next().kind, Kind::decl);
    const auto& start = reader.next();
    ASSERT_EQ(start.kind, Kind::start) << reader.error().text() << "\n" << out;
    // What returns is the value without the characters XML cannot carry. Tabs and line breaks
    // survive because the writer puts them into attributes as references.
    EXPECT_EQ(orvel_xml::unescape(start.attribute("w:val")->value), carried(value)) << out;
    // The text is joined from as many events as the reader gives; the loop stops on the first
    // event of another kind, which must be the end tag.
    std::string read;
    const orvel_xml::Event* e;
    while ((e = &reader.next())->kind == Kind::text) read += e->text;
    ASSERT_EQ(e->kind, Kind::end) << reader.error().text() << "\n" << out;
    EXPECT_EQ(read, carried(text)) << out;
    EXPECT_EQ(reader.next().kind, Kind::eof);
  }
}

}  // namespace
