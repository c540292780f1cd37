/*
 * Tests that stamping document properties into a PDF writes them to both the Info dictionary and
 * an XMP metadata stream. Source PDFs come from qpdf in memory, and from Chromium when it can
 * print one; each goes through stamp_bytes, and the result is parsed again and compared key by
 * key. One shared set of properties feeds the stamping tests, which change single fields for their
 * own case. The checks also run the qpdf command line tool, which has to be on the PATH.
 */
#include "pdf_meta.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <memory>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "temp_dir.hpp"

namespace {

using orvel_container::PdfProperties;
using orvel_container::pdf_meta::stamp_bytes;

// A one-page PDF made with qpdf itself, optionally with an Info dictionary.
std::string qpdf_made(bool with_info) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle content = QPDFObjectHandle::newStream(&pdf, "BT ET");
  QPDFObjectHandle page = pdf.makeIndirectObject(
      QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 595 842] /Resources << >> >>"));
  page.replaceKey("/Contents", content);
  // The false asks for the page to go last, which makes no difference in an empty document.
  QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
  if (with_info) {
    // Made indirect so that Info has an object number of its own, which a later test compares
    // before and after stamping.
    QPDFObjectHandle info =
        pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Keywords (kept) /Title (Old) >>"));
    pdf.getTrailer().replaceKey("/Info", info);
  }
  QPDFWriter writer(pdf);
  // The memory target has to be chosen before write(), and getBuffer() works only afterwards; it
  // hands over ownership, hence the unique_ptr.
  writer.setOutputMemory();
  writer.write();
  std::unique_ptr<Buffer> out(writer.getBuffer());
  return std::string(reinterpret_cast<const char*>(out->getBuffer()), out->getSize());
}

// A PDF printed by Chromium, when it is installed and prints within a minute.
std::string chromium_made(const TempDir& dir) {
  // An empty string means no Chromium PDF could be made, and the caller then tests without it
  // instead of failing.
  if (std::system("command -v chromium >/dev/null 2>&1") != 0) return {};
  write_file(dir / "page.html", "<!doctype html><title>t</title><p>Hello</p>");
  const std::string command =
      "cd '" + dir.path.string() + "' && timeout 60 chromium --headless --no-sandbox " +
      "--disable-gpu --user-data-dir='" + (dir / "profile").string() +
      "' --print-to-pdf=printed.pdf file://" + (dir / "page.html").string() + " >/dev/null 2>&1";
  // A timeout also ends here, since timeout exits with a nonzero status when it stops the command.
  if (std::system(command.c_str()) != 0) return {};
  return read_file(dir / "printed.pdf");
}

PdfProperties properties() {
  PdfProperties p;
  p.producer = "VazovOduzed Ruze 0.8.1";
  p.modified = "2026-03-01T10:20:30+00:00";
  // The accent and the tab push the title out of plain ASCII, so it exercises the UTF-16 form
  // while the author stays a plain string.
  p.title = "Café\tnotes";
  p.author = "Ann";
  p.saved_by = "Bob";
  p.created = "2026-02-01T09:00:00Z";
  return p;
}

// Parses bytes that the caller keeps alive.
std::unique_ptr<QPDF> parsed(const std::string& bytes) {
  auto pdf = std::make_unique<QPDF>();
  // QPDF reads from this memory without copying it and loads objects lazily, so a temporary string
  // here would leave it reading freed memory.
  pdf->processMemoryFile("stamped", bytes.data(), bytes.size());
  return pdf;
}

// A failed ASSERT leaves only this helper, so the caller's loop still goes on to its next source;
// the label tells which one failed.
void expect_stamped(const std::string& stamped, const TempDir& dir, const std::string& label) {
  write_file(dir / "stamped.pdf", stamped);
  EXPECT_EQ(std::system(
                ("qpdf --check '" + (dir / "stamped.pdf").string() + "' >/dev/null 2>&1").c_str()),
            0)
      << label;
  QPDF pdf;
  pdf.processMemoryFile("stamped", stamped.data(), stamped.size());
  QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
  ASSERT_TRUE(info.isDictionary()) << label;
  EXPECT_EQ(info.getKey("/Producer").getStringValue(), "VazovOduzed Ruze 0.8.1");
  EXPECT_EQ(info.getKey("/Creator").getStringValue(), "VazovOduzed Ruze 0.8.1");
  EXPECT_EQ(info.getKey("/ModDate").getStringValue(), "D:20260301102030+00'00'");
  EXPECT_EQ(info.getKey("/CreationDate").getStringValue(), "D:20260201090000Z");
  EXPECT_EQ(info.getKey("/Author").getStringValue(), "Ann");
  // Not plain ASCII (an accent, a tab): FE FF and UTF-16BE.
  EXPECT_EQ(info.getKey("/Title").getStringValue(),
            std::string("\xFE\xFF\0C\0a\0f\0\xE9\0\t\0n\0o\0t\0e\0s", 22));
  EXPECT_EQ(info.getKey("/Title").getUTF8Value(), "Café\tnotes");
  QPDFObjectHandle metadata = pdf.getRoot().getKey("/Metadata");
  ASSERT_TRUE(metadata.isStream()) << label;
  EXPECT_EQ(metadata.getDict().getKey("/Type").getName(), "/Metadata");
  EXPECT_EQ(metadata.getDict().getKey("/Subtype").getName(), "/XML");
  // The packet stays readable in the file itself.
  EXPECT_NE(stamped.find("<pdf:Producer>VazovOduzed Ruze 0.8.1</pdf:Producer>"), std::string::npos)
      << label;
  EXPECT_NE(stamped.find("<orvel:lastSavedBy>Bob</orvel:lastSavedBy>"), std::string::npos) << label;
}

