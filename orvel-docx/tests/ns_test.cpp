#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>

#include "corpus.h"
#include "docx_ns/prefixes.h"
#include "orvel_xml/reader.h"

namespace {

using orvel_docx::docx_ns::usual_prefixes;

constexpr std::string_view kMain = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// Spells the table's URIs in fixtures: MAIN, W14, WPS, MC, REL and the
// strict MAIN and REL.
std::string expand(std::string text) {
  const std::pair<std::string_view, std::string_view> names[] = {
      {"$MAIN", kMain},
      {"$W14", "http://schemas.microsoft.com/office/word/2010/wordml"},
      {"$WPS", "http://schemas.microsoft.com/office/word/2010/wordprocessingShape"},
      {"$MC", "http://schemas.openxmlformats.org/markup-compatibility/2006"},
      {"$SMAIN", "http://purl.oclc.org/ooxml/wordprocessingml/main"},
      {"$SREL", "http://purl.oclc.org/ooxml/officeDocument/relationships"},
  };
  for (const auto& [name, uri] : names) {
    for (std::size_t at; (at = text.find(name)) != std::string::npos;) {
      text.replace(at, name.size(), uri);
    }
  }
  return text;
}

TEST(UsualPrefixes, RewritesWhatNeedsItAndLeavesTheRest) {
  struct Case {
    const char* what;
    std::string in;
    std::optional<std::string> out;  // nothing: the text needs no rewrite or is given back
  };
  const std::vector<Case> cases = {
      {"no declaration, even malformed", "<a><b></a>", std::nullopt},
      {"usual prefixes only, even malformed",
       "<w:document xmlns:w=\"$MAIN\" xmlns:mc='$MC'><w:body></w:document>", std::nullopt},
      {"strict URIs under their usual prefixes",
       "<w:document xmlns:w=\"$SMAIN\" xmlns:r=\"$SREL\"/>", std::nullopt},
      {"a default namespace with another URI", "<a xmlns=\"urn:x\"><b/></a>", std::nullopt},
      {"a declaration's shape in a comment starts a rewrite that keeps the comment",
       "<a> <!-- xmlns:w=\"urn:x\" --> </a>", "<a> <!-- xmlns:w=\"urn:x\" --> </a>"},
      {"the main URI as the default namespace",
       "<document xmlns=\"$MAIN\"><body><p a=\"1\" w:b='2'/></body></document>",
       "<w:document xmlns:w=\"$MAIN\"><w:body><w:p a=\"1\" w:b=\"2\"/></w:body></w:document>"},
      {"strict URIs under other prefixes",
       "<x:document xmlns:x=\"$SMAIN\" xmlns:y=\"$SREL\"><x:body y:id=\"1\"/></x:document>",
       "<w:document xmlns:w=\"$SMAIN\" xmlns:r=\"$SREL\"><w:body r:id=\"1\"/></w:document>"},
      {"w bound outside the table",
       "<w:a xmlns:w=\"urn:x\" xmlns:mc=\"$MC\" mc:Ignorable=\"w\"><w:b w:c=\"1\"/></w:a>",
       "<other-w:a xmlns:other-w=\"urn:x\" xmlns:mc=\"$MC\" mc:Ignorable=\"other-w\">"
       "<other-w:b other-w:c=\"1\"/></other-w:a>"},
      {"an Ignorable list with odd spacing",
       "<x xmlns:mc=\"$MC\" xmlns:q=\"$W14\" mc:Ignorable=\"  z   q \" xmlns=\"$MAIN\"/>",
       "<w:x xmlns:mc=\"$MC\" xmlns:w14=\"$W14\" mc:Ignorable=\"z w14\" xmlns:w=\"$MAIN\"/>"},
      {"one URI declared twice on a tag: the first declaration wins",
       "<document xmlns=\"$MAIN\" xmlns:w=\"$MAIN\"/>", "<w:document xmlns:w=\"$MAIN\"/>"},
      {"a nested redeclaration, then the outer binding again",
       "<a:x xmlns:a=\"urn:one\"><a:y xmlns:a=\"$MAIN\"/><a:z/></a:x>",
       "<other-a:x xmlns:other-a=\"urn:one\"><w:y xmlns:w=\"$MAIN\"/><other-a:z/></other-a:x>"},
      {"an empty default namespace undeclares it",
       "<document xmlns=\"$MAIN\"><inner xmlns=\"\"><leaf/></inner></document>",
       "<w:document xmlns:w=\"$MAIN\"><inner xmlns=\"\"><leaf/></inner></w:document>"},
      {"a double quote in a single-quoted value; references as read",
       "<a xmlns=\"$MAIN\" b='say \"hi\" &amp; go'>x &lt; y&#160;</a>",
       "<w:a xmlns:w=\"$MAIN\" b=\"say &quot;hi&quot; &amp; go\">x &lt; y&#160;</w:a>"},
      {"tag shapes: white space dropped, pairs and empty tags kept",
       "<a  xmlns=\"$MAIN\"\n ><b ></b ><c /></a >",
       "<w:a xmlns:w=\"$MAIN\"><w:b></w:b><w:c/></w:a>"},
      {"Requires on a choice",
       "<mc:AlternateContent xmlns:mc=\"$MC\" xmlns:s=\"$WPS\"><mc:Choice Requires=\"s\"/>"
       "</mc:AlternateContent>",
       "<mc:AlternateContent xmlns:mc=\"$MC\" xmlns:wps=\"$WPS\"><mc:Choice Requires=\"wps\"/>"
       "</mc:AlternateContent>"},
      {"an undeclared prefix does not stop the rewrite",
       "<a xmlns=\"$MAIN\"><u:b xml:space=\"preserve\"/></a>",
       "<w:a xmlns:w=\"$MAIN\"><u:b xml:space=\"preserve\"/></w:a>"},
      {"comments, CDATA, processing instructions and the declaration as read",
       "<?xml version='1.0'?>\n<?pi  x ?><a xmlns=\"$MAIN\"><![CDATA[<x>]]><!--c--></a>\n",
       "<?xml version='1.0'?>\n<?pi  x ?><w:a xmlns:w=\"$MAIN\"><![CDATA[<x>]]><!--c--></w:a>\n"},
      {"a mismatched end tag", "<a xmlns=\"$MAIN\"><b></c></a>", std::nullopt},
      {"an attribute without a value", "<a xmlns=\"$MAIN\" b/>", std::nullopt},
      {"bytes that are not UTF-8", "<a xmlns=\"$MAIN\">\xFF</a>", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto out = usual_prefixes(expand(c.in));
    ASSERT_EQ(out.has_value(), c.out.has_value()) << c.what;
    if (out) {
      EXPECT_EQ(*out, expand(*c.out)) << c.what;
    }
  }
}

TEST(UsualPrefixes, PassesABillionLaughsUnexpanded) {
  std::string in = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n <!ENTITY lol \"lol\">\n";
  for (int i = 1; i <= 9; ++i) {
    in += " <!ENTITY lol" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k)
      in += "&lol" + (i == 1 ? std::string() : std::to_string(i - 1)) + ";";
    in += "\">\n";
  }
  in += "]>\n<lolz xmlns=\"" + std::string(kMain) + "\">&lol9;</lolz>";
  const auto out = usual_prefixes(in);
  ASSERT_TRUE(out);
  EXPECT_NE(out->find("<w:lolz xmlns:w="), std::string::npos);
  EXPECT_NE(out->find(">&lol9;</w:lolz>"), std::string::npos);
  EXPECT_EQ(out->substr(0, in.find("<lolz")), in.substr(0, in.find("<lolz")));
  EXPECT_LT(out->size(), in.size() + 16);
}

TEST(UsualPrefixes, RenamesByTheInnermostBinding) {
  using namespace orvel_docx::docx_ns;
  EXPECT_EQ(usual_for(kMain), "w");
  EXPECT_EQ(usual_for("http://purl.oclc.org/ooxml/officeDocument/math"), "m");
  EXPECT_EQ(usual_for(std::string(kMain) + "/"), std::nullopt);
  for (const char* p : {"w", "r", "wp", "a", "pic", "c", "m", "mc", "v", "o", "w10", "w14", "w15",
                        "wp14", "wps", "wpg"}) {
    EXPECT_TRUE(is_usual_prefix(p)) << p;
  }
  for (const char* p : {"", "W", "xml", "w16", "other-w"}) EXPECT_FALSE(is_usual_prefix(p)) << p;

  Scopes scopes;
  scopes.push({{"", kMain}, {"x", "urn:x"}, {"w", "urn:y"}});
  EXPECT_EQ(renamed(scopes, "p", false), "w:p");
  EXPECT_EQ(renamed(scopes, "p", true), "p");
  EXPECT_EQ(renamed(scopes, ":p", true), ":p");
  EXPECT_EQ(renamed(scopes, "x:p", false), "x:p");
  EXPECT_EQ(renamed(scopes, "w:p:q", true), "other-w:p:q");
  EXPECT_EQ(renamed(scopes, "xml:space", true), "xml:space");
  scopes.push({{"x", kMain}});
  EXPECT_EQ(renamed_prefix(scopes, "x"), "w");
  EXPECT_EQ(scopes.lookup("x"), kMain);
  scopes.pop();
  EXPECT_EQ(renamed_prefix(scopes, "x"), std::nullopt);
  EXPECT_EQ(scopes.lookup("x"), "urn:x");
  scopes.pop();
  EXPECT_EQ(scopes.lookup(""), std::nullopt);
  scopes.pop();  // nothing open: nothing happens
}

// The events of a part read with namespaces resolved, as comparable text:
// every element and attribute by its namespace and local name (declarations
// left out), text and references as read.
std::vector<std::string> resolved_events(std::string_view text, bool& complete) {
  std::vector<std::string> out;
  orvel_xml::Reader reader(text);
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    if (e.kind == orvel_xml::Kind::eof || e.kind == orvel_xml::Kind::error) {
      complete = e.kind == orvel_xml::Kind::eof;
      return out;
    }
    std::string line = std::to_string(static_cast<int>(e.kind));
    if (e.kind == orvel_xml::Kind::start || e.kind == orvel_xml::Kind::empty ||
        e.kind == orvel_xml::Kind::end) {
      line += " {" + std::string(e.ns) + "}" + std::string(e.local);
      for (const auto& a : e.attributes) {
        if (a.name == "xmlns" || a.name.starts_with("xmlns:")) continue;
        line += " {" + std::string(a.ns) + "}" + std::string(a.local);
        // Prefix lists change with the prefixes they name.
        if (a.local != "Ignorable" && a.local != "Requires") line += "=" + std::string(a.value);
      }
    } else if (e.kind != orvel_xml::Kind::decl && e.kind != orvel_xml::Kind::doctype) {
      line += " " + std::string(e.text);
    }
    out.push_back(std::move(line));
  }
}

