/*
 * Pins the metadata written on saving: the stamps in the JSON manifest, the generator element in
 * HTML heads, PDF dates, XML escaping and the XMP packet. Each test feeds literal input to one or
 * two functions and compares the whole result, or a long run of it, so spacing and order count as
 * much as content. No files are touched and no state is shared between tests.
 */
#include "meta.hpp"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using orvel_container::html_with_generator;
using orvel_container::pdf_date;

TEST(Meta, ManifestStamps) {
  json saved = {{"modified", "2026-03-01T10:00:00+00:00"}, {"title", "T"}};
  // `lastSaved.at` is taken from the manifest's own "modified" and not from a clock, which is what
  // makes the expected value fixed.
  orvel_container::stamp_saved(saved, "VazovOduzed Ruze 0.8.1", std::string("Ann"));
  EXPECT_EQ(saved, (json{{"modified", "2026-03-01T10:00:00+00:00"},
                         {"title", "T"},
                         {"generator", "VazovOduzed Ruze 0.8.1"},
                         {"lastSaved", {{"by", "Ann"}, {"at", "2026-03-01T10:00:00+00:00"}}}}));

  // A name of nothing but spaces counts as no name: "by" is left out while "at" is still written.
  json spaces = {{"modified", "2026-03-01"}};
  orvel_container::stamp_saved(spaces, "P", std::string("   "));
  EXPECT_EQ(spaces["lastSaved"], (json{{"at", "2026-03-01"}}));

  // With an empty "modified" there is no time to stamp, so the old "lastSaved" is removed instead
  // of standing beside a newer save. The generator is written all the same.
  json undated = {{"modified", ""}, {"lastSaved", {{"by", "Old"}}}};
  orvel_container::stamp_saved(undated, "P", std::string("Ann"));
  EXPECT_EQ(undated, (json{{"modified", ""}, {"generator", "P"}}));

  // A manifest that is no object passes through unchanged.
  json not_object = json::array({1, 2});
  orvel_container::stamp_saved(not_object, "P", std::nullopt);
  EXPECT_EQ(not_object, json::array({1, 2}));
}

TEST(Meta, GeneratorElement) {
  const std::string element =
      R"(<meta name="generator" content="A &amp; B &quot;x&quot; &lt;y&gt; it's">)";
  const std::string producer = R"(A & B "x" <y> it's)";
  // The cases cover where the element goes and what it replaces. It lands right after the head
  // tag, and generator elements already in the head go, whatever their case, quoting or padding. A
  // '>' inside a quoted attribute does not end the tag, and "<header>" is not a head. With no
  // complete head tag the element goes in front of everything, and one in the body is left alone.
  const std::pair<std::string, std::string> cases[] = {
      {"<html><head><title>t</title></head></html>",
       "<html><head>" + element + "<title>t</title></head></html>"},
      {"<HTML><HEAD><META NAME=Generator CONTENT=old><title>t</title></HEAD>",
       "<HTML><HEAD>" + element + "<title>t</title></HEAD>"},
      {"<head><meta name=\"generator\" content=\"a\"><meta charset=utf-8><meta name=' GENERATOR ' "
       "content=b></head>",
       "<head>" + element + "<meta charset=utf-8></head>"},
      {"<head data-x=\"a>b\"><title>t</title></head>",
       "<head data-x=\"a>b\">" + element + "<title>t</title></head>"},
      {"<header>no head here</header>", element + "<header>no head here</header>"},
      {"<head data-x=\"never closes", element + "<head data-x=\"never closes"},
      {"<head></head><body><meta name=generator content=body></body>",
       "<head>" + element + "</head><body><meta name=generator content=body></body>"},
  };
  for (const auto& [html, expected] : cases)
    EXPECT_EQ(html_with_generator(html, producer), expected) << html;

  // Only the first part is stamped. A page under content/ without a head stays as it is, unlike in
  // html_with_generator, which would put the element in front.
  std::map<std::string, std::string> parts = {{"content/page.HTML", "<head></head>"},
                                              {"notes.htm", "<head></head>"},
                                              {"content/nohead.html", "<p>x</p>"}};
  orvel_container::stamp_html_heads(parts, "P");
  EXPECT_EQ(parts["content/page.HTML"], "<head><meta name=\"generator\" content=\"P\"></head>");
  EXPECT_EQ(parts["notes.htm"], "<head></head>");
  EXPECT_EQ(parts["content/nohead.html"], "<p>x</p>");
}

