/*
 * Checks how Word field instructions and legacy form field data are judged before an editor keeps
 * them. Instructions are sorted into kinds by FieldKind::of and passed or refused by check; form
 * fields are named by form_kind, turned into visible text by form_shown and reduced to permitted
 * settings by clean_form. Most tests walk a table and print the input on a mismatch, so a new case
 * is usually one more row.
 */
#include "docx_fields/fields.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using orvel_docx::docx_fields::check;
using orvel_docx::docx_fields::clean_form;
using orvel_docx::docx_fields::FieldCheck;
using orvel_docx::docx_fields::form_kind;
using orvel_docx::docx_fields::form_shown;
using orvel_docx::docx_import::FieldKind;
using Type = FieldKind::Type;
using Outcome = FieldCheck::Outcome;

TEST(FieldKinds, InstructionsSortIntoTheKindsTheEditorKeepsLive) {
  struct Case {
    std::string instruction;
    Type type;
    std::string caption, target, show;
  };
  // Near misses matter here. PAGEREF takes the next word as its target even when that is a switch,
  // while REF followed by a switch falls to other. TOC stays live with \o, but not once \c is
  // added. The words after SEQ map to a caption kind in English or German, and a no-break space
  // separates words like a plain one.
  const Case cases[] = {
      {" HYPERLINK \"https://example.org/a\" ", Type::hyperlink, "", "https://example.org/a", ""},
      {"HYPERLINK \\l \"_Toc1\"", Type::other, "", "", ""},
      {"hyperlink", Type::other, "", "", ""},
      {"PAGEREF _Ref123 \\h", Type::ref, "", "_Ref123", "page"},
      {"PAGEREF \\h", Type::ref, "", "\\h", "page"},
      {"TOC \\o \"1-3\" \\h \\z \\u", Type::toc, "", "", ""},
      {"TOC \\f \\h", Type::other, "", "", ""},
      {"TOC \\o \"1-3\" \\c \"Figure\"", Type::other, "", "", ""},
      {"SEQ Abbildung \\* ARABIC", Type::seq, "figure", "", ""},
      {"SEQ Figure", Type::seq, "figure", "", ""},
      {"SEQ Tabelle", Type::seq, "table", "", ""},
      {"SEQ Eq", Type::seq, "equation", "", ""},
      {"SEQ Listing", Type::other, "", "", ""},
      {"SEQ", Type::other, "", "", ""},
      {"REF _Ref1 \\p \\h", Type::ref, "", "_Ref1", "position"},
      {"REF _Ref1 \\r \\h", Type::ref, "", "_Ref1", "hnumber"},
      {"REF _Ref1 \\w", Type::ref, "", "_Ref1", "hnumber"},
      {"REF \"_Ref1\" \\h", Type::ref, "", "_Ref1", ""},
      {"REF \\h _Ref1", Type::other, "", "", ""},
      {"ref\u00a0_Ref2", Type::ref, "", "_Ref2", ""},
      {"", Type::other, "", "", ""},
      {"DATE", Type::other, "", "", ""},
  };
  for (const Case& c : cases) {
    const FieldKind k = FieldKind::of(c.instruction);
    EXPECT_EQ(k.type, c.type) << c.instruction;
    // Caption is compared for seq rows, target and show for ref and hyperlink rows. The empty
    // strings in the other rows are fillers and prove nothing about those members.
    if (c.type == Type::seq) {
      EXPECT_EQ(k.caption, c.caption) << c.instruction;
    }
    if (c.type == Type::ref || c.type == Type::hyperlink) {
      EXPECT_EQ(k.target, c.target) << c.instruction;
      EXPECT_EQ(k.show, c.show) << c.instruction;
    }
  }
}

