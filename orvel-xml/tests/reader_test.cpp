// The reader's events on well-formed input: kinds, names, texts, byte ranges,
// depth, namespaces, references, skipping and the end of input.
#include "orvel_xml/reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvel_xml/unescape.h"

namespace {

using orvel_xml::Kind;
using orvel_xml::Options;
using orvel_xml::Reader;

// The switch has no default label, so "?" is returned just for a value outside the enumerators
// named here. The results are string literals, so the pointer stays valid after the call.
const char* kind_name(Kind k) {
  switch (k) {
    case Kind::start:
      return "start";
    case Kind::empty:
      return "empty";
    case Kind::end:
      return "end";
    case Kind::text:
      return "text";
    case Kind::cdata:
      return "cdata";
    case Kind::comment:
      return "comment";
    case Kind::pi:
      return "pi";
    case Kind::decl:
      return "decl";
    case Kind::doctype:
      return "doctype";
    case Kind::ref:
      return "ref";
    case Kind::eof:
      return "eof";
    case Kind::error:
      return "error";
  }
  return "?";
}

// One line per event: kind, name, text, range and depth. Checks on the way
// that every event's range starts where the previous one ended and that the
// range of markup is exactly its source.
std::vector<std::string> events(std::string_view xml, Options options = {}) {
  Reader reader(xml, options);
  std::vector<std::string> out;
  // The byte order mark takes three bytes and belongs to no event, so with it the first range must
  // begin at 3 instead of 0.
  std::size_t expect = xml.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  for (;;) {
    // Everything wanted from the event goes into `line` as a copy before the next call to next().
    const auto& e = reader.next();
    std::string line = kind_name(e.kind);
    // An empty name or text leaves no trace in the line, so an end tag prints as "end d 94-98 d0".
    if (!e.name.empty()) line += " " + std::string(e.name);
    if (!e.text.empty()) line += " '" + std::string(e.text) + "'";
    // The depth is the event's own: a start tag shows the depth outside it, its content one more,
    // and its end tag the start's depth again.
    line += " " + std::to_string(e.range.begin) + "-" + std::to_string(e.range.end) + " d" +
            std::to_string(e.depth);
    if (e.kind == Kind::error) line += " " + reader.error().text();
    out.push_back(line);
    // The loop leaves before the range checks, so eof and error are compared through their printed
    // line alone. The last line is therefore one of these two, which lets callers look at back()
    // for the outcome.
    if (e.kind == Kind::eof || e.kind == Kind::error) break;
    // EXPECT is needed here, as the ASSERT macros return without a value and so cannot be used in
    // a function that returns one.
    EXPECT_EQ(e.range.begin, expect) << line;
    expect = e.range.end;
    EXPECT_EQ(reader.offset(), e.range.end);
  }
  return out;
}

using Lines = std::vector<std::string>;

TEST(Reader, ReportsEveryKindOfEventWithItsBytes) {
  const std::string xml =
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE d>"
      "<d a=\"1\"> x <e/><!--c--><?go now?><![CDATA[<&>]]>&amp;&#x41;</d>";
  // Ranges cover the delimiters while texts leave them out: the CDATA section takes 15 bytes,
  // 68-83, yet its text is the three characters between the brackets. The reference at 88-94 keeps
  // "#x41" as its name and gives the decoded 'A' as its text, since hexadecimal 41 is 65.
  EXPECT_EQ(events(xml), (Lines{
                             "decl xml 'version=\"1.0\"' 0-21 d0",
                             "text '\n' 21-22 d0",
                             "doctype 'd' 22-34 d0",
                             "start d 34-43 d0",
                             "text ' x ' 43-46 d1",
                             "empty e 46-50 d1",
                             "comment 'c' 50-58 d1",
                             "pi go 'now' 58-68 d1",
                             "cdata '<&>' 68-83 d1",
                             "ref amp '&' 83-88 d1",
                             "ref #x41 'A' 88-94 d1",
                             "end d 94-98 d0",
                             "eof 98-98 d0",
                         }));
}

// White space between tags comes as ordinary text events. The closing "</b >" takes five bytes,
// 11-16, and its name is still "b" without the space.
TEST(Reader, KeepsTextUntrimmedAndEndTagsMayEndInSpace) {
  EXPECT_EQ(events("<a>\n  <b>  </b >\t</a>"), (Lines{
                                                   "start a 0-3 d0",
                                                   "text '\n  ' 3-6 d1",
                                                   "start b 6-9 d1",
                                                   "text '  ' 9-11 d2",
                                                   "end b 11-16 d1",
                                                   "text '\t' 16-17 d1",
                                                   "end a 17-21 d0",
                                                   "eof 21-21 d0",
                                               }));
}

TEST(Reader, ReadsFragmentsWithSeveralRootsAndADeclarationAnywhere) {
  // Document-level rules are the caller's: a checker that must refuse a
  // second root or a late declaration sees them as events.
  EXPECT_EQ(events("t<a/><?xml v?><b></b>u"), (Lines{
                                                  "text 't' 0-1 d0",
                                                  "empty a 1-5 d0",
                                                  "decl xml 'v' 5-14 d0",
                                                  "start b 14-17 d0",
                                                  "end b 17-21 d0",
                                                  "text 'u' 21-22 d0",
                                                  "eof 22-22 d0",
                                              }));
}

// Offsets count from the first byte of the input, mark included, so the four bytes of the element
// lie at 3-7 and not at 0-4.
TEST(Reader, SkipsAUtf8ByteOrderMark) {
  EXPECT_EQ(events("\xEF\xBB\xBF<a/>"), (Lines{"empty a 3-7 d0", "eof 7-7 d0"}));
}

TEST(Reader, GivesAttributesRawWithTheirQuotesAndOffsets) {
  const std::string xml = "<a x='say \"hi\"' y = \"1 &lt; 2\"/>";
  Reader reader(xml);
  const auto& e = reader.next();
  ASSERT_EQ(e.kind, Kind::empty);
  ASSERT_EQ(e.attributes.size(), 2u);
  EXPECT_EQ(e.attributes[0].name, "x");
  // The value excludes the quotes around it but keeps the double quotes inside, which are plain
  // characters in a value delimited by apostrophes.
  EXPECT_EQ(e.attributes[0].value, "say \"hi\"");
  EXPECT_EQ(e.attributes[0].quote, '\'');
  // The offset is that of the name's first byte: "<a " takes bytes 0 to 2, so x is at 3. Its
  // attribute ends with the apostrophe at 14, a space follows at 15, and y is at 16.
  EXPECT_EQ(e.attributes[0].offset, 3u);
  EXPECT_EQ(e.attributes[1].value, "1 &lt; 2");
  EXPECT_EQ(e.attributes[1].offset, 16u);
  // Values arrive undecoded, so a caller that wants the meaning must unescape them itself.
  // attribute() gives a null pointer for a missing name, as the next check shows, and can be
  // dereferenced here because y is present.
  EXPECT_EQ(orvel_xml::unescape(e.attribute("y")->value), "1 < 2");
  EXPECT_EQ(e.attribute("z"), nullptr);
}

// Four scoping rules meet in this document. The default namespace reaches elements but not
// attributes, so `plain` has none; an inner declaration of w hides the outer one; the outer one is
// back after that element ends; and xmlns='' removes the default, which leaves `bare` without a
// namespace.
TEST(Reader, ResolvesNamespacesPerScope) {
  const std::string xml =
      "<w:document xmlns:w='urn:w' xmlns='urn:default' xml:lang='en'>"
      "<w:p w:id='1' plain='2'><inner/></w:p>"
      "<x:q xmlns:x='urn:x' xmlns:w='urn:other'><w:r/></x:q>"
      "<w:t xmlns=''><bare/></w:t>"
      "</w:document>";
  Reader reader(xml);
  std::vector<std::string> seen;
  for (;;) {
    const auto& e = reader.next();
    ASSERT_NE(e.kind, Kind::error) << reader.error().text();
    if (e.kind == Kind::eof) break;
    // End events are passed over, so an element adds one line whether it is written as a pair of
    // tags or as an empty tag.
    if (!e.is_element()) continue;
    std::string line = std::string(e.name) + "=" + std::string(e.ns) + "|" + std::string(e.local);
    for (const auto& a : e.attributes) line += " " + std::string(a.name) + "=" + std::string(a.ns);
    // The lookup runs while the element is the current event, so it already sees the element's own
    // declarations: at x:q, w gives urn:other. A "?" would mark an unbound prefix.
    line += " w->" + std::string(reader.lookup("w").value_or("?"));
    seen.push_back(line);
  }
  // Neighbouring literals with no comma between them join into one string, so the list has seven
  // entries, one for each element. A comma added inside an entry would split it and break the
  // comparison.
  EXPECT_EQ(seen, (Lines{
                      "w:document=urn:w|document xmlns:w=http://www.w3.org/2000/xmlns/ "
                      "xmlns=http://www.w3.org/2000/xmlns/ "
                      "xml:lang=http://www.w3.org/XML/1998/namespace w->urn:w",
                      "w:p=urn:w|p w:id=urn:w plain= w->urn:w",
                      "inner=urn:default|inner w->urn:w",
                      "x:q=urn:x|q xmlns:x=http://www.w3.org/2000/xmlns/ "
                      "xmlns:w=http://www.w3.org/2000/xmlns/ w->urn:other",
                      "w:r=urn:other|r w->urn:other",
                      "w:t=urn:w|t xmlns=http://www.w3.org/2000/xmlns/ w->urn:w",
                      "bare=|bare w->urn:w",
                  }));
}

TEST(Reader, EndEventsKeepTheirScopeAndEmptyElementsReleaseTheirs) {
  // The prefix p is bound to urn:1 by the outer element and to urn:2 by the empty one. An empty
  // tag has no end event to close its scope, so its binding must hold while it is current and be
  // gone at the next event.
  Reader reader("<a xmlns:p='urn:1'><p:b xmlns:p='urn:2'/><p:c/></a>");
  reader.next();
  const auto& b = reader.next();
  // The checks on `b` come before the next call to next(), because the reference is to an event of
  // the reader and not to a copy.
  EXPECT_EQ(b.ns, "urn:2");
  EXPECT_EQ(reader.lookup("p"), "urn:2");
  const auto& c = reader.next();
  EXPECT_EQ(c.ns, "urn:1");
  const auto& end = reader.next();
  ASSERT_EQ(end.kind, Kind::end);
  // The element has no prefix and there is no default namespace, so the binding of p does not
  // affect its own name.
  EXPECT_EQ(end.ns, "");
  EXPECT_EQ(reader.lookup("p"), "urn:1");  // still a's scope at its own end tag
  // At its end event the element still counts as open; it leaves the list with the event after it.
  EXPECT_EQ(reader.open_elements().size(), 1u);
  // This moves to eof, where the scope of the last element is closed. The prefix xml stays bound
  // without a declaration, as the XML namespaces standard requires.
  reader.next();
  EXPECT_EQ(reader.lookup("p"), std::nullopt);
  EXPECT_EQ(reader.lookup("xml"), "http://www.w3.org/XML/1998/namespace");
}

TEST(Reader, ManyDeclarationsInScopeDoNotSlowLookupsDown) {
  // A hostile tag binding 100,000 prefixes and using each once: with a
  // linear search per lookup this would take minutes, not milliseconds.
  std::string xml = "<a";
  for (int i = 0; i < 100000; ++i)
    xml += " xmlns:p" + std::to_string(i) + "='urn:" + std::to_string(i) + "'";
  for (int i = 0; i < 100000; ++i) xml += " p" + std::to_string(i) + ":x=''";
  xml += "/>";
  Options many;
  // The tag has 100,000 declarations and 100,000 prefixed attributes, so it meets the limit of
  // 200,000 exactly and must still be accepted.
  many.max_attributes = 200000;
  Reader reader(xml, many);
  const auto& e = reader.next();
  ASSERT_EQ(e.kind, Kind::empty) << reader.error().text();
  EXPECT_EQ(e.attributes.back().ns, "urn:99999");
  // The prefix is given in a string of its own, apart from the input, so the lookup has to compare
  // characters and not positions in the source.
  EXPECT_EQ(reader.lookup(std::string("p5")), "urn:5");
}

// An ordinary attribute value is reported as written, but a namespace name is compared by its
// meaning, so the reader has to decode the reference in the declaration: the result holds a plain
// "&".
TEST(Reader, DecodesNamespaceUrisWrittenWithReferences) {
  Reader reader("<p:a xmlns:p='urn:a&amp;b'/>");
  EXPECT_EQ(reader.next().ns, "urn:a&b");
}

// With namespaces off, an undeclared prefix is no error and a name with two colons is accepted.
// The name is still split into prefix and local part, while the namespace stays empty.
TEST(Reader, WithoutNamespacesAnyPrefixIsAName) {
  Options bare;
  bare.namespaces = false;
  Reader reader("<wp:anchor r:id='x'><a:b:c/></wp:anchor>", bare);
  const auto& a = reader.next();
  ASSERT_EQ(a.kind, Kind::start);
  EXPECT_EQ(a.prefix, "wp");
  EXPECT_EQ(a.local, "anchor");
  EXPECT_EQ(a.ns, "");
  EXPECT_EQ(reader.next().name, "a:b:c");
  EXPECT_EQ(reader.next().kind, Kind::end);
}

TEST(Reader, DecodesReferencesIntoTextOnRequest) {
  Options decoding;
  decoding.decode_references = true;
  // Decoded references join the text around them, so one event covers what would otherwise be
  // several. Its range still counts source bytes: the 24 bytes from "x" to "&unknown;" give 3-27,
  // though the decoded text is shorter. A reference that cannot be decoded stays as written, and
  // decoding works at depth 0 too.
  EXPECT_EQ(events("<a>x &amp; y&#160;&unknown;</a>&lt;", decoding),
            (Lines{
                "start a 0-3 d0",
                "text 'x & y\xC2\xA0&unknown;' 3-27 d1",
                "end a 27-31 d0",
                "text '<' 31-35 d0",
                "eof 35-35 d0",
            }));
}

TEST(Reader, ReportsReferencesItCannotDecodeAsWritten) {
  // A reference that decodes has its character as the text; these have their whole source instead,
  // with "&" and ";". The character 1 is not allowed in XML 1.0, D800 is a surrogate, and `ent` is
  // not predefined, yet none of them stops the reader.
  EXPECT_EQ(events("<a>&ent;&#1;&#xD800;</a>"), (Lines{
                                                    "start a 0-3 d0",
                                                    "ref ent '&ent;' 3-8 d1",
                                                    "ref #1 '&#1;' 8-12 d1",
                                                    "ref #xD800 '&#xD800;' 12-20 d1",
                                                    "end a 20-24 d0",
                                                    "eof 24-24 d0",
                                                }));
}

// If the entities were expanded, lol1 would stand for 10 copies of "lol", lol2 for 100 and lol9
// for 10 to the power of 9, about three billion characters. The expected text stays at the six
// characters of the reference itself.
TEST(Reader, NeverExpandsEntitiesADoctypeDeclares) {
  std::string laughs =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n <!ENTITY lol \"lol\">\n"
      " <!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n";
  for (int i = 2; i <= 9; ++i) {
    laughs += " <!ENTITY lol" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) laughs += "&lol" + std::to_string(i - 1) + ";";
    laughs += "\">\n";
  }
  laughs += "]>\n<lolz>&lol9;</lolz>";
  // Both modes must agree on the text although it arrives differently: as a ref event without
  // decoding and as a text event with it.
  for (bool decode : {false, true}) {
    Options options;
    options.decode_references = decode;
    Reader reader(laughs, options);
    std::string text;
    std::size_t doctypes = 0;
    for (;;) {
      const auto& e = reader.next();
      ASSERT_NE(e.kind, Kind::error) << reader.error().text();
      if (e.kind == Kind::eof) break;
      if (e.kind == Kind::doctype) ++doctypes;
      // The depth test leaves out the line breaks after the declaration and the doctype, which are
      // text events at depth 0 and would otherwise be part of the collected text.
      if (e.depth > 0 && (e.kind == Kind::text || e.kind == Kind::ref)) text += e.text;
    }
    EXPECT_EQ(doctypes, 1u);
    EXPECT_EQ(text, "&lol9;");
  }
}

