// docx-probe write MODEL.json OUT [--now T]: writes the model (the page's
// interchange JSON) as a Word file, through the same atomic replacement as a
// save, and prints {"written": OUT, "notes": [...]} or {"error": ...}.
// docx-probe roundtrip IN OUT: reads a Word file and writes it again.
#include <fstream>
#include <sstream>

#include "docx_export/write.h"
#include "docx_import/read.h"
#include "docx_model/json.h"
#include "probe.h"

namespace docx_probe {

std::string read_text_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

Json write_model(const std::string& model_path, const std::string& out, const std::string& now) {
  std::ifstream in(model_path, std::ios::binary);
  if (!in) return {{"error", "cannot read " + model_path}};
  auto document = orvel_docx::docx_model::read_text<orvel_docx::docx_model::Document>(
      read_text_file(model_path));
  if (!document) return {{"error", document.error()}};
  auto written = orvel_docx::docx_export::write(document.value(), out, now);
  if (!written) return {{"error", written.error()}};
  return {{"written", out}, {"notes", written.value()}};
}

Json roundtrip(const std::string& in, const std::string& out) {
  auto document = orvel_docx::docx_import::read(in);
  if (!document) return {{"error", document.error()}};
  auto written = orvel_docx::docx_export::write(document.value(), out, "2026-01-01T00:00:00Z");
  if (!written) return {{"error", written.error()}};
  return {{"written", out}, {"notes", written.value()}};
}

}  // namespace docx_probe
