// What a Word file holds that the model does not (its theme, its embedded
// objects, its diagrams), read and written again: each comes back byte for
// byte with the relationships that name it, and a document that brings no
// theme gets Office's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "craft.hpp"
#include "docx_export/write.h"
#include "docx_import/read.h"
#include "written.h"

namespace orvel_docx::docx_export {
namespace {

using docx_model::Document;

const std::string kDecl = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
const std::string kW =
    R"( xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")"
    R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";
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
  auto document = docx_import::read_bytes_package(bytes, "kept.docx");
  EXPECT_TRUE(document) << document.error();
  return document ? document.value() : Document{};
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

// A Word file without a theme, a theme that names pictures the model would
// not carry, and a model that never came from Word all get Office's theme,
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

}  // namespace
}  // namespace orvel_docx::docx_export
