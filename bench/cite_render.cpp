// What rendering a document's citations costs: N citations over N works with
// the bibliography, in APA, Chicago author-date, IEEE and Vancouver, through
// the same road as cite_render (fold the library, find the works, two
// citeproc runs on the citation thread), side by side with pandoc --citeproc
// on the same works and citations. Then cite_list and cite_embed (50 ids) on a
// library of 10,000 works.
//
//   cite_render_bench [N...]     (default: 250 500 1000 2000)
//
// Times are wall-clock milliseconds: "cold" is the first render of a style
// (its engines made, every work registered); "one more" renders again after
// one citation was added (the registry kept, every group and the
// bibliography made again); "warm" asks again for unchanged citations (the
// render kept by its digest). pandoc renders the same from nothing each time.
// The machine's load is printed, since a shared machine makes times noisy.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "cite/cite_commands.h"
#include "orvel_cite/cited.h"
#include "orvel_cite/import.h"
#include "orvel_cite/library.h"

namespace {

namespace fs = std::filesystem;
using orvel_cite::Json;

std::string load() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

double time_ms(const std::function<void()>& work) {
  const auto t0 = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

const char* kFamilies[] = {"Smith",  "Jones",  "Garcia", "Müller",
                           "Nguyen", "Okafor", "Larsen", "Rossi"};

Json work_csl(std::size_t i) {
  Json author = Json::array(
      {{{"family", std::string(kFamilies[i % 8]) + std::to_string(i / 8)}, {"given", "A."}}});
  if (i % 3 == 0) author.push_back({{"family", kFamilies[(i + 3) % 8]}, {"given", "B."}});
  return {{"type", i % 2 ? "book" : "article-journal"},
          {"title", "A study of case " + std::to_string(i) + " in practice"},
          {"author", author},
          {"issued", {{"date-parts", Json::array({Json::array({1950 + int(i % 70)})})}}},
          {"container-title", "Journal of Cases"},
          {"volume", std::to_string(1 + i % 40)},
          {"page", std::to_string(10 + i % 90) + "-" + std::to_string(20 + i % 90)},
          {"publisher", "Press"}};
}

std::string id_of(std::size_t i) { return "W" + std::to_string(100000 + i); }

// A library holding `n` works under the ids id_of(0..n-1).
orvel_cite::Library make_library(const fs::path& folder, std::size_t n) {
  auto lib = orvel_cite::Library::create(folder);
  if (!lib) {
    std::fprintf(stderr, "%s\n", lib.error().text.c_str());
    std::exit(1);
  }
  std::vector<orvel_cite::DocumentWork> works;
  for (std::size_t i = 0; i < n; ++i) {
    orvel_cite::DocumentWork w;
    w.id = id_of(i);
    w.csl = work_csl(i).get<orvel_cite::Object>();
    works.push_back(std::move(w));
  }
  auto added = orvel_cite::import::from_document(*lib, std::move(works), orvel_cite::now_millis(),
                                                 std::nullopt);
  if (!added) {
    std::fprintf(stderr, "%s\n", added.error().text.c_str());
    std::exit(1);
  }
  return std::move(*lib);
}

double pandoc_ms(const fs::path& dir, std::size_t n, const std::string& csl_file) {
  if (std::system("command -v pandoc >/dev/null 2>&1") != 0) return -1;
  Json items = Json::array();
  for (std::size_t i = 0; i < n; ++i) {
    Json item = work_csl(i);
    item["id"] = id_of(i);
    items.push_back(item);
  }
  std::ofstream(dir / "refs.json") << items.dump();
  std::ofstream md(dir / "doc.md");
  for (std::size_t i = 0; i < n; ++i) md << "Claim " << i << " [@" << id_of(i) << "].\n\n";
  md.close();
  const std::string cmd = "pandoc --citeproc --bibliography=" + (dir / "refs.json").string() +
                          " --csl=" + csl_file + " -t plain " + (dir / "doc.md").string() +
                          " -o /dev/null 2>/dev/null";
  double best = 1e18;
  for (int k = 0; k < 2; ++k) {
    bool ok = true;
    const double t = time_ms([&] { ok = std::system(cmd.c_str()) == 0; });
    if (!ok) return -1;
    best = std::min(best, t);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::size_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoull(argv[i], nullptr, 10));
  if (sizes.empty()) sizes = {250, 500, 1000, 2000};
  const fs::path dir =
      fs::temp_directory_path() / ("cite-render-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::printf("load %s\n", load().c_str());
  const std::pair<const char*, const char*> styles[] = {
      {"apa", "apa"},
      {"chicago-author-date", "chicago-author-date"},
      {"ieee", "ieee"},
      {"vancouver", "vancouver"}};
  std::printf("%-20s %6s %9s %9s %9s %9s %14s\n", "style", "n", "cold ms", "one more", "warm ms",
              "pandoc ms", "pandoc/more");
  for (std::size_t n : sizes) {
    auto lib = make_library(dir / ("lib" + std::to_string(n)), n);
    std::vector<orvel_cite::cited::SplitGroup> groups;
    for (std::size_t i = 0; i + 1 < n; ++i) groups.push_back({{id_of(i), std::nullopt}});
    for (const auto& [id, file] : styles) {
      auto once = [&] {
        auto state = lib.state();
        auto r = orvel_cite::cited::render_groups_located(*state, groups, id, nullptr);
        if (!r || r->bibliography.size() != n) {
          std::fprintf(stderr, "%s: %s\n", id, r ? "short bibliography" : r.error().c_str());
          std::exit(1);
        }
      };
      auto short_once = [&] {
        auto state = lib.state();
        if (!orvel_cite::cited::render_groups_located(*state, groups, id, nullptr)) std::exit(1);
      };
      const double cold = time_ms(short_once);
      groups.push_back({{id_of(n - 1), std::nullopt}});
      const double more = time_ms(once);
      double warm = 1e18;
      for (int k = 0; k < 3; ++k) warm = std::min(warm, time_ms(once));
      groups.pop_back();
      const double peer = pandoc_ms(
          dir, n, std::string("/usr/share/citation-style-language/styles/") + file + ".csl");
      std::printf("%-20s %6zu %9.0f %9.0f %9.1f %9.0f %14s\n", id, n, cold, more, warm, peer,
                  peer > 0 ? (std::to_string(peer / more).substr(0, 5) + "x").c_str() : "-");
      std::fflush(stdout);
    }
  }

  // The list and the citations part on a large library, through the commands.
  ::setenv("DORARADOR_DATA", (dir / "data").c_str(), 1);
  ::setenv("DORARADOR_STORE", (dir / "store").c_str(), 1);
  auto path = orvel_cite::Library::default_path();
  fs::create_directories(path->parent_path());
  make_library(*path, 10000);
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < 50; ++i) ids.push_back(id_of(i * 197));
  for (int k = 0; k < 2; ++k) {
    double list_ms = time_ms([] {
      if (!ruvivudod::cite::list()) std::exit(1);
    });
    double embed_ms = time_ms([&] {
      if (!ruvivudod::cite::embed(ids, std::nullopt, orvel_cite::now_millis())) std::exit(1);
    });
    std::printf("10,000 works: cite_list %.0f ms, cite_embed (50 ids) %.0f ms\n", list_ms,
                embed_ms);
  }
  std::printf("load %s\n", load().c_str());
  fs::remove_all(dir);
  return 0;
}
