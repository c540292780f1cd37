// Word's chart parts kept for the round trip: what is kept, what refuses the
// chart, what is dropped from it, and the parts written at save.
#include "docx_chartkeep/keep.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "chart_parts.h"
#include "corpus.h"
#include "docx_common/rels.h"
#include "docx_package/package.h"
#include "docx_package/parts.h"
#include "orvel_base/base64.h"

namespace {

using namespace orvel_docx::docx_chartkeep;
using orvel_docx::docx_model::KeptPart;
using orvel_docx::docx_model::Shape;
using orvel_docx::docx_model::ShapeRel;

// Binary mode keeps the compound files byte for byte. A file that cannot be opened yields an empty
// string.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(ORVEL_SOURCE_DIR) + "/orvel-docx/tests/chart/fixtures/" + name,
                   std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

const std::string kStyle =
    "<cs:chartStyle xmlns:cs=\"http://schemas.microsoft.com/office/drawing/2012/chartStyle\" "
    "id=\"201\"/>";
// Well formed like kStyle but with another root element, so it also serves as the wrong content
// for a chart style part.
const std::string kColors =
    "<cs:colorStyle xmlns:cs=\"http://schemas.microsoft.com/office/drawing/2012/chartStyle\" "
    "meth=\"cycle\"/>";
const std::string kUserShapes =
    "<c:userShapes xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"/>";
const std::string kStyleType = "application/vnd.ms-office.chartstyle+xml";
const std::string kColorsType = "application/vnd.ms-office.chartcolorstyle+xml";
const std::string kShapesType =
    "application/vnd.openxmlformats-officedocument.drawingml.chartshapes+xml";

// A package held as a map of parts, with content types by name.
struct Parts {
  // std::less<> lets find() take the std::string_view that the callbacks receive without building
  // a std::string.
  std::map<std::string, std::string, std::less<>> bytes;
  std::map<std::string, std::string, std::less<>> types;

  // Adding a name again replaces both its bytes and its type. Without a type the entry holds an
  // empty string, the same answer lookup() gives for an unknown name.
  void add(const std::string& name, std::string data, std::string type = "") {
    bytes[name] = std::move(data);
    types[name] = std::move(type);
  }
  // The callback holds this and not a copy: the Parts must outlive it, and it sees later changes
  // to the map. An absent name gives nullopt, which differs from a part that is present but empty.
  Loader loader() const {
    return [this](std::string_view name) -> std::optional<std::string> {
      const auto it = bytes.find(name);
      if (it == bytes.end()) return std::nullopt;
      return it->second;
    };
  }
  ContentTypeOf lookup() const {
    return [this](std::string_view name) {
      const auto it = types.find(name);
      return it == types.end() ? std::string() : it->second;
    };
  }
};

// A .rels text: (Id, Type, Target, "External" or "").
std::string rels(const std::vector<std::vector<std::string>>& list) {
  // Values are written unescaped. A row may have three fields; any non-empty fourth one makes the
  // relationship external.
  std::string xml =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (const auto& r : list) {
    xml += "<Relationship Id=\"" + r[0] + "\" Type=\"" + r[1] + "\" Target=\"" + r[2] + "\"";
    if (r.size() > 3 && !r[3].empty()) xml += " TargetMode=\"External\"";
    xml += "/>";
  }
  return xml + "</Relationships>";
}

// A chart part whose externalData names `data_id` (none when empty).
std::string chart_text(const std::string& data_id = "", const std::string& more = "") {
  // The data element goes after c:chart and more goes into the plot area. With both empty the text
  // uses no relationship id at all, which makes chart_text() the expected result once a data
  // element has been cut out.
  const std::string data = data_id.empty() ? ""
                                           : "<c:externalData r:id=\"" + data_id +
                                                 "\"><c:autoUpdate val=\"0\"/></c:externalData>";
  return chart_parts::part(
      "<c:barChart>" + chart_parts::ser("S", {}, {{"0", "1"}}) + "</c:barChart>" + more, data);
}

orvel_base::Result<KeptChart, Refusal> keep_of(const Parts& parts, const std::string& text,
                                               const std::string& id = "chart1") {
  return keep(id, "word/charts/chart1.xml", text, parts.loader(), parts.lookup());
}

// The expectation records the failure when the chart is kept after all; the value returned then
// only fills the return type, since there is no error to read.
Refusal refusal_of(const Parts& parts, const std::string& text) {
  const auto kept = keep_of(parts, text);
  EXPECT_FALSE(kept);
  return kept ? Refusal::parts_not_kept : kept.error();
}

// Follows one chart through both halves: keep() collects the parts its relationships name into a
// record, and package_parts() turns that record into parts numbered for the new package.
TEST(ChartKeep, AChartWithItsStyleColoursAndWorkbookIsKeptAndWrittenUnderNewNames) {
  Parts p;
  p.add("word/charts/_rels/chart1.xml.rels",
        rels({{"rId1", std::string(kChartStyleRel), "style1.xml"},
              {"rId2", std::string(kChartColorsRel), "colors1.xml"},
              {"rId3", std::string(kPackageRel), "../embeddings/Microsoft_Excel_Worksheet.xlsx"}}));
  p.add("word/charts/style1.xml", kStyle, kStyleType);
  p.add("word/charts/colors1.xml", kColors, kColorsType);
  const std::string book = chart_parts::workbook();
  p.add("word/embeddings/Microsoft_Excel_Worksheet.xlsx", book, std::string(kWorkbookType));
  const std::string text = chart_text("rId3");
  const auto kept = keep_of(p, text);
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept->link_removed);
  EXPECT_FALSE(kept->object_dropped);
  const Shape& c = kept->chart;
  EXPECT_EQ(c.id, "chart1");
  // Nothing was dropped, so the text is the input unchanged, relationship ids included.
  EXPECT_EQ(c.xml, text);
  EXPECT_EQ(c.svg, "");
  // Media follow the order of the relationships: style, colours, workbook. That is why the
  // workbook is at index 2.
  ASSERT_EQ(c.media.size(), 3u);
  EXPECT_EQ(c.media[2].name, "Microsoft_Excel_Worksheet.xlsx");
  EXPECT_EQ(c.media[2].data, orvel_base::base64::encode(book));
  ASSERT_EQ(c.rels.size(), 3u);
  EXPECT_EQ(c.rels[0].target, "style1.xml");
  EXPECT_FALSE(c.rels[0].external);
  EXPECT_FALSE(is_chartex(c));