TEST(FieldKinds, TheCheckKeepsWordsFieldsAndRefusesThoseThatReachOut) {
  // The verdict depends on arguments as well as the field name: QUOTE is refused when its text
  // holds a path or a web address, yet HYPERLINK may carry an address. A tab may separate words,
  // but a line feed inside the instruction makes it unknown. The name may end at a quote with no
  // space, as in DATE"x".
  const std::pair<std::string, Outcome> cases[] = {
      {"HYPERLINK \"https://example.org\"", Outcome::known},
      {"HYPERLINK \\l \"_Toc1\"", Outcome::known},
      {"INCLUDEPICTURE \"x.png\"", Outcome::refused},
      {"include \"a.docx\"", Outcome::refused},
      {"DDEAUTO Excel \"C:\\\\x.xls\" A1", Outcome::refused},
      {"QUOTE \"C:\\\\Users\\\\x\"", Outcome::refused},
      {"QUOTE \"see http://e.example\"", Outcome::refused},
      {"DATE \\@ \"d MMMM yyyy\"", Outcome::known},
      {"= 2 + 3", Outcome::known},
      {"=SUM(ABOVE)", Outcome::known},
      {"\"quoted\" DATE", Outcome::unknown},
      {"EQ \\f(1,2)", Outcome::unknown},
      {"   ", Outcome::unknown},
      {"PAGE\nX", Outcome::unknown},
      {"PAGE\x7f", Outcome::unknown},
      {"PAGE\xc2\x85X", Outcome::unknown},
      {"PAGE\xc2\x85", Outcome::known},  // U+0085 is white space: trimmed
      {"PAGE\t\\* MERGEFORMAT", Outcome::known},
      {"page", Outcome::known},
      {"DATE\"x\"", Outcome::known},
      {"MACROBUTTON Run x", Outcome::refused},
  };
  for (const auto& [instruction, outcome] : cases) {
    EXPECT_EQ(check(instruction).outcome, outcome) << instruction;
  }
  // The returned instruction is trimmed at both ends but keeps its inner spacing and its letter
  // case, although names match in either case.
  EXPECT_EQ(check("  DATE \\@ \"yyyy\"  ").instruction, "DATE \\@ \"yyyy\"");
  EXPECT_EQ(check("page").instruction, "page");
  // The length bound counts the trimmed instruction.
  const std::string at_limit = "PAGE " + std::string(995, 'x');
  // "PAGE " is 5 characters and the run of x is 995, so the trimmed text is exactly 1000 and
  // passes despite four outer spaces; one more x makes 1001.
  EXPECT_EQ(check("  " + at_limit + "  ").outcome, Outcome::known);
  EXPECT_EQ(check(at_limit + "x").outcome, Outcome::unknown);
}

// Wraps settings in the root element, for input and expected output alike.
std::string ff(const std::string& inner) { return "<w:ffData>" + inner + "</w:ffData>"; }

TEST(FormFields, KindsAndTheTextEachShows) {
  EXPECT_EQ(form_kind(" formtext "), "text");
  EXPECT_EQ(form_kind("FORMCHECKBOX"), "check");
  EXPECT_EQ(form_kind("FORMDROPDOWN \\* x"), "drop");
  EXPECT_EQ(form_kind("FORMTEXTX"), "");
  EXPECT_EQ(form_kind(""), "");
  // The result index counts from zero, so 2 picks the third entry, whose reference is resolved to
  // give "c & d".
  const std::string three =
      "<w:ddList><w:result w:val=\"2\"/><w:listEntry w:val=\"a\"/><w:listEntry w:val=\"b\"/>"
      "<w:listEntry w:val=\"c &amp; d\"/></w:ddList>";
  // An index past the end shows nothing, but one that isn't a number or overflows counts as 0 and
  // shows the first entry. "+1" does parse: it picks the second entry, which has no value, hence
  // the empty text. For check boxes, w:checked overrides w:default, and without a value it means
  // on. A missing or empty text default shows five en spaces.
  const std::pair<std::pair<std::string, std::string>, std::string> cases[] = {
      {{"drop", ff(three)}, "c & d"},
      {{"drop", ff("<w:ddList><w:result w:val=\"7\"/><w:listEntry w:val=\"a\"/></w:ddList>")}, ""},
      {{"drop", ff("<w:ddList><w:default w:val=\"+1\"/><w:listEntry w:val=\"a\"/><w:listEntry/>"
                   "</w:ddList>")},
       ""},
      {{"drop", ff("<w:ddList><w:result w:val=\"x\"/><w:listEntry w:val=\"a\"/></w:ddList>")}, "a"},
      {{"drop", ff("<w:ddList><w:result w:val=\"99999999999999999999\"/><w:listEntry w:val=\"a\"/>"
                   "</w:ddList>")},
       "a"},
      {{"check", ff("<w:checkBox><w:checked w:val=\"0\"/></w:checkBox>")}, "\u2610"},
      {{"check", ff("<w:checkBox><w:checked/></w:checkBox>")}, "\u2612"},
      {{"check", ff("<w:checkBox><w:default w:val=\"1\"/></w:checkBox>")}, "\u2612"},
      {{"check", ff("<w:checkBox><w:checked w:val=\"off\"/><w:default w:val=\"1\"/></w:checkBox>")},
       "\u2610"},
      {{"check", ff("<w:checkBox/>")}, "\u2610"},
      {{"text", ff("<w:textInput><w:default w:val=\"Name\"/></w:textInput>")}, "Name"},
      {{"text", ff("<w:textInput/>")}, "\u2002\u2002\u2002\u2002\u2002"},
      {{"text", ff("<w:textInput><w:default w:val=\"\"/></w:textInput>")},
       "\u2002\u2002\u2002\u2002\u2002"},
  };
  for (const auto& [in, shown] : cases)
    EXPECT_EQ(form_shown(in.first, in.second), shown) << in.second;
}