TEST(Reader, StepsOverQuotedAndCommentedBracketsInADoctype) {
  // A closing bracket or ">" stands in four places where it must not end the doctype: the quoted
  // system identifier, the comment, the processing instruction and the quoted entity value. A
  // plain search for "]>" would stop inside the comment.
  const std::string xml = "<!DOCTYPE d SYSTEM \"a>b\" [<!-- ]> --><?p ]>?><!ENTITY e ']>'>]><d/>";
  Reader reader(xml);
  const auto& e = reader.next();
  ASSERT_EQ(e.kind, Kind::doctype) << reader.error().text();
  // The 4 is the length of "<d/>", so the doctype must reach exactly to the root element. Its text
  // keeps the final "]" but not the ">" after it.
  EXPECT_EQ(e.range.end, xml.size() - 4);
  EXPECT_EQ(e.text, "d SYSTEM \"a>b\" [<!-- ]> --><?p ]>?><!ENTITY e ']>'>]");
  EXPECT_EQ(reader.next().name, "d");
}

// Elements left unclosed are not an error for the reader: it reports eof, and a caller that needs
// a complete document has to check the depth or the open list. The empty c does not appear, since
// it was closed by its own tag.
TEST(Reader, EndOfInputListsTheElementsLeftOpen) {
  Reader reader("<a><b x='1'>text<c/>");
  const orvel_xml::Event* e;
  // The pointer is set again on each turn, so after the loop it refers to the event that ended it.
  do e = &reader.next();
  while (e->kind != Kind::eof && e->kind != Kind::error);
  ASSERT_EQ(e->kind, Kind::eof);
  EXPECT_EQ(e->depth, 2u);
  const auto open = reader.open_elements();
  ASSERT_EQ(open.size(), 2u);
  EXPECT_EQ(open[0].name, "a");
  // `begin` is the offset of the start tag's "<": 0 for a, and 3 for b, which follows the three
  // bytes of "<a>".
  EXPECT_EQ(open[0].begin, 0u);
  EXPECT_EQ(open[1].name, "b");
  EXPECT_EQ(open[1].begin, 3u);
  EXPECT_EQ(reader.next().kind, Kind::eof);  // and stays there
}