  // The 3 is the chart's number in the package being written. Each related part is named by that
  // number and its own position, so the style becomes style3_1.xml and the workbook, third in
  // line, ends in 3_3.xlsx.
  const auto saved = package_parts(c, 3);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->target, "charts/chart3.xml");
  std::vector<std::string> names;
  for (const auto& part : saved->parts) names.push_back(part.name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"word/charts/chart3.xml", "word/charts/_rels/chart3.xml.rels",
                                      "word/charts/style3_1.xml", "word/charts/colors3_2.xml",
                                      "word/embeddings/Microsoft_Excel_Worksheet3_3.xlsx"}));
  EXPECT_EQ(saved->parts[0].content_type,
            "application/vnd.openxmlformats-officedocument.drawingml.chart+xml");
  EXPECT_EQ(saved->parts[0].bytes, text);
  // Ids and types stay and only targets change. The chart text is written unaltered, so its
  // r:id="rId3" must still find the workbook under the same id.
  EXPECT_EQ(saved->parts[1].bytes,
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Relationships "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
            "Id=\"rId1\" "
            "Type=\"http://schemas.microsoft.com/office/2011/relationships/chartStyle\" "
            "Target=\"style3_1.xml\"/><Relationship Id=\"rId2\" "
            "Type=\"http://schemas.microsoft.com/office/2011/relationships/chartColorStyle\" "
            "Target=\"colors3_2.xml\"/><Relationship Id=\"rId3\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/package\" "
            "Target=\"../embeddings/Microsoft_Excel_Worksheet3_3.xlsx\"/></Relationships>");
  // The chart and its relationships come first, then the media in order, so index 4 is the third
  // medium. Its base64 decodes to the very bytes that were kept.
  EXPECT_EQ(saved->parts[4].bytes, book);
  EXPECT_EQ(saved->parts[4].content_type, std::string(kWorkbookType));
}

// workbook_has_macros() answers true both when it finds signs of macros and when it cannot check
// the archive, so a false is the only answer that lets a workbook stay.
TEST(ChartKeep, WorkbooksThatMayHoldMacrosRefuseTheChart) {
  // A workbook whose [Content_Types].xml says 2 MiB of spaces while its
  // directory declares 100 bytes.
  std::string bomb = chart_parts::zip_of(
      {{"[Content_Types].xml", chart_parts::kWorkbookTypes + std::string(2u << 20, ' ')}});
  // In a ZIP directory record the unpacked size is at offset 24, four bytes with the lowest first,
  // so 100, 0, 0, 0 reads as 100. The archive has a single entry, and the loop's step ends it
  // after one pass.
  for (std::size_t at = bomb.find("PK\x01\x02"); at != std::string::npos; at = std::string::npos) {
    bomb[at + 24] = 100;
    bomb[at + 25] = bomb[at + 26] = bomb[at + 27] = 0;
  }
  // The local header at the start of the archive repeats the unpacked size at offset 22. Both
  // places are patched so that they agree with each other and only the data itself contradicts
  // them.
  bomb[22] = 100;
  bomb[23] = bomb[24] = bomb[25] = 0;
  std::vector<std::pair<std::string, std::string>> many;
  // workbook() adds two entries of its own: these 1,998 make 2,000, the most that passes, and the
  // one added to more makes 2,001.
  for (int i = 0; i < 1998; ++i) many.emplace_back("xl/s" + std::to_string(i) + ".xml", "x");
  std::vector<std::pair<std::string, std::string>> more = many;
  more.emplace_back("xl/last.xml", "x");
  std::string signatures;
  // The length is given so that exactly the four signature bytes are appended. They go into a .bin
  // entry, which is stored, so all 17 show up in the archive's bytes beside its real end record.
  for (int i = 0; i < 17; ++i) signatures += std::string("PK\x05\x06", 4);

  // Limits are tested on both sides: content types padded to exactly 1 MiB pass and longer ones do
  // not. Rows with damaged or unreadable archives expect true just like those with a macro
  // project.
  const struct {
    const char* what;
    std::string bytes;
    bool macros;
  } books[] = {
      {"a plain workbook", chart_parts::workbook(), false},
      {"a macro project",
       chart_parts::workbook(chart_parts::kWorkbookTypes, {{"xl/vbaProject.bin", "x"}}), true},
      {"a macro sheet",
       chart_parts::workbook(chart_parts::kWorkbookTypes, {{"xl/macrosheets/sheet1.xml", "x"}}),
       true},
      {"vba data", chart_parts::workbook(chart_parts::kWorkbookTypes, {{"xl/VbaData.bin", "x"}}),
       true},
      {"content types naming macros",
       chart_parts::workbook("<Types><Default Extension=\"bin\" "
                             "ContentType=\"application/vnd.ms-office.vbaProject\"/></Types>"),
       true},
      {"no content types", chart_parts::zip_of({{"xl/workbook.xml", "<workbook/>"}}), true},
      {"content types that are not UTF-8", chart_parts::workbook("<Types>\xFF</Types>"), true},
      {"content types of 1 MiB",
       chart_parts::workbook(chart_parts::kWorkbookTypes +
                             std::string((1u << 20) - chart_parts::kWorkbookTypes.size(), ' ')),
       false},
      {"content types over 1 MiB",
       chart_parts::workbook(chart_parts::kWorkbookTypes + std::string(1u << 20, ' ')), true},
      {"declared sizes that lie", bomb, true},
      {"2,000 entries", chart_parts::workbook(chart_parts::kWorkbookTypes, many), false},
      {"2,001 entries", chart_parts::workbook(chart_parts::kWorkbookTypes, more), true},
      {"an unsafe entry name",
       chart_parts::workbook(chart_parts::kWorkbookTypes, {{"../evil.xml", "x"}}), true},
      {"17 end signatures",
       chart_parts::workbook(chart_parts::kWorkbookTypes, {{"xl/s.bin", signatures}}), true},
      {"not an archive", "PK not really", true},
      {"no bytes", "", true},
  };
  for (const auto& b : books) EXPECT_EQ(workbook_has_macros(b.bytes), b.macros) << b.what;

  // Two entries of one name: the second's name patched to the first's.
  std::string twice =
      chart_parts::workbook(chart_parts::kWorkbookTypes, {{"xl/a.xml", "1"}, {"xl/b.xml", "2"}});
  // The name stands in the local header and again in the directory, so the loop goes on until none
  // is left. Old and new names have the same length, so the archive's offsets still hold.
  for (std::size_t at; (at = twice.find("xl/b.xml")) != std::string::npos;) twice[at + 3] = 'a';
  EXPECT_TRUE(workbook_has_macros(twice));

  // The content type and the bytes are judged separately. Here the bytes are a plain workbook, and
  // the macro type alone refuses the chart.
  Parts p;
  p.add("word/charts/_rels/chart1.xml.rels",
        rels({{"rId1", std::string(kPackageRel), "../embeddings/book.xlsx"}}));
  p.add("word/embeddings/book.xlsx", chart_parts::workbook(),
        "application/vnd.ms-excel.sheet.macroEnabled.12");
  EXPECT_EQ(refusal_of(p, chart_text("rId1")), Refusal::macros);
  // Now the type is the plain workbook's, and the bytes are those of row 1 above, the one with a
  // macro project.
  p.types["word/embeddings/book.xlsx"] = std::string(kWorkbookType);
  p.bytes["word/embeddings/book.xlsx"] = books[1].bytes;
  EXPECT_EQ(refusal_of(p, chart_text("rId1")), Refusal::macros);
  // The bytes still hold the macro project, yet the reason changes: a type that is not accepted
  // for the relationship gives parts_not_kept.
  p.types["word/embeddings/book.xlsx"] = "application/octet-stream";
  EXPECT_EQ(refusal_of(p, chart_text("rId1")), Refusal::parts_not_kept);
}

