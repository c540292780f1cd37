/*
 * Feeds tables of XML strings to label_info_check and label_relationship and compares the answer
 * with the exact message expected, or with success; a third table puts ready-made KeptRel values
 * to label_relationship_ok. The inputs are joined from shared pieces such as kRoot, kEnd,
 * kRelsRoot and rel(), so that a row shows little more than its own fault. The messages are
 * matched in full, so rewording one in the checks means changing its rows here. Where an input has
 * more than one fault, its row also fixes which check speaks first.
 */
#include "docx_metadata/labels.h"

#include <gtest/gtest.h>

namespace {

using namespace orvel_docx::docx_metadata;

// Must stay above kRoot, which is built from it: globals of one file that need code to run are
// initialised in the order they are written.
const std::string kNs = std::string(kLabelNamespace);
// The namespace is the default one, so label and extLst without a prefix belong to it too.
const std::string kRoot = "<labelList xmlns=\"" + kNs + "\">";
const std::string kEnd = "</labelList>";

// Puts the byte-order mark first and pairs each character with a zero byte, so the letter A
// becomes 41 00 in little-endian order and 00 41 in big-endian. This is right for ASCII only,
// where one byte is one UTF-16 unit.
std::string utf16(std::string_view ascii, bool little) {
  std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
  for (const char c : ascii) {
    if (little) {
      out += c;
      out += '\0';
    } else {
      out += '\0';
      out += c;
    }
  }
  return out;
}

// Turns success into nullopt, so a row can state either outcome as one value, and error() is read
// only after a failure.
std::optional<std::string> message(const orvel_base::Status& status) {
  if (status) return std::nullopt;
  return status.error();
}

// Each element is opened inside the one before it, so count is the depth added: nested(2) has two
// elements open at its middle.
std::string nested(std::size_t count) {
  std::string open, close;
  for (std::size_t i = 0; i < count; ++i) {
    open += "<x>";
    close += "</x>";
  }
  return open + close;
}

TEST(LabelInfo, AcceptsPlainLabelListsAndSaysWhatIsWrongWithTheRest) {
  // xml:lang is used without a declaration, as the XML namespaces standard itself binds the prefix
  // xml.
  const std::string label = "<label id=\"{1}\" enabled=\"true\" xml:lang=\"en\"/>";
  const std::string ext_open = "<extLst xmlns:o=\"urn:other\">";
  struct Case {
    const char* what;
    std::string in;
    std::optional<std::string> message;
  };
  std::string exact = kRoot + kEnd;
  // Spaces directly inside labelList are allowed, so they can fill the input up to 262144 bytes,
  // which is 256 × 1024. The one extra space in the second row makes 262145 and passes the limit.
  exact.insert(kRoot.size(), std::string(262144 - exact.size(), ' '));
  // For the unpaired surrogate, the bytes 00 D8 are U+D800 in little-endian order; their length is
  // given because the string would otherwise end at the zero byte, and substr(2) cuts off the
  // second byte-order mark. Text and CDATA are refused directly inside labelList but accepted
  // under extLst, where references are still checked. For the depth, labelList and extLst are two
  // open elements, so nested(62) reaches 64 and nested(63) tries to open a 65th.
  const std::vector<Case> cases = {
      {"exactly 256 KB", exact, std::nullopt},
      {"one byte more", exact + " ", "label metadata exceeds the 256 KB preservation limit"},
      {"an empty root with its namespace", kRoot + kEnd, std::nullopt},
      {"a prefixed root", "<p:labelList xmlns:p=\"" + kNs + "\"><p:label/></p:labelList>",
       std::nullopt},
      {"labels with attributes in declared namespaces",
       kRoot + label + "<label xmlns:q=\"urn:q\" q:x=\"1\"/>" + kEnd, std::nullopt},
      {"UTF-16, little-endian", utf16(kRoot + kEnd, true), std::nullopt},
      {"UTF-16, big-endian", utf16(kRoot + kEnd, false), std::nullopt},
      {"UTF-16 of an odd length", utf16(kRoot + kEnd, true) + "x",
       "label metadata contains incomplete UTF-16"},
      {"an unpaired surrogate",
       utf16(kRoot, true) + std::string("\x00\xD8", 2) + utf16(kEnd, true).substr(2),
       "label metadata is not valid UTF-16"},
      {"bytes that are not UTF-8", kRoot + "\xC3" + kEnd, "label metadata is not valid UTF-8"},
      {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF" + kRoot + kEnd, std::nullopt},
      {"tab, line feed and carriage return", "\t\n\r" + kRoot + "\t\r\n" + kEnd, std::nullopt},
      {"U+0001 in a comment", kRoot + "<!-- \x01 -->" + kEnd,
       "label metadata contains invalid XML control characters"},
      {"U+0085", kRoot + "\xC2\x85" + kEnd,
       "label metadata contains invalid XML control characters"},
      {"a mismatched end tag", kRoot + "<label></extLst>" + kEnd,
       "label metadata is not well-formed XML"},
      {"a root without the namespace", "<labelList/>",
       "label metadata must have one labelList root in the Office label namespace"},
      {"a second root", kRoot + kEnd + kRoot + kEnd,
       "label metadata must have one labelList root in the Office label namespace"},
      {"an undeclared element prefix", kRoot + "<z:label/>" + kEnd,
       "label metadata uses an undeclared namespace"},
      {"another child of labelList", kRoot + "<labels/>" + kEnd,
       "label metadata has an unsupported child of labelList"},
      {"a child in another namespace", kRoot + "<label xmlns=\"urn:x\"/>" + kEnd,
       "label metadata has an unsupported child of labelList"},
      {"an element inside a label", kRoot + "<label><x/></label>" + kEnd,
       "label metadata has content inside a label entry"},
      {"text inside a label", kRoot + "<label>x</label>" + kEnd,
       "label metadata contains unexpected text"},
      {"text inside labelList", kRoot + "x" + kEnd, "label metadata contains unexpected text"},
      {"a repeated attribute", kRoot + "<label a=\"1\" a=\"2\"/>" + kEnd,
       "label metadata has malformed or duplicate attributes"},
      {"an attribute without quotes", kRoot + "<label a=1/>" + kEnd,
       "label metadata has malformed or duplicate attributes"},
      {"an undeclared entity in a value", kRoot + "<label a=\"&nbsp;\"/>" + kEnd,
       "label metadata has an invalid attribute value"},
      {"an undeclared attribute prefix", kRoot + "<label z:a=\"1\"/>" + kEnd,
       "label metadata uses an undeclared attribute namespace"},
      {"a stray end tag", kRoot + kEnd + "</labelList>",
       "label metadata has an unmatched closing element"},
      {"anything under extLst",
       kRoot + ext_open + "<o:any a='1'>text &amp; &#65; <![CDATA[<x>]]><y/></o:any></extLst>" +
           kEnd,
       std::nullopt},
      {"a reference to U+0001 under extLst", kRoot + ext_open + "&#1;</extLst>" + kEnd,
       "label metadata contains an invalid XML character reference"},
      {"an undeclared entity under extLst", kRoot + ext_open + "&nbsp;</extLst>" + kEnd,
       "label metadata contains an undeclared entity"},
      {"an entity directly inside labelList", kRoot + "&amp;" + kEnd,
       "label metadata contains unsupported XML content"},
      {"CDATA directly inside labelList", kRoot + "<![CDATA[ ]]>" + kEnd,
       "label metadata contains unsupported XML content"},
      {"a processing instruction before the root", "<?pi x?>" + kRoot + kEnd,
       "label metadata contains unsupported XML content"},
      {"a document type", "<!DOCTYPE labelList>" + kRoot + kEnd,
       "label metadata contains unsupported XML content"},
      {"a declaration before the root", "<?xml version=\"1.0\"?>" + kRoot + kEnd, std::nullopt},
      {"a declaration after the root's start", kRoot + "<?xml version=\"1.0\"?>" + kEnd,
       "label metadata has an XML declaration after its root"},
      {"a comment anywhere", "<!--a-->" + kRoot + "<!--b-->" + kEnd + "<!--c-->", std::nullopt},
      {"nothing", "", "label metadata has an incomplete XML root"},
      {"a root left open", kRoot + "<label/>", "label metadata has an incomplete XML root"},
      {"64 open elements", kRoot + ext_open + nested(62) + "</extLst>" + kEnd, std::nullopt},
      {"an element opened while 64 are open", kRoot + ext_open + nested(63) + "</extLst>" + kEnd,
       "label metadata XML exceeds the preservation limits"},
  };
  // A wrong row does not stop the loop, and what names it in the output.
  for (const Case& c : cases) EXPECT_EQ(message(label_info_check(c.in)), c.message) << c.what;

  // labelList, extLst and 19998 children make 20,000 elements. The children lie side by side, so
  // the depth stays at 3, and at four bytes each they stay far below 256 KB, which leaves the
  // element count as the limit tested. extLst is left open so that the second check can add one
  // more.
  std::string many = kRoot + "<extLst>";
  for (int i = 0; i < 19998; ++i) many += "<e/>";
  EXPECT_EQ(message(label_info_check(many + "</extLst>" + kEnd)), std::nullopt)
      << "20,000 elements";
  EXPECT_EQ(message(label_info_check(many + "<e/></extLst>" + kEnd)),
            "label metadata XML exceeds the preservation limits");
}

const std::string kRelsRoot =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
const std::string kType = std::string(kLabelRelationshipType);

// Nothing is escaped, so the undeclared entity in an id such as a&x; reaches the check as written.
// more goes in behind Target and has to bring its own leading space.
std::string rel(std::string_view id, std::string_view target, std::string_view more = "") {
  return "<Relationship Id=\"" + std::string(id) + "\" Type=\"" + kType + "\" Target=\"" +
         std::string(target) + "\"" + std::string(more) + "/>";
}

TEST(LabelRelationship, FindsTheOneLabelRelationshipOrSaysWhy) {
  // Its attribute Extra does no harm here, whereas a foreign attribute on the label relationship
  // itself is refused.
  const std::string doc =
      "<Relationship Id=\"rId1\" Type=\"http://x/officeDocument\" Target=\"word/document.xml\" "
      "Extra=\"1\"/>";
  const std::string ok = rel("rId9", "docMetadata/LabelInfo.xml");
  struct Case {
    const char* what;
    std::string in;
    std::string message;  // empty: found
  };
  // The row that is too large is also left open, so the size, just over 1048576 bytes, is checked
  // before the XML. The label target may be written with or without a leading slash, and
  // TargetMode may be absent or Internal. Text, CDATA, a late declaration and a root left open
  // share one message, so those rows do not tell the causes apart.
  const std::vector<Case> cases = {
      {"one label relationship among others",
       "<?xml version=\"1.0\"?>\n" + kRelsRoot + doc + ok + "<!-- c --></Relationships>", ""},
      {"a prefixed root",
       "<p:Relationships xmlns:p=\"http://schemas.openxmlformats.org/package/2006/"
       "relationships\"><p:Relationship Id=\"a\" Type=\"" +
           kType + "\" Target=\"/docMetadata/LabelInfo.xml\"/></p:Relationships>",
       ""},
      {"too large", kRelsRoot + std::string(1048577, ' '),
       "package relationships exceed the label preservation limit"},
      {"not well-formed", kRelsRoot + "<Relationship></Relationships>",
       "package relationships are not well-formed XML"},
      {"a root in no namespace", "<Relationships/>",
       "package relationships have an unsupported namespace"},
      {"a root of another name",
       "<Relations xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>",
       "package relationships must have one Relationships root"},
      {"a second root", kRelsRoot + ok + "</Relationships>" + kRelsRoot + "</Relationships>",
       "package relationships must have one Relationships root"},
      {"another element", kRelsRoot + "<Rel/></Relationships>",
       "package relationships contain an unsupported element"},
      {"an element inside a relationship",
       kRelsRoot + "<Relationship Id=\"a\"><Relationship/></Relationship></Relationships>",
       "package relationships contain an unsupported element"},
      {"a repeated attribute", kRelsRoot + "<Relationship Id=\"a\" Id=\"b\"/></Relationships>",
       "package relationships have malformed attributes"},
      {"an undeclared entity in a value", kRelsRoot + rel("a&x;", "t") + "</Relationships>",
       "package relationships have an invalid attribute value"},
      {"two label relationships",
       kRelsRoot + ok + rel("rId10", "docMetadata/LabelInfo.xml") + "</Relationships>",
       "the package has more than one sensitivity-label relationship"},
      {"an external label relationship",
       kRelsRoot + rel("a", "docMetadata/LabelInfo.xml", " TargetMode=\"External\"") +
           "</Relationships>",
       "the sensitivity-label relationship is not an ordinary internal relationship"},
      {"an internal one said so",
       kRelsRoot + rel("a", "docMetadata/LabelInfo.xml", " TargetMode=\"Internal\"") +
           "</Relationships>",
       ""},
      {"a foreign attribute",
       kRelsRoot + rel("a", "docMetadata/LabelInfo.xml", " Note=\"x\"") + "</Relationships>",
       "the sensitivity-label relationship is not an ordinary internal relationship"},
      {"an id beginning with a digit",
       kRelsRoot + rel("1a", "docMetadata/LabelInfo.xml") + "</Relationships>",
       "the sensitivity-label relationship has an unsupported id or target"},
      {"a target of another case",
       kRelsRoot + rel("a", "docmetadata/LabelInfo.xml") + "</Relationships>",
       "the sensitivity-label relationship has an unsupported id or target"},
      {"a stray end tag", kRelsRoot + ok + "</Relationships></Relationships>",
       "package relationships have an unmatched closing element"},
      {"text", kRelsRoot + ok + "x</Relationships>",
       "package relationships contain unsupported or incomplete XML"},
      {"a reference", kRelsRoot + ok + "&amp;</Relationships>",
       "package relationships contain unsupported or incomplete XML"},
      {"CDATA", kRelsRoot + ok + "<![CDATA[]]></Relationships>",
       "package relationships contain unsupported or incomplete XML"},
      {"a processing instruction", "<?pi?>" + kRelsRoot + ok + "</Relationships>",
       "package relationships contain unsupported or incomplete XML"},
      {"a declaration after the root's start",
       kRelsRoot + "<?xml version=\"1.0\"?>" + ok + "</Relationships>",
       "package relationships contain unsupported or incomplete XML"},
      {"a root left open", kRelsRoot + ok,
       "package relationships contain unsupported or incomplete XML"},
      {"no label relationship", kRelsRoot + doc + "</Relationships>",
       "the metadata has no package sensitivity-label relationship"},
  };
  for (const Case& c : cases) {
    const auto result = label_relationship(c.in);
    if (c.message.empty()) {
      // An assertion that fails here ends the whole test, because the lines after it read the
      // relationship, which exists only on success. error() is evaluated only when the assertion
      // fails.
      ASSERT_TRUE(result) << c.what << ": " << result.error();
      EXPECT_EQ(result->from, "package");
      EXPECT_EQ(result->type, kType);
    } else {
      ASSERT_FALSE(result) << c.what;
      EXPECT_EQ(result.error(), c.message) << c.what;
    }
  }
  // The loop checks from and type, which are the same for each row that succeeds; id and target
  // are checked on this one known input.
  const auto found = label_relationship(kRelsRoot + ok + "</Relationships>");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->id, "rId9");
  EXPECT_EQ(found->target, "docMetadata/LabelInfo.xml");
}

// By these rows an id may have 128 characters but not 129 or none, may begin with a letter or an
// underscore but not a digit, and may not contain a colon. The target must match in case and may
// have one leading slash, but not two and not a leading ./ either.
TEST(LabelRelationship, AcceptsOnlyOrdinaryIdsAndTheLabelPart) {
  using orvel_docx::docx_model::KeptRel;
  const std::string part = "docMetadata/LabelInfo.xml";
  const std::pair<KeptRel, bool> cases[] = {
      {{"package", "rId12", kType, part}, true},
      {{"package", "_a.b-c", kType, "/" + part}, true},
      {{"package", std::string(128, 'a'), kType, part}, true},
      {{"package", std::string(129, 'a'), kType, part}, false},
      {{"package", "", kType, part}, false},
      {{"package", "1a", kType, part}, false},
      {{"package", "a:b", kType, part}, false},
      {{"document", "a", kType, part}, false},
      {{"package", "a", kType + "x", part}, false},
      {{"package", "a", kType, "//" + part}, false},
      {{"package", "a", kType, "./" + part}, false},
      {{"package", "a", kType, "docMetadata/labelinfo.xml"}, false},
  };
  // rel is the KeptRel of the row here and hides the function of that name above.
  for (const auto& [rel, ok] : cases) {
    EXPECT_EQ(label_relationship_ok(rel), ok) << rel.from << " " << rel.id << " " << rel.target;
  }
}

}  // namespace
