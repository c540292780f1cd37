// What a Word file holds that the model does not (its theme, its embedded
// objects, its diagrams, its equations' own markup), read and written again:
// each comes back byte for byte with the relationships that name it, and a
// document that brings no theme gets Office's.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "craft.hpp"
#include "docx_export/write.h"
#include "docx_import/read.h"
#include "orvel_base/base64.h"
#include "written.h"

namespace orvel_docx::docx_export {
namespace {

using docx_model::Document;

const std::string kDecl = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
const std::string kW =
    R"( xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")"
    R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")"
    R"( xmlns:m="http://schemas.openxmlformats.org/officeDocument/2006/math")";
const std::string kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
const std::string kWml = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
const std::string kTheme = "application/vnd.openxmlformats-officedocument.theme+xml";

struct Part {
  std::string name, type, bytes;
};

// A Word package of one body, its document relationships (Id, type stem,
// target) and further parts with their content types.
std::string package(const std::string& body, const std::vector<std::vector<std::string>>& rels,
                    const std::vector<Part>& parts) {
  std::string types =
      kDecl +
      R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
      R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
      R"(<Default Extension="xml" ContentType="application/xml"/>)"
      R"(<Default Extension="bin" ContentType="application/vnd.openxmlformats-officedocument.oleObject"/>)"
      R"(<Default Extension="wmf" ContentType="image/x-wmf"/>)"
      R"(<Override PartName="/word/document.xml" ContentType=")" +
      kWml + R"(document.main+xml"/>)";
  for (const Part& p : parts)
    if (!p.type.empty())
      types += R"(<Override PartName="/)" + p.name + R"(" ContentType=")" + p.type + R"("/>)";
  types += "</Types>";
  std::string doc_rels =
      kDecl +
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
  for (const auto& r : rels)
    doc_rels += R"(<Relationship Id=")" + r[0] + R"(" Type=")" + kRel + r[1] + R"(" Target=")" +
                r[2] + R"("/>)";
  doc_rels += "</Relationships>";
  std::vector<craft::Entry> entries = {
      {"[Content_Types].xml", types},
      {"_rels/.rels",
       kDecl +
           R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
           R"(<Relationship Id="rId1" Type=")" +
           kRel + R"(officeDocument" Target="word/document.xml"/></Relationships>)"},
      {"word/_rels/document.xml.rels", doc_rels},
      {"word/document.xml",
       kDecl + "<w:document" + kW + "><w:body>" + body + "</w:body></w:document>"}};
  for (const Part& p : parts) entries.push_back({p.name, p.bytes});
  return craft::build(entries).bytes;
}

Document read_package(const std::string& bytes) {
  return written::read_package(bytes, "kept.docx");
}

written::Written write_again(const std::string& bytes) {
  auto built = build(read_package(bytes), "2026-12-18T02:00:00Z");
  EXPECT_TRUE(built) << built.error();
  if (!built) return {};
  return {written::entries(built.value().bytes), built.value().notes};
}

bool has(const std::string& text, const std::string& what) {
  return text.find(what) != std::string::npos;
}

// A theme of Word's own form, with a colour scheme the default does not have.
const std::string kOwnTheme =
    kDecl + "\r\n" +
    R"(<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" name="Facet">)"
    R"(<a:themeElements><a:clrScheme name="Green"><a:dk1><a:srgbClr val="000000"/></a:dk1>)"
    R"(<a:lt1><a:srgbClr val="FFFFFF"/></a:lt1><a:dk2><a:srgbClr val="2C3C43"/></a:dk2>)"
    R"(<a:lt2><a:srgbClr val="EBEBEB"/></a:lt2><a:accent1><a:srgbClr val="90C226"/></a:accent1>)"
    R"(<a:accent2><a:srgbClr val="54A021"/></a:accent2><a:accent3><a:srgbClr val="E6B91E"/></a:accent3>)"
    R"(<a:accent4><a:srgbClr val="E76618"/></a:accent4><a:accent5><a:srgbClr val="C42F1A"/></a:accent5>)"
    R"(<a:accent6><a:srgbClr val="918655"/></a:accent6><a:hlink><a:srgbClr val="99CA3C"/></a:hlink>)"
    R"(<a:folHlink><a:srgbClr val="B9D181"/></a:folHlink></a:clrScheme>)"
    R"(<a:fontScheme name="Facet"><a:majorFont><a:latin typeface="Trebuchet MS"/><a:ea typeface=""/>)"
    R"(<a:cs typeface=""/></a:majorFont><a:minorFont><a:latin typeface="Trebuchet MS"/><a:ea typeface=""/>)"
    R"(<a:cs typeface=""/></a:minorFont></a:fontScheme><a:fmtScheme name="Facet"><a:fillStyleLst/>)"
    R"(<a:lnStyleLst/><a:effectStyleLst/><a:bgFillStyleLst/></a:fmtScheme></a:themeElements></a:theme>)";

const std::string kThemedBody =
    R"(<w:p><w:r><w:rPr><w:color w:val="90C226" w:themeColor="accent1"/>)"
    R"(<w:rFonts w:asciiTheme="minorHAnsi" w:hAnsiTheme="minorHAnsi"/></w:rPr><w:t>Green</w:t></w:r></w:p>)";

TEST(KeptWhole, TheThemeComesBackByteForByteWithItsRelationship) {
  const std::string bytes = package(kThemedBody, {{"rId7", "theme", "theme/theme1.xml"}},
                                    {{"word/theme/theme1.xml", kTheme, kOwnTheme}});
  auto w = write_again(bytes);
  EXPECT_EQ(w["word/theme/theme1.xml"], kOwnTheme);
  // A theme whose relationships part names nothing is kept too.
  auto empty_rels = write_again(package(
      kThemedBody, {{"rId7", "theme", "theme/theme1.xml"}},
      {{"word/theme/theme1.xml", kTheme, kOwnTheme},
       {"word/theme/_rels/theme1.xml.rels", "",
        kDecl +
            R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"></Relationships>)"}}));
  EXPECT_EQ(empty_rels["word/theme/theme1.xml"], kOwnTheme);
  EXPECT_TRUE(has(w["word/_rels/document.xml.rels"],
                  R"(Type=")" + kRel + R"(theme" Target="theme/theme1.xml")"));
  EXPECT_TRUE(has(w["[Content_Types].xml"],
                  R"(PartName="/word/theme/theme1.xml" ContentType=")" + kTheme + R"(")"));
  EXPECT_EQ(w.notes, std::vector<std::string>{});

  // Saved once more, the theme is still the file's own, named once.
  auto again = build(read_package(package(kThemedBody, {{"rId7", "theme", "theme/theme1.xml"}},
                                          {{"word/theme/theme1.xml", kTheme, kOwnTheme}})),
                     "2026-12-18T02:00:00Z");
  ASSERT_TRUE(again);
  auto twice = write_again(again.value().bytes);
  EXPECT_EQ(twice["word/theme/theme1.xml"], kOwnTheme);
  const std::string& rels = twice["word/_rels/document.xml.rels"];
  EXPECT_EQ(rels.find(kRel + "theme\""), rels.rfind(kRel + "theme\""));
}