TEST(Reader, SkipGivesTheWholeElementsBytes) {
  const std::string xml = "<r><a><b/>t<c></c></a>tail<e/></r>";
  Reader reader(xml);
  reader.next();
  ASSERT_EQ(reader.next().name, "a");
  // Called at a start event, skip() runs through everything nested to the matching end tag and
  // gives one range from the first "<" to the last ">". Here that is 19 bytes, 3-22. The reader
  // then stands on the end event, so the next one is the text after the element.
  const auto range = reader.skip();
  ASSERT_TRUE(range);
  EXPECT_EQ(xml.substr(range->begin, range->size()), "<a><b/>t<c></c></a>");
  EXPECT_EQ(reader.event().kind, Kind::end);
  EXPECT_EQ(reader.next().text, "tail");
  ASSERT_EQ(reader.next().kind, Kind::empty);
  // An empty element is already complete, so skipping it gives the range of its own tag and the
  // next event is the one after it.
  const auto empty = reader.skip();
  ASSERT_TRUE(empty);
  EXPECT_EQ(xml.substr(empty->begin, empty->size()), "<e/>");
  EXPECT_EQ(reader.next().name, "r");
  EXPECT_FALSE(reader.skip());  // not at a start tag
}

TEST(Reader, SkipStopsAtAnErrorOrTheEnd) {
  // A failed skip gives no range but leaves the reader on the event that stopped it, so the caller
  // can tell a cut-off document (eof) from a malformed one (error).
  Reader cut("<a><b>");
  cut.next();
  EXPECT_FALSE(cut.skip());
  EXPECT_EQ(cut.event().kind, Kind::eof);
  Reader bad("<a><b></c></a>");
  bad.next();
  EXPECT_FALSE(bad.skip());
  EXPECT_EQ(bad.event().kind, Kind::error);
}

