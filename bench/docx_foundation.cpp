// Speed of the Word reader's second share, with peers measured in the same
// run where one does the same work:
//
//   docx_foundation [megabytes]   (default 100)
//
// 1. usual_prefixes on a document.xml of that size that needs nothing (a
//    scan, no copy) and on the same body under a default namespace (a
//    rewrite), beside `xmllint --stream --noout` of the same text;
// 2. 1,000,000 Styles::run_props lookups over the corpus's largest style
//    sheet;
// 3. Cfb::read of the corpus's compound files (two encrypted documents and
//    every embedded OLE object), every stream read, beside python3-olefile
//    opening the same files and reading every stream.
#include <sys/resource.h>
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "docx_ns/prefixes.h"
#include "docx_styles/styles.h"
#include "orvel_embed/cfb.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The corpus folder is fixed at build time by the ORVEL_CORPUS_DIR macro. main checks that it
// exists before calling run_props and compound_files, because iterating over a missing directory
// throws.
const fs::path kDocx = fs::path(ORVEL_CORPUS_DIR) / "docx";
constexpr std::string_view kMain = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// CPU seconds of this process, or of its finished children: the machine is
// shared, so wall time alone says little.
double cpu(int who) {
  rusage u{};
  // RUSAGE_CHILDREN counts a child only once it has ended and been waited for. std::system waits,
  // so a difference taken around that call covers the command it ran.
  getrusage(who, &u);
  // Microseconds are summed before scaling: 1 s + 600,000 µs of user time and 0 s + 700,000 µs of
  // system time give 1 + 1.3 = 2.3 s.
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Returns name and bytes of each archive entry whose name begins with the prefix, so a full part
// name works as a prefix too. A file libzip cannot open gives an empty list, which lets callers
// walk the whole corpus folder, encrypted documents included.
std::vector<std::pair<std::string, std::string>> entries(const fs::path& docx,
                                                         std::string_view prefix) {
  std::vector<std::pair<std::string, std::string>> out;
  int err = 0;
  zip_t* z = zip_open(docx.c_str(), ZIP_RDONLY, &err);
  if (!z) return out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    const std::string name = zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
    if (!name.starts_with(prefix) || name.ends_with("/")) continue;
    zip_stat_t st;
    zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
    std::string data(st.size, '\0');
    if (zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0)) {
      // An entry is kept only when its full stated size was read, so a short or failed read drops
      // it instead of leaving zero bytes at its end.
      if (zip_fread(f, data.data(), data.size()) == static_cast<zip_int64_t>(data.size())) {
        out.emplace_back(name, std::move(data));
      }
      zip_fclose(f);
    }
  }
  // Closes the archive without writing anything back.
  zip_discard(z);
  return out;
}

// Builds the same body either under the w: prefix or under a default namespace. Paragraphs are
// added until the text with its closing tags reaches the asked size, so it overshoots by less than
// one paragraph; a size smaller than head and tail gives a document with no paragraph.
std::string paragraphs(std::size_t bytes, bool prefixed) {
  const std::string p = prefixed ? "w:" : "";
  const std::string para = "<" + p + "p><" + p + "pPr><" + p + "jc " + p + "val=\"both\"/></" + p +
                           "pPr><" + p + "r><" + p + "rPr><" + p + "b/></" + p + "rPr><" + p +
                           "t xml:space=\"preserve\">The quick brown fox jumps over the lazy dog, "
                           "again and again. </" +
                           p + "t></" + p + "r></" + p + "p>\n";
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<" + p +
                           "document " + (prefixed ? "xmlns:w" : "xmlns") + "=\"" +
                           std::string(kMain) + "\"><" + p + "body>";
  const std::string tail = "</" + p + "body></" + p + "document>";
  std::string out = head;
  out.reserve(bytes + para.size() + tail.size());
  while (out.size() + tail.size() < bytes) out += para;
  return out + tail;
}

// Wall and CPU seconds of xmllint reading the text as a stream.
std::pair<double, double> xmllint_seconds(const std::string& text) {
  const fs::path file = fs::temp_directory_path() / "orvel-bench-document.xml";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before xmllint opens it.
  std::ofstream(file, std::ios::binary) << text;
  const double before = cpu(RUSAGE_CHILDREN);
  const auto start = Clock::now();
  const int status = std::system(("xmllint --stream --noout " + file.string()).c_str());
  // Taken before the file is removed, so deletion is not timed; starting the shell and xmllint is.
  const double s = seconds_since(start);
  fs::remove(file);
  // Any non-zero status, a missing xmllint included, gives negative times, which prefixes turns
  // into a ratio of 0.
  if (status != 0) return {-1, -1};
  return {s, cpu(RUSAGE_CHILDREN) - before};
}