// A theme that fills with a picture comes back with the picture and the
// part that names it, byte for byte, saved once and again; the document's
// own pictures take other names.
TEST(KeptWhole, AThemeComesBackWithThePictureItFillsWith) {
  const std::string fill = "the theme's own picture";
  const std::string theme_rels =
      kDecl +
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="rId1" Type=")" +
      kRel + R"(image" Target="../media/image1.png"/></Relationships>)";
  Document doc = read_package(package(kThemedBody, {{"rId7", "theme", "theme/theme1.xml"}},
                                      {{"word/theme/theme1.xml", kTheme, kOwnTheme},
                                       {"word/theme/_rels/theme1.xml.rels", "", theme_rels},
                                       {"word/media/image1.png", "image/png", fill}}));
  docx_model::Block picture;
  picture.kind = "image";
  picture.mime = "image/png";
  picture.data = written::kPng;
  doc.blocks.push_back(picture);
  auto first = build(doc, "2026-12-18T02:00:00Z");
  ASSERT_TRUE(first) << first.error();
  auto w = written::entries(first.value().bytes);
  EXPECT_EQ(w["word/theme/theme1.xml"], kOwnTheme);
  EXPECT_EQ(w["word/theme/_rels/theme1.xml.rels"], theme_rels);
  EXPECT_EQ(w["word/media/image1.png"], fill);
  EXPECT_TRUE(has(w["word/_rels/document.xml.rels"], R"(Target="media/image2.png")"))
      << w["word/_rels/document.xml.rels"];
  EXPECT_EQ(first.value().notes, std::vector<std::string>{});

  auto again = build(read_package(first.value().bytes), "2026-12-18T02:00:00Z");
  ASSERT_TRUE(again) << again.error();
  auto w2 = written::entries(again.value().bytes);
  for (const char* part :
       {"word/theme/theme1.xml", "word/theme/_rels/theme1.xml.rels", "word/media/image1.png",
        "word/media/image2.png", "word/document.xml", "[Content_Types].xml"})
    EXPECT_EQ(w2[part], w[part]) << part;
}

// A Word file without a theme, a theme that names a picture the file does
// not hold, and a model that never came from Word all get Office's theme,
// named by the document.
TEST(KeptWhole, ADocumentWithoutAThemeOfItsOwnGetsOfficesTheme) {
  const std::string with_rels = package(
      kThemedBody, {{"rId7", "theme", "theme/theme1.xml"}},
      {{"word/theme/theme1.xml", kTheme, kOwnTheme},
       {"word/theme/_rels/theme1.xml.rels", "",
        kDecl +
            R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
            R"(<Relationship Id="rId1" Type=")" +
            kRel + R"(image" Target="../media/image1.png"/></Relationships>)"}});
  const std::vector<written::Written> cases = {
      write_again(package(kThemedBody, {}, {})), write_again(with_rels),
      written::write(written::doc(R"({"blocks":[{"kind":"paragraph","text":"x"}]})"))};
  for (auto w : cases) {
    const std::string& theme = w["word/theme/theme1.xml"];
    EXPECT_TRUE(has(theme, R"(<a:clrScheme name="Office">)"));
    EXPECT_TRUE(has(theme, R"(<a:minorFont><a:latin typeface="Calibri")"));
    EXPECT_FALSE(has(theme, "Facet"));
    EXPECT_TRUE(has(w["word/_rels/document.xml.rels"],
                    R"(Type=")" + kRel + R"(theme" Target="theme/theme1.xml")"));
    EXPECT_TRUE(has(w["[Content_Types].xml"],
                    R"(PartName="/word/theme/theme1.xml" ContentType=")" + kTheme + R"(")"));
  }
}

// A glossary (building blocks) with Word 2010's styles-with-effects part
// beside its styles: every part and the glossary's relationships come back,
// and nothing is said to be left out.
TEST(KeptWhole, AGlossaryWithItsStylesWithEffectsComesBackWhole) {
  const std::string glossary =
      kDecl + "<w:glossaryDocument" + kW +
      R"(><w:docParts><w:docPart><w:docPartPr><w:name w:val="Part"/></w:docPartPr><w:docPartBody><w:p/></w:docPartBody></w:docPart></w:docParts></w:glossaryDocument>)";
  const std::string styles = kDecl + "<w:styles" + kW + "/>";
  const std::string effects = kDecl + "<w:styles" + kW + R"(><w:docDefaults/></w:styles>)";
  const std::string rels =
      kDecl +
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="rId2" Type="http://schemas.microsoft.com/office/2007/relationships/stylesWithEffects" Target="stylesWithEffects.xml"/>)"
      R"(<Relationship Id="rId1" Type=")" +
      kRel + R"(styles" Target="styles.xml"/></Relationships>)";
  const std::vector<Part> parts = {
      {"word/glossary/document.xml", kWml + "document.glossary+xml", glossary},
      {"word/glossary/_rels/document.xml.rels", "", rels},
      {"word/glossary/styles.xml", kWml + "styles+xml", styles},
      {"word/glossary/stylesWithEffects.xml", "application/vnd.ms-word.stylesWithEffects+xml",
       effects}};
  auto w = write_again(
      package("<w:p/>", {{"rId9", "glossaryDocument", "glossary/document.xml"}}, parts));
  for (const Part& p : parts) EXPECT_EQ(w[p.name], p.bytes) << p.name;
  EXPECT_EQ(w.notes, std::vector<std::string>{});
}

// A compound file of one root storage of the given class (16 bytes as
// stored), three 512-byte sectors: the header, the allocation table and
// the directory.
std::string compound_file(const std::string& class_id) {
  auto le = [](std::string& out, std::size_t at, std::uint32_t v, int width) {
    for (int i = 0; i < width; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  std::string out(1536, '\0');
  out.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  le(out, 24, 0x3E, 2);
  le(out, 26, 3, 2);
  le(out, 28, 0xFFFE, 2);
  le(out, 30, 9, 2);
  le(out, 32, 6, 2);
  le(out, 44, 1, 4);           // one allocation-table sector
  le(out, 48, 1, 4);           // the directory in sector 1
  le(out, 56, 4096, 4);        // mini stream cutoff
  le(out, 60, 0xFFFFFFFE, 4);  // no mini table
  le(out, 68, 0xFFFFFFFE, 4);  // no DIFAT sectors
  le(out, 76, 0, 4);           // the table is sector 0
  for (std::size_t at = 80; at < 512; at += 4) le(out, at, 0xFFFFFFFF, 4);
  le(out, 512, 0xFFFFFFFD, 4);  // sector 0 holds the table
  le(out, 516, 0xFFFFFFFE, 4);  // sector 1 ends its chain
  for (std::size_t at = 520; at < 1024; at += 4) le(out, at, 0xFFFFFFFF, 4);
  const std::u16string name = u"Root Entry";
  for (std::size_t i = 0; i < name.size(); ++i) le(out, 1024 + 2 * i, name[i], 2);
  le(out, 1024 + 64, static_cast<std::uint32_t>((name.size() + 1) * 2), 2);
  out[1024 + 66] = 5;  // the root
  out.replace(1024 + 80, 16, class_id);
  le(out, 1024 + 116, 0xFFFFFFFE, 4);
  return out;
}

// {0002CE02-0000-0000-C000-000000000046}, Equation Editor 3, and
// {0003000C-0000-0000-C000-000000000046}, an OLE Package, as stored.
const std::string kEquationClass("\x02\xCE\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46",
                                 16);
const std::string kPackageClass("\x0C\x00\x03\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46",
                                16);
// A placeable metafile's first bytes: enough for a preview picture.
const std::string kPreview("\xD7\xCD\xC6\x9A\x00\x00\x00\x00\x00\x00\x40\x06\x20\x01", 14);

std::string object_xml(const std::string& shape) {
  return R"(<w:object xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office" w:dxaOrig="1719" w:dyaOrig="360">)"
         R"(<v:shape id=")" +
         shape +
         R"(" type="#_x0000_t75" style="width:85.5pt;height:18pt" o:ole=""><v:imagedata r:id="rId5" o:title=""/></v:shape>)"
         R"(<o:OLEObject Type="Embed" ProgID="Equation.3" ShapeID=")" +
         shape + R"(" DrawAspect="Content" ObjectID="_1239539029" r:id="rId6"/></w:object>)";
}

