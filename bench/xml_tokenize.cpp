// Tokenizer speed over Word body text: prints MB/s for a large document.xml
// built in memory by repeating the paragraphs of a real one, and for the
// largest document.xml of the shared corpus.
//
//   xml_tokenize [megabytes]   (default 50)
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "orvel_xml/reader.h"

namespace {

namespace fs = std::filesystem;
using orvel_xml::Kind;

// Gives nothing when the archive won't open, has no such entry, doesn't state its size, or yields
// fewer bytes than stated, so a caller never gets a partial document.
std::optional<std::string> document_xml(const fs::path& docx) {
  int err = 0;
  zip_t* z = zip_open(docx.c_str(), ZIP_RDONLY, &err);
  if (!z) return std::nullopt;
  std::optional<std::string> out;
  zip_stat_t st;
  if (zip_stat(z, "word/document.xml", 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
    if (zip_file_t* f = zip_fopen(z, "word/document.xml", 0)) {
      std::string data(st.size, '\0');
      if (zip_fread(f, data.data(), st.size) == static_cast<zip_int64_t>(st.size)) out = data;
      zip_fclose(f);
    }
  }
  // Closes the archive without writing anything back, which suits one opened read-only.
  zip_discard(z);
  return out;
}

struct Figures {
  double seconds = 0;
  std::size_t events = 0;
  bool ok = false;
};

// Reads events until the end of the input or the first error. The time includes building the
// reader, and the event count includes that final event.
Figures tokenize(const std::string& xml, orvel_xml::Options options) {
  const auto t0 = std::chrono::steady_clock::now();
  orvel_xml::Reader reader(xml, options);
  Figures f;
  std::size_t sink = 0;
  for (;;) {
    const auto& e = reader.next();
    ++f.events;
    // Adding up the sizes makes the loop use each event's name, text and attributes, so the
    // optimiser can't drop the work being measured.
    sink += e.name.size() + e.text.size() + e.attributes.size();
    if (e.kind == Kind::eof || e.kind == Kind::error) {
      f.ok = e.kind == Kind::eof;
      if (!f.ok) std::fprintf(stderr, "error: %s\n", reader.error().text().c_str());
      break;
    }
  }
  f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (sink == 1) std::puts("");  // keeps the loop's reads alive
  return f;
}

// Best of `rounds` runs.
void report(const char* label, const std::string& xml, orvel_xml::Options options, int rounds) {
  Figures best;
  for (int i = 0; i < rounds; ++i) {
    const Figures f = tokenize(xml, options);
    // The first run is taken unconditionally, since the default of 0 seconds would otherwise beat
    // every real time.
    if (i == 0 || f.seconds < best.seconds) best = f;
  }
  // Megabytes are decimal here, as in repeated(): 50 MB read in 0.25 s prints 200 MB/s.
  const double mb = static_cast<double>(xml.size()) / 1e6;
  std::printf("  %-34s %8.1f MB/s  %6.1f M events/s  %s\n", label, mb / best.seconds,
              static_cast<double>(best.events) / best.seconds / 1e6, best.ok ? "" : "(FAILED)");
}

// Each setting changes little from another, so differences between rows show what a feature costs:
// the second row against the first for decoding references, the third against the first for
// namespaces, the fourth against the third for the encoding check.
void report_all(const std::string& xml, int rounds) {
  orvel_xml::Options plain;
  report("namespaces, references reported", xml, plain, rounds);
  orvel_xml::Options decoding;
  decoding.decode_references = true;
  report("namespaces, references decoded", xml, decoding, rounds);
  orvel_xml::Options bare;
  bare.namespaces = false;
  report("no namespaces", xml, bare, rounds);
  orvel_xml::Options unchecked;
  unchecked.namespaces = false;
  unchecked.check_encoding = false;
  report("no namespaces, no encoding check", xml, unchecked, rounds);
}

// A document of about `megabytes` MB: the source's head, its body repeated,
// its final section properties and tail.
std::string repeated(const std::string& source, std::size_t megabytes) {
  const std::size_t body = source.find("<w:body>");
  // Searches from the end because paragraphs can carry section properties of their own; the last
  // one belongs to the body and must appear once, after all the copies.
  const std::size_t sect = source.rfind("<w:sectPr");
  if (body == std::string::npos || sect == std::string::npos || sect < body) return {};
  // 8 is the length of "<w:body>", so the head keeps the opening tag and the repeated part starts
  // just after it.
  const std::size_t from = body + 8;
  const std::string paragraphs = source.substr(from, sect - from);
  std::string out = source.substr(0, from);
  while (out.size() < megabytes * 1000000) out += paragraphs;
  // Whole copies are added until the target is reached, so the result can pass it by up to one
  // copy, plus this tail.
  out += source.substr(sect);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // Zero, or an argument that isn't a number, adds no copies and leaves just the head and tail.
  const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
  const fs::path corpus = fs::path(ORVEL_CORPUS_DIR) / "docx";
  fs::path largest;
  std::string largest_xml;
  for (const auto& entry : fs::directory_iterator(corpus)) {
    if (entry.path().extension() != ".docx") continue;
    const auto xml = document_xml(entry.path());
    // Compares the unpacked XML, not the .docx file size. Archives that gave nothing are passed
    // over, and on a tie the first one found stays.
    if (xml && xml->size() > largest_xml.size()) {
      largest = entry.path();
      largest_xml = *xml;
    }
  }
  // Paragraphs written by Word itself: a report with tables, fields and runs.
  const auto word = document_xml(
      corpus / "oxsdk__BackgroundReport_-_THE_WORKING_GROUP_ON_INTERNET_GOVERNANCE.docx");
  if (largest_xml.empty() || !word) {
    std::fprintf(stderr, "the corpus is not at %s\n", corpus.c_str());
    return 1;
  }
  const std::string big = repeated(*word, megabytes);
  std::printf("Generated document.xml, %.1f MB (Word report paragraphs repeated):\n",
              static_cast<double>(big.size()) / 1e6);
  // Three rounds under four settings make 12 passes over the text, about 600 MB at the default
  // size.
  report_all(big, 3);
  std::printf("Largest corpus document.xml, %s, %.1f MB:\n", largest.filename().c_str(),
              static_cast<double>(largest_xml.size()) / 1e6);
  report_all(largest_xml, 20);
  return 0;
}
