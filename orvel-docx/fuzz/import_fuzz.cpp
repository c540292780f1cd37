// libFuzzer target for the Word reader's main pass, from bytes to the
// document and back. Built and run by tools/fuzz-docx import (clang,
// AddressSanitizer and UBSan), and for a few seconds by make test.
//
// Each input is a package as it lies in a file. Beyond "no crash", a
// refusal must be one line, and a document must be written as JSON that
// reads back to the same JSON.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "docx_import/read.h"
#include "docx_model/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  auto doc = orvel_docx::docx_import::read_bytes_package(std::move(bytes), "f.docx");
  if (!doc) {
    if (doc.error().empty() || doc.error().find('\n') != std::string::npos) std::abort();
    return 0;
  }
  const std::string json = orvel_docx::docx_model::write(*doc);
  auto back = orvel_docx::docx_model::read_text<orvel_docx::docx_model::Document>(json);
  if (!back || orvel_docx::docx_model::write(*back) != json) std::abort();
  return 0;
}