TEST(Meta, PdfDates) {
  // The shape is checked but not the range: month 13 and hour 25 pass through. Outer spaces,
  // lower-case letters and fractions of a second are accepted, the fraction being dropped. A time
  // needs seconds and a zone, the zone needs its colon, and a '.' needs digits after it; otherwise
  // there is no date.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"2026-03-01", "D:20260301"},
      {" 2026-03-01T10:20:30Z ", "D:20260301102030Z"},
      {"2026-03-01t10:20:30.123456z", "D:20260301102030Z"},
      {"2026-03-01T10:20:30+00:00", "D:20260301102030+00'00'"},
      {"2026-03-01T10:20:30-05:30", "D:20260301102030-05'30'"},
      {"2026-13-01T25:20:30Z", "D:20261301252030Z"},
      {"2026-03-01T10:20:30", std::nullopt},
      {"2026-03-01T10:20:30.Z", std::nullopt},
      {"2026-03-01T10:20:30+0000", std::nullopt},
      {"2026-03-01T10:20Z", std::nullopt},
      {"26-03-01", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(pdf_date(text), expected) << text;
}

TEST(Meta, XmlEscapingDropsWhatXmlCannotCarry) {
  EXPECT_EQ(orvel_container::xml_escape("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e&apos;f");
  // Dropped are two control characters, the stray byte FF and U+FFFE (EF BF BE), which XML does
  // not allow. The tab and the two-byte "é" stay.
  EXPECT_EQ(orvel_container::xml_escape(std::string("t\x01\x0b\tx\xff\xef\xbf\xbey\xc3\xa9", 12)),
            "t\tx"
            "y\xc3\xa9");
}

TEST(Meta, XmpPacket) {
  const std::string packet = orvel_container::xmp_packet(
      "P & Co", "P & Co", "2026-03-01T10:00:00+00:00", std::string("2026-01-01T00:00:00"),
      std::string("Über <x>"), std::string("Ann"), std::string("Bob"));
  EXPECT_TRUE(packet.starts_with(
      "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta"));
  EXPECT_TRUE(packet.ends_with("</x:xmpmeta><?xpacket end=\"w\"?>"));
  EXPECT_EQ(packet.find('\n'), std::string::npos);
  // Searched for as one unbroken string, so the order of the elements is fixed along with their
  // text.
  EXPECT_NE(
      packet.find(
          "<pdf:Producer>P &amp; Co</pdf:Producer><xmp:CreatorTool>P &amp; Co</xmp:CreatorTool>"
          "<xmp:ModifyDate>2026-03-01T10:00:00+00:00</xmp:ModifyDate>"
          "<xmp:MetadataDate>2026-03-01T10:00:00+00:00</xmp:MetadataDate>"
          "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Über "
          "&lt;x&gt;</rdf:li></rdf:Alt></dc:title>"
          "<dc:creator><rdf:Seq><rdf:li>Ann</rdf:li></rdf:Seq></dc:creator>"
          "<xmpMM:History><rdf:Seq><rdf:li "
          "rdf:parseType=\"Resource\"><stEvt:action>saved</stEvt:action>"
          "<stEvt:when>2026-03-01T10:00:00+00:00</stEvt:when><stEvt:softwareAgent>P &amp; Co"
          "</stEvt:softwareAgent><stEvt:changed>/</stEvt:changed></rdf:li></rdf:Seq></"
          "xmpMM:History>"
          "<orvel:lastSavedBy>Bob</orvel:lastSavedBy>"),
      std::string::npos)
      << packet;
  // A creation time without a zone is left out.
  EXPECT_EQ(packet.find("CreateDate"), std::string::npos);
  // The opposite case: a plain date is kept as the creation date, while an empty title and missing
  // names leave out their elements and the history.
  const std::string bare =
      orvel_container::xmp_packet("P", "P", "2026-03-01T10:00:00Z", std::string("2026-01-01"),
                                  std::string(""), std::nullopt, std::nullopt);
  EXPECT_NE(bare.find("<xmp:CreateDate>2026-01-01</xmp:CreateDate>"), std::string::npos);
  EXPECT_EQ(bare.find("dc:title"), std::string::npos);
  EXPECT_EQ(bare.find("xmpMM:History"), std::string::npos);
}

}  // namespace
