/*
 * Checks clean, which turns the text of a w:sdtPr element into one canonical line or returns
 * nothing when it refuses. A table pairs inputs with their exact output, a second test pins the
 * size limit, and a third runs the function over real documents when the corpus is there. The
 * property shared by the table and the corpus test is that cleaned text must clean to itself, so a
 * change in the output form has to be accepted by the input checks as well.
 */
#include "docx_sdt/sdt.h"

#include <gtest/gtest.h>

#include "corpus.h"

namespace {

using orvel_docx::docx_sdt::clean;

constexpr std::string_view kW14 = "http://schemas.microsoft.com/office/word/2010/wordml";
constexpr std::string_view kW15 = "http://schemas.microsoft.com/office/word/2012/wordml";

// The letter takes one byte, so n is the length in bytes and the table can test both sides of the
// 2,000-byte limit.
std::string big_value(std::size_t n) { return std::string(n, 'v'); }

TEST(Sdt, CleansToOneCanonicalLineOrRefuses) {
  // Both declarations start with a space because they are expected right after the root's name. A
  // declaration is expected only if its prefix is used, and w14 comes before w15 even where a w15
  // element stands first.
  const std::string w14 = " xmlns:w14=\"" + std::string(kW14) + "\"";
  const std::string w15 = " xmlns:w15=\"" + std::string(kW15) + "\"";
  struct Case {
    const char* what;
    std::string in;
    // Empty means that clean must refuse the whole input; no case expects the bad piece to be cut
    // out and the rest kept.
    std::optional<std::string> out;
  };
  // The limits are tested in pairs. A run property name may have 40 bytes with its prefix: "w:"
  // and 38 letters pass, 39 letters do not. Quotes come out double, white space between elements
  // goes, and a repeated attribute keeps its first value. The value @NS@ must come out unchanged,
  // with the w14 declaration still placed on the root.
  const std::vector<Case> cases = {
      {"an empty root", "<w:sdtPr/>", "<w:sdtPr/>"},
      {"indented children",
       "<w:sdtPr>\n  <w:alias w:val='Name'/>\n  <w:tag w:val=\"t\" />\n  <w:id w:val=\"-12\"/>\n"
       "</w:sdtPr>",
       "<w:sdtPr><w:alias w:val=\"Name\"/><w:tag w:val=\"t\"/><w:id w:val=\"-12\"/></w:sdtPr>"},
      {"a check box declares w14 alone",
       "<w:sdtPr><w14:checkbox><w14:checked w14:val=\"0\"/><w14:checkedState w14:val=\"2612\" "
       "w14:font=\"MS Gothic\"/><w14:uncheckedState w14:val=\"2610\"/></w14:checkbox></w:sdtPr>",
       "<w:sdtPr" + w14 +
           "><w14:checkbox><w14:checked w14:val=\"0\"/><w14:checkedState w14:val=\"2612\" "
           "w14:font=\"MS Gothic\"/><w14:uncheckedState w14:val=\"2610\"/></w14:checkbox>"
           "</w:sdtPr>"},
      {"w15 follows w14", "<w:sdtPr><w15:color w:val=\"FF0000\"/><w14:checkbox/></w:sdtPr>",
       "<w:sdtPr" + w14 + w15 + "><w15:color w:val=\"FF0000\"/><w14:checkbox/></w:sdtPr>"},
      {"the root's own declarations go",
       "<w:sdtPr xmlns:w=\"x\" xmlns:w14=\"" + std::string(kW14) + "\" xmlns:w15=\"y\"/>",
       "<w:sdtPr/>"},
      {"another declaration", "<w:sdtPr xmlns:r=\"x\"/>", std::nullopt},
      {"a default namespace", "<w:sdtPr xmlns=\"x\"/>", std::nullopt},
      {"run properties of the control's text",
       "<w:sdtPr><w:rPr><w:rStyle w:val=\"s\"/><w:color w:val=\"FF0000\"/><w:sz w:val=\"20\"/>"
       "</w:rPr></w:sdtPr>",
       "<w:sdtPr><w:rPr><w:rStyle w:val=\"s\"/><w:color w:val=\"FF0000\"/><w:sz w:val=\"20\"/>"
       "</w:rPr></w:sdtPr>"},
      {"a w14 element in run properties", "<w:sdtPr><w:rPr><w14:glow/></w:rPr></w:sdtPr>",
       std::nullopt},
      {"a run property of 40 bytes",
       "<w:sdtPr><w:rPr><w:" + std::string(38, 'a') + "/></w:rPr></w:sdtPr>",
       "<w:sdtPr><w:rPr><w:" + std::string(38, 'a') + "/></w:rPr></w:sdtPr>"},
      {"a run property of 41 bytes",
       "<w:sdtPr><w:rPr><w:" + std::string(39, 'a') + "/></w:rPr></w:sdtPr>", std::nullopt},
      {"a run property outside run properties", "<w:sdtPr><w:rStyle w:val=\"s\"/></w:sdtPr>",
       std::nullopt},
      {"a gallery control", "<w:sdtPr><w:docPartObj/></w:sdtPr>", std::nullopt},
      {"references written back the same way", "<w:sdtPr><w:tag w:val=\"a&amp;b&lt;c\"/></w:sdtPr>",
       "<w:sdtPr><w:tag w:val=\"a&amp;b&lt;c\"/></w:sdtPr>"},
      {"an apostrophe stays literal", "<w:sdtPr><w:tag w:val=\"it&apos;s\"/></w:sdtPr>",
       "<w:sdtPr><w:tag w:val=\"it's\"/></w:sdtPr>"},
      {"a tab by reference", "<w:sdtPr><w:tag w:val=\"a&#9;b\"/></w:sdtPr>", std::nullopt},
      {"U+0085",
       "<w:sdtPr><w:tag w:val=\"a\xC2\x85"
       "b\"/></w:sdtPr>",
       std::nullopt},
      {"a value of 2,000 bytes", "<w:sdtPr><w:tag w:val=\"" + big_value(2000) + "\"/></w:sdtPr>",
       "<w:sdtPr><w:tag w:val=\"" + big_value(2000) + "\"/></w:sdtPr>"},
      {"a value of 2,001 bytes", "<w:sdtPr><w:tag w:val=\"" + big_value(2001) + "\"/></w:sdtPr>",
       std::nullopt},
      {"an attribute name with a hyphen", "<w:sdtPr><w:tag w:v-al=\"1\"/></w:sdtPr>", std::nullopt},
      {"an attribute outside w, w14 and w15", "<w:sdtPr><w:tag r:id=\"1\"/></w:sdtPr>",
       std::nullopt},
      {"a repeated attribute keeps the first",
       "<w:sdtPr><w:tag w:val=\"one\" w:val=\"two\" w:x='3' w:x='4'/></w:sdtPr>",
       "<w:sdtPr><w:tag w:val=\"one\" w:x=\"3\"/></w:sdtPr>"},
      {"text", "<w:sdtPr>x<w:tag/></w:sdtPr>", std::nullopt},
      {"a reference between tags", "<w:sdtPr>&amp;</w:sdtPr>", std::nullopt},
      {"a comment", "<w:sdtPr><!-- c --></w:sdtPr>", std::nullopt},
      {"CDATA", "<w:sdtPr><![CDATA[ ]]></w:sdtPr>", std::nullopt},
      {"an XML declaration", "<?xml version=\"1.0\"?><w:sdtPr/>", std::nullopt},
      {"a second root", "<w:sdtPr/><w:sdtPr/>", std::nullopt},
      {"white space after the root", "<w:sdtPr/>\n \xE2\x80\x83", "<w:sdtPr/>"},
      {"a root named w:sdt", "<w:sdt/>", std::nullopt},
      {"a root named w:rPr", "<w:rPr/>", std::nullopt},
      {"cut short", "<w:sdtPr><w:tag/>", std::nullopt},
      {"a placeholder text in a value", "<w:sdtPr w:x=\"@NS@\"><w14:checkbox/></w:sdtPr>",
       "<w:sdtPr" + w14 + " w:x=\"@NS@\"><w14:checkbox/></w:sdtPr>"},
      {"", "", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto out = clean(c.in);
    EXPECT_EQ(out, c.out) << c.what;
    if (out) {
      // The second pass meets the declarations that the first one wrote, so it has to drop and
      // derive them again instead of refusing them.
      EXPECT_EQ(clean(*out), out) << c.what << ": cleaning again";
    }
  }
}

TEST(Sdt, ReadsUpTo16000Bytes) {
  const std::string head = "<w:sdtPr>";
  const std::string tail = "</w:sdtPr>";
  // The loop adds 8-byte elements while the closing tag still fits: 9 + 1,997 * 8 = 15,985 bytes.
  // Five spaces and the 10-byte tail then make exactly 16,000.
  std::string in = head;
  while (in.size() + 8 + tail.size() <= 16000) in += "<w:tag/>";
  in += std::string(16000 - in.size() - tail.size(), ' ') + tail;
  ASSERT_EQ(in.size(), 16000u);
  EXPECT_TRUE(clean(in));
  // White space after the root is otherwise accepted, so the refusal here can only come from the
  // extra byte.
  EXPECT_FALSE(clean(in + " "));
}

// Every content control's properties in the corpus documents that use them
// clean to a text that cleans to itself.
TEST(Sdt, CleaningTheCorpusIsIdempotent) {
  if (!corpus::present()) GTEST_SKIP() << "no ../shared/corpus here";
  std::size_t found = 0, kept = 0;
  for (const char* name : {"docx2python__check_drop_my.docx", "pandoc__sdt_elements.docx"}) {
    const std::string document = corpus::part(corpus::kDocx / name, "word/document.xml");
    ASSERT_FALSE(document.empty()) << name;
    // The loop header does not advance the position; every path through the body must do so.
    for (std::size_t at = 0; (at = document.find("<w:sdtPr", at)) != std::string::npos;) {
      // The ninth character must end the name, or an element whose longer name begins with the
      // same letters would be taken too.
      if (document.compare(at, 9, "<w:sdtPr>") != 0 && document.compare(at, 9, "<w:sdtPr ") != 0 &&
          document.compare(at, 9, "<w:sdtPr/") != 0) {
        // Without this step find would return the same position for ever.
        ++at;
        continue;
      }
      const std::size_t end = document.find("</w:sdtPr>", at);
      ASSERT_NE(end, std::string::npos);
      // The closing tag is 10 characters long, so the slice includes it.
      const std::string pr = document.substr(at, end + 10 - at);
      ++found;
      const auto once = clean(pr);
      // A refusal is no failure here; it only keeps the element out of the kept count.
      if (once) {
        ++kept;
        EXPECT_EQ(clean(*once), once) << name;
      }
      // The search resumes at the closing tag, which cannot match because of its slash.
      at = end;
    }
  }
  // These two bounds keep the test from passing when nothing was found or everything was refused.
  EXPECT_GT(found, 5u);
  EXPECT_GT(kept, 0u);
}

}  // namespace
