// Fingerprints of text Word generated, their inputs, and the walks over a
// block's runs.
#include <set>

#include "docx_model/chars.h"
#include "docx_model/validators.h"
#include "orvel_base/text.h"

namespace orvel_docx::docx_model {

namespace {

constexpr std::uint64_t kOffset = kFnvOffset;

// Carries the running hash forward in h, so successive calls hash the bytes as one joined string:
// "ab" then "c" gives the same as "abc". Callers that need a boundary must mix in a separator
// themselves.
void mix(std::uint64_t& h, std::string_view bytes) { h = fnv1a(bytes, h); }

// Fills the digits from the last place back, four bits at a time, so leading zeros stay and the
// result is always 16 characters: 0x1f ends in "1f" after fourteen zeros.
std::string hex16(std::uint64_t h) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, h >>= 4) out[static_cast<std::size_t>(i)] = kHex[h & 15];
  return out;
}

// Only lowercase letters and hyphens pass, which keeps the ";", "=" and "/" that cite_print writes
// between its fields out of a label.
bool label_ok(std::string_view label) {
  if (label.empty() || label.size() > 24) return false;
  for (char c : label) {
    if (!((c >= 'a' && c <= 'z') || c == '-')) return false;
  }
  return true;
}

// "Heading" followed by an unsigned number (one leading "+", leading zeros)
// no greater than 9: its level.
std::optional<std::uint32_t> heading_level(std::string_view style) {
  if (!style.starts_with("Heading")) return std::nullopt;
  std::string_view n = style.substr(7);
  if (!n.empty() && n.front() == '+') n.remove_prefix(1);
  if (n.empty()) return std::nullopt;
  std::uint32_t v = 0;
  for (char c : n) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint32_t>(c - '0');
    // Tested after each digit, so v never passes 99 and cannot overflow: "Heading007" is level 7,
    // "Heading10" is refused.
    if (v > 9) return std::nullopt;
  }
  return v;
}

void heading_of(const Block& b, std::vector<ListedHeading>& out) {
  const auto level = heading_level(b.style);
  if (!level) return;
  std::string text;
  // Joined before trimming, so a heading split over several runs keeps the spaces between them and
  // counts as blank only when all its runs together are.
  for (const auto& r : b.runs) text += r.text;
  const std::string_view trimmed = orvel_base::trim_white_space(text);
  if (trimmed.empty()) return;
  out.push_back({*level, std::string(trimmed), b.outline_heading});
}

// B is deduced as Block or const Block, so one traversal serves both each_run and each_run_mut. A
// cell's own runs come before its nested blocks, and the block's child blocks come last.
template <class B, class V>
void walk(B& block, const V& visit) {
  for (auto& r : block.runs) visit(r);
  for (auto& item : block.items) {
    for (auto& r : item.runs) visit(r);
  }
  for (auto* rows : {&block.head, &block.rows}) {
    for (auto& row : *rows) {
      for (auto& cell : row) {
        for (auto& r : cell.runs) visit(r);
        for (auto& inner : cell.blocks) walk(inner, visit);
      }
    }
  }
  for (auto& inner : block.blocks) walk(inner, visit);
}

}  // namespace

std::uint64_t fnv1a(std::string_view bytes, std::uint64_t h) {
  for (char c : bytes) {
    // The cast stops bytes from 0x80 up being sign-extended, which would flip the upper bits of h
    // and make the hash depend on whether char is signed.
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ull;
  }
  return h;
}

std::string fnv_hex(const std::vector<std::string>& parts) {
  std::uint64_t h = kOffset;
  for (const auto& p : parts) {
    mix(h, p);
    // The zero byte ends each part, so {"ab", "c"} and {"a", "bc"} differ. The length is given
    // because a view built from the bare literal would be empty.
    mix(h, std::string_view("\0", 1));
  }
  return hex16(h);
}

// The locators come from a map, so they are hashed in key order. Key "k1" with locator "12-14" and
// label "page" adds "k1=12-14/page"; a blank locator is skipped along with its label, and a label
// that fails label_ok counts as "page".
std::string cite_print(std::string_view style, const Run& run) {
  std::string located;
  for (const auto& [key, loc] : run.cite_locators) {
    const std::string_view locator = chars::first(orvel_base::trim_white_space(loc.locator), 64);
    if (locator.empty()) continue;
    if (!located.empty()) located += ';';
    located += key;
    located += '=';
    located += locator;
    located += '/';
    located += label_ok(loc.label) ? std::string_view(loc.label) : std::string_view("page");
  }
  return fnv_hex({"cite", style.empty() ? "apa" : std::string(style), run.cite, located});
}

