/*
 * Checks how the settings part of a document is taken apart and put together again. read turns the
 * part into a KeptSettings record of root attributes and named items, with inspect, rank and
 * ident_ok tested as the smaller rules, and assemble writes a record back as a part. An item with
 * empty text is a marker: it holds the place of the form lock or of the even-and-odd-headers flag,
 * whose values are passed to assemble separately. The last test joins the steps on real documents,
 * from read through JSON and assemble to a second read.
 */
#include "docx_settings/settings.h"

#include <gtest/gtest.h>

#include "corpus.h"
#include "docx_model/json.h"
#include "docx_ns/prefixes.h"
#include "orvel_xml/reader.h"

namespace {

using namespace orvel_docx::docx_settings;
using orvel_docx::docx_model::KeptSettings;

// These are five declarations, the number that the later checks on attrs count from.
const std::string kDecls = "xmlns:w=\"" + std::string(kMainUri) + "\" xmlns:m=\"" +
                           std::string(kMathUri) + "\" xmlns:w14=\"" + std::string(kW14Uri) +
                           "\" xmlns:w15=\"" + std::string(kW15Uri) + "\" xmlns:mc=\"" +
                           std::string(kCompatibilityUri) + "\"";

// root_attrs is appended directly to the declarations, so it must begin with a space when it is
// not empty.
std::string settings(std::string_view children, std::string_view root_attrs = "") {
  return "<?xml version=\"1.0\"?>\n<w:settings " + kDecls + std::string(root_attrs) + ">" +
         std::string(children) + "</w:settings>";
}

std::vector<std::string> names(const KeptSettings& kept) {
  std::vector<std::string> out;
  for (const auto& item : kept.items) out.push_back(item.first);
  return out;
}

TEST(Settings, KeepsTheChildrenThatPassAndDropsTheRest) {
  // One part mixes children that pass with children that do not, since a rejected child must cost
  // only itself and leave the others in place.
  const auto kept = read(settings(
      "<w:zoom w:percent=\"120\"/><w:zoom w:percent=\"50\"/>"
      "<w:attachedTemplate r:id=\"rId1\"/><w:mailMerge/><w:writeProtection/><w:updateFields/>"
      "<w:shapeDefaults/><w:hdrShapeDefaults/>"
      "<mc:AlternateContent/><w15:collapsed/><w15:defaultImageDpi w:val=\"1\"/>"
      "<w14:docId w14:val=\"1A2B\"/><w15:docId w15:val=\"{X}\"/><w15:chartTrackingRefBased/>"
      "<w:compat><!-- note --><w:compatSetting/></w:compat>"
      "<w:rsids xmlns:x=\"urn:x\"><w:rsidRoot/></w:rsids>"
      "<w:documentProtection w:edit=\"forms\"/><w:evenAndOddHeaders/>"
      "<w:footnotePr><w:footnote w:id=\"-1\"/><w:numFmt w:val=\"lowerRoman\"/>"
      "<w:footnote w:id=\"0\"/><w:pos w:val=\"beneathText\"/></w:footnotePr>"
      "<w:endnotePr><w:numFmt w:val=\"lower roman\"/></w:endnotePr>"
      "<m:mathPr><m:mathFont m:val=\"Cambria Math\"/></m:mathPr>"
      "<w:decimalSymbol w:val=\".\"/>  text is not kept ",
      " mc:Ignorable=\"w14 w15\" xmlns=\"urn:default\" w:other=\"1\""));
  ASSERT_TRUE(kept);
  // The names come in document order, not in rank order: w14:docId stays ahead of
  // w:documentProtection because it stood there in the input.
  EXPECT_EQ(names(*kept), (std::vector<std::string>{
                              "w:zoom", "w14:docId", "w15:docId", "w15:chartTrackingRefBased",
                              "w:documentProtection", "w:evenAndOddHeaders", "w:footnotePr",
                              "m:mathPr", "w:decimalSymbol"}));
  // Of two children with the same name the first is kept, hence 120 and not 50.
  EXPECT_EQ(kept->items[0].second, "<w:zoom w:percent=\"120\"/>");
  // The protection element is reduced to a marker. Its w:edit value is not carried in the record.
  EXPECT_EQ(kept->items[4].second, "");
  // The item is rebuilt, not copied: both w:footnote references are gone and w:pos now stands
  // before w:numFmt, although the input had them the other way round.
  EXPECT_EQ(kept->items[6].second,
            "<w:footnotePr><w:pos w:val=\"beneathText\"/><w:numFmt w:val=\"lowerRoman\"/>"
            "</w:footnotePr>");
  // Five declarations and mc:Ignorable make six; the default namespace and w:other are left out.
  ASSERT_EQ(kept->attrs.size(), 6u);
  EXPECT_EQ(kept->attrs[5], (std::pair<std::string, std::string>{"mc:Ignorable", "w14 w15"}));
}

TEST(Settings, KeepsNothingOfAPartThatBreaksAWholePartRule) {
  const std::string strict = "xmlns:w=\"http://purl.oclc.org/ooxml/wordprocessingml/main\"";
  // Each of these faults loses the whole part, unlike a bad child. A self-closed root is refused
  // too, while an open and close pair with nothing between them is accepted, as the check after
  // the loop shows.
  const std::pair<const char*, std::string> cases[] = {
      {"another root", "<w:document " + kDecls + "/>"},
      {"an empty root", "<w:settings " + kDecls + "/>"},
      {"w bound to the strict URI", "<w:settings " + strict + "><w:zoom/></w:settings>"},
      {"mc bound elsewhere",
       "<w:settings xmlns:w=\"" + std::string(kMainUri) + "\" xmlns:mc=\"urn:x\"/>"},
      {"a declaration with a control character",
       "<w:settings xmlns:w=\"" + std::string(kMainUri) + "\" xmlns:x=\"a&#9;b\"></w:settings>"},
      {"a declaration of a bad prefix",
       "<w:settings xmlns:w=\"" + std::string(kMainUri) + "\" xmlns:_x=\"u\"></w:settings>"},
      {"a repeated attribute", settings("", " w:a=\"1\" w:a=\"2\"")},
      {"a document type", "<!DOCTYPE w:settings>" + settings("<w:zoom/>")},
      {"a second root", settings("<w:zoom/>") + "<w:settings/>"},
      {"a root left open", "<w:settings " + kDecls + "><w:zoom/>"},
      {"nothing", ""},
  };
  for (const auto& [what, text] : cases) EXPECT_FALSE(read(text)) << what;
  // A colon in mc:Ignorable does not make read fail, though assemble refuses a record that holds
  // such a value.
  EXPECT_TRUE(read(settings("", " mc:Ignorable=\"w14:x\"")));
  EXPECT_TRUE(read(settings("<w:zoom/>"))->attrs.size() == 5);
}

TEST(Settings, HoldsTheCountAndSizeLimits) {
  // 300 items of distinct names: docId under 150 prefixes bound to the 2010
  // wordml URI and 150 bound to the 2012 one.
  std::string decls, kept;
  // Each turn adds two items, and names count with their prefix, so a0:docId and b0:docId are not
  // duplicates. 150 turns give 300.
  for (int i = 0; i < 150; ++i) {
    decls += " xmlns:a" + std::to_string(i) + "=\"" + std::string(kW14Uri) + "\"";
    decls += " xmlns:b" + std::to_string(i) + "=\"" + std::string(kW15Uri) + "\"";
    kept += "<a" + std::to_string(i) + ":docId/><b" + std::to_string(i) + ":docId/>";
  }
  EXPECT_EQ(read(settings(kept, decls))->items.size(), 300u);
  // Item 301 makes read refuse the part; the list is not cut at 300.
  EXPECT_FALSE(read(settings(kept + "<w:zoom/>", decls)));

  const std::string open = "<w:docVars><w:docVar w:name=\"v\" w:val=\"";
  const std::string close = "\"/></w:docVars>";
  // The filler makes the child itself 262,144 bytes: 39 for the opening, 15 for the close and
  // 262,090 letters. The root that settings() adds comes on top, so the limit measures kept
  // content and not the whole part.
  const std::string exact = open + std::string(262144 - open.size() - close.size(), 'x') + close;
  ASSERT_EQ(exact.size(), 262144u);
  EXPECT_TRUE(read(settings(exact)));
  const std::string over = open + std::string(262145 - open.size() - close.size(), 'x') + close;
  EXPECT_FALSE(read(settings(over)));
}

TEST(Settings, InspectsOneChild) {
  // inspect gets the prefix bindings from its caller, because a child may not declare its own.
  // Here x stands for the 2010 wordml URI, which shows that the URI decides and not the usual
  // prefix.
  Namespaces ns;
  ns.declared = {{"w", std::string(kMainUri)},
                 {"m", std::string(kMathUri)},
                 {"x", std::string(kW14Uri)},
                 {"r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships"}};
  // The child must be one element with nothing but white space around it. A name is tied to its
  // namespace, so m:mathPr passes and w:mathPr does not. One attribute with a refused prefix, such
  // as r:id, is enough to fail the child.
  const std::pair<const char*, bool> cases[] = {
      {"<w:zoom w:percent=\"100\"/>", true},
      {"  <w:zoom/>\n", true},
      {"<w:docVars><w:docVar w:name=\"a\" w:val=\"x &amp; y\"/></w:docVars>", true},
      {"<x:docId x:val=\"1\"/>", true},
      {"<x:conflictMode/>", false},
      {"<w:zoom/><w:zoom/>", false},
      {"<w:zoom r:id=\"1\"/>", false},
      {"<w:zoom xmlns:w=\"u\"/>", false},
      {"<w:zoom><![CDATA[x]]></w:zoom>", false},
      {"<w:zoom><?pi?></w:zoom>", false},
      {"x<w:zoom/>", false},
      {"<w:zoom>", false},
      {"<zoom/>", false},
      {"<w:zoom w:a='1' w:a='2'/>", false},
      {"<w:mathPr/>", false},
      {"<m:mathPr/>", true},
      {"<w:attachedTemplate/>", false},
  };
  for (const auto& [xml, ok] : cases) EXPECT_EQ(inspect(xml, ns).has_value(), ok) << xml;
  // A name without a prefix is allowed. With one, being declared is not enough: r is in the list
  // above and is still refused, like the undeclared q.
  EXPECT_TRUE(ns.allowed("plain"));
  EXPECT_FALSE(ns.allowed("xmlns:w"));
  EXPECT_FALSE(ns.allowed("q:x"));
  EXPECT_FALSE(ns.allowed("r:id"));
  // The rank is a place in a fixed order of w elements, and assemble uses it to place the lock
  // (34) and the flag (47) when the record has no marker for them. Elements outside that order,
  // such as m:mathPr, have no rank.
  EXPECT_EQ(rank("w:documentProtection"), 34u);
  EXPECT_EQ(rank("w:evenAndOddHeaders"), 47u);
  EXPECT_EQ(rank("w:listSeparator"), 97u);
  EXPECT_EQ(rank("m:mathPr"), std::nullopt);
  // An identifier begins with a letter; digits, hyphens, dots and underscores may only follow.
  for (const char* id : {"a", "A-1._z"}) EXPECT_TRUE(ident_ok(id)) << id;
  for (const char* id : {"", "1a", "_a", "a:b", "a b"}) EXPECT_FALSE(ident_ok(id)) << id;
}

// Builds a record by hand without checking the items, so that tests can pass broken ones. The w
// declaration comes first, and a later test removes it by that position.
KeptSettings record(std::vector<std::pair<std::string, std::string>> items) {
  KeptSettings kept;
  kept.attrs = {{"xmlns:w", std::string(kMainUri)}, {"xmlns:w14", std::string(kW14Uri)}};
  kept.items = std::move(items);
  return kept;
}

// Returns what lies between the root's tags. The first ">" after the root's name is taken as the
// end of its start tag, so no root attribute value may contain that character.
std::string body(const std::string& part) {
  const std::size_t open = part.find('>', part.find("<w:settings"));
  return part.substr(open + 1, part.rfind("</w:settings>") - open - 1);
}

TEST(Settings, AssemblesThePartWithTheLockAndTheFlagInTheirPlaces) {
  const std::string lock = "<w:documentProtection w:edit=\"forms\" w:enforcement=\"1\"/>";
  const std::string zoom = "<w:zoom w:percent=\"90\"/>";
  const std::string tab = "<w:defaultTabStop w:val=\"720\"/>";
  const std::string doc_id = "<w14:docId w14:val=\"1\"/>";

  // At the markers.
  auto part = assemble(record({{"w:zoom", zoom},
                               {"w:evenAndOddHeaders", ""},
                               {"w:documentProtection", ""},
                               {"w:defaultTabStop", tab}}),
                       lock, true);
  ASSERT_TRUE(part) << part.error();
  EXPECT_TRUE(part->starts_with(
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:settings xmlns:w=\""));
  // The record has the flag before the lock, against their ranks, and the output follows the
  // record: a marker's place wins over rank.
  EXPECT_EQ(body(*part), zoom + "<w:evenAndOddHeaders/>" + lock + tab);

  // Without markers: after the last item ranked below.
  part = assemble(record({{"w:zoom", zoom}, {"w:defaultTabStop", tab}, {"w14:docId", doc_id}}),
                  lock, true);
  ASSERT_TRUE(part);
  // The lock, rank 34, goes after zoom and before the tab stop, which ranks higher; the flag, rank
  // 47, goes after the tab stop. w14:docId has no rank and stays last.
  EXPECT_EQ(body(*part), zoom + lock + tab + "<w:evenAndOddHeaders/>" + doc_id);

  // No ranked item: at the end.
  part = assemble(record({{"w14:docId", doc_id}}), lock, false);
  ASSERT_TRUE(part);
  EXPECT_EQ(body(*part), doc_id + lock);

  // The flag cleared and no lock: the markers go.
  part = assemble(
      record({{"w:zoom", zoom}, {"w:evenAndOddHeaders", ""}, {"w:documentProtection", ""}}),
      std::nullopt, false);
  ASSERT_TRUE(part);
  EXPECT_EQ(body(*part), zoom);

  // Values of root attributes are escaped.
  KeptSettings escaped = record({{"w:zoom", zoom}});
  escaped.attrs.emplace_back("mc:Ignorable", "w14");
  // The declaration of mc is added after the attribute that uses it, and assemble must accept that
  // order.
  escaped.attrs.emplace_back("xmlns:mc", std::string(kCompatibilityUri));
  EXPECT_TRUE(assemble(escaped, std::nullopt, false));
}

TEST(Settings, RefusesToAssembleWhatWasChangedAndSaysWhy) {
  const std::string zoom = "<w:zoom/>";
  struct Case {
    const char* what;
    KeptSettings kept;
    std::string reason;
  };
  KeptSettings no_attrs = record({{"w:zoom", zoom}});
  no_attrs.attrs.clear();
  KeptSettings bad_attr = record({{"w:zoom", zoom}});
  bad_attr.attrs.emplace_back("w:foo", "1");
  KeptSettings colon = record({{"w:zoom", zoom}});
  colon.attrs.emplace_back("mc:Ignorable", "w14:x");
  KeptSettings no_w = record({{"w:zoom", zoom}});
  // Removes the w declaration, which record() puts first, and leaves only w14.
  no_w.attrs.erase(no_w.attrs.begin());
  // All 301 items share one name, yet the expected reason is the count, so the count has to be
  // checked before duplicates.
  std::vector<std::pair<std::string, std::string>> many(301, {"w:zoom", zoom});
  // The reasons are compared word for word, so changing a message in assemble means changing it
  // here. In the last case the record holds only a marker, and with no lock passed it yields no
  // content.
  const std::vector<Case> cases = {
      {"no attributes", no_attrs, "the kept settings have no namespace declarations"},
      {"another attribute", bad_attr,
       "the kept settings have an attribute that cannot be written back"},
      {"an Ignorable with a colon", colon,
       "the kept settings have an attribute that cannot be written back"},
      {"no w", no_w, "the kept settings do not declare the WordprocessingML namespace as w"},
      {"an item naming another element", record({{"w:zoom", "<w:view/>"}}),
       "the kept setting w:zoom did not pass its check"},
      {"an item with markup added", record({{"w:zoom", "<w:zoom/><w:zoom/>"}}),
       "the kept setting w:zoom did not pass its check"},
      {"two items of one name", record({{"w:zoom", zoom}, {"w:zoom", zoom}}),
       "the kept settings hold two items named w:zoom"},
      {"an item with a bad name", record({{"zoom", zoom}}),
       "the kept settings hold an item with an unusable name"},
      {"301 items", record(many), "the kept settings hold more than 300 items"},
      {"nothing to write", record({{"w:documentProtection", ""}}),
       "the kept settings hold nothing to write"},
  };
  for (const Case& c : cases) {
    // There is no lock and no flag, so the record alone can cause the refusal.
    const auto part = assemble(c.kept, std::nullopt, false);
    ASSERT_FALSE(part) << c.what;
    EXPECT_EQ(part.error(), c.reason) << c.what;
  }
  // A form lock that breaks the part is caught by the final read.
  const auto broken = assemble(record({{"w:zoom", zoom}}), "<w:documentProtection", false);
  ASSERT_FALSE(broken);
  // Only the opening words are compared, so the detail after the colon may change freely.
  EXPECT_TRUE(broken.error().starts_with("the assembled settings part cannot be read: "));
}

// Every settings part of the corpus that is kept crosses the model's JSON
// and assembles into a part that reads to the end, items unchanged.
TEST(Settings, CorpusSettingsTravelAndComeBack) {
  if (!corpus::present()) GTEST_SKIP() << "no ../shared/corpus here";
  std::size_t parts = 0, kept_parts = 0;
  for (const auto& docx : corpus::documents()) {
    std::string text = corpus::part(docx, "word/settings.xml");
    // Documents whose settings text comes back empty are not counted as parts.
    if (text.empty()) continue;
    ++parts;
    // If no rewritten text comes back, the original goes on to read.
    if (auto rewritten = orvel_docx::docx_ns::usual_prefixes(text)) text = std::move(*rewritten);
    const auto kept = read(text);
    // A refused part is not a failure here; the ratio at the end limits how many there may be.
    if (!kept) continue;
    ++kept_parts;
    const std::string json = orvel_docx::docx_model::write(*kept);
    const auto back = orvel_docx::docx_model::read_text<KeptSettings>(json);
    ASSERT_TRUE(back) << docx.filename() << ": " << back.error();
    EXPECT_EQ(back->items, kept->items) << docx.filename();
    // The part is built from the record that went through JSON, so anything lost on that way shows
    // up in the comparison below.
    const auto part = assemble(*back, std::nullopt, false);
    ASSERT_TRUE(part) << docx.filename() << ": " << part.error();
    const auto again = read(*part);
    ASSERT_TRUE(again) << docx.filename();
    // Markers without their values leave; everything else comes back.
    std::vector<std::pair<std::string, std::string>> expected;
    // With no lock and the flag off, assemble writes nothing for a marker, so items with empty
    // text are not expected back.
    for (const auto& item : kept->items) {
      if (!item.second.empty()) expected.push_back(item);
    }
    EXPECT_EQ(again->items, expected) << docx.filename();
  }
  EXPECT_GT(parts, 50u);
  // More than half must be kept; with 51 parts the division gives 25, so at least 26 are needed.
  EXPECT_GT(kept_parts, parts / 2);
  std::cout << parts << " settings parts, " << kept_parts << " kept\n";
}

}  // namespace
