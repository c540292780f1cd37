// Figures for the Word reader's foundation. Each step runs in a process of
// its own, so the peak memory it prints is its own.
//
//   docx_import_bench                 unescape of 10 MB of "&", and
//                                     unused_media over a document of 25, 50
//                                     and 100 MB with 50,000 pictures
//   docx_import_bench make FILE MB    writes a Word package of about MB
//                                     megabytes on disk (document text of
//                                     half as many megabytes, at most 100,
//                                     and 50 pictures) for
//                                     bench/docx-probe-vs-unzip

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "docx_common/attributes.h"
#include "docx_package/package.h"
#include "docx_package/parts.h"
#include "docx_package/stores.h"
#include "docx_package/unread.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace orvel_docx::docx_import;

constexpr std::size_t MB = 1000 * 1000;

double peak_mib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

double since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs `step` in a child process and waits for it.
template <class Step>
void isolated(Step step) {
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child == 0) {
    step();
    std::fflush(stdout);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
}

// A document part of about `bytes` bytes whose pictures are named by
// r:embed, every other one of `pictures` of them.
std::string document_xml(std::size_t bytes, int pictures) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document "
      "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><w:body>";
  xml.reserve(bytes + 4096);
  std::mt19937 random(7);
  int picture = 0;
  for (std::size_t n = 0; xml.size() < bytes; ++n) {
    xml += "<w:p w14:paraId=\"" + std::to_string(random()) +
           "\"><w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr><w:r><w:rPr><w:lang w:val=\"en-GB\"/>"
           "</w:rPr><w:t xml:space=\"preserve\">Paragraph " +
           std::to_string(n) +
           " holds a sentence or two of ordinary text, 'quoted' now and then.</w:t></w:r>";
    if (n % 20 == 0 && picture < pictures) {
      xml += "<w:r><w:drawing><a:blip r:embed=\"rId" + std::to_string(picture + 10) +
             "\"/></w:drawing></w:r>";
      picture += 2;
    }
    xml += "</w:p>";
  }
  return xml + "</w:body></w:document>";
}

std::string document_rels(int pictures) {
  std::string xml =
      "<?xml version=\"1.0\"?><Relationships "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (int i = 0; i < pictures; ++i)
    xml += "<Relationship Id=\"rId" + std::to_string(i + 10) +
           "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
           "Target=\"media/image" +
           std::to_string(i) + ".png\"/>";
  return xml + "</Relationships>";
}

// Writes a package: the document, its relationships to `pictures`
// pictures, and the first `held` of them, each `picture_bytes` of noise.
void write_package(const std::string& path, std::size_t document_bytes, int pictures, int held,
                   std::size_t picture_bytes) {
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!zip) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
  std::vector<std::string> keep;  // libzip reads the buffers at close
  keep.reserve(static_cast<std::size_t>(pictures) + 4);
  auto add = [&](const std::string& name, std::string data, bool compress) {
    keep.push_back(std::move(data));
    zip_source_t* source = zip_source_buffer(zip, keep.back().data(), keep.back().size(), 0);
    const zip_int64_t index = zip_file_add(zip, name.c_str(), source, ZIP_FL_OVERWRITE);
    zip_set_file_compression(zip, static_cast<zip_uint64_t>(index),
                             compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 1);
  };
  add("[Content_Types].xml",
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
      "Extension=\"xml\" ContentType=\"application/xml\"/></Types>",
      true);
  add("word/document.xml", document_xml(document_bytes, pictures), true);
  add("word/_rels/document.xml.rels", document_rels(pictures), true);
  std::mt19937_64 random(11);
  for (int i = 0; i < held; ++i) {
    std::string noise(picture_bytes, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    add("word/media/image" + std::to_string(i) + ".png", std::move(noise), false);
  }
  if (zip_close(zip) != 0) {
    std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), zip_strerror(zip));
    std::exit(1);
  }
}

// Seconds of CPU this thread has used: on a shared, busy machine a step's
// CPU time sways far less than its wall time.
double thread_cpu() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The best of five runs of `step`, in CPU seconds.
template <class Step>
double best_cpu(Step step) {
  double best = 1e9;
  for (int run = 0; run < 5; ++run) {
    const double start = thread_cpu();
    step();
    best = std::min(best, thread_cpu() - start);
  }
  return best;
}

void bench_unescape() {
  for (const auto& [label, unit] :
       {std::pair{"\"&\"", std::string("&")}, std::pair{"\"&amp;\"", std::string("&amp;")},
        std::pair{"\"a&#x263A;b\"", std::string("a&#x263A;b")}}) {
    std::string text;
    while (text.size() < 10 * MB) text += unit;
    // The floor on this machine: copying the same text byte by byte.
    const double floor = best_cpu([&] {
      std::string copy;
      copy.reserve(text.size());
      for (char c : text) copy.push_back(c);
      asm volatile("" : : "r"(copy.data()) : "memory");
    });
    std::size_t out_size = 0;
    const double took = best_cpu([&] { out_size = unescape(text).size(); });
    std::printf(
        "unescape of 10 MB of %-14s %6.1f ms CPU (%zu bytes out); a byte copy %6.1f ms: %.2fx\n",
        label, took * 1000, out_size, floor * 1000, took / floor);
  }
}

void bench_unused_media(const fs::path& folder, std::size_t document_mb) {
  const std::string path = (folder / ("unused-" + std::to_string(document_mb) + ".docx")).string();
  // The package may hold at most 20,000 parts: 50,000 pictures are named,
  // 19,990 are there.
  write_package(path, document_mb * MB, 50'000, 19'990, 16);
  isolated([&] {
    auto package = Package::open_file(path);
    if (!package) {
      std::printf("%s\n", package.error().c_str());
      return;
    }
    auto scope = ImportScope::begin(*package);
    mark_used("word/document.xml");
    const double before = peak_mib();
    const auto start = Clock::now();
    const auto unused = unused_media(*package, package->names());
    const double seconds = since(start);
    std::printf(
        "unused_media, document of %3zu MB naming 50,000 pictures, 19,990 in the package: "
        "%6.3f s, %zu of the first 4,000 unused, peak %.0f MiB (%.0f MiB before)\n",
        document_mb, seconds, unused.size(), peak_mib(), before);
  });
  fs::remove(path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "make") {
    const std::size_t mb = std::strtoull(argv[3], nullptr, 10);
    const int pictures = 50;
    const std::size_t text = std::min<std::size_t>(mb / 2, 100) * MB;
    write_package(argv[2], text, pictures, pictures, (mb * MB - text / 8) / pictures);
    return 0;
  }
  if (argc != 1) {
    std::fprintf(stderr, "usage: docx_import_bench [make FILE MB]\n");
    return 2;
  }
  const fs::path folder = fs::temp_directory_path() / ("docx-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  bench_unescape();
  for (std::size_t mb : {25, 50, 100}) bench_unused_media(folder, mb);
  fs::remove_all(folder);
  return 0;
}