// Unlike a workbook package with macros, an OLE object that embedding_ok() turns down does not
// refuse the chart. The chart stays and loses the object, its relationship and the element that
// names it.
TEST(ChartKeep, EmbeddedObjectsOfOtherKindsAreDroppedWithTheirData) {
  EXPECT_TRUE(embedding_ok(fixture("sheet.cfb")));
  EXPECT_TRUE(embedding_ok(fixture("chart.cfb")));
  EXPECT_TRUE(embedding_ok(fixture("sheet2007.cfb")));
  EXPECT_FALSE(embedding_ok(fixture("sheet2007-macros.cfb")));
  EXPECT_FALSE(embedding_ok(fixture("equation.cfb")));
  EXPECT_FALSE(embedding_ok("not a compound file"));

  const std::string ole = std::string(kOleObjectType);
  for (const char* name : {"equation.cfb", "sheet2007-macros.cfb"}) {
    Parts p;
    // The style is there to show that dropping the object leaves the other relationships alone.
    p.add("word/charts/_rels/chart1.xml.rels",
          rels({{"rId1", std::string(kOleObjectRel), "../embeddings/oleObject1.bin"},
                {"rId2", std::string(kChartStyleRel), "style1.xml"}}));
    p.add("word/embeddings/oleObject1.bin", fixture(name), ole);
    p.add("word/charts/style1.xml", kStyle, kStyleType);
    const auto kept = keep_of(p, chart_text("rId1"));
    ASSERT_TRUE(kept) << name;
    EXPECT_TRUE(kept->object_dropped);
    EXPECT_FALSE(kept->link_removed);
    // The element has to go with the relationship: left in the text, it would name an rId1 that no
    // longer exists, and an id without a relationship refuses a chart.
    EXPECT_EQ(kept->chart.xml.find("externalData"), std::string::npos) << name;
    // The remaining relationship keeps its id and is not renumbered, as the chart text may refer
    // to it.
    ASSERT_EQ(kept->chart.rels.size(), 1u);
    EXPECT_EQ(kept->chart.rels[0].id, "rId2");
  }
  // An allowed object stays, with the data element that names it.
  Parts p;
  p.add("word/charts/_rels/chart1.xml.rels",
        rels({{"rId1", std::string(kOleObjectRel), "../embeddings/o.bin"}}));
  p.add("word/embeddings/o.bin", fixture("sheet.cfb"), ole);
  const auto kept = keep_of(p, chart_text("rId1"));
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept->object_dropped);
  EXPECT_NE(kept->chart.xml.find("externalData"), std::string::npos);
  const auto saved = package_parts(kept->chart, 1);
  ASSERT_TRUE(saved);
  // Index 2 is the first medium, after the chart and its relationships. The written name comes
  // from the kind of part, the chart number and the position, so nothing of "o.bin" is left but
  // the extension.
  EXPECT_EQ(saved->parts[2].name, "word/embeddings/oleObject1_1.bin");
  // The same object under another content type is dropped too.
  p.types["word/embeddings/o.bin"] = "application/vnd.ms-excel";
  EXPECT_TRUE(keep_of(p, chart_text("rId1"))->object_dropped);
}