TEST(FormFields, OnlyInertSettingsAreKept) {
  // Kept: rewritten with the attributes re-escaped, macros and the element's own attributes gone.
  EXPECT_EQ(
      clean_form("<w:ffData w:x=\"1\">\n  <w:name w:val=\"A&amp;B\"/><w:entryMacro w:val=\"Evil\"/>"
                 "<w:exitMacro><w:x/></w:exitMacro><w:enabled/>"
                 "<w:textInput><w:default w:val=\"&#x41;&quot;\"/></w:textInput></w:ffData>"),
      "<w:ffData><w:name w:val=\"A&amp;B\"/><w:enabled/><w:textInput><w:default w:val=\"A&quot;\"/>"
      "</w:textInput></w:ffData>");
  // An empty root comes back as a pair of tags, so callers see one form for both spellings.
  EXPECT_EQ(clean_form("<w:ffData/>"), "<w:ffData></w:ffData>");
  EXPECT_EQ(clean_form(ff("<w:helpText w:type=\"text\" w:val=\"h\"/>")),
            ff("<w:helpText w:type=\"text\" w:val=\"h\"/>"));
  std::string entries;
  // 25 entries is the most a list may have; the first refused case below adds a 26th to this same
  // string.
  for (int i = 0; i < 25; ++i) entries += "<w:listEntry w:val=\"e\"/>";
  EXPECT_TRUE(clean_form(ff("<w:ddList>" + entries + "</w:ddList>")));
  // One bad item refuses the whole data instead of being dropped, unlike the macros above. "&#9;"
  // is resolved before the value is checked, so it counts as a real tab. White space between
  // elements was accepted above, so the run of 16000 spaces is refused for its size.
  const std::string refused[] = {
      ff("<w:ddList>" + entries + "<w:listEntry w:val=\"e\"/></w:ddList>"),
      ff("<w:name w:val=\"" + std::string(301, 'x') + "\"/>"),
      ff("<w:name w:val=\"a&#9;b\"/>"),
      ff("<w:name w:val=\"a\xc2\x85"
         "b\"/>"),
      ff("<w:foo/>"),
      ff("<w:checkBox w:val=\"1\"/>"),
      ff("<w:name w:other=\"1\"/>"),
      ff("<!-- c -->"),
      ff("<![CDATA[x]]>"),
      ff("<?pi x?>"),
      ff("text"),
      ff("&amp;"),
      ff("<w:ffData/>"),
      "<w:name/>",
      ff("") + "<w:name/>",
      "<w:ffData><w:name/>",
      "<w:ffData></w:name>",
      "",
      "<x:ffData/>",
      ff(std::string(16000, ' ')),
  };
  for (const std::string& data : refused) EXPECT_FALSE(clean_form(data)) << data;
  // A reference to a control character is not resolved, so it stays as text.
  EXPECT_EQ(clean_form(ff("<w:name w:val=\"a&#x85;b\"/>")), ff("<w:name w:val=\"a&amp;#x85;b\"/>"));
  // 300 characters (not bytes) are allowed.
  std::string wide;
  // Each é takes two bytes in UTF-8, so this value is 600 bytes long but 300 characters.
  for (int i = 0; i < 300; ++i) wide += "\u00e9";
  EXPECT_TRUE(clean_form(ff("<w:name w:val=\"" + wide + "\"/>")));
  // The data survives being cleaned again unchanged.
  const auto once = clean_form(
      ff("<w:ddList><w:result w:val=\"1\"/><w:listEntry w:val=\"&lt;a&gt;\"/></w:ddList>"));
  // Stops the test here on failure, since the next line dereferences the result.
  ASSERT_TRUE(once);
  // Holds because values are unescaped and then escaped again: "&lt;a&gt;" becomes "<a>" and
  // returns to the same text, with no second layer of "&amp;".
  EXPECT_EQ(clean_form(*once), once);
}

}  // namespace
