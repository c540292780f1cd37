// Word document properties: the exact core.xml and app.xml written, and the
// creator and creation time read back from parts written by others.
#include "orvel_docprops/docprops.h"

#include <gtest/gtest.h>

#include <string>

#include "orvel_xml/reader.h"

namespace {

using orvel_docprops::CoreFacts;
using orvel_docprops::CoreProps;
using orvel_docprops::new_app_xml;
using orvel_docprops::new_core_xml;
using orvel_docprops::read_core_xml;

// Whole parts are compared as one string, so nothing, not even a line break, may stand between
// this declaration and the root tag.
const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
// The declarations follow the order in which new_core_xml adds them. dcmitype belongs here
// although no element written uses that prefix.
const std::string kRoot =
    "<cp:coreProperties "
    "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
    "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";

// The expected order is the writer's, not that of the fields in CoreProps, where `modified` comes
// first. The created time carries both a fraction and an offset, passes has_time_shape and is
// therefore written unchanged.
TEST(WriteCore, WritesEveryGivenPropertyInItsPlace) {
  CoreProps p;
  p.modified = "2026-03-01T10:00:00Z";
  p.title = "Annual report";
  p.creator = "Ann";
  p.created = "2025-01-02T03:04:05.5+01:00";
  p.last_modified_by = "Bob";
  EXPECT_EQ(new_core_xml(p),
            kHead + kRoot +
                "<dc:title>Annual report</dc:title><dc:creator>Ann</dc:creator>"
                "<cp:lastModifiedBy>Bob</cp:lastModifiedBy>"
                "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2025-01-02T03:04:05.5+01:00"
                "</dcterms:created>"
                "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">2026-03-01T10:00:00Z"
                "</dcterms:modified></cp:coreProperties>");
}

// Unset title, creator and created leave no element at all, while lastModifiedBy remains as a
// start and end tag pair rather than a self-closing tag.
TEST(WriteCore, WithOnlyATimeWritesAnEmptyLastModifiedBy) {
  CoreProps p;
  p.modified = "2026-03-01T10:00:00Z";
  EXPECT_EQ(new_core_xml(p), kHead + kRoot +
                                 "<cp:lastModifiedBy></cp:lastModifiedBy>"
                                 "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">"
                                 "2026-03-01T10:00:00Z</dcterms:modified></cp:coreProperties>");
}

TEST(WriteCore, ACreatedTimeWithoutTheShapeOfATimeGivesWayToTheModifiedTime) {
  // In turn: no zone, no date at all, empty text, a dot without digits, and an offset without its
  // colon.
  for (const char* created : {"2025-01-02T03:04:05", "yesterday", "", "2025-01-02T03:04:05.Z",
                              "2025-01-02T03:04:05+0100"}) {
    CoreProps p;
    p.modified = "2026-03-01T10:00:00Z";
    p.created = created;
    const std::string xml = new_core_xml(p);
    // The pattern includes the closing tag of created because the same time also stands in
    // dcterms:modified, where a search for the time alone would find it.
    EXPECT_NE(xml.find(">2026-03-01T10:00:00Z</dcterms:created>"), std::string::npos) << created;
  }
  // A date of ten characters is accepted before any time part is looked at, so the modification
  // time does not step in.
  CoreProps dated;
  dated.modified = "2026-03-01T10:00:00Z";
  dated.created = "2025-01-02";
  EXPECT_NE(new_core_xml(dated).find(">2025-01-02</dcterms:created>"), std::string::npos);
}

TEST(WriteCore, EscapesValuesAndDropsWhatXmlCannotCarry) {
  CoreProps p;
  p.modified = "2026-03-01T10:00:00Z";
  // Byte 01 is a control character XML 1.0 does not allow, and FF never occurs in UTF-8. Both must
  // vanish without taking the closing bracket before them along. The expected text also fixes that
  // quotes and apostrophes are escaped in element text, where XML would allow them bare.
  p.title = "Tom & \"Jerry\" <'s>\x01\xFF";
  const std::string xml = new_core_xml(p);
  EXPECT_NE(xml.find("<dc:title>Tom &amp; &quot;Jerry&quot; &lt;&apos;s&gt;</dc:title>"),
            std::string::npos)
      << xml;
}

TEST(WriteApp, NamesTheApplication) {
  // The ampersand shows that the application name passes through the writer's escaping.
  EXPECT_EQ(
      new_app_xml("RuvivUdod & friends"),
      kHead +
          "<Properties "
          "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
          "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
          "<Application>RuvivUdod &amp; friends</Application></Properties>");
}

TEST(ReadCore, ReadsBackWhatItWrites) {
  CoreProps p;
  p.modified = "2026-03-01T10:00:00Z";
  // The brackets and the ampersand must be escaped on the way out and decoded on the way in, and
  // the two-byte letters must survive both.
  p.creator = "Åsa <Ö> & co";
  p.created = "2025-01-02T03:04:05Z";
  const CoreFacts f = read_core_xml(new_core_xml(p));
  EXPECT_EQ(f.creator, "Åsa <Ö> & co");
  EXPECT_EQ(f.created, "2025-01-02T03:04:05Z");
}

// A core part with `children` inside a root that declares `declarations`.
std::string core(const std::string& declarations, const std::string& children) {
  // Both arguments go in as raw markup, so a case can add declarations, CDATA or mismatched tags.
  return "<?xml version=\"1.0\"?><cp:coreProperties " + declarations + ">" + children +
         "</cp:coreProperties>";
}

// No default namespace is declared, so an unprefixed name matches nothing unless a case adds one.
// The single quotes give the reader the other quoting style from the one in kRoot.
const std::string kDeclared =
    "xmlns:cp='http://schemas.openxmlformats.org/package/2006/metadata/core-properties' "
    "xmlns:dc='http://purl.org/dc/elements/1.1/' xmlns:dcterms='http://purl.org/dc/terms/'";

TEST(ReadCore, FindsTheFactsByNamespaceThroughTheRootsDeclarations) {
  // An empty creator or created means the fact must not be reported; `what` labels a failure.
  struct Case {
    const char* what;
    std::string xml;
    std::string creator;
    std::string created;
  };
  // Some results follow from how read_core_xml tracks depth and state. In the reference case,
  // "A&B" and " C" arrive as text directly inside the creator, CDATA is an event kind that is not
  // collected, and "nested" lies one level too deep. With &undeclared; the whole prefix map is
  // lost, so even the well-declared dc no longer matches. The part cut short has already yielded
  // Ann, but the root is still open at the end of input, so the result is empty.
  const Case cases[] = {
      {"usual prefixes",
       core(kDeclared,
            "<dc:creator> Ann </dc:creator><dcterms:created>2020-05-06T07:08:09Z"
            "</dcterms:created>"),
       "Ann", "2020-05-06T07:08:09Z"},
      {"another prefix declared on the root",
       core(kDeclared + " xmlns:e='http://purl.org/dc/elements/1.1/'",
            "<e:creator>Ann</e:creator>"),
       "Ann", ""},
      {"the default namespace declared on the root",
       core(kDeclared + " xmlns='http://purl.org/dc/elements/1.1/'", "<creator>Ann</creator>"),
       "Ann", ""},
      {"a prefix declared only on the element",
       core(kDeclared, "<e:creator xmlns:e='http://purl.org/dc/elements/1.1/'>Ann</e:creator>"), "",
       ""},
      {"the right name in another namespace",
       core(kDeclared, "<cp:creator>Ann</cp:creator><dc:created>2020-01-01</dc:created>"), "", ""},
      {"a creator deeper than the root's children",
       core(kDeclared, "<cp:x><dc:creator>Ann</dc:creator></cp:x>"), "", ""},
      {"references decoded, CDATA and nested text left out",
       core(kDeclared, "<dc:creator>A&amp;B&#x20;C<![CDATA[cdata]]><x>nested</x></dc:creator>"),
       "A&B C", ""},
      {"a later creator replaces an earlier one",
       core(kDeclared, "<dc:creator>Ann</dc:creator><dc:creator>Bob</dc:creator>"), "Bob", ""},
      {"a created word is not kept, an earlier time stays",
       core(kDeclared,
            "<dcterms:created>2020-01-01</dcterms:created>"
            "<dcterms:created>soon</dcterms:created>"),
       "", "2020-01-01"},
      {"a created date alone is kept",
       core(kDeclared, "<dcterms:created> 2020-01-01 </dcterms:created>"), "", "2020-01-01"},
      {"a root whose declarations cannot be read binds nothing",
       core(kDeclared + " xmlns:z='&undeclared;'", "<dc:creator>Ann</dc:creator>"), "", ""},
      {"a doctype anywhere gives nothing",
       "<!DOCTYPE x><cp:coreProperties " + kDeclared +
           "><dc:creator>Ann</dc:creator>"
           "</cp:coreProperties>",
       "", ""},
      {"a doctype after the facts gives nothing",
       core(kDeclared, "<dc:creator>Ann</dc:creator>") + "<!DOCTYPE x>", "", ""},
      {"an XML error gives nothing", core(kDeclared, "<dc:creator>Ann</dc:creator><a></b>"), "",
       ""},
      {"a part cut short gives nothing",
       "<cp:coreProperties " + kDeclared + "><dc:creator>Ann</dc:creator>", "", ""},
      {"empty text", "", "", ""},
  };
  for (const Case& c : cases) {
    const CoreFacts f = read_core_xml(c.xml);
    // Both facts are compared in each case, so one reported where none belongs fails as well.
    EXPECT_EQ(f.creator, c.creator) << c.what;
    EXPECT_EQ(f.created, c.created) << c.what;
  }
}

TEST(ReadCore, KeepsTheFirst255CharactersOfATrimmedCreator) {
  std::string name;
  // One-byte and two-byte letters alternate so that counting bytes and counting characters give
  // different results: the first 255 characters are 128 a's and 127 é's, 382 bytes in all.
  for (int i = 0; i < 300; ++i) name += (i % 2) ? "é" : "a";
  // The line break and spaces in front would cost three characters if the cut came before the
  // trimming.
  const CoreFacts f = read_core_xml(core(kDeclared, "<dc:creator>\n  " + name + "  </dc:creator>"));
  std::string expected;
  for (int i = 0; i < 255; ++i) expected += (i % 2) ? "é" : "a";
  EXPECT_EQ(f.creator, expected);
}

TEST(Prefixes, MapsTheDeclarationsOfATag) {
  orvel_xml::Options bare;
  // With namespace handling off, the reader leaves names as written, which is the form `prefixes`
  // looks for.
  bare.namespaces = false;
  orvel_xml::Reader reader("<r xmlns='urn:d' xmlns:a='urn:a&amp;b' a:x='1' other='2'/>", bare);
  // The first event is the tag itself, as no XML declaration precedes it. Of its four attributes
  // only the two declarations may reach the map; a:x has a prefix but declares nothing.
  const auto bound = orvel_docprops::prefixes(reader.next());
  ASSERT_TRUE(bound);
  EXPECT_EQ(*bound, (std::map<std::string, std::string>{{"", "urn:d"}, {"a", "urn:a&b"}}));
}

}  // namespace
