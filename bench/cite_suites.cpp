// The program's side of bench/cite-suites.js: the BibTeX import's reading of
// .bib files, and the citation renderer on given works, groups and style.
//
//   cite_suites bibtex FILE...   one JSON line per file: {"file", "ms", "items"}
//                                or {"file", "error"}
//   cite_suites render           reads {"style", "works": [[id, csl]...],
//                                "groups": [[[index, located or null]...]...]}
//                                on standard input, writes {"citations",
//                                "citations_html", "bibliography"} or {"error"}

#include <chrono>
#include <iostream>
#include <iterator>
#include <string>

#include "orvel_cite/bibtex.h"
#include "orvel_cite/import.h"
#include "orvel_cite/style.h"

namespace {

using orvel_cite::Json;
namespace style = orvel_cite::style;

// Starts at argument 2 because argument 1 is the mode. A file that can't be read gets its own
// error line and the loop goes on, so the exit status is 0 either way and callers must look at
// each line.
int bibtex(int argc, char** argv) {
  for (int i = 2; i < argc; ++i) {
    Json line = {{"file", argv[i]}};
    const auto start = std::chrono::steady_clock::now();
    auto text = orvel_cite::import::read_bibtex_file(argv[i]);
    if (!text) {
      line["error"] = text.error().text;
    } else {
      const auto read = orvel_cite::bibtex::from_bibtex(*text);
      // Taken before the records are copied into JSON, so "ms" covers reading the file and parsing
      // it, not preparing the answer.
      const auto took = std::chrono::steady_clock::now() - start;
      line["ms"] = std::chrono::duration<double, std::milli>(took).count();
      Json items = Json::array();
      for (const auto& item : read.records) items.push_back(item);
      line["items"] = std::move(items);
    }
    std::cout << orvel_cite::compact(line) << "\n";
  }
  return 0;
}

int render() {
  const std::string input((std::istreambuf_iterator<char>(std::cin)), {});
  // With exceptions off, bad JSON gives a discarded value, which is not an object either, so the
  // one check below catches both cases.
  const Json in = Json::parse(input, nullptr, false);
  if (!in.is_object()) {
    std::cout << R"({"error": "the input is not a JSON object"})"
              << "\n";
    return 1;
  }
  // The order is kept as given, because the groups name works by their position in this list.
  std::vector<style::WorkItem> works;
  for (const Json& w : in.value("works", Json::array()))
    works.emplace_back(w.at(0).get<std::string>(), w.at(1).get<orvel_cite::Object>());
  std::vector<style::Group> groups;
  for (const Json& g : in.value("groups", Json::array())) {
    style::Group group;
    for (const Json& c : g) {
      // Stays empty when the second element is null, which cites the work with no locator. In an
      // object, a missing label counts as "page" and the other missing parts as empty text.
      std::optional<style::Located> located;
      if (c.at(1).is_object())
        located = style::Located{c[1].value("label", "page"), c[1].value("locator", ""),
                                 c[1].value("prefix", ""), c[1].value("suffix", "")};
      group.emplace_back(c.at(0).get<std::size_t>(), located);
    }
    groups.push_back(std::move(group));
  }
  auto r = style::render_document_located(works, groups, in.value("style", ""));
  // Holds either "error" alone or the three results. A renderer error still exits with 0, so the
  // caller tells the cases apart by the key.
  Json out;
  if (!r) {
    out["error"] = r.error();
  } else {
    out["citations"] = r->citations;
    out["citations_html"] = r->citations_html;
    Json bib = Json::array();
    for (const auto& e : r->bibliography)
      bib.push_back({{"id", e.id}, {"text", e.text}, {"html", e.html}});
    out["bibliography"] = std::move(bib);
  }
  std::cout << orvel_cite::compact(out) << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Without arguments the mode is empty, matches neither name and ends in the usage text with
  // status 2.
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "bibtex") return bibtex(argc, argv);
  if (mode == "render") return render();
  std::cerr << "usage: cite_suites bibtex FILE... | cite_suites render < request.json\n";
  return 2;
}