std::string object_package(const std::string& body, const std::string& embedding) {
  return package(
      body,
      {{"rId5", "image", "media/image4.wmf"}, {"rId6", "oleObject", "embeddings/oleObject1.bin"}},
      {{"word/media/image4.wmf", "", kPreview}, {"word/embeddings/oleObject1.bin", "", embedding}});
}

// The written document part's OLE objects, and whether every object's
// relationships name the embedding and the preview as they came.
std::size_t ole_objects(written::Written& w) {
  std::size_t n = 0;
  const std::string& body = w["word/document.xml"];
  for (std::size_t at = body.find("<o:OLEObject "); at != std::string::npos;
       at = body.find("<o:OLEObject ", at + 1))
    ++n;
  return n;
}

// An Equation Editor object, in a line of text and in a paragraph of its
// own, comes back as the object it was: its w:object in a run of its run's
// properties, its embedding byte for byte and its preview, named by the
// part's relationships.
TEST(KeptWhole, AnEmbeddedObjectComesBackWithItsEmbeddingAndPreview) {
  const std::string equation = compound_file(kEquationClass);
  const std::string body =
      R"(<w:p><w:r><w:t xml:space="preserve">see </w:t></w:r><w:r><w:rPr><w:position w:val="-12"/></w:rPr>)" +
      object_xml("_x0000_i1025") +
      R"(</w:r><w:r><w:t xml:space="preserve"> here</w:t></w:r></w:p><w:p><w:r>)" +
      object_xml("_x0000_i1026") + "</w:r></w:p>";
  auto w = write_again(object_package(body, equation));
  EXPECT_EQ(ole_objects(w), 2u);
  const std::string& document = w["word/document.xml"];
  EXPECT_TRUE(has(document, R"(ProgID="Equation.3" ShapeID="_x0000_i1025")"));
  EXPECT_TRUE(has(document, "see </w:t>")) << "the object stays in its line";
  EXPECT_TRUE(has(document, R"(<w:rPr><w:position w:val="-12"/></w:rPr><w:object )"))
      << "lowered on its line as it was";
  EXPECT_FALSE(has(document, "<w:drawing>"));
  const std::string& rels = w["word/_rels/document.xml.rels"];
  EXPECT_TRUE(has(rels, R"(Type=")" + kRel + R"(oleObject" Target="embeddings/oleObject1.bin")"));
  EXPECT_TRUE(has(rels, R"(Type=")" + kRel + R"(oleObject" Target="embeddings/oleObject2.bin")"));
  EXPECT_EQ(w["word/embeddings/oleObject1.bin"], equation);
  EXPECT_EQ(w["word/embeddings/oleObject2.bin"], equation);
  EXPECT_TRUE(has(
      w["[Content_Types].xml"],
      R"(PartName="/word/embeddings/oleObject1.bin" ContentType="application/vnd.openxmlformats-officedocument.oleObject")"));
  bool preview = false;
  for (const auto& [name, bytes] : w.parts)
    preview = preview || (name.starts_with("word/media/") && bytes == kPreview);
  EXPECT_TRUE(preview);
  EXPECT_EQ(w.notes, std::vector<std::string>{});
  EXPECT_TRUE(has(document, R"(style="width:85.5pt;height:18pt")")) << "at the size it came";

  // A picture resized in the editor resizes its object.
  Document resized = read_package(object_package(body, equation));
  for (auto& b : resized.blocks)
    if (b.kind == "image") b.width_px = 57, b.height_px = 12;
  auto bigger = written::write(resized);
  EXPECT_TRUE(has(bigger["word/document.xml"], R"(style="width:42.75pt;height:9pt")"));
  EXPECT_EQ(ole_objects(bigger), 2u);
}

// What may not be kept goes to Word as the object's picture: an OLE
// Package (it can carry any file), and a kept object whose record was
// changed on its way through the editor (the model is not trusted), or
// whose picture was replaced.
TEST(KeptWhole, AnObjectThatMayNotBeKeptGoesAsItsPicture) {
  const std::string body = "<w:p><w:r>" + object_xml("_x0000_i1025") + "</w:r></w:p>";
  auto packager = write_again(object_package(body, compound_file(kPackageClass)));
  EXPECT_EQ(ole_objects(packager), 0u);
  EXPECT_TRUE(has(packager["word/document.xml"], "<w:drawing>"));

  const Document read = read_package(object_package(body, compound_file(kEquationClass)));
  ASSERT_EQ(read.kept_fragments.size(), 1u);
  const std::vector<std::function<void(Document&)>> changes = {
      [](Document& d) {
        d.kept_fragments[0].media[1].content_type =
            "application/vnd.ms-excel.sheet.macroEnabled.12";
      },
      [](Document& d) { d.kept_fragments[0].rels[1].external = true; },
      [](Document& d) {
        d.kept_fragments[0].xml.replace(d.kept_fragments[0].xml.find("r:id=\"rId6\""), 11,
                                        "r:id=\"rId9\"");
      },
      [](Document& d) {
        d.kept_fragments[0].xml.insert(d.kept_fragments[0].xml.find("<v:shape "),
                                       "<w:control r:id=\"rId6\"/>");
      },
      [](Document& d) { d.kept_fragments[0].media[1].data = "AAAA"; },
      [](Document& d) { d.blocks[0].data = "R0lGODlhAQABAAAAACw="; },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    Document d = read;
    changes[i](d);
    auto w = written::write(d);
    EXPECT_EQ(ole_objects(w), 0u) << i;
    EXPECT_TRUE(has(w["word/document.xml"], "<w:drawing>")) << i;
    for (const auto& [name, bytes] : w.parts)
      EXPECT_FALSE(name.starts_with("word/embeddings/")) << i;
  }
}

// A SmartArt diagram: its drawing names its data, layout, style and
// colours, and its data part names the copy Word drew of it.
const std::string kDgm = R"( xmlns:dgm="http://schemas.openxmlformats.org/drawingml/2006/diagram")";
const std::string kDiagramData =
    kDecl + "<dgm:dataModel" + kDgm +
    R"(><dgm:ptLst><dgm:pt modelId="{1}" type="doc"/></dgm:ptLst><dgm:extLst><a:ext xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" uri="http://schemas.microsoft.com/office/drawing/2008/diagram"><dsp:dataModelExt xmlns:dsp="http://schemas.microsoft.com/office/drawing/2008/diagram" relId="rId11" minVer="http://schemas.openxmlformats.org/drawingml/2006/diagram"/></a:ext></dgm:extLst></dgm:dataModel>)";