TEST(Reader, AnElementMayNestExactlyToTheDepthLimit) {
  Options options;
  // The limit counts the element itself: c is the third level and must pass both as an empty tag
  // and as a pair of tags.
  options.max_depth = 3;
  EXPECT_EQ(events("<a><b><c/></b></a>", options).back(), "eof 18-18 d0");
  EXPECT_EQ(events("<a><b><c></c></b></a>", options).back(), "eof 21-21 d0");
}

TEST(Reader, AcceptsInputExactlyAtTheSizeLimit) {
  Options options;
  // The limit is inclusive, so four bytes of input pass a limit of 4.
  options.max_size = 4;
  EXPECT_EQ(events("<a/>", options).back(), "eof 4-4 d0");
}

TEST(Reader, EveryPrefixOfADocumentEndsCleanly) {
  // Cut anywhere, a document gives events and then eof or an error, never
  // a read outside the input (AddressSanitizer watches the fuzz runs).
  const std::string xml =
      "<?xml version='1.0'?><!DOCTYPE x [<!ENTITY a 'b'>]><w:d xmlns:w='urn:w'>"
      "<w:p w:a=\"&amp;\">t&#233;xt \xC3\xA9<![CDATA[c]]><!--n--><?p i?></w:p></w:d>";
  // The range includes both ends, so the empty input and the whole document are tried as well.
  // Each call also runs the range checks in events() on the events before the cut.
  for (std::size_t n = 0; n <= xml.size(); ++n) {
    const auto lines = events(std::string_view(xml).substr(0, n));
    const std::string& last = lines.back();
    EXPECT_TRUE(last.starts_with("eof") || last.starts_with("error")) << n;
  }
}