// The ids are hashed in the order given, so reordering them changes the print. An empty style
// counts as "apa", as in cite_print.
std::string bib_print(std::string_view style, const std::vector<std::string>& ids) {
  std::string joined;
  for (std::size_t k = 0; k < ids.size(); ++k) {
    if (k) joined += ' ';
    joined += ids[k];
  }
  return fnv_hex({"bib", style.empty() ? "apa" : std::string(style), joined});
}

std::string toc_print(const std::vector<ListedHeading>& headings, std::uint32_t deepest,
                      bool outline_levels) {
  // Zero stands for three levels, which is also what toc_levels returns when it finds no usable
  // range.
  const std::uint32_t depth = deepest == 0 ? 3 : std::min<std::uint32_t>(deepest, 9);
  std::uint64_t h = kOffset;
  for (const auto& heading : headings) {
    if (heading.level > depth || (heading.by_outline && !outline_levels)) continue;
    mix(h, std::to_string(heading.level));
    mix(h, "\t");
    mix(h, heading.text);
    mix(h, "\n");
  }
  return hex16(h);
}

bool toc_lists_outline_levels(std::string_view instruction) {
  const auto tokens = chars::split_white(instruction);
  if (tokens.empty()) return true;
  for (const auto& t : tokens)
    if (t == "\\o" || t == "\\u") return true;
  return false;
}

std::uint32_t toc_levels(std::string_view instruction) {
  const auto tokens = chars::split_white(instruction);
  std::size_t i = 0;
  while (i < tokens.size() && tokens[i] != "\\o") ++i;
  // Covers both a missing \o and one that is the last token with no range after it.
  if (i + 1 >= tokens.size()) return 0;
  std::string_view t = tokens[i + 1];
  while (!t.empty() && t.front() == '"') t.remove_prefix(1);
  while (!t.empty() && t.back() == '"') t.remove_suffix(1);
  // Takes the number after the last dash, the deepest level: "1-3" in quotes gives 3, and a plain
  // "3" stays as it is.
  const std::size_t dash = t.rfind('-');
  if (dash != std::string_view::npos) t = t.substr(dash + 1);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return 0;
  std::uint32_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + static_cast<std::uint32_t>(c - '0');
    if (v > 9) return 0;
  }
  return v >= 1 ? v : 0;
}

// Looks at the top-level blocks and their direct children, in document order; table cells and
// deeper nesting are not searched.
std::vector<ListedHeading> listed_headings(const std::vector<Block>& blocks) {
  std::vector<ListedHeading> out;
  for (const auto& b : blocks) {
    heading_of(b, out);
    for (const auto& inner : b.blocks) heading_of(inner, out);
  }
  return out;
}

// The set lists each id once and in sorted order, however often it is cited. A run's cite may hold
// several ids parted by white space, and notes need their own loop because they lie outside the
// blocks.
std::vector<std::string> cited_ids(const Document& document) {
  std::set<std::string> ids;
  auto add = [&](const Run& r) {
    for (auto piece : chars::split_white(r.cite)) ids.emplace(piece);
  };
  for (const auto& b : document.blocks) each_run(b, add);
  for (const auto& note : document.notes) {
    for (const auto& r : note.runs) add(r);
  }
  return {ids.begin(), ids.end()};
}

void each_run(const Block& block, const std::function<void(const Run&)>& visit) {
  walk(block, visit);
}

void each_run_mut(Block& block, const std::function<void(Run&)>& visit) { walk(block, visit); }

Picture picture_of(const Block& block) {
  Picture p;
  p.mime = block.mime;
  p.data = block.data;
  p.width_px = block.width_px;
  p.height_px = block.height_px;
  p.alt = block.alt;
  p.crop = block.crop;
  p.turn = block.turn;
  p.line = block.line;
  p.preview = block.preview;
  p.object = block.object;
  return p;
}

}  // namespace orvel_docx::docx_model
