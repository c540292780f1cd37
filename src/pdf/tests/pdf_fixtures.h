// Small PDFs built by code for the PDF tests, facts read back from a PDF,
// and fake browsers: scripts that stand where the browser would.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ruvivudod::pdf::testing {

namespace fs = std::filesystem;

struct TempDir {
  fs::path path;
  TempDir();
  ~TempDir();
  fs::path write(const std::string& name, const std::string& bytes) const;
};

std::string read_file(const fs::path& path);

struct PageSpec {
  double width = 595;
  double height = 842;
  std::string text;  // drawn on the page, findable in its decoded contents
};

struct Fixture {
  // MediaBox, Resources and Rotate 90 sit on the page tree node, not the pages.
  bool inherit = false;
  // A structure tree naming every page (/Pg), MarkInfo, StructParents.
  bool tagged = false;
  std::optional<std::string> lang;
  std::optional<std::string> title;  // the Info dictionary's title
  // Each page but the last carries a link to the next one.
  bool links = false;

  Fixture& inheriting() { return inherit = true, *this; }
  Fixture& with_tags() { return tagged = true, *this; }
  Fixture& in(std::string l) { return lang = std::move(l), *this; }
  Fixture& titled(std::string t) { return title = std::move(t), *this; }
  Fixture& linked() { return links = true, *this; }
};

std::string make_pdf(const std::vector<PageSpec>& pages, const Fixture& fixture = {});

struct PageFacts {
  std::vector<double> media_box;  // as set on the page itself; empty when inherited
  bool own_resources = false;     // /Resources on the page itself
  int rotate = 0;                 // /Rotate on the page itself
  bool struct_parents = false;
  std::string contents;            // decoded content streams
  std::optional<int> link_target;  // index of the page a link on it points at
};

struct PdfFacts {
  std::string version;
  int count = 0;  // the root page tree's /Count
  std::vector<PageFacts> pages;
  std::optional<std::string> lang;
  bool struct_tree = false;
  bool mark_info = false;
  std::optional<std::string> title;
  std::optional<std::string> producer;
};

PdfFacts facts_of(const fs::path& path);

// Every stream of the file decoded and searched, reachable through the page
// tree or not.
bool file_holds_text(const fs::path& path, const std::string& text);

// Writes an executable shell script `name` into `dir` and gives its path.
// The script finds its output in $OUT (the --print-to-pdf= value) and its
// page in $PAGE (the file:// address's path).
fs::path fake_browser(const fs::path& dir, const std::string& name, const std::string& body);

}  // namespace ruvivudod::pdf::testing