TEST(Unescape, DecodesThePredefinedEntitiesAndCharacterReferencesOnly) {
  struct Case {
    const char* raw;
    const char* text;
  };
  // Whatever does not decode is copied unchanged, including its "&". That covers characters XML
  // refuses, a value past the last code point 10FFFF, an unknown name, missing or wrong digits and
  // a missing semicolon. The twenty-digit number does not fit in 64 bits, so it must not wrap
  // round to some valid character.
  const Case cases[] = {
      {"a &lt;b&gt; &amp; &quot;c&quot; &apos;", "a <b> & \"c\" '"},
      {"&#65;&#x42;&#x1F600;", "AB\xF0\x9F\x98\x80"},
      {"&#0;&#x1;&#xFFFE;&#xD800;&#x110000;", "&#0;&#x1;&#xFFFE;&#xD800;&#x110000;"},
      {"&#9;&#10;&#13;", "\t\n\r"},
      {"&nbsp; & &; &#; &#x; &#12a; &amp", "&nbsp; & &; &#; &#x; &#12a; &amp"},
      {"&#99999999999999999999;", "&#99999999999999999999;"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(orvel_xml::unescape(c.raw), c.text) << c.raw;
  }
  EXPECT_EQ(orvel_xml::unescape_strict("x&amp;y"), "x&y");
  // The strict form gives no result at all where unescape() would keep the unknown reference or
  // the bare "&" as text.
  EXPECT_EQ(orvel_xml::unescape_strict("x&nbsp;y"), std::nullopt);
  EXPECT_EQ(orvel_xml::unescape_strict("x & y"), std::nullopt);
  // decode_reference() takes what stands between "&" and ";", without either of them.
  EXPECT_EQ(orvel_xml::decode_reference("#x20AC"), U'\u20AC');
  EXPECT_EQ(orvel_xml::decode_reference("lol9"), std::nullopt);
}

}  // namespace
