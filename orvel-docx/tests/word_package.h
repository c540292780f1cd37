// Word packages built in tests: entries stored as given (or forged with
// craft.hpp), opened as a Package, with small builders for the XML parts
// every package carries.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "craft.hpp"
#include "docx_package/package.h"

namespace word_package {

using orvel_docx::docx_import::Package;

inline Package open(const std::vector<craft::Entry>& entries, std::string_view name = "t.docx") {
  auto package = Package::open_bytes(craft::build(entries).bytes, name);
  if (!package) ADD_FAILURE() << package.error();
  return std::move(package).value();
}

// A .rels part: (Id, Type, Target) triples, "External" when the target
// starts with "http".
inline std::string rels(const std::vector<std::vector<std::string>>& list) {
  std::string xml =
      "<?xml version=\"1.0\"?><Relationships "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (const auto& r : list) {
    xml += "<Relationship Id=\"" + r[0] + "\" Type=\"" + r[1] + "\" Target=\"" + r[2] + "\"";
    if (r[2].starts_with("http")) xml += " TargetMode=\"External\"";
    xml += "/>";
  }
  return xml + "</Relationships>";
}

inline std::string type(std::string_view kind) {
  return "http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + std::string(kind);
}

inline std::string content_types(
    const std::vector<std::pair<std::string, std::string>>& overrides = {}) {
  std::string xml =
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Default Extension=\"png\" ContentType=\"image/png\"/>";
  for (const auto& [name, type] : overrides)
    xml += "<Override PartName=\"/" + name + "\" ContentType=\"" + type + "\"/>";
  return xml + "</Types>";
}

inline std::string document(std::string_view body = "<w:p/>") {
  return "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         "<w:body>" +
         std::string(body) + "</w:body></w:document>";
}

}  // namespace word_package
