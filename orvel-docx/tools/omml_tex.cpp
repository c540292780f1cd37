// omml-tex: Word's equations as the LaTeX the reader makes of them, for
// tests, benchmarks and looking; never shipped.
//
//   omml-tex FILE.docx   every m:oMath and m:oMathPara of the document body,
//                        converted: {"equations": [[LaTeX...]...],
//                        "approximated": N}
//   omml-tex -           the same for a JSON list of {"omml", "display"} on
//                        standard input, each the inner markup of one element
//
// Exit status: 0 with the report, 1 when the file could not be read, 2 for
// a wrong command line.
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "docx_math/math.h"
#include "docx_package/package.h"
#include "docx_package/parts.h"
#include "orvel_xml/reader.h"

namespace {

using nlohmann::json;
namespace math = orvel_docx::docx_math;

// The inner markup of every top-level equation element of a part.
std::vector<std::pair<std::string, bool>> equations_of(const std::string& part) {
  std::vector<std::pair<std::string, bool>> out;
  orvel_xml::Options options;
  options.namespaces = false;
  orvel_xml::Reader reader(part, options);
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    if (e.kind == orvel_xml::Kind::eof || e.kind == orvel_xml::Kind::error) break;
    if (e.kind != orvel_xml::Kind::start || (e.name != "m:oMath" && e.name != "m:oMathPara"))
      continue;
    const bool display = e.name == "m:oMathPara";
    const std::size_t inner = e.range.end;
    const auto whole = reader.skip();
    if (!whole) break;
    const std::size_t close = part.rfind("</", whole->end);
    out.emplace_back(part.substr(inner, close - inner), display);
  }
  return out;
}

json convert(const std::vector<std::pair<std::string, bool>>& items) {
  math::MathContext ctx;
  json list = json::array();
  for (const auto& [inner, display] : items) list.push_back(math::equations(inner, display, ctx));
  return {{"equations", list}, {"approximated", ctx.approximated}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: omml-tex FILE.docx | omml-tex -\n";
    return 2;
  }
  const std::string arg = argv[1];
  std::vector<std::pair<std::string, bool>> items;
  if (arg == "-") {
    const std::string text{std::istreambuf_iterator<char>(std::cin), {}};
    const json in = json::parse(text, nullptr, false);
    if (!in.is_array()) {
      std::cerr << "omml-tex: standard input is not a JSON list\n";
      return 1;
    }
    for (const json& item : in) {
      if (!item.is_object() || !item.contains("omml") || !item["omml"].is_string()) continue;
      items.emplace_back(item["omml"].get<std::string>(), item.value("display", false));
    }
  } else {
    auto package = orvel_docx::docx_import::Package::open_file(arg);
    if (!package) {
      std::cerr << "omml-tex: " << package.error() << "\n";
      return 1;
    }
    const auto part = orvel_docx::docx_import::read_part(*package, "word/document.xml");
    if (!part) {
      std::cerr << "omml-tex: no word/document.xml\n";
      return 1;
    }
    items = equations_of(*part);
  }
  std::cout << convert(items).dump(1, ' ', false, json::error_handler_t::replace) << "\n";
  return 0;
}