const std::vector<Part> kDiagramParts = {
    {"word/diagrams/data1.xml",
     "application/vnd.openxmlformats-officedocument.drawingml.diagramData+xml", kDiagramData},
    {"word/diagrams/layout1.xml",
     "application/vnd.openxmlformats-officedocument.drawingml.diagramLayout+xml",
     kDecl + "<dgm:layoutDef" + kDgm + R"( xmlns:r=")" + written::kR +
         R"("><dgm:title val=""/><dgm:layoutNode><dgm:shape r:blip=""/></dgm:layoutNode></dgm:layoutDef>)"},
    {"word/diagrams/quickStyle1.xml",
     "application/vnd.openxmlformats-officedocument.drawingml.diagramStyle+xml",
     kDecl + "<dgm:styleDef" + kDgm + R"(><dgm:title val=""/></dgm:styleDef>)"},
    {"word/diagrams/colors1.xml",
     "application/vnd.openxmlformats-officedocument.drawingml.diagramColors+xml",
     kDecl + "<dgm:colorsDef" + kDgm + R"(><dgm:title val=""/></dgm:colorsDef>)"},
    {"word/diagrams/drawing1.xml", "application/vnd.ms-office.drawingml.diagramDrawing+xml",
     kDecl +
         R"(<dsp:drawing xmlns:dsp="http://schemas.microsoft.com/office/drawing/2008/diagram"><dsp:spTree/></dsp:drawing>)"},
};
const std::string kDiagramBody =
    R"(<w:p><w:r><w:drawing><wp:inline xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" distT="0" distB="0" distL="0" distR="0"><wp:extent cx="5486400" cy="3200400"/><wp:docPr id="1" name="Diagram 1"/><wp:cNvGraphicFramePr/>)"
    R"(<a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/diagram">)"
    R"(<dgm:relIds xmlns:dgm="http://schemas.openxmlformats.org/drawingml/2006/diagram" r:dm="rId7" r:lo="rId8" r:qs="rId9" r:cs="rId10"/></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>)";
const std::vector<std::vector<std::string>> kDiagramRels = {
    {"rId7", "diagramData", "diagrams/data1.xml"},
    {"rId8", "diagramLayout", "diagrams/layout1.xml"},
    {"rId9", "diagramQuickStyle", "diagrams/quickStyle1.xml"},
    {"rId10", "diagramColors", "diagrams/colors1.xml"}};

std::string diagram_package() {
  std::string bytes = package(kDiagramBody, kDiagramRels, kDiagramParts);
  return bytes;
}

// The package's relationship to the drawn copy uses another namespace than
// the other four; `package` names only officeDocument types, so the copy's
// relationship is added by hand.
std::string diagram_package_with_copy(const std::string& copy_id = "rId11") {
  std::vector<Part> parts = kDiagramParts;
  parts[0].bytes.replace(parts[0].bytes.find("rId11"), 5, copy_id);
  std::string bytes = package(kDiagramBody, kDiagramRels, parts);
  // Rebuilt with the copy's relationship in the document's relationships.
  const std::string copy =
      R"(<Relationship Id=")" + copy_id +
      R"(" Type="http://schemas.microsoft.com/office/2007/relationships/diagramDrawing" Target="diagrams/drawing1.xml"/>)";
  auto entries = written::entries(bytes);
  std::string& doc_rels = entries["word/_rels/document.xml.rels"];
  doc_rels.insert(doc_rels.rfind("</Relationships>"), copy);
  std::vector<craft::Entry> list;
  list.push_back({"[Content_Types].xml", entries["[Content_Types].xml"]});
  for (auto& [name, text] : entries)
    if (name != "[Content_Types].xml") list.push_back({name, text});
  return craft::build(list).bytes;
}

