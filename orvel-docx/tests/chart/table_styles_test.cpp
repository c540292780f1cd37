// Word's table styles read, chosen and cleaned for the model.
#include "docx_tablestyle/table_styles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "corpus.h"
#include "docx_package/package.h"
#include "docx_package/parts.h"

namespace {

using namespace orvel_docx::docx_tablestyle;

// The declaration binds the w prefix in every part built by styles(). The strings handed straight
// to clean() below carry no declaration, so clean() has to accept a bare w:style element.
const std::string kW = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

// The wrapper gives styles_in() the root it reads from. The body goes in as raw markup, so a test
// can pass an unclosed style and have the whole part end up malformed.
std::string styles(const std::string& body) {
  return "<w:styles " + kW + ">" + body + "</w:styles>";
}

// Nothing is escaped here, so callers write entities themselves, and attrs must begin with a space
// because it follows the closing quote of the id directly. An empty body still yields a start and
// an end tag, not a self-closed element, and the total size limit treats those two forms
// differently.
std::string table(const std::string& id, const std::string& body = "",
                  const std::string& attrs = "") {
  return "<w:style w:type=\"table\" w:styleId=\"" + id + "\"" + attrs + ">" + body + "</w:style>";
}

// Both overloads keep the order of the list, so comparing their result with a vector checks order
// and duplicates as well as membership.
std::vector<std::string> ids_of(const std::vector<TableStyle>& list) {
  std::vector<std::string> out;
  for (const auto& s : list) out.push_back(s.id);
  return out;
}

std::vector<std::string> ids_of(const std::vector<Pair>& list) {
  std::vector<std::string> out;
  for (const auto& s : list) out.push_back(s.first);
  return out;
}

// The function returns a value, so it cannot use ASSERT, which returns void. The size is checked
// with EXPECT, and an empty list gives an empty string instead of an access to read[0].
std::string only_xml(const std::string& body) {
  const auto read = styles_in(styles(body));
  EXPECT_EQ(read.size(), 1u);
  return read.empty() ? "" : read[0].xml;
}

TEST(TableStyles, ElementsAndAttributesOutsideTheSubsetAreDropped) {
  // An element outside the subset goes together with its attributes, while its sibling w:rFonts
  // and their parent stay.
  EXPECT_EQ(only_xml(table("T", "<w:rPr><w:rFonts w:ascii=\"A\"/><w:ins w:id=\"1\"/></w:rPr>")),
            "<w:style w:type=\"table\" w:styleId=\"T\"><w:rPr><w:rFonts "
            "w:ascii=\"A\"/></w:rPr></w:style>");
  // rsid attributes, other prefixes, and the root's other attributes go;
  // values are kept unescaped and written back escaped.
  EXPECT_EQ(
      only_xml(table(
          "T",
          "<w:pPr w:rsidR=\"00A\"><w:jc w:val=\"a&amp;b&quot;\" x:y=\"1\" w14:z=\"2\"/></w:pPr>",
          " w:customStyle=\"true\" w:default=\"0\" w:rsid=\"1\" w:hidden=\"1\"")),
      "<w:style w:type=\"table\" w:styleId=\"T\" w:customStyle=\"1\"><w:pPr><w:jc "
      "w:val=\"a&amp;b&quot;\"/>"
      "</w:pPr></w:style>");
  // The flag is normalised from true to 1, just as w:customStyle is above, whereas a w:default of
  // 0 is left out. With no content to write, the result is self-closed although the input had two
  // tags.
  EXPECT_EQ(only_xml(table("T", "", " w:default=\"true\"")),
            "<w:style w:type=\"table\" w:styleId=\"T\" w:default=\"1\"/>");
  // A value over 160 characters is dropped; a reference to a control
  // character is not decoded and stays text.
  EXPECT_EQ(
      only_xml(table("T", "<w:rPr><w:color w:val=\"" + std::string(161, 'a') +
                              "\" w:x=\"&#1;\" w:y=\"" + std::string(160, 'b') + "\"/></w:rPr>")),
      "<w:style w:type=\"table\" w:styleId=\"T\"><w:rPr><w:color w:x=\"&amp;#1;\" w:y=\"" +
          std::string(160, 'b') + "\"/></w:rPr></w:style>");
  // Text content is not kept; the second of a kind goes but for the
  // conditional formats, and only the known ones stay.
  EXPECT_EQ(only_xml(table(
                "T",
                "<w:pPr><w:jc w:val=\"left\"/></w:pPr>text<w:pPr><w:jc w:val=\"right\"/></w:pPr>"
                "<w:tblStylePr w:type=\"firstRow\"/><w:tblStylePr w:type=\"band1Horz\"/>"
                "<w:tblStylePr w:type=\"diagonal\"/><w:tblStylePr/>")),
            "<w:style w:type=\"table\" w:styleId=\"T\"><w:pPr><w:jc w:val=\"left\"/></w:pPr>"
            "<w:tblStylePr w:type=\"firstRow\"/><w:tblStylePr w:type=\"band1Horz\"/></w:style>");
}

TEST(TableStyles, IdsTypesAndBasedOn) {
  // The literal ending in \xBC is split before the 1 because a hex escape takes in every hex digit
  // after it, so an unsplit literal would be read as \xBC1. The two long entries fix the boundary:
  // 64 characters pass and 65 do not. Both are plain ASCII, so they do not tell a limit in bytes
  // from one in characters.
  const struct {
    std::string id;
    bool ok;
  } ids[] = {{"TableGrid", true},
             {"Light-Shading.1_a", true},
             {"Tabelle\xC3\xBC"
              "1",
              true},
             {"\xE8\xA1\xA8\xE6\xA0\xBC", true},
             {"\xD9\xA3", true},
             {"A B", false},
             {"", false},
             {"a/b", false},
             {std::string(64, 'x'), true},
             {std::string(65, 'x'), false},
             {"a\"b", false},
             {"a]b", false}};
  for (const auto& c : ids) EXPECT_EQ(id_ok(c.id), c.ok) << c.id;
  // An id that id_ok() refuses costs the whole style; it is not repaired or shortened.
  EXPECT_TRUE(styles_in(styles(table("A B"))).empty());
  // Styles of other types are skipped with their content.
  EXPECT_EQ(ids_of(styles_in(
                styles("<w:style w:type=\"paragraph\" w:styleId=\"P\"><w:style w:type=\"table\" "
                       "w:styleId=\"Inner\"/></w:style>" +
                       table("T")))),
            (std::vector<std::string>{"T"}));
  // Based on itself: no basedOn and no w:basedOn element.
  const auto self = styles_in(styles(table("A", "<w:basedOn w:val=\"A\"/><w:name w:val=\"a\"/>")));
  // The size is asserted because the next lines index the list, and on an empty one that would be
  // undefined behaviour.
  ASSERT_EQ(self.size(), 1u);
  EXPECT_FALSE(self[0].based_on);
  EXPECT_EQ(self[0].xml,
            "<w:style w:type=\"table\" w:styleId=\"A\"><w:name w:val=\"a\"/></w:style>");
  const auto based =
      styles_in(styles(table("A", "<w:basedOn w:val=\"B\"/><w:basedOn w:val=\"C\"/>")));
  // Of two w:basedOn elements the first counts. B is not among the styles read, yet the link
  // stays: styles_in() does not look for the target, and links to absent styles are cut later, by
  // clean().
  EXPECT_EQ(based[0].based_on, "B");
  EXPECT_EQ(based[0].xml,
            "<w:style w:type=\"table\" w:styleId=\"A\"><w:basedOn w:val=\"B\"/></w:style>");
  // The first of an id wins.
  const auto twice = styles_in(
      styles(table("A", "<w:name w:val=\"first\"/>") + table("A", "<w:name w:val=\"second\"/>")));
  ASSERT_EQ(twice.size(), 1u);
  EXPECT_NE(twice[0].xml.find("first"), std::string::npos);
}

TEST(TableStyles, LimitsOfOneStylesPart) {
  std::string many;
  for (int i = 0; i < 120; ++i) many += table("S" + std::to_string(i));
  const auto read = styles_in(styles(many));
  // The 120 styles are S0 to S119, so S99 in last place shows that the first hundred in document
  // order are kept.
  ASSERT_EQ(read.size(), 100u);
  EXPECT_EQ(read.back().id, "S99");
  // 3,001 elements: the later ones are skipped.
  std::string elements;
  for (int i = 0; i < 3001; ++i) elements += "<w:name/>";
  // One w:name is expected since repeats of a kind are dropped too. Passing the element limit does
  // not cost the style itself: what came first is still written out and closed properly.
  EXPECT_EQ(only_xml(table("T", "<w:rPr><w:b/></w:rPr>" + elements)),
            "<w:style w:type=\"table\" w:styleId=\"T\"><w:rPr><w:b/></w:rPr><w:name/></w:style>");
  // A style over 32 KiB is left out; one style stopping the reading keeps
  // those before it.
  std::string big;
  // A block is 231 bytes, so 200 of them make 46,200, well over 32 KiB. The other limits stay out
  // of play: 150 characters is under the cap of 160 for a value, 600 elements is under 3,000, and
  // w:tblStylePr is the kind that may repeat. C after Big shows that an oversized style does not
  // end the reading.
  for (int i = 0; i < 200; ++i)
    big += "<w:tblStylePr w:type=\"firstRow\"><w:rPr><w:color w:val=\"" + std::string(150, 'a') +
           "\"/></w:rPr></w:tblStylePr>";
  EXPECT_EQ(ids_of(styles_in(styles(table("A") + table("Big", big) + table("C")))),
            (std::vector<std::string>{"A", "C"}));
  // The input ends inside B, so B is not returned, but A, finished before the error, is.
  EXPECT_EQ(
      ids_of(styles_in(styles(table("A") + "<w:style w:type=\"table\" w:styleId=\"B\"><w:pPr>"))),
      (std::vector<std::string>{"A"}));
  // The total of 256 KiB counts styles read as start and end tags.
  std::string nine_k;
  // 52 blocks of 231 bytes come to 12,012, so each style built from them is about 12 KB and passes
  // the limit for a single style. The 40 built below reach the limit on the total instead.
  for (int i = 0; i < 52; ++i)
    nine_k += "<w:tblStylePr w:type=\"firstRow\"><w:rPr><w:color w:val=\"" + std::string(150, 'a') +
              "\"/></w:rPr></w:tblStylePr>";
  std::string heavy;
  for (int i = 0; i < 40; ++i) heavy += table("H" + std::to_string(i), nine_k);
  // Empty is written self-closed and placed last on purpose. It is still returned after the heavy
  // styles have used up the total, which would fail if it were built with table().
  const auto capped = styles_in(styles(heavy + "<w:style w:type=\"table\" w:styleId=\"Empty\"/>"));
  std::size_t total = 0;
  for (const auto& s : capped) total += s.id == "Empty" ? 0 : s.xml.size();
  EXPECT_LE(total, kMaxTotal);
  // The heavy styles are nearly equal in size, so adding the first one again stands for one more
  // style. Together with the check above, this brackets the cut: 21 styles of about 12,061 bytes
  // fit into 262,144 and a 22nd would not.
  EXPECT_GT(total + capped.front().xml.size(), kMaxTotal);
  EXPECT_EQ(capped.back().id, "Empty");
}

TEST(TableStyles, SelectFollowsBasedOnChains) {
  const auto list = styles_in(styles(table("C") + table("A", "<w:basedOn w:val=\"B\"/>") +
                                     table("X") + table("B", "<w:basedOn w:val=\"C\"/>") +
                                     table("L", "<w:basedOn w:val=\"Lost\"/>")));
  // A leads to B and B to C, and the result comes in the order of the list, not of the chain: C,
  // A, B. X is unrelated and stays out.
  EXPECT_EQ(ids_of(select(list, {"A"})), (std::vector<std::string>{"C", "A", "B"}));
  // A base that is not in the list does not stop its style from being chosen, and a requested id
  // that is not there is ignored.
  EXPECT_EQ(ids_of(select(list, {"L", "Missing"})), (std::vector<std::string>{"L"}));
  EXPECT_TRUE(select(list, {}).empty());
  EXPECT_TRUE(select(list, {"Missing"}).empty());
  // A pair holds the id and then the XML, which select() passes on unchanged. X is the third style
  // in the list, hence index 2.
  EXPECT_EQ(select(list, {"X"}), (std::vector<Pair>{{"X", list[2].xml}}));
}

TEST(TableStyles, CleanNormalisesPairsAndCutsBrokenLinks) {
  // A and B name each other, so the same two strings serve for the loop, for the link to an absent
  // style and for the pair holding two styles.
  const std::string a = table("A", "<w:basedOn w:val=\"B\"/><w:name w:val=\"a\"/>");
  const std::string b = table("B", "<w:basedOn w:val=\"A\"/>");
  // Two styles based on each other both lose the link.
  EXPECT_EQ(clean({{"A", a}, {"B", b}}),
            (std::vector<Pair>{
                {"A", "<w:style w:type=\"table\" w:styleId=\"A\"><w:name w:val=\"a\"/></w:style>"},
                {"B", "<w:style w:type=\"table\" w:styleId=\"B\"></w:style>"}}));
  // A link to a style that is not kept goes; one that is kept stays.
  EXPECT_EQ(clean({{"A", a}}),
            (std::vector<Pair>{{"A",
                                "<w:style w:type=\"table\" w:styleId=\"A\"><w:name "
                                "w:val=\"a\"/></w:style>"}}));
  // B has no link of its own here, so there is no loop and A keeps its w:basedOn.
  EXPECT_EQ(clean({{"A", a}, {"B", table("B")}})[0].second,
            "<w:style w:type=\"table\" w:styleId=\"A\"><w:basedOn "
            "w:val=\"B\"/><w:name w:val=\"a\"/></w:style>");
  // A pair whose id differs from its XML's, holds two styles, is not a
  // table style, repeats an id, or is not XML is dropped.
  EXPECT_TRUE(clean({{"B", a}}).empty());
  EXPECT_TRUE(clean({{"A", a + b}}).empty());
  EXPECT_TRUE(clean({{"P", "<w:style w:type=\"paragraph\" w:styleId=\"P\"/>"}}).empty());
  EXPECT_TRUE(clean({{"A", "<w:style w:type=\"table\" w:styleId=\"A\"><"}}).empty());
  // The ids alone are compared, so this shows that one A is left but not which of the two.
  EXPECT_EQ(ids_of(clean({{"A", table("A")}, {"A", table("A", "<w:name/>")}})),
            (std::vector<std::string>{"A"}));
  // Unescaped text in a pair from the editor cannot reach the XML.
  EXPECT_EQ(clean({{"A", table("A", "<w:name w:val=\"x&quot;/&gt;&lt;w:evil/&gt;\"/><w:evil/>")}}),
            (std::vector<Pair>{{"A",
                                "<w:style w:type=\"table\" w:styleId=\"A\"><w:name "
                                "w:val=\"x&quot;/&gt;&lt;w:evil/&gt;\"/></w:style>"}}));
  // A chain longer than 24 links is cut at its head; 24 links stay.
  const auto chain = [](int length) {
    std::vector<Pair> pairs;
    // The loop makes length + 1 styles, S0 to S<length>, each based on the next and the last on
    // nothing. S0 therefore has exactly length links ahead of it.
    for (int i = 0; i <= length; ++i) {
      const std::string id = "S" + std::to_string(i);
      const std::string next =
          i < length ? "<w:basedOn w:val=\"S" + std::to_string(i + 1) + "\"/>" : "";
      pairs.emplace_back(
          id, "<w:style w:type=\"table\" w:styleId=\"" + id + "\">" + next + "</w:style>");
    }
    return clean(pairs);
  };
  EXPECT_NE(chain(24)[0].second.find("basedOn"), std::string::npos);
  EXPECT_EQ(chain(25)[0].second.find("basedOn"), std::string::npos);
  // S0 has 25 links ahead of it and loses its own, but S1 has 24 and keeps it. One cut at the head
  // is enough, and the rest of the chain stays whole.
  EXPECT_NE(chain(25)[1].second.find("basedOn"), std::string::npos);
  // Only the first 100 pairs are looked at.
  std::vector<Pair> many;
  for (int i = 0; i < 101; ++i)
    many.emplace_back("S" + std::to_string(i), table("S" + std::to_string(i)));
  EXPECT_EQ(clean(many).size(), 100u);
}

// The 100 table styles of python-docx's default template (Debian's
// python3-docx) against the limits of one styles part.
TEST(TableStyles, TheHundredStylesOfADefaultTemplate) {
  const std::filesystem::path docx = "/usr/lib/python3/dist-packages/docx/templates/default.docx";
  // The template belongs to a system package, so its absence skips the test instead of failing it.
  if (!std::filesystem::exists(docx)) GTEST_SKIP() << "python3-docx is not installed";
  auto package = orvel_docx::docx_import::Package::open_file(docx.string());
  ASSERT_TRUE(package);
  const std::string part =
      orvel_docx::docx_import::read_part(*package, "word/styles.xml").value_or("");
  const auto read = styles_in(part);
  std::size_t total = 0;
  for (const auto& s : read) {
    total += s.xml.size();
    EXPECT_TRUE(id_ok(s.id));
    EXPECT_EQ(s.xml.find("rsid"), std::string::npos) << s.id;
    EXPECT_LE(s.xml.size(), kMaxStyleXml);
  }
  // The 256 KiB of XML are reached before the 100 styles: the 82nd,
  // ColorfulList-Accent1, would pass them.
  EXPECT_EQ(read.size(), 81u);
  EXPECT_LE(total, kMaxTotal);
  EXPECT_EQ(read.front().id, "TableNormal");
  EXPECT_EQ(read.back().id, "ColorfulList");
  const std::size_t next =
      part.find("<w:style w:type=\"table\" w:styleId=\"ColorfulList-Accent1\"");
  ASSERT_NE(next, std::string::npos);
  // The 10 added to end below is the length of </w:style>, so the cut-out text includes its end
  // tag.
  const std::size_t end = part.find("</w:style>", next);
  const auto alone =
      styles_in("<w:styles " + kW + ">" + part.substr(next, end + 10 - next) + "</w:styles>");
  ASSERT_EQ(alone.size(), 1u);
  // Read by itself, the next style is not held back by the total, which gives its written size.
  // Adding that to the sum shows that the size limit ended the list at 81, not the limit of 100
  // styles.
  EXPECT_GT(total + alone[0].xml.size(), kMaxTotal);
  // Everything read cleans to itself.
  std::vector<Pair> pairs;
  for (const auto& s : read) pairs.emplace_back(s.id, s.xml);
  // For clean() to change nothing, the base of each style must be in the list too, since a link to
  // an absent one would be cut.
  EXPECT_EQ(clean(pairs), pairs);
  // Each accent style is chosen with the style it is based on.
  EXPECT_EQ(ids_of(select(read, {"LightShading-Accent3", "TableGrid"})),
            (std::vector<std::string>{"TableNormal", "TableGrid", "LightShading-Accent3"}));
}

TEST(TableStyles, CorpusTablesChooseTheirStyles) {
  if (!corpus::present()) GTEST_SKIP() << "the shared corpus is absent";
  // The comparison is made on text, so the order of attributes counts: w:default stands before
  // w:styleId here, unlike in the strings made by table().
  const std::string normal =
      "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\"><w:name w:val=\"Normal "
      "Table\"/>"
      "<w:uiPriority w:val=\"99\"/><w:semiHidden/><w:unhideWhenUsed/><w:tblPr><w:tblInd w:w=\"0\" "
      "w:type=\"dxa\"/><w:tblCellMar><w:top w:w=\"0\" w:type=\"dxa\"/><w:left w:w=\"108\" "
      "w:type=\"dxa\"/>"
      "<w:bottom w:w=\"0\" w:type=\"dxa\"/><w:right w:w=\"108\" "
      "w:type=\"dxa\"/></w:tblCellMar></w:tblPr>"
      "</w:style>";
  std::string border;
  // The six edges differ in their element name alone. Their order matters, as they are joined into
  // one expected string.
  for (const char* edge : {"top", "left", "bottom", "right", "insideH", "insideV"})
    border +=
        std::string("<w:") + edge +
        " w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\" w:themeColor=\"text1\"/>";
  const std::string grid =
      "<w:style w:type=\"table\" w:styleId=\"TableGrid\"><w:name w:val=\"Table Grid\"/><w:basedOn "
      "w:val=\"TableNormal\"/><w:uiPriority w:val=\"59\"/><w:pPr><w:spacing w:after=\"0\" "
      "w:line=\"240\" "
      "w:lineRule=\"auto\"/></w:pPr><w:tblPr><w:tblBorders>" +
      border + "</w:tblBorders></w:tblPr></w:style>";
  for (const char* file : {"docx4j__Docx4j_GettingStarted.docx", "docx4j__tblHeaderTestTwo.docx",
                           "markitdown__test_with_comment.docx"}) {
    auto package = orvel_docx::docx_import::Package::open_file((corpus::kDocx / file).string());
    ASSERT_TRUE(package) << file;
    const std::string part =
        orvel_docx::docx_import::read_part(*package, "word/styles.xml").value_or("");
    const std::string body =
        orvel_docx::docx_import::read_part(*package, "word/document.xml").value_or("");
    std::vector<std::string> used;
    const std::regex style("<w:tblStyle w:val=\"([^\"]+)\"");
    // A style used by several tables is collected once per use, yet the expected result lists it
    // once. The iterators refer to both body and style, so these must outlive the loop.
    for (auto it = std::sregex_iterator(body.begin(), body.end(), style);
         it != std::sregex_iterator(); ++it)
      used.push_back((*it)[1]);
    // select() has to run before clean(): it brings in the base styles, without which clean()
    // would cut the w:basedOn of TableGrid.
    const auto chosen = clean(select(styles_in(part), used));
    // ASSERT is needed since chosen[0] and chosen[1] are read next. The exact XML is compared for
    // one file, the ids for all three.
    ASSERT_EQ(ids_of(chosen), (std::vector<std::string>{"TableNormal", "TableGrid"})) << file;
    if (std::string(file) == "docx4j__Docx4j_GettingStarted.docx") {
      EXPECT_EQ(chosen[0].second, normal);
      EXPECT_EQ(chosen[1].second, grid);
    }
  }
}

}  // namespace
