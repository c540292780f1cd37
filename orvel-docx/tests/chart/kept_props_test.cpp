// Formatting properties kept as tokens: read from Word, cleaned, written back.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "docx_keep/properties.h"
#include "orvel_xml/reader.h"

namespace {

using namespace orvel_docx::docx_keep;
using Tokens = std::vector<std::string>;

// The order of the two declarations matters: the well-formedness test cuts this string at its
// first space to get the w binding alone. With w14 first, that cut would bind w14 instead.
const std::string kNs =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\"";

// What one pass over a container leaves behind: the token list as it stands at the end, and the
// answers in document order, nested children included.
struct Read {
  Tokens tokens;
  std::vector<bool> answers;  // read's answer for each element met
};

// Reads every element inside a container of `context` as the property
// readers do.
Read read_all(const std::string& children, int context) {
  // The wrapper binds the prefixes and sits at depth 0, so the depth test below skips it and the
  // properties themselves start at depth 1.
  const std::string xml = "<w:pr " + kNs + ">" + children + "</w:pr>";
  orvel_xml::Reader reader(xml);
  Read out;
  for (;;) {
    const auto& e = reader.next();
    // An error ends the loop just as the end of input does, so a malformed fragment yields what
    // was read before it and no failure is reported here.
    if (e.kind == orvel_xml::Kind::eof || e.kind == orvel_xml::Kind::error) break;
    // The same token list goes into each call. That lets a later element replace an earlier token,
    // and lets a nested w14:styleSet add to the token its parent left.
    if (e.is_element() && e.depth > 0) out.answers.push_back(read(e, context, out.tokens));
  }
  return out;
}

Tokens tokens_of(const std::string& children, int context = kRunGroup) {
  return read_all(children, context).tokens;
}

// An on/off property is stored as its bare name when on and as name=0 when off, so a missing value
// and "true" give the same token.
TEST(KeptProps, OnOffPropertiesAndReplacedTokens) {
  EXPECT_EQ(tokens_of("<w:dstrike/>"), (Tokens{"dstrike"}));
  EXPECT_EQ(tokens_of("<w:dstrike w:val=\"false\"/>"), (Tokens{"dstrike=0"}));
  EXPECT_EQ(tokens_of("<w:dstrike w:val=\"off\"/>"), (Tokens{"dstrike=0"}));
  EXPECT_EQ(tokens_of("<w:dstrike w:val=\"true\"/>"), (Tokens{"dstrike"}));
  // The spelling is case-sensitive, so "False" leaves no token. The answer is still true: it tells
  // that the element belongs to this context, not that its value was kept.
  const Read odd = read_all("<w:dstrike w:val=\"False\"/>", kRunGroup);
  EXPECT_EQ(odd.tokens, Tokens{});
  EXPECT_EQ(odd.answers, std::vector<bool>{true});
  // A property read again replaces its token and moves to the end; an
  // invalid value leaves the earlier token.
  EXPECT_EQ(tokens_of("<w:kern w:val=\"2\"/><w:dstrike/><w:kern w:val=\"4\"/>"),
            (Tokens{"dstrike", "kern=4"}));
  EXPECT_EQ(tokens_of("<w:kern w:val=\"2\"/><w:kern w:val=\"x\"/>"), (Tokens{"kern=2"}));
  // Elements of other contexts, or unknown ones, are not the reader's.
  EXPECT_EQ(read_all("<w:dstrike/><w:b/><w:kinsoku/>", kRunGroup).answers,
            (std::vector<bool>{true, false, false}));
  EXPECT_EQ(read_all("<w:kinsoku/><w:snapToGrid/><w:dstrike/>", kParagraphGroup).tokens,
            (Tokens{"kinsoku", "snapToGrid"}));
}

// Kept numbers stay as written, so "007" is not shortened. The bounds are inclusive: kern takes 0
// to 100000 without a sign, position goes down to -100000 but refuses a plus. The twenty-digit
// case is too large even for an unsigned 64-bit integer, so it must be refused rather than wrap
// into range. A w14 property reads only the w14 form of its attribute.
TEST(KeptProps, NumbersAndWordsTakeOnlyTheirValues) {
  const struct {
    std::string element;
    std::vector<std::string> kept;
  } cases[] = {
      {"<w:kern w:val=\"+5\"/>", {}},
      {"<w:kern w:val=\"-5\"/>", {}},
      {"<w:kern w:val=\"100001\"/>", {}},
      {"<w:kern w:val=\"100000\"/>", {"kern=100000"}},
      {"<w:kern w:val=\"007\"/>", {"kern=007"}},
      {"<w:kern/>", {}},
      {"<w:kern w:val=\"99999999999999999999\"/>", {}},
      {"<w:position w:val=\"-100000\"/>", {"position=-100000"}},
      {"<w:position w:val=\"+3\"/>", {}},
      {"<w:position w:val=\"-\"/>", {}},
      {"<w:position w:val=\"-100001\"/>", {}},
      {"<w:em w:val=\"Dot\"/>", {}},
      {"<w:em w:val=\"dot\"/>", {"em=dot"}},
      {"<w14:ligatures w14:val=\"all\"/>", {"w14:ligatures=all"}},
      {"<w14:ligatures w:val=\"all\"/>", {}},
      {"<w14:cntxtAlts w14:val=\"0\"/>", {"w14:cntxtAlts=0"}},
  };
  for (const auto& c : cases) EXPECT_EQ(tokens_of(c.element), c.kept) << c.element;
}

// A token holds name:value pairs in a fixed order, not the document's: color before val still
// gives val first. A missing required attribute or a bad number drops the whole token, as w:sz 97
// does where 96 passes. An on/off attribute is milder: shadow "yes" is left out and the rest
// stays. cnfStyle needs exactly twelve digits of 0 or 1, hence the cases with eleven, thirteen and
// a 2.
TEST(KeptProps, AttributeListsAreWholeOrNothing) {
  const struct {
    std::string element;
    int context;
    std::vector<std::string> kept;
  } cases[] = {
      {"<w:bdr w:sz=\"4\" w:color=\"FF0000\"/>", kRunGroup, {}},
      {"<w:bdr w:val=\"single\" w:color=\"AUTO\"/>", kRunGroup, {}},
      {"<w:bdr w:val=\"single\" w:color=\"auto\"/>", kRunGroup, {"bdr=val:single,color:auto"}},
      {"<w:bdr w:color=\"1f2E3d\" w:val=\"single\"/>", kRunGroup, {"bdr=val:single,color:1f2E3d"}},
      {"<w:bdr w:val=\"single\" w:shadow=\"true\"/>", kRunGroup, {"bdr=val:single,shadow:1"}},
      {"<w:bdr w:val=\"single\" w:shadow=\"yes\" w:sz=\"96\"/>",
       kRunGroup,
       {"bdr=val:single,sz:96"}},
      {"<w:bdr w:val=\"single\" w:sz=\"97\"/>", kRunGroup, {}},
      {"<w:cnfStyle w:val=\"100000000000\" w:firstRow=\"1\"/>",
       kParagraphGroup,
       {"cnfStyle=val:100000000000,firstRow:1"}},
      {"<w:cnfStyle w:val=\"10000000000\"/>", kParagraphGroup, {}},
      {"<w:cnfStyle w:val=\"1000000000000\"/>", kCellGroup, {}},
      {"<w:cnfStyle w:val=\"100000000002\"/>", kCellGroup, {}},
      {"<w:cnfStyle w:val=\"000000000001\"/>", kRowGroup, {"cnfStyle=val:000000000001"}},
      {"<w:tblCellSpacing w:w=\"15\" w:type=\"dxa\"/>",
       kTableGroup,
       {"tblCellSpacing=w:15,type:dxa"}},
      {"<w:tblCellSpacing w:w=\"15\" w:type=\"dxa\"/>",
       kRowGroup,
       {"tblCellSpacing=w:15,type:dxa"}},
      {"<w:tblCellSpacing w:w=\"15\" w:type=\"dxa\"/>", kCellGroup, {}},
      {"<w:framePr w:w=\"100\" w:hAnchor=\"page\" w:dropCap=\"drop\" w:lines=\"3\"/>",
       kParagraphGroup,
       {"framePr=w:100,hAnchor:page,dropCap:drop,lines:3"}},
      {"<w:framePr/>", kParagraphGroup, {}},
      {"<w:docGrid w:type=\"lines\" w:linePitch=\"360\"/>",
       kSectionGroup,
       {"docGrid=type:lines,linePitch:360"}},
      {"<w:paperSrc w:first=\"7\" w:other=\"65536\"/>", kSectionGroup, {}},
      {"<w:formProt w:val=\"0\"/>", kSectionGroup, {"formProt=0"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tokens_of(c.element, c.context), c.kept) << c.element << " " << c.context;
}

// Each child becomes id:value inside the parent's token, and a child without a value counts as on,
// so id 5 alone gives 5:1.
TEST(KeptProps, StylisticSetsGatherTheirChildren) {
  EXPECT_EQ(tokens_of("<w14:stylisticSets><w14:styleSet w14:id=\"3\" w14:val=\"1\"/><w14:styleSet "
                      "w14:id=\"5\"/>"
                      "</w14:stylisticSets>"),
            (Tokens{"w14:stylisticSets=3:1,5:1"}));
  // The list starts as 3:1,5:1. The second id 3 removes the first and goes to the end, giving
  // 5:1,3:0. Id 256, the signed id and the value "maybe" add nothing and leave the other entries
  // alone.
  EXPECT_EQ(
      tokens_of(
          "<w:dstrike/><w14:stylisticSets><w14:styleSet w14:id=\"3\" w14:val=\"1\"/><w14:styleSet "
          "w14:id=\"5\"/><w14:styleSet w14:id=\"3\" w14:val=\"0\"/><w14:styleSet w14:id=\"256\"/>"
          "<w14:styleSet w14:id=\"+3\"/><w14:styleSet w14:id=\"7\" "
          "w14:val=\"maybe\"/></w14:stylisticSets><w:kern w:val=\"1\"/>"),
      (Tokens{"dstrike", "w14:stylisticSets=5:1,3:0", "kern=1"}));
  EXPECT_EQ(tokens_of("<w14:stylisticSets/>"), (Tokens{"w14:stylisticSets"}));
  // Outside the run context the child is not claimed at all.
  EXPECT_EQ(read_all("<w14:styleSet w14:id=\"1\"/>", kParagraphGroup).answers,
            std::vector<bool>{false});
}

// Unlike reading, where the last valid value wins, cleaning keeps the first valid token of a name
// and drops later ones.
TEST(KeptProps, CleanKeepsValidTokensOfTheContext) {
  EXPECT_EQ(clean("dstrike;position=-4;dstrike=0", kRunGroup), "dstrike;position=-4");
  EXPECT_EQ(clean("dstrike;position=-4;dstrike=0", kParagraphGroup), "");
  // An invalid token does not use up its name: bare kern fails, so kern=5 is the first valid one
  // and kern=6 is the duplicate. In the same way bdr=sz:4 lacks its val and leaves room for
  // bdr=val:none.
  EXPECT_EQ(
      clean("kern;kern=5;em=dot;em;bdr=sz:4;bdr=val:none;w14:stylisticSets;x=1;;kern=6", kRunGroup),
      "kern=5;em=dot;bdr=val:none;w14:stylisticSets");
  // A repeated id inside one token spoils the whole token; it is not merged as it is when read
  // from elements.
  EXPECT_EQ(clean("w14:stylisticSets=1:1,1:0", kRunGroup), "");
  EXPECT_EQ(clean("cnfStyle=val:000000000000", kRowGroup), "cnfStyle=val:000000000000");
  EXPECT_EQ(clean("cnfStyle=val:000000000000", kTableGroup), "");
  EXPECT_EQ(clean("dstrike", 9), "");
  // The limit counts tokens before they are checked. Sixty-four unknown ones plus dstrike make 65
  // and everything is refused; removing one "x;" makes 64 and dstrike survives.
  std::string many;
  for (int i = 0; i < 64; ++i) many += "x;";
  EXPECT_EQ(clean(many + "dstrike", kRunGroup), "");
  EXPECT_EQ(clean(many.substr(2) + "dstrike", kRunGroup), "dstrike");
}

// The key list decides both what is written and in which order. Keys that are unknown or have no
// token are skipped, and each w14 element carries its own namespace declaration.
TEST(KeptProps, XmlWritesTheAskedKeysInTheirOrder) {
  const std::string w14 = std::string(kW14Namespace);
  EXPECT_EQ(xml("w14:cntxtAlts=0", kRunGroup, {"w14:cntxtAlts"}),
            "<w14:cntxtAlts xmlns:w14=\"" + w14 + "\" w14:val=\"0\"/>");
  EXPECT_EQ(
      xml("dstrike;kern=4;bdr=val:single,sz:4;w14:stylisticSets=3:1,5:0", kRunGroup,
          {"w14:stylisticSets", "bdr", "missing", "kern", "dstrike", "position"}),
      "<w14:stylisticSets xmlns:w14=\"" + w14 +
          "\"><w14:styleSet w14:id=\"3\" w14:val=\"1\"/><w14:styleSet "
          "w14:id=\"5\" w14:val=\"0\"/></w14:stylisticSets><w:bdr w:val=\"single\" w:sz=\"4\"/>"
          "<w:kern w:val=\"4\"/><w:dstrike/>");
  EXPECT_EQ(xml("w14:stylisticSets;dstrike=0", kRunGroup, {"w14:stylisticSets", "dstrike"}),
            "<w14:stylisticSets xmlns:w14=\"" + w14 + "\"/><w:dstrike w:val=\"0\"/>");
  EXPECT_EQ(xml("", kRunGroup, {"dstrike"}), "");
  // The key is asked for and the token is there, but kinsoku belongs to paragraphs, so the context
  // check leaves it out.
  EXPECT_EQ(xml("kinsoku", kRunGroup, {"kinsoku"}), "");
}

// xml(clean(t)) is well-formed for any token text, hostile ones included.
TEST(KeptProps, WrittenTokensAreAlwaysWellFormed) {
  std::vector<std::string> texts = {
      "bdr=val:single\"/><w:x",
      "bdr=val:single,color:AUTO",
      "kern=+5",
      "position=+5",
      "cnfStyle=val:1111111111111",
      "em=dot\"/><script>",
      "w14:stylisticSets=1:1,2:1<",
      "framePr=w:1,w:2",
      "docGrid=type:lines,charSpace:-100000000",
      "dstrike=\"",
  };
  std::string sixty_five;
  for (int i = 0; i < 64; ++i) sixty_five += "dstrike=0;";
  texts.push_back(sixty_five + "kern=4");
  // The fixed seed makes the same texts on each run, so a failure can be repeated.
  std::mt19937 random(23);
  // Separators, quotes and markup characters are mixed with a control character that XML 1.0
  // forbids and a byte that never occurs in UTF-8.
  const std::string alphabet = "=;,:\"<>&'/ 0123456789abcdefvalsingle-+w14:\x01\xFF";
  std::vector<std::string> keys;
  for (const char* k :
       {"dstrike", "position", "bdr", "kern", "em", "cnfStyle", "framePr", "tblCellSpacing",
        "w14:stylisticSets", "w14:cntxtAlts", "docGrid", "paperSrc", "textAlignment"})
    keys.push_back(k);
  for (int i = 0; i < 3000; ++i) {
    // Starting from a real key gets the random text past the name lookup, so that the value checks
    // are what it meets.
    std::string t = keys[random() % keys.size()] + "=";
    const std::size_t length = random() % 40;
    for (std::size_t k = 0; k < length; ++k) t += alphabet[random() % alphabet.size()];
    texts.push_back(t);
  }
  // These views point into the strings of keys, which must stay unchanged while they are in use.
  std::vector<std::string_view> key_views(keys.begin(), keys.end());
  for (const std::string& t : texts) {
    for (int context = 0; context <= 5; ++context) {
      const std::string out = xml(clean(t, context), context, key_views);
      // Only w is bound here, so a w14 element has to bring its own declaration.
      const std::string doc = "<w:r " + kNs.substr(0, kNs.find(' ')) + ">" + out + "</w:r>";
      orvel_xml::Reader reader(doc);
      for (;;) {
        const auto& e = reader.next();
        ASSERT_NE(e.kind, orvel_xml::Kind::error) << t << " -> " << out;
        if (e.kind == orvel_xml::Kind::eof) break;
      }
      // Reaching the end without an error is not enough: an element still open there fails too.
      ASSERT_TRUE(reader.open_elements().empty()) << t;
    }
  }
  // Here the text skips clean, which shows that xml applies the 64-token limit itself: with 65
  // tokens even the valid kern is not written.
  EXPECT_EQ(xml(sixty_five + "kern=4", kRunGroup, {"kern"}), "");
}

// With nothing to write the result is empty, not an empty w:rPr. A font name is left out if it
// holds an ampersand, starts with a space or is longer than 40 characters.
TEST(KeptProps, MarkerRunProperties) {
  EXPECT_EQ(marker_rpr("", false, ""), "");
  EXPECT_EQ(marker_rpr("", true, ""), "<w:rPr><w:vanish/></w:rPr>");
  EXPECT_EQ(marker_rpr("", false, "A&B"), "");
  EXPECT_EQ(marker_rpr("", false, std::string(41, 'a')), "");
  EXPECT_EQ(marker_rpr("", false, " Arial"), "");
  EXPECT_EQ(marker_rpr("", false, std::string(40, 'a')),
            "<w:rPr><w:rFonts w:ascii=\"" + std::string(40, 'a') + "\" w:hAnsi=\"" +
                std::string(40, 'a') + "\" w:hint=\"default\"/></w:rPr>");
  // The w14 properties are not written for markers; vanish sits between the
  // two groups.
  EXPECT_EQ(marker_rpr("kern=2;bCs;w14:cntxtAlts;em=dot", true, "Symbol"),
            "<w:rPr><w:rFonts w:ascii=\"Symbol\" w:hAnsi=\"Symbol\" "
            "w:hint=\"default\"/><w:bCs/><w:vanish/>"
            "<w:kern w:val=\"2\"/><w:em w:val=\"dot\"/></w:rPr>");
}

// The two checks are separate: value_ok judges the pairs that are present, complete asks whether
// the required ones are there. So frame:0 passes value_ok although bdr also needs a val, and a
// caller needs both answers.
TEST(KeptProps, ChecksOfTheTable) {
  EXPECT_EQ(switch_of(std::nullopt), Switch::on);
  EXPECT_EQ(switch_of("on"), Switch::on);
  EXPECT_EQ(switch_of("0"), Switch::off);
  EXPECT_EQ(switch_of("TRUE"), Switch::invalid);
  EXPECT_TRUE(complete("kern", ""));
  EXPECT_FALSE(complete("bdr", "sz:4,color:auto"));
  EXPECT_TRUE(complete("bdr", "sz:4,val:none"));
  const Entry* bdr = entry_of("bdr");
  // A null entry must stop the test here, since the checks below dereference it.
  ASSERT_NE(bdr, nullptr);
  EXPECT_FALSE(value_ok(*bdr, "val:none,val:single"));
  EXPECT_FALSE(value_ok(*bdr, "val:none,"));
  EXPECT_FALSE(value_ok(*bdr, ""));
  EXPECT_TRUE(value_ok(*bdr, "frame:0"));
  EXPECT_FALSE(allowed(*entry_of("cnfStyle"), kTableGroup));
  EXPECT_TRUE(allowed(*entry_of("cnfStyle"), kRowGroup));
  EXPECT_TRUE(allowed(*entry_of("tblCellSpacing"), kRowGroup));
  EXPECT_FALSE(allowed(*entry_of("tblCellSpacing"), kCellGroup));
}

}  // namespace