// A SmartArt diagram comes back whole: its drawing names its four parts and
// its drawn copy, each written byte for byte (the copy under the id its data
// part gives it), and the save says nothing is left out.
TEST(KeptWhole, ASmartArtDiagramComesBackWithItsParts) {
  auto w = write_again(diagram_package_with_copy());
  const std::string& document = w["word/document.xml"];
  ASSERT_TRUE(has(document, "<dgm:relIds ")) << document;
  const std::string& rels = w["word/_rels/document.xml.rels"];
  auto id_of = [&](const std::string& target) {
    const std::size_t at = rels.find(R"(Target=")" + target + R"(")");
    if (at == std::string::npos) return std::string();
    const std::size_t start = rels.rfind("<Relationship ", at);
    const std::size_t id = rels.find(R"(Id=")", start) + 4;
    return rels.substr(id, rels.find('"', id) - id);
  };
  for (const auto& [target, attr] :
       std::vector<std::pair<std::string, std::string>>{{"diagrams/data1.xml", "r:dm"},
                                                        {"diagrams/layout1.xml", "r:lo"},
                                                        {"diagrams/quickStyle1.xml", "r:qs"},
                                                        {"diagrams/colors1.xml", "r:cs"}}) {
    const std::string id = id_of(target);
    ASSERT_FALSE(id.empty()) << target;
    EXPECT_TRUE(has(document, attr + R"(=")" + id + R"(")")) << target;
  }
  const std::string copy = id_of("diagrams/drawing1.xml");
  ASSERT_FALSE(copy.empty());
  EXPECT_TRUE(
      has(rels, R"(Type="http://schemas.microsoft.com/office/2007/relationships/diagramDrawing")"));
  EXPECT_EQ(copy, "rId11") << "the copy keeps its id, so its data part is kept as it came";
  for (std::size_t i = 0; i < kDiagramParts.size(); ++i)
    EXPECT_EQ(w[kDiagramParts[i].name], kDiagramParts[i].bytes) << kDiagramParts[i].name;
  for (const Part& p : kDiagramParts)
    EXPECT_TRUE(has(w["[Content_Types].xml"],
                    R"(PartName="/)" + p.name + R"(" ContentType=")" + p.type + R"(")"))
        << p.name;
  EXPECT_EQ(w.notes, std::vector<std::string>{});

  // A copy whose id the writer gives its own parts gets a new one, and its
  // data part names that.
  auto renamed = write_again(diagram_package_with_copy("rId2"));  // the numbering part's
  const std::string& renamed_rels = renamed["word/_rels/document.xml.rels"];
  const std::size_t at = renamed_rels.find(R"(Target="diagrams/drawing1.xml")");
  ASSERT_NE(at, std::string::npos);
  const std::size_t id_at =
      renamed_rels.find(R"(Id=")", renamed_rels.rfind("<Relationship ", at)) + 4;
  const std::string new_id = renamed_rels.substr(id_at, renamed_rels.find('"', id_at) - id_at);
  EXPECT_NE(new_id, "rId2");
  EXPECT_TRUE(has(renamed["word/diagrams/data1.xml"], R"(relId=")" + new_id + R"(")"));

  // Without a drawn copy (as Word 2007 wrote them) the four parts come back.
  auto plain = write_again(diagram_package());
  EXPECT_TRUE(has(plain["word/document.xml"], "<dgm:relIds "));
  EXPECT_EQ(plain["word/diagrams/layout1.xml"], kDiagramParts[1].bytes);
}

// A SmartArt diagram in a note comes in as the shapes Word drew it as and
// goes back to Word as the diagram, its parts byte for byte, named from the
// notes part's own relationships; saved again, the same.
TEST(KeptWhole, ANotesSmartArtDiagramComesBackWithItsParts) {
  auto entries = written::entries(diagram_package_with_copy());
  std::string& document = entries["word/document.xml"];
  const std::size_t from = document.find("<w:r><w:drawing>");
  const std::size_t to = document.find("</w:drawing></w:r>") + 18;
  ASSERT_NE(from, std::string::npos);
  const std::string drawing = document.substr(from, to - from);
  document.replace(from, to - from, R"(<w:r><w:footnoteReference w:id="1"/></w:r>)");
  entries["word/_rels/footnotes.xml.rels"] = entries["word/_rels/document.xml.rels"];
  entries["word/_rels/document.xml.rels"] =
      kDecl +
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="rId3" Type=")" +
      kRel + R"(footnotes" Target="footnotes.xml"/></Relationships>)";
  entries["word/footnotes.xml"] = kDecl + "<w:footnotes" + kW +
                                  R"(><w:footnote w:id="1"><w:p><w:r><w:footnoteRef/></w:r>)" +
                                  drawing + "</w:p></w:footnote></w:footnotes>";
  // Word's drawn copy, one shape: the note shows it.
  entries["word/diagrams/drawing1.xml"] =
      kDecl +
      R"(<dsp:drawing xmlns:dsp="http://schemas.microsoft.com/office/drawing/2008/diagram" )"
      R"(xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><dsp:spTree>)"
      R"(<dsp:nvGrpSpPr><dsp:cNvPr id="0" name=""/><dsp:cNvGrpSpPr/></dsp:nvGrpSpPr><dsp:grpSpPr/>)"
      R"(<dsp:sp modelId="{2}"><dsp:nvSpPr><dsp:cNvPr id="0" name=""/><dsp:cNvSpPr/></dsp:nvSpPr>)"
      R"(<dsp:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="914400" cy="457200"/></a:xfrm>)"
      R"(<a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr val="4472C4"/>)"
      R"(</a:solidFill></dsp:spPr></dsp:sp></dsp:spTree></dsp:drawing>)";
  const std::string copy = entries["word/diagrams/drawing1.xml"];
  std::string& types = entries["[Content_Types].xml"];
  types.insert(
      types.rfind("</Types>"),
      R"(<Override PartName="/word/footnotes.xml" ContentType=")" + kWml + R"(footnotes+xml"/>)");
  std::vector<craft::Entry> list;
  list.push_back({"[Content_Types].xml", types});
  for (auto& [name, text] : entries)
    if (name != "[Content_Types].xml") list.push_back({name, text});
  const Document doc = read_package(craft::build(list).bytes);
  ASSERT_EQ(doc.notes.size(), 1u);
  bool shown = false;
  for (const auto& run : doc.notes[0].runs)
    shown = shown || (run.picture && run.picture->object.starts_with("diagram"));
  EXPECT_TRUE(shown) << "the diagram comes in as the picture of its shapes";

  auto first = build(doc, "2026-12-18T02:00:00Z");
  ASSERT_TRUE(first) << first.error();
  auto w = written::entries(first.value().bytes);
  EXPECT_TRUE(has(w["word/footnotes.xml"], "<dgm:relIds ")) << w["word/footnotes.xml"];
  for (const Part& p : kDiagramParts) {
    EXPECT_EQ(w[p.name], p.name == "word/diagrams/drawing1.xml" ? copy : p.bytes) << p.name;
    EXPECT_TRUE(has(w["[Content_Types].xml"], R"(PartName="/)" + p.name + R"(")")) << p.name;
  }
  EXPECT_TRUE(has(w["word/_rels/footnotes.xml.rels"], R"(Target="diagrams/data1.xml")"))
      << w["word/_rels/footnotes.xml.rels"];
  EXPECT_EQ(first.value().notes, std::vector<std::string>{});
  auto again = build(read_package(first.value().bytes), "2026-12-18T02:00:00Z");
  ASSERT_TRUE(again) << again.error();
  auto w2 = written::entries(again.value().bytes);
  for (const char* part : {"word/footnotes.xml", "word/_rels/footnotes.xml.rels"})
    EXPECT_EQ(w2[part], w[part]) << part;
}

// A chart in a note comes in as a picture that names it and goes back to
// Word as the chart with its parts byte for byte, through the notes part's
// own relationships; saved again, the same. A picture put in its place in
// the editor goes to Word as that picture.
TEST(KeptWhole, ANotesChartComesBackWithItsParts) {
  const std::string chart =
      kDecl +
      R"(<c:chartSpace xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart" )"
      R"(xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" )"
      R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
      R"(<c:chart><c:title><c:tx><c:rich><a:p><a:r><a:t>Rainfall &amp; sun</a:t></a:r></a:p>)"
      R"(</c:rich></c:tx></c:title><c:plotArea><c:barChart><c:barDir val="col"/><c:ser>)"
      R"(<c:cat><c:strRef><c:strCache><c:pt idx="0"><c:v>May</c:v></c:pt></c:strCache>)"
      R"(</c:strRef></c:cat><c:val><c:numRef><c:numCache><c:pt idx="0"><c:v>4</c:v></c:pt>)"
      R"(</c:numCache></c:numRef></c:val></c:ser></c:barChart></c:plotArea></c:chart>)"
      R"(</c:chartSpace>)";
  const std::string colours =
      kDecl +
      R"(<cs:colorStyle xmlns:cs="http://schemas.microsoft.com/office/drawing/2012/chartStyle" )"
      R"(xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" meth="cycle" id="10">)"
      R"(<a:schemeClr val="accent1"/></cs:colorStyle>)";
  const std::string note =
      R"(<w:r><w:drawing><wp:inline xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing">)"
      R"(<wp:extent cx="2857500" cy="1905000"/><wp:docPr id="1" name="Chart 1"/>)"
      R"(<a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main">)"
      R"(<a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/chart">)"
      R"(<c:chart xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart" r:id="rId7"/>)"
      R"(</a:graphicData></a:graphic></wp:inline></w:drawing></w:r>)";
  const std::string rels_head =
      kDecl +
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
  const std::string bytes = package(
      R"(<w:p><w:r><w:t>Rain</w:t></w:r><w:r><w:footnoteReference w:id="1"/></w:r></w:p>)",
      {{"rId3", "footnotes", "footnotes.xml"}},
      {{"word/footnotes.xml", kWml + "footnotes+xml",
        kDecl + "<w:footnotes" + kW + R"(><w:footnote w:id="1"><w:p><w:r><w:footnoteRef/></w:r>)" +
            note + "</w:p></w:footnote></w:footnotes>"},
       {"word/_rels/footnotes.xml.rels", "",
        rels_head + R"(<Relationship Id="rId7" Type=")" + kRel +
            R"(chart" Target="charts/chart1.xml"/></Relationships>)"},
       {"word/charts/chart1.xml",
        "application/vnd.openxmlformats-officedocument.drawingml.chart+xml", chart},
       {"word/charts/_rels/chart1.xml.rels", "",
        rels_head +
            R"(<Relationship Id="rId1" Type="http://schemas.microsoft.com/office/2011/relationships/chartColorStyle" Target="colors1.xml"/></Relationships>)"},
       {"word/charts/colors1.xml", "application/vnd.ms-office.chartcolorstyle+xml", colours}});
  const Document doc = read_package(bytes);
  ASSERT_EQ(doc.notes.size(), 1u);
  const docx_model::Picture* shown = nullptr;
  for (const auto& run : doc.notes[0].runs)
    if (run.picture) shown = &*run.picture;
  ASSERT_NE(shown, nullptr) << "the chart comes in as a picture";
  EXPECT_FALSE(shown->object.empty());
  EXPECT_EQ(shown->width_px, 300.0f);
  EXPECT_EQ(shown->height_px, 200.0f);
  EXPECT_EQ(shown->alt, "Rainfall & sun");

  written::Written first = write_again(bytes);
  const std::string& notes = first.parts.at("word/footnotes.xml");
  EXPECT_TRUE(has(notes, "<c:chart ")) << notes;
  EXPECT_TRUE(has(notes, R"(<wp:extent cx="2857500" cy="1905000"/>)")) << notes;
  EXPECT_EQ(first.parts.at("word/charts/chart1.xml"), chart);
  EXPECT_EQ(first.parts.at("word/charts/colors1_1.xml"), colours);
  EXPECT_TRUE(
      has(first.parts.at("word/_rels/footnotes.xml.rels"), R"(Target="charts/chart1.xml")"));
  EXPECT_TRUE(has(first.parts.at("[Content_Types].xml"), R"(PartName="/word/charts/chart1.xml")"));
  EXPECT_EQ(first.notes, std::vector<std::string>{});
  std::string packed;
  {
    auto built = build(read_package(bytes), "2026-12-18T02:00:00Z");
    ASSERT_TRUE(built) << built.error();
    packed = built.value().bytes;
  }
  written::Written again = write_again(packed);
  for (const char* part : {"word/footnotes.xml", "word/_rels/footnotes.xml.rels",
                           "word/charts/chart1.xml", "word/charts/colors1_1.xml"})
    EXPECT_EQ(again.parts.at(part), first.parts.at(part)) << part;

  // Another picture in its place is no longer the chart.
  Document changed = doc;
  for (auto& run : changed.notes[0].runs)
    if (run.picture)
      run.picture->data = orvel_base::base64::encode(
          R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"/>)");
  auto built = build(changed, "2026-12-18T02:00:00Z");
  ASSERT_TRUE(built) << built.error();
  const auto w = written::entries(built.value().bytes);
  EXPECT_FALSE(has(w.at("word/footnotes.xml"), "<c:chart ")) << w.at("word/footnotes.xml");
  EXPECT_EQ(w.count("word/charts/chart1.xml"), 0u);
}

