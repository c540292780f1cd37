// Kept drawings: the worst drawing the limits allow (5,000 shapes in one
// group; the largest custom geometry a tree can hold, and one of 200,000
// commands handed to the geometry directly), then documents of heavy
// drawings kept and previewed at two sizes to show the growth. With the
// shared corpus, the heaviest real drawing (the vector header of
// onlyoffice__sample) is measured too. No peer does this step alone.
//
//   shapes_bench
#include <time.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "docx_shape/geometry.h"
#include "docx_shape/keep.h"
#include "docx_shape/preview.h"
#include "docx_shape/tree.h"

using namespace orvel_docx::docx_shape;

namespace {

// Figures are this thread's CPU time: on a shared machine under load the
// wall clock mostly measures the neighbours.
struct Clock {
  using time_point = double;
  static double now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
  }
};

double ms_since(double start) { return Clock::now() - start; }

const std::map<std::string, std::string, std::less<>> kNamespaces{
    {"w", "w-ns"},
    {"wp", "wp-ns"},
    {"a", "a-ns"},
    {"wps", "wps-ns"},
    {"wpg", "wpg-ns"},
    {"pic", "p-ns"},
    {"r", std::string(kRelationshipsNs)}};

// A shape with a fill, a dashed outline with an arrowhead, a preset and a
// short text: 18 elements, so that 5,000 of them stay within the tree's
// 100,000.
std::string shape_xml(int i) {
  static const char* presets[] = {"rect", "ellipse", "star5",    "rightArrow", "wedgeRectCallout",
                                  "can",  "hexagon", "roundRect"};
  const std::string x = std::to_string((i % 70) * 120000);
  const std::string y = std::to_string((i / 70) * 90000);
  return "<wps:wsp><wps:spPr><a:xfrm rot='" + std::to_string(i * 60000) + "'><a:off x='" + x +
         "' y='" + y + "'/><a:ext cx='100000' cy='80000'/></a:xfrm><a:prstGeom prst='" +
         presets[i % 8] +
         "'/><a:solidFill><a:schemeClr val='accent1'/></a:solidFill><a:ln "
         "w='12700'><a:solidFill><a:srgbClr "
         "val='203040'/></a:solidFill><a:prstDash val='dash'/><a:tailEnd type='triangle'/>"
         "</a:ln></wps:spPr><wps:txbx><w:txbxContent><w:p><w:r><w:t>n" +
         std::to_string(i) + "</w:t></w:r></w:p></w:txbxContent></wps:txbx></wps:wsp>";
}

std::string group_drawing(int shapes) {
  std::string xml =
      "<w:drawing><wp:inline><wp:extent cx='8400000' cy='6500000'/><a:graphic><a:graphicData>"
      "<wpg:wgp><wpg:grpSpPr><a:xfrm><a:off x='0' y='0'/><a:ext cx='8400000' cy='6500000'/>"
      "<a:chOff x='0' y='0'/><a:chExt cx='8400000' cy='6500000'/></a:xfrm></wpg:grpSpPr>";
  for (int i = 0; i < shapes; ++i) xml += shape_xml(i);
  return xml + "</wpg:wgp></a:graphicData></a:graphic></wp:inline></w:drawing>";
}

std::string custom_drawing(int commands) {
  std::string xml =
      "<w:drawing><wp:inline><wp:extent cx='5000000' cy='5000000'/><a:graphic><a:graphicData>"
      "<wps:wsp><wps:spPr><a:custGeom><a:pathLst><a:path w='100000' h='100000'>"
      "<a:moveTo><a:pt x='0' y='0'/></a:moveTo>";
  for (long long i = 1; i < commands; ++i) {
    xml += "<a:lnTo><a:pt x='" + std::to_string((i * 7919) % 100000) + "' y='" +
           std::to_string((i * 104729) % 100000) + "'/></a:lnTo>";
  }
  return xml +
         "<a:close/></a:path></a:pathLst></a:custGeom></wps:spPr></wps:wsp>"
         "</a:graphicData></a:graphic></wp:inline></w:drawing>";
}

struct Run {
  double ms = 0;
  bool kept = false;
  std::size_t svg = 0;
};