TEST(PdfMeta, StampsInfoAndXmpIntoPrintedAndMadePdfs) {
  TempDir dir;
  std::vector<std::pair<std::string, std::string>> sources = {{"qpdf", qpdf_made(false)}};
  if (std::string printed = chromium_made(dir); !printed.empty())
    sources.emplace_back("chromium", printed);
  for (const auto& [label, pdf] : sources) {
    auto stamped = stamp_bytes(pdf, properties());
    ASSERT_TRUE(stamped.ok()) << label << ": " << stamped.error();
    expect_stamped(*stamped, dir, label);
  }
}

TEST(PdfMeta, KeepsTheExistingInfoObjectAndOneMetadataStream) {
  const std::string original = qpdf_made(true);
  auto before = parsed(original);
  const QPDFObjGen info_number = before->getTrailer().getKey("/Info").getObjGen();

  PdfProperties p = properties();
  // Unset properties must leave the file's own values alone: the old title stays and no author
  // appears.
  p.title.reset();
  p.author.reset();
  auto once = stamp_bytes(original, p);
  ASSERT_TRUE(once.ok()) << once.error();
  // The second run starts from a file that already has a metadata stream, which it must replace
  // rather than add to.
  auto twice = stamp_bytes(*once, p);
  ASSERT_TRUE(twice.ok()) << twice.error();

  auto after = parsed(*twice);
  QPDFObjectHandle info = after->getTrailer().getKey("/Info");
  EXPECT_EQ(info.getObjGen(), info_number);
  EXPECT_EQ(info.getKey("/Keywords").getStringValue(), "kept");
  EXPECT_EQ(info.getKey("/Title").getStringValue(), "Old");
  EXPECT_FALSE(info.hasKey("/Author"));
  int streams = 0;
  // Walks every object, not just the one the catalog points to, so a stream left behind by the
  // first stamping would make the count 2.
  for (QPDFObjectHandle object : after->getAllObjects())
    if (object.isStream() && object.getDict().getKey("/Type").isNameAndEquals("/Metadata"))
      ++streams;
  EXPECT_EQ(streams, 1);
}

TEST(PdfMeta, RefusesTimesWithoutAZoneAndBrokenFiles) {
  PdfProperties p = properties();
  p.modified = "2026-03-01T10:20:30";
  auto refused = stamp_bytes(qpdf_made(false), p);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "2026-03-01T10:20:30 is not a W3CDTF time");

  // A creation time without a zone is simply left out.
  p = properties();
  p.created = "2026-02-01T09:00:00";
  auto stamped = stamp_bytes(qpdf_made(false), p);
  ASSERT_TRUE(stamped.ok());
  auto pdf = parsed(*stamped);
  EXPECT_FALSE(pdf->getTrailer().getKey("/Info").hasKey("/CreationDate"));
  // Covers the XMP side; the Info key is spelled CreationDate, so it cannot match by accident.
  EXPECT_EQ(stamped->find("CreateDate"), std::string::npos);

  EXPECT_FALSE(stamp_bytes("not a pdf at all", properties()).ok());
}

TEST(PdfMeta, PlainAsciiStaysALiteralString) {
  EXPECT_EQ(orvel_container::pdf_meta::text("Plain title").unparse(), "(Plain title)");
  EXPECT_EQ(orvel_container::pdf_meta::text("é").unparse(), "<feff00e9>");
  // U+1F600 lies beyond 16 bits and becomes the surrogate pair D83D DE00; the explicit length 6
  // keeps the final zero byte.
  EXPECT_EQ(orvel_container::pdf_meta::text("\xF0\x9F\x98\x80").getStringValue(),
            std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6));
}

}  // namespace