// A drawing that shows a diagram kept beside the blocks (the shapes Word
// drew it as) goes back as the diagram.
TEST(KeptWhole, ADrawingShowingAKeptDiagramGoesBackAsTheDiagram) {
  Document d = read_package(diagram_package_with_copy());
  ASSERT_FALSE(d.blocks.empty());
  ASSERT_TRUE(d.blocks[0].shape);
  d.kept_fragments.push_back(*d.blocks[0].shape);
  d.blocks[0].shape = docx_model::Shape{"shape1", "<w:drawing/>", {}, {}, ""};
  d.blocks[0].object = d.kept_fragments[0].id;
  auto w = written::write(d);
  EXPECT_TRUE(has(w["word/document.xml"], "<dgm:relIds "));
  EXPECT_EQ(w["word/diagrams/layout1.xml"], kDiagramParts[1].bytes);
  EXPECT_EQ(w.notes, std::vector<std::string>{});
}

// A diagram record changed on its way through the editor is not written,
// and the save says so.
TEST(KeptWhole, AChangedDiagramRecordIsLeftOutAndSaid) {
  const Document read = read_package(diagram_package_with_copy());
  ASSERT_FALSE(read.blocks.empty());
  ASSERT_TRUE(read.blocks[0].shape);
  EXPECT_EQ(read.blocks[0].shape->rels.size(), 5u);
  const std::vector<std::function<void(docx_model::Shape&)>> changes = {
      [](docx_model::Shape& s) { s.rels[1].external = true; },
      [](docx_model::Shape& s) { s.media[1].content_type = "application/xml"; },
      [](docx_model::Shape& s) { s.rels[4].type = s.rels[0].type; },
      [](docx_model::Shape& s) { s.media[2].data = "PHg+PC94Pg=="; },  // <x></x>
      [](docx_model::Shape& s) {
        s.xml.replace(s.xml.find("r:cs=\"rId10\""), 12, "r:cs=\"rId99\"");
      },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    Document d = read;
    changes[i](*d.blocks[0].shape);
    auto w = written::write(d);
    EXPECT_FALSE(has(w["word/document.xml"], "dgm:relIds")) << i;
    EXPECT_EQ(w.notes,
              std::vector<std::string>{"1 SmartArt diagram was left out of the Word file."})
        << i;
  }
}

// Word's equations, in a line, on a line of their own and in a note, go
// back as the markup they came in, without Word's run properties inside it
// (the page makes none), and a second save gives the same bytes.
TEST(KeptWhole, EquationsComeBackAsTheirOwnMarkup) {
  const std::string cambria =
      R"(<w:rPr><w:rFonts w:ascii="Cambria Math" w:hAnsi="Cambria Math"/><w:i/></w:rPr>)";
  const std::string inline_math = R"(<m:oMath><m:r>)" + cambria +
                                  R"(<m:t>m</m:t></m:r><m:r><m:rPr><m:sty m:val="p"/></m:rPr>)" +
                                  cambria +
                                  R"(<m:t xml:space="preserve">=1 &amp; 2</m:t></m:r></m:oMath>)";
  const std::string fraction =
      R"(<m:oMathPara><m:oMathParaPr><m:jc m:val="center"/></m:oMathParaPr><m:oMath><m:f><m:fPr>)"
      R"(<m:ctrlPr>)" +
      cambria + R"(</m:ctrlPr></m:fPr><m:num><m:r>)" + cambria +
      R"(<m:t>3</m:t></m:r></m:num><m:den><m:r><m:t>4</m:t></m:r></m:den></m:f></m:oMath></m:oMathPara>)";
  const std::string body = R"(<w:p><w:r><w:t xml:space="preserve">so </w:t></w:r>)" + inline_math +
                           R"(<w:r><w:footnoteReference w:id="1"/></w:r></w:p><w:p>)" + fraction +
                           "</w:p>";
  const std::string notes =
      kDecl + "<w:footnotes" + kW +
      R"(><w:footnote w:id="1"><w:p><w:r><w:footnoteRef/></w:r><w:r><w:t xml:space="preserve"> by </w:t></w:r>)" +
      inline_math + "</w:p></w:footnote></w:footnotes>";
  const std::string bytes = package(body, {{"rId3", "footnotes", "footnotes.xml"}},
                                    {{"word/footnotes.xml", kWml + "footnotes+xml", notes}});
  auto first = build(read_package(bytes), "2026-12-18T02:00:00Z");
  ASSERT_TRUE(first) << first.error();
  auto w = written::entries(first.value().bytes);
  const std::string kept_inline =
      R"(<m:oMath><m:r><m:t>m</m:t></m:r><m:r><m:rPr><m:sty m:val="p"/></m:rPr><m:t xml:space="preserve">=1 &amp; 2</m:t></m:r></m:oMath>)";
  EXPECT_TRUE(has(w["word/document.xml"], kept_inline)) << w["word/document.xml"];
  EXPECT_TRUE(has(w["word/footnotes.xml"], kept_inline)) << w["word/footnotes.xml"];
  EXPECT_TRUE(has(
      w["word/document.xml"],
      R"(<m:oMathPara><m:oMath><m:f><m:fPr><m:ctrlPr/></m:fPr><m:num><m:r><m:t>3</m:t></m:r></m:num><m:den><m:r><m:t>4</m:t></m:r></m:den></m:f></m:oMath></m:oMathPara>)"))
      << w["word/document.xml"];
  EXPECT_FALSE(has(w["word/document.xml"], "frac"));
  auto again = build(read_package(first.value().bytes), "2026-12-18T02:00:00Z");
  ASSERT_TRUE(again) << again.error();
  auto w2 = written::entries(again.value().bytes);
  for (const char* part : {"word/document.xml", "word/footnotes.xml", "word/styles.xml"})
    EXPECT_EQ(w2[part], w[part]) << part;
}

