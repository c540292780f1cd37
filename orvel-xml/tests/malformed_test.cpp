// Malformed and hostile inputs: each stops the reader with the right error
// at the right byte, after handing out the events before it.
#include <gtest/gtest.h>

#include <string>

#include "orvel_xml/reader.h"

namespace {

using orvel_xml::Code;
using orvel_xml::Kind;
using orvel_xml::Options;
using orvel_xml::Reader;

// One row of the table: an input, the error it must end in and the zero-based byte that error must
// name. `options` has a default, so only rows that need a limit or a mode give it.
struct Case {
  const char* what;
  // A std::string rather than a C string, because some inputs hold NUL bytes; those rows pass an
  // explicit length, without which the text would end at the first NUL.
  std::string xml;
  Code code;
  std::size_t offset;
  Options options = {};
};

// Small limits like these let a short input cross them; the defaults are tested with generated
// input.
Options depth(std::size_t n) {
  Options o;
  o.max_depth = n;
  return o;
}

Options size(std::size_t n) {
  Options o;
  o.max_size = n;
  return o;
}

Options attributes(std::size_t n) {
  Options o;
  o.max_attributes = n;
  return o;
}

// An element with `n` attributes of 10 bytes each: " a00000=''".
std::string many_attributes(std::size_t n) {
  std::string s = "<e";
  for (std::size_t i = 0; i < n; ++i) {
    // Padding to five digits keeps each attribute at 10 bytes, so a row can compute its offset. It
    // holds for `n` up to 100000; beyond that the subtraction would wrap.
    std::string digits = std::to_string(i);
    s += " a" + std::string(5 - digits.size(), '0') + digits + "=''";
  }
  return s + "/>";
}

// Runs a row with references decoded, to show that a bare "&" is refused at the same byte in that
// mode too.
Options decoding() {
  Options o;
  o.decode_references = true;
  return o;
}

// The elements are never closed, which does not matter while the depth limit stops the reader
// first. At 3 bytes each, the 1025th tag starts at 1024 * 3 = 3072.
std::string deep(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += "<e>";
  return s;
}

// The offset follows the kind of fault. A construct that never ends is reported where it starts:
// in "<a><b" the cut tag begins at 3. A wrong name, character or reference is reported at its own
// first byte, and a repeated attribute at the repeat: in "<a x='1' y='2' x='3'/>" the second x is
// at 15. A limit is reported at the first thing beyond it: with two attributes allowed, the third
// name at 13; with 10 bytes allowed, byte 10. For 4097 attributes that is 2 for "<e", 4096 * 10
// for those allowed and 1 for the space.
const Case kCases[] = {
    {"unclosed start tag", "<a><b", Code::unterminated_tag, 3},
    {"start tag cut inside an attribute", "<a x='1' y", Code::unterminated_tag, 0},
    {"unclosed end tag", "<a></a", Code::unterminated_tag, 3},
    {"lone <", "<a>x<", Code::unterminated_tag, 4},
    {"mismatched end tag", "<a><b></a>", Code::mismatched_end_tag, 6},
    {"end tag with nothing open", "<a/></a>", Code::unmatched_end_tag, 4},
    {"end tag with an attribute", "<a></a b='1'>", Code::bad_tag, 7},
    {"slash not closing the tag", "<a/ >", Code::bad_tag, 2},
    {"space before the element name", "< a/>", Code::bad_name, 1},
    {"digit starting an element name", "<1a/>", Code::bad_name, 1},
    {"end tag without a name", "<a></>", Code::bad_name, 5},
    {"attribute without a value", "<a x/>", Code::bad_attribute, 4},
    {"unquoted attribute value", "<a x=1/>", Code::bad_attribute, 5},
    {"attributes without space between", "<a x='1'y='2'/>", Code::bad_attribute, 8},
    {"attribute value never closing", "<a x=\"1/>", Code::bad_attribute, 5},
    {"stray character in a tag", "<a x='1' =/>", Code::bad_attribute, 9},
    {"duplicate attribute", "<a x='1' y='2' x='3'/>", Code::duplicate_attribute, 15},
    {"duplicate attribute among many",
     "<a a0='' a1='' a2='' a3='' a4='' a5='' a6='' a7='' a8='' a9='' b0='' b1='' b2='' b3='' b4=''"
     " b5='' b6='' a3=''/>",
     Code::duplicate_attribute, 105},
    {"one attribute through two prefixes", "<a xmlns:p='urn:u' xmlns:q='urn:u' p:x='1' q:x='2'/>",
     Code::duplicate_attribute, 43},
    {"< in an attribute value", "<a x='a<b'/>", Code::lt_in_attribute, 7},
    {"bare & in an attribute value", "<a x='a & b'/>", Code::bad_reference, 8},
    {"bare & in text", "<a>fish & chips</a>", Code::bad_reference, 8},
    {"bare & in decoded text", "<a>fish & chips</a>", Code::bad_reference, 8, decoding()},
    {"empty character reference", "<a>&#;</a>", Code::bad_reference, 3},
    {"hex reference without digits", "<a>&#x;</a>", Code::bad_reference, 3},
    {"reference with a space", "<a>&am p;</a>", Code::bad_reference, 3},
    {"reference cut by the end", "<a>&amp", Code::bad_reference, 3},
    {"unterminated comment", "<a><!-- x</a>", Code::unterminated_comment, 3},
    {"double hyphen in a comment", "<!-- a -- b -->", Code::bad_comment, 7},
    {"comment ending in three hyphens", "<!-- a --->", Code::bad_comment, 7},
    {"unterminated CDATA", "<a><![CDATA[x</a>", Code::unterminated_cdata, 3},
    {"unterminated processing instruction", "<a><?pi x</a>", Code::unterminated_pi, 3},
    {"processing instruction without target", "<? x?>", Code::bad_name, 2},
    {"unterminated DOCTYPE", "<!DOCTYPE a [<!ENTITY x '>'>", Code::unterminated_doctype, 0},
    {"DOCTYPE with an unclosed literal", "<!DOCTYPE a SYSTEM 'x>", Code::unterminated_doctype, 0},
    {"unknown declaration", "<!ELEMENT a ANY>", Code::bad_markup, 0},
    {"cut-off declaration", "<a/><!DOC", Code::bad_markup, 4},
    {"undeclared element prefix", "<a><p:b/></a>", Code::undeclared_prefix, 4},
    {"undeclared attribute prefix", "<a p:x='1'/>", Code::undeclared_prefix, 3},
    {"prefix used outside its scope", "<a><b xmlns:p='urn:p'/><p:c/></a>", Code::undeclared_prefix,
     24},
    {"name with two colons", "<a:b:c xmlns:a='u'/>", Code::bad_name, 1},
    {"name ending in a colon", "<a:/>", Code::bad_name, 1},
    {"prefix bound to nothing", "<a xmlns:p=''/>", Code::bad_namespace, 3},
    {"xml prefix rebound", "<a xmlns:xml='urn:x'/>", Code::bad_namespace, 3},
    {"xmlns prefix declared", "<a xmlns:xmlns='urn:x'/>", Code::bad_namespace, 3},
    {"depth over the limit", "<a><b><c><d/></c></b></a>", Code::too_deep, 9, depth(3)},
    {"depth over the default limit", deep(1025), Code::too_deep, 3072},
    {"attributes over the limit", "<a x='' y='' z=''/>", Code::too_many_attributes, 13,
     attributes(2)},
    {"attributes over the default limit", many_attributes(4097), Code::too_many_attributes,
     2 + 4096 * 10 + 1},
    {"size over the limit", "<a>0123456</a>", Code::too_large, 10, size(10)},
    {"truncated UTF-8 in text", "<a>\xE2\x82</a>", Code::bad_encoding, 3},
    {"truncated UTF-8 at the end", "<a/>\xC3", Code::bad_encoding, 4},
    {"invalid UTF-8 in a name", "<a\xFF/>", Code::bad_encoding, 2},
    {"overlong UTF-8", "<a>\xC0\xAF</a>", Code::bad_encoding, 3},
    {"surrogate encoded in UTF-8", "<a>\xED\xA0\x80</a>", Code::bad_encoding, 3},
    {"U+FFFE", "<a>\xEF\xBF\xBE</a>", Code::bad_character, 3},
    {"NUL byte in text", std::string("<a>x\0y</a>", 10), Code::bad_character, 4},
    {"NUL byte in an attribute", std::string("<a x='\0'/>", 10), Code::bad_character, 6},
    {"control character in a comment", "<!-- \x01 -->", Code::bad_character, 5},
    {"UTF-16 input", std::string("\xFF\xFE<\0a\0/\0>\0", 10), Code::utf16, 0},
};

// Drives a fresh reader through each row until it reports an error or the end. Reaching the end
// also leaves the loop, so an input that is wrongly accepted fails the checks below instead of
// hanging the test.
TEST(Malformed, EachInputStopsWithItsErrorAtItsByte) {
  for (const Case& c : kCases) {
    Reader reader(c.xml, c.options);
    std::size_t last_end = 0;
    for (;;) {
      const auto& e = reader.next();
      if (e.kind == Kind::error || e.kind == Kind::eof) break;
      last_end = e.range.end;
    }
    const auto& err = reader.error();
    EXPECT_EQ(reader.event().kind, Kind::error) << c.what;
    // Compared as integers so that a failure prints readable numbers; the error text is added for
    // the same reason.
    EXPECT_EQ(static_cast<int>(err.code), static_cast<int>(c.code)) << c.what << ": " << err.text();
    EXPECT_EQ(err.offset, c.offset) << c.what << ": " << err.text();
    EXPECT_FALSE(err.message.empty()) << c.what;
    // Events before the fault were handed out; none reached past it.
    EXPECT_LE(last_end, err.offset) << c.what;
    // The error stays.
    EXPECT_EQ(reader.next().kind, Kind::error) << c.what;
  }
}

// The message carries two positions: 18, where <w:r> was opened after the 17-byte start tag and
// the line feed, and 23, where the end tag that does not match begins.
TEST(Malformed, MessagesNameWhatWasWrong) {
  Reader reader("<w:p xmlns:w='u'>\n<w:r></w:p>");
  while (reader.next().kind != Kind::error) {
  }
  EXPECT_EQ(reader.error().text(),
            "the end tag </w:p> does not match <w:r> opened at byte 18 at byte 23");
}

TEST(Malformed, AnEncodingFaultFarAheadDoesNotHoldBackEarlierEvents) {
  // The encoding is checked ahead in chunks; events before the bad byte are
  // still given, and the event holding it fails.
  std::string xml = "<a>";
  for (int i = 0; i < 20000; ++i) xml += "<b>text</b>";
  // The position of the "x" in the last element, 3 bytes past its "<b>"; the bad byte is the next
  // one, hence `bad + 1` below.
  const std::size_t bad = xml.size() + 3;
  xml += "<b>x\xFFy</b></a>";
  Reader reader(xml);
  std::size_t elements = 0;
  while (true) {
    const auto& e = reader.next();
    if (e.kind == Kind::error || e.kind == Kind::eof) break;
    if (e.kind == Kind::start) ++elements;
  }
  // The root, the 20000 good elements and the last <b>, whose start tag comes before the bad byte
  // and so is still delivered.
  EXPECT_EQ(elements, 20002u);
  EXPECT_EQ(reader.error().code, Code::bad_encoding);
  EXPECT_EQ(reader.error().offset, bad + 1);
}

// With the check off, a byte that is not UTF-8 and a NUL both come through as ordinary text, and
// reading goes on to the end tag.
TEST(Malformed, CheckingTheEncodingCanBeLeftToTheCaller) {
  Options lenient;
  lenient.check_encoding = false;
  // The length of 9 is needed to keep the NUL and what follows it; the expected text below gives
  // its length of 2 for the same reason.
  const std::string xml("<a>\xFF\0</a>", 9);
  Reader reader(xml, lenient);
  reader.next();
  EXPECT_EQ(reader.next().text, std::string("\xFF\0", 2));
  EXPECT_EQ(reader.next().kind, Kind::end);
}

}  // namespace