// A single external link to the chart's data is kept as a link and no part is loaded for it. When
// there are two, both are removed and the chart itself stays.
TEST(ChartKeep, LinksToOutsideWorkbooks) {
  const std::string book = std::string(kPackageRel);
  Parts one;
  one.add("word/charts/_rels/chart1.xml.rels",
          rels({{"rId1", book, "file:///C:/data/book.xlsx", "External"}}));
  const auto kept = keep_of(one, chart_text("rId1"));
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept->link_removed);
  ASSERT_EQ(kept->chart.rels.size(), 1u);
  EXPECT_TRUE(kept->chart.rels[0].external);
  // The target is kept as written; it is not resolved against word/charts as an internal target
  // would be.
  EXPECT_EQ(kept->chart.rels[0].target, "file:///C:/data/book.xlsx");

  Parts two;
  two.add("word/charts/_rels/chart1.xml.rels",
          rels({{"rId1", book, "file:///a.xlsx", "External"},
                {"rId2", book, "file:///b.xlsx", "External"}}));
  const auto cut = keep_of(two, chart_text("rId1"));
  ASSERT_TRUE(cut);
  // Only rId1 is named by the chart, but both links go. The data element goes too, so the text
  // equals one built without it.
  EXPECT_TRUE(cut->link_removed);
  EXPECT_TRUE(cut->chart.rels.empty());
  EXPECT_EQ(cut->chart.xml, chart_text());

  // An external relationship of another type refuses the chart.
  Parts picture;
  picture.add("word/charts/_rels/chart1.xml.rels",
              rels({{"rId1", std::string(kImageRel), "http://example.com/a.png", "External"}}));
  // Removal is for links to data only. An external picture makes keep() refuse the whole chart.
  EXPECT_EQ(refusal_of(picture, chart_text()), Refusal::parts_not_kept);

  // The text names rId1 as its data, so in the table below the target alone decides the answer.
  const std::string text = chart_text("rId1");
  // Paths without a scheme pass, as do file, http and https in any letter case; "C:\" counts as a
  // drive and not as a scheme. Other schemes, an empty target, control characters (U+0085 among
  // them), a character reference and bytes that are not UTF-8 fail. The longest target is 2,048
  // bytes: one more is refused.
  const struct {
    std::string target;
    bool ok;
  } links[] = {
      {"file:///C:/x.xlsx", true},
      {"https://example.com/b.xlsx", true},
      {"HTTP://EXAMPLE.COM/b", true},
      {"C:\\data\\b.xlsx", true},
      {"\\\\server\\share\\b.xlsx", true},
      {"/data/b.xlsx", true},
      {"data/book.xlsx", true},
      {"book.xlsx", true},
      {"javascript:alert(1)", false},
      {"smb://server/b.xlsx", false},
      {"data:text/html,x", false},
      {"", false},
      {"a&#106;b.xlsx", false},
      {"a\x01.xlsx", false},
      {"a\xC2\x85.xlsx", false},
      {std::string(2048, 'a'), true},
      {std::string(2049, 'a'), false},
      {"\xFF.xlsx", false},
  };
  for (const auto& l : links)
    EXPECT_EQ(link_ok({"rId1", book, l.target, true}, text), l.ok) << l.target;
  // Beyond the target, the relationship must be of the workbook or OLE type and its id must be the
  // one in the chart's externalData. The three refusals break one of these each: the type, the id,
  // and a chart that names no data.
  EXPECT_TRUE(link_ok({"rId1", std::string(kOleObjectRel), "b.xlsx", true}, text));
  EXPECT_FALSE(link_ok({"rId1", std::string(kImageRel), "b.xlsx", true}, text));
  EXPECT_FALSE(link_ok({"rId2", book, "b.xlsx", true}, text));
  EXPECT_FALSE(link_ok({"rId1", book, "b.xlsx", true}, chart_text()));

  // A record with a link that fails the test is refused at save.
  Shape linked = kept->chart;
  // The record may have been changed since keep() made it, so the link is tested again. The reason
  // is linked_data here, while keep() gives parts_not_kept for an external picture.
  linked.rels[0].target = "javascript:alert(1)";
  EXPECT_EQ(check(linked).error(), Refusal::linked_data);
  EXPECT_FALSE(package_parts(linked, 1));
  // A kept link is written escaped.
  linked.rels[0].target = "file:///a&b\"<c>.xlsx";
  const auto saved = package_parts(linked, 2);
  ASSERT_TRUE(saved);
  // Index 1 is the relationships part. The ampersand, quote and angle brackets must be escaped
  // there, or the target would end the attribute early or break the XML.
  EXPECT_NE(saved->parts[1].bytes.find(
                "Target=\"file:///a&amp;b&quot;&lt;c&gt;.xlsx\" TargetMode=\"External\"/>"),
            std::string::npos);
}