// A note's floating shape and its embedded object come in as the pictures
// that show them (the shape's preview, the object's own), kept beside, and
// go back to Word as they came, in the same bytes when saved again; a
// shape's picture replaced in the editor goes as that picture.
TEST(KeptWhole, ANotesShapeAndObjectComeBackAsTheyWent) {
  const std::string shape =
      R"(<w:r><w:drawing><wp:anchor distT="0" distB="0" distL="114300" distR="114300" simplePos="0" )"
      R"(relativeHeight="2" behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1">)"
      R"(<wp:simplePos x="0" y="0"/><wp:positionH relativeFrom="column"><wp:posOffset>0</wp:posOffset>)"
      R"(</wp:positionH><wp:positionV relativeFrom="paragraph"><wp:posOffset>0</wp:posOffset></wp:positionV>)"
      R"(<wp:extent cx="952500" cy="476250"/><wp:effectExtent l="0" t="0" r="0" b="0"/>)"
      R"(<wp:wrapSquare wrapText="bothSides"/><wp:docPr id="5" name="Rectangle 5"/><wp:cNvGraphicFramePr/>)"
      R"(<a:graphic><a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape">)"
      R"(<wps:wsp><wps:cNvSpPr/><wps:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="952500" cy="476250"/></a:xfrm>)"
      R"(<a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr val="4472C4"/></a:solidFill>)"
      R"(</wps:spPr><wps:bodyPr/></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>)";
  // Declared on the part's root, as Word does.
  std::string object = object_xml("_x0000_i1030");
  object.erase(object.find(" xmlns:v="), object.find(" w:dxaOrig") - object.find(" xmlns:v="));
  const std::string notes =
      kDecl + "<w:footnotes" + kW +
      R"( xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing")"
      R"( xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main")"
      R"( xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape")"
      R"( xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office">)"
      R"(<w:footnote w:id="1"><w:p><w:r><w:footnoteRef/></w:r><w:r><w:t xml:space="preserve"> see </w:t></w:r>)" +
      shape + "<w:r>" + object + "</w:r></w:p></w:footnote></w:footnotes>";
  const std::string note_rels =
      kDecl +
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="rId5" Type=")" +
      kRel +
      R"(image" Target="media/image4.wmf"/>)"
      R"(<Relationship Id="rId6" Type=")" +
      kRel +
      R"(oleObject" Target="embeddings/oleObject1.bin"/>)"
      "</Relationships>";
  const std::string equation = compound_file(kEquationClass);
  const std::string bytes =
      package(R"(<w:p><w:r><w:t>text</w:t></w:r><w:r><w:footnoteReference w:id="1"/></w:r></w:p>)",
              {{"rId3", "footnotes", "footnotes.xml"}},
              {{"word/footnotes.xml", kWml + "footnotes+xml", notes},
               {"word/_rels/footnotes.xml.rels", "", note_rels},
               {"word/media/image4.wmf", "", kPreview},
               {"word/embeddings/oleObject1.bin", "", equation}});
  const Document doc = read_package(bytes);
  ASSERT_EQ(doc.notes.size(), 1u);
  std::vector<std::string> shown;
  for (const auto& run : doc.notes[0].runs)
    if (run.picture) shown.push_back(run.picture->mime + " " + run.picture->object);
  EXPECT_EQ(shown, (std::vector<std::string>{"image/svg+xml drawing1", "image/x-wmf object2"}));
  for (const auto& note : doc.import_notes)
    EXPECT_EQ(note.find("in notes were left out"), std::string::npos) << note;

  auto first = build(doc, "2026-12-18T02:00:00Z");
  ASSERT_TRUE(first) << first.error();
  auto w = written::entries(first.value().bytes);
  const std::string& written_notes = w["word/footnotes.xml"];
  EXPECT_TRUE(has(written_notes, R"(<mc:Choice Requires="wps")")) << written_notes;
  EXPECT_TRUE(has(written_notes, R"(<a:srgbClr val="4472C4"/>)"));
  EXPECT_TRUE(has(written_notes, R"(<wp:positionH relativeFrom="column">)")) << "still floating";
  EXPECT_TRUE(has(written_notes, R"(ProgID="Equation.3" ShapeID="_x0000_i1030")"));
  EXPECT_FALSE(has(written_notes, "<pic:pic")) << "neither goes as a picture";
  EXPECT_TRUE(has(w["word/_rels/footnotes.xml.rels"],
                  R"(Type=")" + kRel + R"(oleObject" Target="embeddings/oleObject1.bin")"));
  EXPECT_EQ(w["word/embeddings/oleObject1.bin"], equation);
  EXPECT_EQ(first.value().notes, std::vector<std::string>{});

  EXPECT_TRUE(has(
      w["[Content_Types].xml"],
      R"(PartName="/word/embeddings/oleObject1.bin" ContentType="application/vnd.openxmlformats-officedocument.oleObject")"));
  auto again = build(read_package(first.value().bytes), "2026-12-18T02:00:00Z");
  ASSERT_TRUE(again) << again.error();
  auto w2 = written::entries(again.value().bytes);
  for (const char* part :
       {"word/footnotes.xml", "word/_rels/footnotes.xml.rels", "word/embeddings/oleObject1.bin"})
    EXPECT_EQ(w2[part], w[part]) << part;

  // A record that came through a package, which keeps no preview, goes
  // back as the drawing while its picture is an SVG.
  Document unpreviewed = doc;
  for (auto& f : unpreviewed.kept_fragments) f.svg.clear();
  EXPECT_TRUE(has(written::write(unpreviewed)["word/footnotes.xml"], "<wps:wsp>"));

  // Resized in the editor, the shape goes back at its new size, its frame
  // and its own box alike; at its size, as it came.
  Document resized = doc;
  for (auto& run : resized.notes[0].runs)
    if (run.picture && run.picture->mime == "image/svg+xml") {
      EXPECT_FLOAT_EQ(run.picture->width_px, 100);
      run.picture->width_px = 150;
      run.picture->height_px = 80;
    }
  const std::string larger = written::write(resized)["word/footnotes.xml"];
  EXPECT_TRUE(has(larger, R"(<wp:extent cx="1428750" cy="762000"/>)")) << larger;
  EXPECT_TRUE(has(larger, R"(<a:ext cx="1428750" cy="762000"/>)")) << larger;
  EXPECT_FALSE(has(larger, R"(cx="952500")")) << larger;
  EXPECT_TRUE(has(larger, R"(<a:srgbClr val="4472C4"/>)")) << "still the shape";

  Document replaced = doc;
  for (auto& run : replaced.notes[0].runs)
    if (run.picture && run.picture->mime == "image/svg+xml") {
      run.picture->mime = "image/png";
      run.picture->data = written::kPng;
    }
  auto as_picture = written::write(replaced);
  EXPECT_FALSE(has(as_picture["word/footnotes.xml"], "<wps:wsp>"));
  EXPECT_TRUE(has(as_picture["word/footnotes.xml"], "<pic:pic"));
}