void prefixes(std::size_t megabytes) {
  // Megabytes here are binary: 100 becomes 104,857,600 bytes, and the next line turns that back
  // into 100 for the rates.
  const std::size_t bytes = megabytes << 20;
  const double mb = static_cast<double>(bytes) / (1 << 20);
  for (const bool prefixed : {true, false}) {
    const std::string text = paragraphs(bytes, prefixed);
    const double cpu_before = cpu(RUSAGE_SELF);
    auto start = Clock::now();
    // An empty result means the text needed no change, and is printed as "no copy". Building the
    // text stays outside the timed span.
    const auto out = orvel_docx::docx_ns::usual_prefixes(text);
    const double ours = seconds_since(start);
    const double ours_cpu = cpu(RUSAGE_SELF) - cpu_before;
    const auto [lint, lint_cpu] = xmllint_seconds(text);
    // Ratios divide xmllint's time by ours, so 2.00x means usual_prefixes took half as long.
    std::printf(
        "usual_prefixes, %s (%s): %.0f MB in %.3f s = %.0f MB/s (CPU %.3f s = %.0f MB/s); "
        "xmllint --stream %.3f s (CPU %.3f s); ratio %.2fx (CPU %.2fx)\n",
        prefixed ? "usual prefixes" : "default namespace", out ? "rewritten" : "no copy", mb, ours,
        mb / ours, ours_cpu, mb / ours_cpu, lint, lint_cpu, lint > 0 ? lint / ours : 0.0,
        lint_cpu > 0 ? lint_cpu / ours_cpu : 0.0);
  }
}

void run_props() {
  std::string best;
  for (const auto& e : fs::directory_iterator(kDocx)) {
    for (auto& [name, text] : entries(e.path(), "word/styles.xml")) {
      if (text.size() > best.size()) best = std::move(text);
    }
  }
  // An empty result leaves the sheet as it was; otherwise the rewritten text replaces it, so
  // Styles::read gets the usual prefixes either way.
  if (auto rewritten = orvel_docx::docx_ns::usual_prefixes(best)) best = std::move(*rewritten);
  const auto sheet = orvel_docx::docx_styles::Styles::read(best, std::nullopt);
  std::vector<std::string> ids;
  for (const auto& [id, style] : sheet.by_id) ids.push_back(id);
  // Without styles there is nothing to look up, and the modulo below would divide by zero.
  if (ids.empty()) return;
  const auto start = Clock::now();
  std::size_t set = 0;
  for (std::size_t i = 0; i < 1000000; ++i) {
    // The second index moves once every seven steps, so the pairs vary: with 30 ids, i = 100 asks
    // for ids 10 and 14.
    const auto& props = sheet.run_props(ids[i % ids.size()], ids[(i / 7) % ids.size()]);
    // Summing and printing a value from each result keeps the lookups from being optimised away.
    set += props.bold.has_value();
  }
  std::printf("run_props: 1,000,000 lookups over %zu styles in %.3f s (%zu set bold)\n", ids.size(),
              seconds_since(start), set);
}

void compound_files() {
  std::vector<std::string> files;
  for (const char* name : {"poi__bug53475-password-is-pass.docx", "poi__protected_agile.docx"}) {
    std::ifstream in(kDocx / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    files.push_back(s.str());
  }
  for (const auto& e : fs::directory_iterator(kDocx)) {
    for (auto& [name, bytes] : entries(e.path(), "word/embeddings/")) {
      // Embedded files may be of other kinds, so only those starting with the compound file
      // signature are taken.
      if (bytes.starts_with(orvel_embed::cfb::kSignature)) files.push_back(std::move(bytes));
    }
  }
  const fs::path dir = fs::temp_directory_path() / "orvel-bench-cfb";
  fs::create_directories(dir);
  std::size_t total = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Files get bare numbers as names, so the script's test for .py skips only itself.
    std::ofstream(dir / std::to_string(i), std::ios::binary) << files[i];
    total += files[i].size();
  }
  // Shared by the loop below and the generated script, so both sides do the same number of rounds.
  constexpr int kRounds = 20;
  auto start = Clock::now();
  std::size_t streamed = 0;
  for (int round = 0; round < kRounds; ++round) {
    for (const std::string& bytes : files) {
      const auto f = orvel_embed::cfb::Cfb::read(bytes);
      if (!f) continue;
      for (const auto& entry : f->entries()) {
        if (entry.type != 2) continue;
        if (const auto s = f->read_entry(entry, bytes.size())) streamed += s->size();
      }
    }
  }
  const double ours = seconds_since(start);
  const std::string script =
      "import olefile,os,sys\n"
      "d=sys.argv[1]\n"
      "for r in range(" +
      std::to_string(kRounds) +
      "):\n"
      "  for n in os.listdir(d):\n"
      "    if n.endswith('.py'): continue\n"
      "    o=olefile.OleFileIO(os.path.join(d,n))\n"
      "    for p in o.listdir():\n"
      "      o.openstream(p).read()\n"
      "    o.close()\n";
  std::ofstream(dir / "read.py") << script;
  // The peer's time includes starting Python and importing olefile, spread over all rounds, and
  // opening the files from disk, while ours reads them from memory.
  start = Clock::now();
  const int status =
      std::system(("/usr/bin/python3 " + (dir / "read.py").string() + " " + dir.string()).c_str());
  const double peer = seconds_since(start);
  fs::remove_all(dir);
  std::printf(
      "Cfb::read: %zu compound files (%.1f KB), every stream, %d rounds in %.3f s; "
      "python3-olefile %s %.3f s; ratio %.1fx\n",
      files.size(), total / 1024.0, kRounds, ours, status == 0 ? "" : "(failed)", peer,
      peer / ours);
  (void)streamed;
}

}  // namespace

int main(int argc, char** argv) {
  // An argument that is not a number parses as 0, which leaves the generated documents without
  // paragraphs.
  const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100;
  prefixes(megabytes);
  if (fs::exists(kDocx)) {
    run_props();
    compound_files();
  } else {
    std::printf("no ../shared/corpus here: run_props and Cfb::read not measured\n");
  }
}