// A kept part is known by a key made from its file name, without the folder, and relationships
// point to it by that key. Parts from different folders can share a file name, so keys must be
// made distinct.
TEST(ChartKeep, PartKeysStayApartAndNeverPointAtAnotherPartsBytes) {
  const std::string image = std::string(kImageRel);
  Parts p;
  p.add("word/charts/_rels/chart1.xml.rels", rels({{"rId1", image, "../media/3-x.png"},
                                                   {"rId2", image, "../media/x.png"},
                                                   {"rId3", image, "../pictures/x.png"},
                                                   {"rId4", image, "../more/x.png"}}));
  p.add("word/media/3-x.png", "first");
  p.add("word/media/x.png", "second");
  p.add("word/pictures/x.png", "third");
  p.add("word/more/x.png", "fourth");
  // The chart text refers to all four ids, and each must have a relationship or the chart is
  // refused.
  const std::string uses =
      "<c:userShapes r:id=\"rId1\"/><c:x r:id=\"rId2\"/><c:x r:id=\"rId3\"/><c:x r:id=\"rId4\"/>";
  const auto kept = keep_of(p, chart_text("", uses));
  ASSERT_TRUE(kept);
  // Joins each relationship to the medium its target names and decodes it. Were two media to share
  // a key, the later one would overwrite the earlier in the map and the comparison would fail.
  std::map<std::string, std::string> by_rel;
  for (const ShapeRel& r : kept->chart.rels) {
    for (const KeptPart& m : kept->chart.media) {
      if (m.name == r.target) by_rel[r.id] = orvel_base::base64::decode(m.data).value();
    }
  }
  EXPECT_EQ(by_rel,
            (std::map<std::string, std::string>{
                {"rId1", "first"}, {"rId2", "second"}, {"rId3", "third"}, {"rId4", "fourth"}}));
  // The third part's "{n}-x.png" was taken by the first: the number rose.
  EXPECT_EQ(kept->chart.rels[2].target, "4-x.png");
  // The fourth part finds "x.png" taken and then "4-x.png" as well, since the third part moved up
  // to it, so it becomes "5-x.png".
  EXPECT_EQ(kept->chart.rels[3].target, "5-x.png");
  const auto saved = package_parts(kept->chart, 1);
  ASSERT_TRUE(saved);
  // Two parts come before the media, so index 5 is the fourth picture. Its written name uses
  // position 4 and not the 5 of its key.
  EXPECT_EQ(saved->parts[5].name, "word/media/chartImage1_4.png");
  EXPECT_EQ(saved->parts[5].bytes, "fourth");

  // Two names alike keep two parts, the second under "2-".
  Parts twice;
  twice.add("word/charts/_rels/chart1.xml.rels",
            rels({{"rId1", image, "../media/a.png"}, {"rId2", image, "../b/a.png"}}));
  twice.add("word/media/a.png", "1");
  twice.add("word/b/a.png", "2");
  // The chart text uses neither id, and both pictures are still kept: unused relationships are
  // carried along too.
  const auto two = keep_of(twice, chart_text());
  ASSERT_TRUE(two);
  EXPECT_EQ(two->chart.media[1].name, "2-a.png");
}

// Each case starts from a package that would be kept or is as small as possible and spoils one
// thing, so that a refusal can be put down to that thing.
TEST(ChartKeep, WhatRefusesTheChart) {
  const std::string image = std::string(kImageRel);
  // Makes a package whose only part is the chart's relationships; the parts they point to are
  // added by each case.
  const auto with = [](std::vector<std::vector<std::string>> list) {
    Parts p;
    p.add("word/charts/_rels/chart1.xml.rels", rels(list));
    return p;
  };
  // A relationship id the chart uses but its relationships lack.
  EXPECT_EQ(refusal_of(Parts{}, chart_text("rId9")), Refusal::parts_not_kept);
  // Pictures of other kinds.
  for (const char* name : {"a.bmp", "a.svg"}) {
    Parts p = with({{"rId1", image, std::string("../media/") + name}});
    p.add(std::string("word/media/") + name, "bytes");
    EXPECT_EQ(refusal_of(p, chart_text()), Refusal::parts_not_kept) << name;
  }
  // An overlay drawing with relationships of its own, or that uses one.
  Parts shapes = with({{"rId1", std::string(kUserShapesRel), "../drawings/drawing1.xml"}});
  shapes.add("word/drawings/drawing1.xml", kUserShapes, kShapesType);
  // The drawing is accepted as it is, which shows that the refusals below come from the changes
  // made to it.
  EXPECT_TRUE(keep_of(shapes, chart_text()));
  // An empty relationships part is enough to refuse: what counts is that the drawing has one, not
  // what it lists.
  shapes.add("word/drawings/_rels/drawing1.xml.rels", rels({}));
  EXPECT_EQ(refusal_of(shapes, chart_text()), Refusal::parts_not_kept);
  // Removed again so that the next refusal rests on the r:embed in the drawing alone.
  shapes.bytes.erase("word/drawings/_rels/drawing1.xml.rels");
  shapes.bytes["word/drawings/drawing1.xml"] =
      "<c:userShapes xmlns:c=\"x\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
      "<a r:embed=\"rId1\"/></c:userShapes>";
  EXPECT_EQ(refusal_of(shapes, chart_text()), Refusal::parts_not_kept);
  // An XML part whose root is not its kind's, or that is malformed.
  Parts style = with({{"rId1", std::string(kChartStyleRel), "style1.xml"}});
  // The content type is right and the XML is well formed; only the root, colorStyle in place of
  // chartStyle, is wrong.
  style.add("word/charts/style1.xml", kColors, kStyleType);
  EXPECT_EQ(refusal_of(style, chart_text()), Refusal::parts_not_kept);
  // Here the root is the right one but is left open, and in the next case a DOCTYPE precedes it.
  style.bytes["word/charts/style1.xml"] = "<cs:chartStyle xmlns:cs=\"x\">";
  EXPECT_EQ(refusal_of(style, chart_text()), Refusal::parts_not_kept);
  style.bytes["word/charts/style1.xml"] = "<!DOCTYPE x><chartStyle/>";
  EXPECT_EQ(refusal_of(style, chart_text()), Refusal::parts_not_kept);
  // The good text is put back so that only the content type differs from a style that is kept.
  style.bytes["word/charts/style1.xml"] = kStyle;
  style.types["word/charts/style1.xml"] = "application/xml";
  EXPECT_EQ(refusal_of(style, chart_text()), Refusal::parts_not_kept);
  // A relationship type the table does not know, a missing part, a key
  // that is not safe, a relationships part that is not UTF-8.
  Parts unknown = with({{"rId1", "http://example.com/other", "other.xml"}});
  unknown.add("word/charts/other.xml", "<x/>");
  EXPECT_EQ(refusal_of(unknown, chart_text()), Refusal::parts_not_kept);
  // The relationship is an ordinary one, but the loader answers nullopt for its target.
  EXPECT_EQ(refusal_of(with({{"rId1", image, "../media/gone.png"}}), chart_text()),
            Refusal::parts_not_kept);
  // The part exists and is a .png; the space in its name makes a key that is not accepted.
  Parts odd = with({{"rId1", image, "../media/a b.png"}});
  odd.add("word/media/a b.png", "x");
  EXPECT_EQ(refusal_of(odd, chart_text()), Refusal::parts_not_kept);
  Parts latin = with({});
  // Overwrites the empty list with text holding the lone byte E9, which is not valid UTF-8.
  latin.bytes["word/charts/_rels/chart1.xml.rels"] = "<Relationships>\xE9</Relationships>";
  EXPECT_EQ(refusal_of(latin, chart_text()), Refusal::parts_not_kept);
  // 33 links.
  std::vector<std::vector<std::string>> links;
  for (int i = 0; i < 33; ++i)
    links.push_back({"rId" + std::to_string(i), std::string(kPackageRel), "b.xlsx", "External"});
  EXPECT_EQ(refusal_of(with(links), chart_text()), Refusal::parts_not_kept);
  // With one link fewer there are 32, which is within the limit. They are still more than one, so
  // the chart is kept and all links are removed.
  links.pop_back();
  EXPECT_TRUE(keep_of(with(links), chart_text())->link_removed);
  // 33 parts, or thousands of them.
  for (const int count : {33, 5000}) {
    // Every picture exists and has a name of its own, so the number of parts is the only ground
    // for refusal.
    std::vector<std::vector<std::string>> pictures;
    Parts many;
    for (int i = 0; i < count; ++i) {
      pictures.push_back(
          {"rId" + std::to_string(i), image, "../media/p" + std::to_string(i) + ".png"});
      many.add("word/media/p" + std::to_string(i) + ".png", "x");
    }
    many.add("word/charts/_rels/chart1.xml.rels", rels(pictures));
    EXPECT_EQ(refusal_of(many, chart_text()), Refusal::parts_not_kept) << count;
  }
  // A chart that is not a chartSpace, or an id that is not one.
  EXPECT_EQ(refusal_of(Parts{}, "<c:other xmlns:c=\"x\"/>"), Refusal::parts_not_kept);
  // The id may not hold a space and may be 64 characters long but not 65. These cases call
  // keep_of() directly because refusal_of() has no parameter for the id.
  EXPECT_FALSE(keep_of(Parts{}, chart_text(), "chart 1"));
  EXPECT_FALSE(keep_of(Parts{}, chart_text(), std::string(65, 'c')));
  EXPECT_TRUE(keep_of(Parts{}, chart_text(), std::string(64, 'c')));
}

