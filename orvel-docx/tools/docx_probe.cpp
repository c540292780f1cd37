// docx-probe COMMAND FILE: prints as JSON what a stage of the Word reader
// makes of a Word file, for tests and for looking; never shipped.
//
//   docx-probe parts FILE   parts read and refused, relationships, content
//                           types, kept parts, parts left out, import notes
//   docx-probe ns FILE      the parts the prefix normalisation rewrites
//   docx-probe styles FILE  the style sheet: styles, looks, editor styles
//   docx-probe settings FILE  the kept settings and whether they assemble
//   docx-probe sdt FILE     content-control properties, cleaned or refused
//   docx-probe anchor FILE  the Wrap of every floating object
//   docx-probe label FILE   the sensitivity-label metadata checks
//   docx-probe embed FILE   the embedded objects and their checks
//   docx-probe numbering FILE [--seq numId:ilvl,...]
//                           numbering definitions and the numbers shown
//   docx-probe headings FILE  numbered headings and the heading numbering
//   docx-probe cite FILE    reference managers' citation fields, their items
//                           and ids, the citations part and the style
//   docx-probe import FILE  the whole import: the document's JSON in the
//                           model's full form
//   docx-probe handover FILE  a Word file's import, or a MODEL.json read, in
//                           two lines: the full form, then the handover form
//                           the import_docx command answers
//   docx-probe write MODEL.json OUT [--now T]
//                           the model written as a Word file, with its notes
//   docx-probe roundtrip IN OUT  a Word file read and written again
//
// Exit status: 0 with the report, 1 when the file was refused (the report
// then holds "error"), 2 for a wrong command line.
#include <iostream>
#include <map>
#include <string>

#include "docx_import/read.h"
#include "docx_model/json.h"
#include "probe.h"

namespace {

using Command = docx_probe::Json (*)(const orvel_docx::docx_import::Package&, std::string_view);

const std::map<std::string_view, Command> kCommands = {
    {"parts", &docx_probe::parts},       {"ns", &docx_probe::ns},
    {"styles", &docx_probe::styles},     {"settings", &docx_probe::settings},
    {"sdt", &docx_probe::sdt},           {"anchor", &docx_probe::anchor},
    {"label", &docx_probe::label},       {"embed", &docx_probe::embed},
    {"headings", &docx_probe::headings}, {"cite", &docx_probe::cite},
};

int print(const docx_probe::Json& report) {
  std::cout << report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  return report.contains("error") ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view name = argc >= 2 ? argv[1] : "";
  if (name == "write" && (argc == 4 || (argc == 6 && std::string_view(argv[4]) == "--now")))
    return print(
        docx_probe::write_model(argv[2], argv[3], argc == 6 ? argv[5] : "2026-01-01T00:00:00Z"));
  if (name == "roundtrip" && argc == 4) return print(docx_probe::roundtrip(argv[2], argv[3]));
  // numbering FILE --seq STEPS is the one form with more arguments.
  const bool sequence = name == "numbering" && argc == 5 && std::string_view(argv[3]) == "--seq";
  const auto command = argc == 3 ? kCommands.find(name) : kCommands.end();
  if (command == kCommands.end() && !(name == "numbering" && argc == 3) && !sequence &&
      !(name == "import" && argc == 3) && !(name == "handover" && argc == 3)) {
    std::cerr << "usage: docx-probe COMMAND FILE, where COMMAND is one of:";
    for (const auto& [command_name, run] : kCommands) std::cerr << " " << command_name;
    std::cerr
        << " numbering import handover; or docx-probe numbering FILE --seq numId:ilvl,...; or "
           "docx-probe write MODEL.json OUT [--now T]; or docx-probe roundtrip IN OUT\n";
    return 2;
  }
  if (name == "handover" && argc == 3) {
    const std::string path = argv[2];
    auto doc = path.ends_with(".json")
                   ? orvel_docx::docx_model::read_text<orvel_docx::docx_model::Document>(
                         docx_probe::read_text_file(path))
                   : orvel_docx::docx_import::read(path);
    if (!doc) return print({{"error", doc.error()}});
    std::cout << orvel_docx::docx_model::write(doc.value()) << "\n"
              << orvel_docx::docx_model::write_handover(doc.value()) << "\n";
    return 0;
  }
  const std::string path = argv[2];
  if (name == "import" && argc == 3) {
    auto doc = orvel_docx::docx_import::read(path);
    if (!doc)
      return print({{"file", orvel_docx::docx_import::file_name_of(path)}, {"error", doc.error()}});
    std::cout << orvel_docx::docx_model::write(doc.value()) << "\n";
    return 0;
  }
  auto package = orvel_docx::docx_import::Package::open_file(path);
  const std::string file = orvel_docx::docx_import::file_name_of(path);
  if (!package) return print({{"file", file}, {"error", package.error()}});
  if (name == "numbering")
    return print(docx_probe::numbering(
        *package, file, sequence ? std::optional<std::string_view>(argv[4]) : std::nullopt));
  return print(command->second(*package, file));
}