// A symbol of a font the reader has no table for, whose code names a
// control character, comes in as the font's own code in that font and goes
// back as the symbol Word wrote, in the body, a note and a header alike; a
// symbol of a symbol font is its Unicode character, and one of a printable
// code is that character.
TEST(KeptWhole, ASymbolOfAFontWithoutATableComesBackAsTheSymbol) {
  const std::string symbols = R"(<w:r><w:t xml:space="preserve">a </w:t></w:r>)"
                              R"(<w:r><w:sym w:font="UniversalMath1 BT" w:char="0081"/></w:r>)"
                              R"(<w:r><w:sym w:font="UniversalMath1 BT" w:char="F09F"/></w:r>)"
                              R"(<w:r><w:sym w:font="Wingdings" w:char="F0E0"/></w:r>)"
                              R"(<w:r><w:sym w:font="UniversalMath1 BT" w:char="0041"/></w:r>)";
  const std::string body =
      "<w:p>" + symbols + R"(<w:r><w:footnoteReference w:id="1"/></w:r></w:p>)" +
      R"(<w:sectPr><w:headerReference w:type="default" r:id="rId4"/></w:sectPr>)";
  const std::string notes = kDecl + "<w:footnotes" + kW +
                            R"(><w:footnote w:id="1"><w:p><w:r><w:footnoteRef/></w:r>)" + symbols +
                            "</w:p></w:footnote></w:footnotes>";
  const std::string header = kDecl + "<w:hdr" + kW + "><w:p>" + symbols + "</w:p></w:hdr>";
  const Document doc = read_package(
      package(body, {{"rId3", "footnotes", "footnotes.xml"}, {"rId4", "header", "header1.xml"}},
              {{"word/footnotes.xml", kWml + "footnotes+xml", notes},
               {"word/header1.xml", kWml + "header+xml", header}}));
  ASSERT_EQ(doc.blocks.size(), 1u);
  ASSERT_EQ(doc.notes.size(), 1u);
  ASSERT_FALSE(doc.furniture.empty());
  ASSERT_FALSE(doc.furniture[0].blocks.empty());
  const std::vector<std::pair<const char*, const std::vector<docx_model::Run>*>> read = {
      {"body", &doc.blocks[0].runs},
      {"note", &doc.notes[0].runs},
      {"header", &doc.furniture[0].blocks[0].runs}};
  for (const auto& [where, runs] : read) {
    std::string text, fonts;
    for (const auto& run : *runs) {
      if (!run.note_id.empty()) continue;
      text += run.text;
      fonts += run.font + "|";
    }
    EXPECT_EQ(text.substr(text.find("a ")), "a \uF081\uF09F\U0001F86AA") << where;
    EXPECT_TRUE(has(fonts, "|UniversalMath1 BT|")) << where << ": " << fonts;
  }
  auto first = build(doc, "2026-12-18T02:00:00Z");
  ASSERT_TRUE(first) << first.error();
  auto w = written::entries(first.value().bytes);
  for (const char* part : {"word/document.xml", "word/footnotes.xml", "word/header1.xml"}) {
    EXPECT_TRUE(has(
        w[part],
        R"(<w:sym w:font="UniversalMath1 BT" w:char="F081"/><w:sym w:font="UniversalMath1 BT" w:char="F09F"/>)"))
        << part << ": " << w[part];
    EXPECT_FALSE(has(w[part], "\u0081")) << part;
  }
  auto again = build(read_package(first.value().bytes), "2026-12-18T02:00:00Z");
  ASSERT_TRUE(again) << again.error();
  auto w2 = written::entries(again.value().bytes);
  for (const char* part : {"word/document.xml", "word/footnotes.xml", "word/header1.xml"})
    EXPECT_EQ(w2[part], w[part]) << part;
}

// A note's VML shape resized in the editor goes back with its new width
// and height in its style, the rest of the style as it was.
TEST(KeptWhole, ANotesVmlShapeResizedGoesBackAtItsNewSize) {
  const std::string notes =
      kDecl + "<w:footnotes" + kW +
      R"( xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office">)"
      R"(<w:footnote w:id="1"><w:p><w:r><w:footnoteRef/></w:r><w:r><w:t xml:space="preserve"> see </w:t></w:r>)"
      R"(<w:r><w:pict><v:rect style="width:75pt;height:37.5pt;mso-position-horizontal:left" )"
      R"(fillcolor="#4472c4" stroked="f"/></w:pict></w:r></w:p></w:footnote></w:footnotes>)";
  const Document doc = read_package(
      package(R"(<w:p><w:r><w:t>text</w:t></w:r><w:r><w:footnoteReference w:id="1"/></w:r></w:p>)",
              {{"rId3", "footnotes", "footnotes.xml"}},
              {{"word/footnotes.xml", kWml + "footnotes+xml", notes}}));
  ASSERT_EQ(doc.notes.size(), 1u);
  const auto shape = [](Document& d) -> docx_model::Picture* {
    for (auto& run : d.notes[0].runs)
      if (run.picture && !run.picture->object.empty()) return &*run.picture;
    return nullptr;
  };
  Document same = doc;
  ASSERT_NE(shape(same), nullptr) << "the shape comes in as its picture";
  EXPECT_TRUE(has(written::write(same)["word/footnotes.xml"],
                  R"(style="width:75pt;height:37.5pt;mso-position-horizontal:left")"));
  Document resized = doc;
  shape(resized)->width_px = 150;
  shape(resized)->height_px = 40;
  const std::string written_notes = written::write(resized)["word/footnotes.xml"];
  EXPECT_TRUE(
      has(written_notes, R"(style="width:112.5pt;height:30pt;mso-position-horizontal:left")"))
      << written_notes;
  EXPECT_TRUE(has(written_notes, R"(fillcolor="#4472c4")"));
}

}  // namespace
}  // namespace orvel_docx::docx_export
