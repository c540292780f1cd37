// The add-in part check: every message, and what passes.
#include "docx_package/webext.h"

#include <gtest/gtest.h>

namespace {

using orvel_docx::docx_import::webextension_part_check;

constexpr std::string_view kAddin = "word/webextensions/webextension1.xml";
constexpr std::string_view kTaskpanes = "word/webextensions/taskpanes.xml";
constexpr std::string_view kTaskpaneRels = "word/webextensions/_rels/taskpanes.xml.rels";

const std::string kType = "http://schemas.microsoft.com/office/2011/relationships/webextension";

std::string addin(std::string_view inner) {
  return "<we:webextension xmlns:we=\"http://schemas.microsoft.com/office/webextensions/"
         "webextension/2010/11\" id=\"{1}\">" +
         std::string(inner) + "</we:webextension>";
}
const std::string kRef =
    "<we:reference id=\"wa1\" version=\"1.0\" store=\"en-US\" storeType=\"OMEX\"/>";

std::string relationship(std::string_view attributes) {
  return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship " +
         std::string(attributes) + "/></Relationships>";
}

struct Case {
  std::string_view name;
  std::string bytes;
  std::string message;  // empty: passes
};

TEST(WebextensionCheck, PassesPlainAddinParts) {
  const Case cases[] = {
      {kAddin, addin(kRef), ""},
      {kAddin, "<?xml version=\"1.0\"?><!-- c -->\n" + addin(kRef) + "\n", ""},
      {kAddin, addin("<we:reference storeType=\"EXCatalog\"/>"), ""},
      {kAddin, addin(kRef + "<we:snapshot xmlns:r=\"urn:r\"/>"), ""},
      {kAddin,
       addin(kRef + "<we:properties><we:property name=\"a&amp;b\" value=\"x\"/>"
                    "</we:properties><we:note>1 &lt; 2</we:note>"),
       ""},
      {kAddin, addin("<we:snapshot xmlns=\"urn:x\"> \n</we:snapshot>" + kRef), ""},
      {kTaskpanes, "<wetp:taskpanes xmlns:wetp=\"urn:t\"/>", ""},
      {kTaskpanes, "<taskpanes><taskpane dockstate=\"right\"><anything/></taskpane></taskpanes>",
       ""},
      {kTaskpaneRels,
       relationship("Id=\"rId1\" Type=\"" + kType +
                    "\" Target=\"webextension12.xml\" TargetMode=\"INTERNAL\""),
       ""},
      {kTaskpaneRels,
       relationship("Type=\"" + kType + "\" Target=\"/word/webextensions/webextension3.xml\""), ""},
  };
  for (const Case& c : cases) {
    const auto status = webextension_part_check(c.name, c.bytes);
    EXPECT_TRUE(status) << c.bytes << "\n" << (status ? "" : status.error());
  }
}

TEST(WebextensionCheck, RefusesWithTheFirstRuleBroken) {
  const std::string rel_ok = "Type=\"" + kType + "\" Target=\"webextension1.xml\"";
  const Case cases[] = {
      {kAddin, std::string(25'165'825, ' '),
       "add-in XML exceeds the 24 MB package-preservation budget"},
      {kAddin, addin(kRef) + "\xff", "add-in XML is not valid UTF-8"},
      {"word/webextensions/_rels/webextension1.xml.rels", "<Relationships/>",
       "this add-in relationships part is not supported"},
      {kAddin, addin(kRef) + "</x>", "add-in XML has an unmatched closing element"},
      {kAddin, "<we:webextension><a></b></we:webextension>", "add-in XML is not well formed"},
      {kAddin, "<webextension><a x=\"1\" x=\"2\"/>" + kRef + "</webextension>",
       "add-in XML is not well formed"},
      {kAddin, "<we:taskpanes/>", "add-in XML has an unexpected root element"},
      {kTaskpanes, addin(kRef), "add-in XML has an unexpected root element"},
      {kAddin, addin(kRef) + "<we:webextension/>", "add-in XML has more than one root element"},
      {kAddin, addin(kRef + "<we:snapshot><we:img/></we:snapshot>"),
       "a snapshot with child content cannot be preserved"},
      {kAddin, "text" + addin(kRef), "add-in XML contains unexpected text or a non-empty snapshot"},
      {kAddin, addin(kRef + "<we:snapshot>iVBOR</we:snapshot>"),
       "add-in XML contains unexpected text or a non-empty snapshot"},
      {kAddin, addin(kRef) + "&amp;", "add-in XML contains unexpected entity content"},
      {kAddin, addin(kRef + "<we:snapshot>&#65;</we:snapshot>"),
       "add-in XML contains unexpected entity content"},
      {kAddin, "<!DOCTYPE x>" + addin(kRef),
       "add-in XML contains a doctype, CDATA or processing instruction"},
      {kAddin, addin(kRef + "<![CDATA[x]]>"),
       "add-in XML contains a doctype, CDATA or processing instruction"},
      {kAddin, "<?php x?>" + addin(kRef),
       "add-in XML contains a doctype, CDATA or processing instruction"},
      {kAddin, addin(""), "add-in XML is incomplete or has no store reference"},
      {kAddin, "<we:webextension>" + kRef, "add-in XML is incomplete or has no store reference"},
      {kAddin, "", "add-in XML is incomplete or has no store reference"},
      {kTaskpaneRels, "<Relationships><Other/></Relationships>",
       "the task-pane relationships contain an unsupported element"},
      {kTaskpaneRels, relationship(rel_ok + " Id=\"a\" Id=\"b\""),
       "the task-pane relationship has malformed attributes"},
      {kTaskpaneRels, relationship(rel_ok + " Extra=\"1\""),
       "the task-pane relationship has an unsupported attribute"},
      {kTaskpaneRels, relationship("Type=\"" + kType + "\" Target=\"webextension.xml\""),
       "the task-pane relationship must point internally to an add-in part"},
      {kTaskpaneRels, relationship("Type=\"" + kType + "\" Target=\"../media/image1.png\""),
       "the task-pane relationship must point internally to an add-in part"},
      {kTaskpaneRels, relationship(rel_ok + " TargetMode=\"External\""),
       "the task-pane relationship must point internally to an add-in part"},
      {kTaskpaneRels, relationship("Type=\"" + kType + "x\" Target=\"webextension1.xml\""),
       "the task-pane relationship must point internally to an add-in part"},
      {kTaskpaneRels, relationship("Type=\"" + kType + "\""),
       "the task-pane relationship must point internally to an add-in part"},
      {kAddin, addin("<we:reference storeType=OMEX/>"),
       "the add-in reference has malformed attributes"},
      {kAddin, addin("<we:reference storeType=\"omex\"/>"),
       "the add-in reference must name the Office store (OMEX) or Exchange catalogue "
       "(EXCatalog)"},
      {kAddin, addin("<we:reference storeType=\"FileSystem\"/>"),
       "the add-in reference must name the Office store (OMEX) or Exchange catalogue "
       "(EXCatalog)"},
      {kAddin, addin("<we:reference/>"),
       "the add-in reference must name the Office store (OMEX) or Exchange catalogue "
       "(EXCatalog)"},
      {kAddin, addin(kRef + "<we:snapshot xmlns:r=\"urn:r\" r:embed=\"rId1\"/>"),
       "a snapshot that names a picture cannot be preserved"},
      {kAddin, addin(kRef + "<we:snapshot a=\"1\" a=\"2\"/>"),
       "a snapshot that names a picture cannot be preserved"},
  };
  for (const Case& c : cases) {
    const auto status = webextension_part_check(c.name, c.bytes);
    ASSERT_FALSE(status) << c.bytes.substr(0, 200);
    EXPECT_EQ(status.error(), c.message) << c.bytes.substr(0, 200);
  }
}

TEST(WebextensionCheck, ParsesAPartOfExactlyTheBudget) {
  std::string part = addin(kRef);
  part.append(25'165'824 - part.size(), ' ');
  EXPECT_TRUE(webextension_part_check(kAddin, part));
}

}  // namespace