Run keep_once(
    const std::string& xml, const std::unordered_map<std::string, Rel>& rels = {},
    const PartLoader& loader = [](std::string_view) { return std::nullopt; }) {
  const Theme theme = Theme::standard();
  std::uint64_t budget = 1ull << 30;
  const auto start = Clock::now();
  const auto kept = keep_with({xml, "shape1", kNamespaces, rels, theme, budget, loader, false});
  Run run{ms_since(start), kept.has_value(), kept ? kept->shape.svg.size() : 0};
  return run;
}

double best_of(int tries, const std::function<double()>& once) {
  double best = 1e300;
  for (int i = 0; i < tries; ++i) best = std::min(best, once());
  return best;
}

void document(int drawings, const std::string& heavy) {
  const double ms = best_of(3, [&] {
    double total = 0;
    for (int i = 0; i < drawings; ++i) total += keep_once(heavy).ms;
    return total;
  });
  std::printf("  %3d heavy drawings kept and previewed: %8.1f ms (%.2f ms each)\n", drawings, ms,
              ms / drawings);
}

std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

}  // namespace

int main() {
  std::printf("kept drawings, CPU time of the thread (load average %s)\n", load_average().c_str());

  const std::string worst = group_drawing(static_cast<int>(kMaxItems));
  Run run;
  const double ms = best_of(3, [&] {
    run = keep_once(worst);
    return run.ms;
  });
  std::printf("  5,000 shapes in one group (%zu KB): %8.1f ms, kept %s, preview %zu KB\n",
              worst.size() / 1024, ms, run.kept ? "yes" : "no", run.svg / 1024);

  // 100,000 elements at most: a path of 49,990 lines is the largest a tree
  // holds (each a:lnTo with its a:pt).
  const std::string big = custom_drawing(49'990);
  const double custom_ms = best_of(3, [&] {
    run = keep_once(big);
    return run.ms;
  });
  std::printf("  one custom geometry of 49,990 commands (%zu KB): %8.1f ms, kept %s\n",
              big.size() / 1024, custom_ms, run.kept ? "yes" : "no");

  Node path{"a:path", {{"w", "1000"}, {"h", "1000"}}, {}};
  for (std::size_t i = 0; i < kMaxCustomCommands; ++i) {
    Node to{"a:lnTo", {}, {}};
    to.kids.push_back(Kid{Node{"a:pt", {{"x", std::to_string(i % 1000)}, {"y", "7"}}, {}}});
    path.kids.push_back(Kid{std::move(to)});
  }
  Node list{"a:pathLst", {}, {}};
  list.kids.push_back(Kid{std::move(path)});
  Node geometry{"a:custGeom", {}, {}};
  geometry.kids.push_back(Kid{std::move(list)});
  std::size_t length = 0;
  const double direct_ms = best_of(3, [&] {
    const auto start = Clock::now();
    const auto g = custom(geometry, 500000, 500000);
    length = g ? g->path.size() : 0;
    return ms_since(start);
  });
  std::printf("  custom geometry of 200,000 commands, drawn directly: %8.1f ms (%zu KB path)\n",
              direct_ms, length / 1024);

  const std::string heavy = group_drawing(250);
  std::printf("  heavy drawing: 250 shapes, %zu KB\n", heavy.size() / 1024);
  document(50, heavy);
  document(100, heavy);

  const std::string real = std::string(ORVEL_CORPUS_DIR) + "/docx/onlyoffice__sample.docx";
  std::ifstream probe(real);
  if (!probe) return 0;
  // The header's vector group, cut out by the tests' own helper would need
  // libzip: read the part with unzip instead, kept simple for a benchmark.
  const std::string command = "unzip -p '" + real + "' word/header1.xml 2>/dev/null";
  std::string part;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) part.append(buf, n);
    pclose(pipe);
  }
  const std::size_t at = part.find("<w:drawing>");
  const auto len = at == std::string::npos ? std::nullopt : element_len(part.substr(at));
  if (!len) return 0;
  const std::string vector_header = part.substr(at, *len);
  std::printf("  onlyoffice__sample header group (%zu KB), kept as a body drawing:\n",
              vector_header.size() / 1024);
  document(50, vector_header);
  document(100, vector_header);
  return 0;
}