TEST(UsualPrefixes, KeepsEveryNameOfTheCorpusInItsNamespace) {
  if (!corpus::present()) GTEST_SKIP() << "no ../shared/corpus here";
  std::size_t parts = 0, rewritten = 0;
  std::vector<std::string> written;
  const auto dir =
      std::filesystem::temp_directory_path() / ("orvel-docx-ns-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  for (const auto& docx : corpus::documents()) {
    const auto xml = corpus::parts(docx, [](const std::string& n) {
      return n.ends_with(".xml") || n.ends_with(".rels") || n.ends_with(".vml");
    });
    for (const auto& [name, text] : xml) {
      ++parts;
      const auto out = usual_prefixes(text);
      if (docx.filename() == "mammoth__strict-format.docx") {
        EXPECT_FALSE(out) << name << " of the strict document";
      }
      if (!out) continue;
      ++rewritten;
      bool before_complete = false, after_complete = false;
      const auto before = resolved_events(text, before_complete);
      const auto after = resolved_events(*out, after_complete);
      EXPECT_TRUE(after_complete) << docx.filename() << " " << name;
      // A part that resolves as it stands keeps every event.
      if (before_complete) {
        EXPECT_EQ(before, after) << docx.filename() << " " << name;
      }
      const auto file = dir / (std::to_string(rewritten) + ".xml");
      std::ofstream(file, std::ios::binary) << *out;
      written.push_back(file.string());
    }
  }
  EXPECT_GT(parts, 1000u);
  EXPECT_GT(rewritten, 0u);
  if (std::system("command -v xmllint >/dev/null 2>&1") == 0) {
    std::string command = "xmllint --noout --nonet";
    for (const auto& f : written) command += " " + f;
    EXPECT_EQ(std::system(command.c_str()), 0) << "xmllint read every rewritten part";
  }
  std::filesystem::remove_all(dir);
  std::cout << parts << " parts, " << rewritten << " rewritten\n";
}

}  // namespace
