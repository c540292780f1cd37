// Test helpers: the drawings of a real Word document, cut from its body,
// header and footer parts as the readers cut them, and kept with the part's
// own relationships, namespaces and pictures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "corpus.h"
#include "docx_ns/prefixes.h"
#include "docx_shape/keep.h"
#include "docx_shape/tree.h"

namespace drawings {

struct Cut {
  std::string part;  // word/document.xml, word/header1.xml ...
  std::string xml;   // the w:drawing or w:pict element
  std::optional<orvel_docx::docx_shape::KeptDrawing> kept;
};

// The part with its namespace prefixes brought to their usual forms, as the
// package reader hands parts to the readers.
inline std::string usual(std::string text) {
  if (auto rewritten = orvel_docx::docx_ns::usual_prefixes(text)) return std::move(*rewritten);
  return text;
}

inline bool starts_drawing(std::string_view text, std::size_t at) {
  for (std::string_view tag : {"<w:drawing", "<w:pict"}) {
    if (text.substr(at, tag.size()) == tag && at + tag.size() < text.size()) {
      const char next = text[at + tag.size()];
      if (next == '>' || next == ' ' || next == '/' || next == '\n' || next == '\r' ||
          next == '\t') {
        return true;
      }
    }
  }
  return false;
}

// Every outermost w:drawing and w:pict of the document's body, headers and
// footers, each kept or not with a shared budget; `as_body` keeps header
// and footer drawings as if they stood in the body.
inline std::vector<Cut> of(const std::filesystem::path& docx, bool as_body = false,
                           std::uint64_t budget = 268'435'456) {
  namespace shape = orvel_docx::docx_shape;
  std::vector<Cut> out;
  auto parts = corpus::parts(docx, [](const std::string& n) {
    return n == "word/document.xml" || (n.starts_with("word/header") && n.ends_with(".xml")) ||
           (n.starts_with("word/footer") && n.ends_with(".xml")) || n == "word/theme/theme1.xml";
  });
  std::map<std::string, std::string> texts(parts.begin(), parts.end());
  const shape::Theme theme = texts.count("word/theme/theme1.xml")
                                 ? shape::Theme::read(texts["word/theme/theme1.xml"])
                                 : shape::Theme::standard();
  const shape::PartLoader loader = [&](std::string_view name) -> std::optional<std::string> {
    std::string bytes = corpus::part(docx, std::string(name));
    if (bytes.empty()) return std::nullopt;
    return bytes;
  };
  for (auto& [name, raw] : texts) {
    if (name == "word/theme/theme1.xml") continue;
    const std::string text = usual(raw);
    const std::string base = name.substr(5);
    const auto rels = shape::relationships(corpus::part(docx, "word/_rels/" + base + ".rels"));
    const auto namespaces = shape::root_namespaces(text);
    const bool furniture = !as_body && name != "word/document.xml";
    std::size_t at = 0;
    while ((at = text.find('<', at)) != std::string::npos) {
      if (!starts_drawing(text, at)) {
        ++at;
        continue;
      }
      const std::optional<std::size_t> len = shape::element_len(std::string_view(text).substr(at));
      if (!len) {
        ++at;
        continue;
      }
      Cut cut{name, text.substr(at, *len), std::nullopt};
      cut.kept = shape::keep_with({cut.xml, "shape" + std::to_string(out.size() + 1), namespaces,
                                   rels, theme, budget, loader, furniture});
      out.push_back(std::move(cut));
      at += *len;
    }
  }
  return out;
}

}  // namespace drawings