// check() and package_parts() must not rely on keep() having made the record: it leaves for the
// editor and may return changed.
TEST(ChartKeep, RecordsComingBackFromTheEditorAreCheckedAgain) {
  Parts p;
  p.add("word/charts/_rels/chart1.xml.rels",
        rels({{"rId1", std::string(kChartStyleRel), "style1.xml"}}));
  p.add("word/charts/style1.xml", kStyle, kStyleType);
  const Shape good = keep_of(p, chart_text())->chart;
  // The unchanged record is written without trouble, so each refusal below is due to its one
  // change.
  ASSERT_TRUE(package_parts(good, 1));

  // Changes a copy, so the cases do not affect one another. Both functions must refuse, which
  // keeps check() and package_parts() in agreement.
  const auto broken = [&](auto change) {
    Shape s = good;
    change(s);
    return !package_parts(s, 1) && !check(s);
  };
  EXPECT_TRUE(broken([](Shape& s) { s.id = "chart 1"; }));
  // A wrong root here and mismatched tags in the next case: the chart text is parsed again, not
  // just carried over.
  EXPECT_TRUE(broken([](Shape& s) { s.xml = "<c:other/>"; }));
  EXPECT_TRUE(broken([](Shape& s) { s.xml = "<c:chartSpace><c:x></c:chartSpace>"; }));
  EXPECT_TRUE(broken([](Shape& s) { s.media[0].data = "not base64!"; }));
  // A medium's name must be a plain key; one that climbs out of its folder is refused.
  EXPECT_TRUE(broken([](Shape& s) { s.media[0].name = "../style1.xml"; }));
  // The target must be the name of a medium in the record, as no package is at hand to load it
  // from.
  EXPECT_TRUE(broken([](Shape& s) { s.rels[0].target = "missing.xml"; }));
  EXPECT_TRUE(broken([](Shape& s) { s.rels[0].id = "r-1"; }));
  // Two relationships with one id are refused even when they are equal in all else, since an id in
  // the chart must lead to one target.
  EXPECT_TRUE(broken([](Shape& s) { s.rels.push_back(s.rels[0]); }));
  EXPECT_TRUE(broken([](Shape& s) {
    // 25 MiB of unpacked data in one medium. Its type and its relationship become a picture's, so
    // the bytes no longer claim to be a chart style.
    s.media[0].data = orvel_base::base64::encode(std::string(25u << 20, 'x'));
    s.media[0].content_type = "image/png";
    s.rels[0].type = std::string(kImageRel);
  }));
  // All 33 ids are different and all point at a medium that exists, so it is the number of
  // relationships, 34 with the first one, that is refused.
  EXPECT_TRUE(broken([](Shape& s) {
    for (int i = 0; i < 33; ++i)
      s.rels.push_back(
          {"rX" + std::to_string(i), std::string(kChartStyleRel), "style1.xml", false});
  }));
}

