// A test tool for the citation library, not installed: it works on the
// default library (DORARADOR_DATA, DORARADOR_STORE and the XDG folders say
// where) the way the citation commands will.
//
//   cite-probe import FILE.bib [--author NAME]
//       prints "added N", then each problem on a line of its own
//   cite-probe list
//       prints one line per work: its id, a tab, its label, a tab, its title
//   cite-probe read FILE.bib
//       reads the file without a library: prints "records N problems M",
//       then each item as compact JSON and each problem
//
// Exits 0 on success, 1 with the error's sentence on standard error.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "orvel_cite/bibtex.h"
#include "orvel_cite/import.h"
#include "orvel_cite/library.h"
#include "orvel_cite/read.h"

namespace {

using namespace orvel_cite;

int failed(const std::string& text) {
  std::cerr << text << "\n";
  return 1;
}

int import_file(const char* path, std::optional<std::string> author) {
  auto text = import::read_bibtex_file(path);
  if (!text) return failed(text.error().text);
  auto library = Library::open_default();
  if (!library) return failed(library.error().text);
  auto result = import::bibtex(*library, *text, now_millis(), author);
  if (!result) return failed(result.error().text);
  std::cout << "added " << result->added << "\n";
  for (const std::string& p : result->problems) std::cout << p << "\n";
  return 0;
}

int list() {
  auto library = Library::open_default();
  if (!library) return failed(library.error().text);
  auto state = library->state();
  if (!state) return failed(state.error().text);
  for (const fold::Listed& listed : state->live_works()) {
    const Object& work = listed.view().values;
    std::cout << listed.id << "\t" << read::inline_label(read::authors(work), read::year(work))
              << "\t" << read::text(work, "title") << "\n";
  }
  return 0;
}

int read_file(const char* path) {
  auto text = import::read_bibtex_file(path);
  if (!text) return failed(text.error().text);
  const bibtex::Imported read = bibtex::from_bibtex(*text);
  std::cout << "records " << read.records.size() << " problems " << read.problems.size() << "\n";
  for (const Object& item : read.records) std::cout << compact(Json(item)) << "\n";
  for (const bibtex::Problem& p : read.problems) std::cout << p.shown() << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string usage =
      "usage: cite-probe import FILE.bib [--author NAME] | list | read FILE.bib";
  if (argc < 2) return failed(usage);
  const std::string command = argv[1];
  if (command == "import" && (argc == 3 || (argc == 5 && std::strcmp(argv[3], "--author") == 0)))
    return import_file(argv[2], argc == 5 ? std::optional<std::string>(argv[4]) : std::nullopt);
  if (command == "list" && argc == 2) return list();
  if (command == "read" && argc == 3) return read_file(argv[2]);
  return failed(usage);
}