TEST(ChartKeep, ExternalDataAndRelationshipIdsInTheText) {
  const std::string r = "xmlns:r=\"" + std::string(kRelationshipsNs) + "\"";
  EXPECT_EQ(
      external_data_id("<c:chartSpace " + r + "><c:externalData r:id=\"rId7\"/></c:chartSpace>"),
      "rId7");
  // The prefix of the attribute does not matter as long as it is bound to the relationships
  // namespace, and the element may have any prefix. The value is unescaped: a&amp;b in the text is
  // a&b as an id.
  EXPECT_EQ(external_data_id("<c:chartSpace xmlns:q=\"" + std::string(kRelationshipsNs) +
                             "\"><x:externalData q:id=\"a&amp;b\"/></c:chartSpace>"),
            "a&b");
  // A prefix not bound to the relationships namespace, a second element,
  // malformed text.
  EXPECT_EQ(external_data_id(
                "<c:chartSpace xmlns:r=\"other\"><c:externalData r:id=\"rId7\"/></c:chartSpace>"),
            std::nullopt);
  // The second element has an id and the first has none, but two elements give no answer rather
  // than a choice between them.
  EXPECT_EQ(external_data_id("<c:chartSpace " + r +
                             "><c:externalData/><c:externalData r:id=\"b\"/></c:chartSpace>"),
            std::nullopt);
  EXPECT_EQ(external_data_id("<c:chartSpace " + r + "><c:externalData r:id=\"a\"/>"), std::nullopt);

  // Both elements go, whatever their prefix and with everything inside them, while the text around
  // them stays as it was.
  EXPECT_EQ(
      without_external_data(
          "<a><c:externalData x=\"1\"><c:autoUpdate/></c:externalData><b/><externalData/></a>"),
      "<a><b/></a>");
  // Text that cannot be parsed gives nullopt and not a partly cut copy.
  EXPECT_EQ(without_external_data("<a><c:externalData></a>"), std::nullopt);

  // Ids come in order of first use and each once: x is used twice and listed once. The attribute
  // o:id is passed over because its prefix is not bound to the relationships namespace.
  EXPECT_EQ(rel_ids_used("<a " + r + " r:id=\"x\"><b r:embed=\"y\" r:id=\"x\" o:id=\"z\"/></a>"),
            (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(
      rel_ids_used(
          "<a xmlns:r=\"http://purl.oclc.org/ooxml/officeDocument/relationships\" r:id=\"x\"/>"),
      std::vector<std::string>{});
  // Malformed text does not empty the list. Reading stops at the end tag that does not match, so x
  // and y, seen before it, are returned and z is not.
  EXPECT_EQ(rel_ids_used("<a " + r + " r:id=\"x\"><b r:id=\"y\"></a><c r:id=\"z\"/>"),
            (std::vector<std::string>{"x", "y"}));

  // A byte order mark and an XML declaration may precede the root, and the name is returned
  // without its prefix.
  EXPECT_EQ(root_of("\xEF\xBB\xBF<?xml version=\"1.0\"?><cx:chartSpace xmlns:cx=\"u\"/>"),
            "chartSpace");
  // A document has exactly one root: a second element or text after it gives no name, and neither
  // do bytes that are not UTF-8.
  EXPECT_EQ(root_of("<a/><b/>"), std::nullopt);
  EXPECT_EQ(root_of("<a/>text"), std::nullopt);
  EXPECT_EQ(root_of("<a>\xFF</a>"), std::nullopt);
  std::string deep;
  for (int i = 0; i < 257; ++i) deep += "<a>";
  for (int i = 0; i < 257; ++i) deep += "</a>";
  EXPECT_EQ(root_of(deep), std::nullopt);
  // Cutting the first "<a>" (3 characters) and the last "</a>" (4) takes off one level. 256 nested
  // elements are read, 257 are not.
  EXPECT_EQ(root_of(deep.substr(3, deep.size() - 7)), "a");
}

TEST(ChartKeep, ChartExChartsAreFoundAndWrittenUnderTheirOwnNames) {
  const std::string cx = "http://schemas.microsoft.com/office/drawing/2014/chartex";
  // The fragment never declares the prefix r, as happens when a drawing is cut out of its
  // document, and the id is still found.
  const std::string fragment =
      "<w:drawing><wp:inline><a:graphic><a:graphicData uri=\"" + cx + "\"><cx:chart xmlns:cx=\"" +
      cx + "\" r:id=\"rId4\"/></a:graphicData></a:graphic></wp:inline></w:drawing>";
  EXPECT_EQ(chartex_rel_id(fragment), "rId4");
  EXPECT_EQ(chartex_rel_id("<a:graphicData uri=\"other\"><c:chart r:id=\"rId4\"/></a:graphicData>"),
            std::nullopt);
  // Two charts in one graphicData give no id, in the same way as two data elements do in
  // external_data_id().
  EXPECT_EQ(chartex_rel_id("<a:graphicData uri=\"" + cx +
                           "\"><c:chart r:id=\"a\"/><c:chart r:id=\"b\"/></a:graphicData>"),
            std::nullopt);
  // A plain id attribute is not a relationship id. The cases after it leave graphicData open, or
  // put the chart outside it.
  EXPECT_EQ(chartex_rel_id("<a:graphicData uri=\"" + cx + "\"><c:chart id=\"a\"/></a:graphicData>"),
            std::nullopt);
  EXPECT_EQ(chartex_rel_id("<a:graphicData uri=\"" + cx + "\"><c:chart r:id=\"a\"/>"),
            std::nullopt);
  EXPECT_EQ(
      chartex_rel_id("<a:graphicData uri=\"" + cx + "\"></a:graphicData><c:chart r:id=\"a\"/>"),
      std::nullopt);

  Shape s{"chartex1", "<cx:chartSpace xmlns:cx=\"" + cx + "\"/>", {}, {}, ""};
  EXPECT_TRUE(is_chartex(s));
  s.xml = "<chartSpace xmlns=\"" + cx + "\"/>";
  EXPECT_TRUE(is_chartex(s));
  // What counts is the namespace of the root element. Its prefix cx is bound to something else
  // here, so the default namespace does not make it a ChartEx chart.
  s.xml = "<cx:chartSpace xmlns=\"" + cx + "\" xmlns:cx=\"other\"/>";
  EXPECT_FALSE(is_chartex(s));
  s.xml = "<cx:chartSpace xmlns:cx=\"" + cx + "\"/>";
  const auto saved = package_parts(s, 2);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->target, "charts/chartEx2.xml");
  EXPECT_EQ(saved->parts[0].content_type, "application/vnd.ms-office.chartex+xml");
  // The record has no relationships, and a relationships part is written all the same, so the
  // media would start at index 2 here too.
  EXPECT_EQ(saved->parts[1].name, "word/charts/_rels/chartEx2.xml.rels");
}

// The corpus's charts keep as the rules say, through the package reader.
TEST(ChartKeep, CorpusChartsKeep) {
  // The corpus is optional, so its absence skips the test and does not fail it.
  if (!corpus::present()) GTEST_SKIP() << "the shared corpus is absent";
  using namespace orvel_docx::docx_import;
  // Runs keep() on a real package. The chart and the content types are read as text with
  // read_part(), the related parts as raw bytes with read_bytes(), since workbooks are binary. The
  // callbacks refer to locals, which is fine because keep() returns before they go.
  const auto kept_of = [](const std::string& file, const std::string& name, const std::string& id) {
    auto package = Package::open_file((corpus::kDocx / file).string());
    EXPECT_TRUE(package) << file;
    const Package& pk = *package;
    const ContentTypes types = content_types_of(read_part(pk, "[Content_Types].xml").value_or(""));
    const auto text = read_part(pk, name);
    EXPECT_TRUE(text) << name;
    return keep(
        id, name, text.value_or(""), [&](std::string_view part) { return read_bytes(pk, part); },
        [&](std::string_view part) { return types.of(part); });
  };
  const auto names_of = [](const Shape& s) {
    std::vector<std::string> out;
    for (const auto& m : s.media) out.push_back(m.name + " " + m.content_type);
    return out;
  };

  const auto docx4j = kept_of("docx4j__chart.docx", "word/charts/chart1.xml", "chart1");
  ASSERT_TRUE(docx4j);
  EXPECT_EQ(names_of(docx4j->chart), (std::vector<std::string>{"Microsoft_Excel_Worksheet1.xlsx " +
                                                               std::string(kWorkbookType)}));
  EXPECT_FALSE(docx4j->link_removed || docx4j->object_dropped);

  const auto tika = kept_of("tika__testWORD_2006ml.docx", "word/charts/chart1.xml", "chart1");
  ASSERT_TRUE(tika);
  EXPECT_EQ(
      names_of(tika->chart),
      (std::vector<std::string>{"style1.xml application/vnd.ms-office.chartstyle+xml",
                                "colors1.xml application/vnd.ms-office.chartcolorstyle+xml",
                                "Microsoft_Excel_Worksheet.xlsx " + std::string(kWorkbookType)}));
  const auto saved = package_parts(tika->chart, 1);
  ASSERT_TRUE(saved);
  // The last part is the third medium, so its position gives _3 after chart number 1.
  EXPECT_EQ(saved->parts.back().name, "word/embeddings/Microsoft_Excel_Worksheet1_3.xlsx");

  const auto onlyoffice = kept_of("onlyoffice__sample.docx", "word/charts/chart3.xml", "chart3");
  ASSERT_TRUE(onlyoffice);
  // This chart has neither media nor relationships, and that is a chart to keep, not a refusal.
  EXPECT_TRUE(onlyoffice->chart.media.empty());
  EXPECT_TRUE(onlyoffice->chart.rels.empty());

  for (const char* file : {"oxsdk__Of16-05.docx", "oxsdk__Of16-09-UnknownElement.docx"}) {
    const auto ex = kept_of(file, "word/charts/chartEx1.xml", "chartex1");
    ASSERT_TRUE(ex) << file;
    EXPECT_TRUE(is_chartex(ex->chart)) << file;
    EXPECT_EQ(names_of(ex->chart).size(), 3u) << file;
    const auto written = package_parts(ex->chart, 1);
    ASSERT_TRUE(written) << file;
    EXPECT_EQ(written->parts[0].name, "word/charts/chartEx1.xml");
    // The number in a ChartEx chart's related parts starts with "ex", so colorsex1_1.xml cannot
    // meet the colors1_1.xml of an ordinary chart numbered 1.
    EXPECT_EQ(written->parts[2].name, "word/charts/colorsex1_1.xml");
    auto document = Package::open_file((corpus::kDocx / file).string());
    const std::string body = read_part(*document, "word/document.xml").value_or("");
    // The element wanted is the mc:Choice that requires cx1, as that is the branch holding the
    // ChartEx drawing.
    const std::size_t choice = body.find("<mc:Choice Requires=\"cx1\">");
    ASSERT_NE(choice, std::string::npos);
    const std::size_t end = body.find("</mc:Choice>", choice);
    // The opening tag is 26 characters long, so the slice begins right after it and ends before
    // the closing tag. The view points into body, which lives until the end of the loop pass.
    EXPECT_EQ(chartex_rel_id(std::string_view(body).substr(choice + 26, end - choice - 26)), "rId4")
        << file;
  }
}

}  // namespace
