// Content controls: the wrapper around blocks, runs, rows and cells, and the
// fresh ids a control takes when its kept id is used twice.
#include "docx_sdt/sdt.h"

#include <charconv>

#include "docx_export/state.h"

namespace orvel_docx::docx_export {

// Writes content controls around document parts and keeps their numeric ids apart. collect_sdt_ids
// gathers the ids that kept controls carry, fresh_sdt_id draws numbers outside ws.sdt_ids_in_use,
// and sdt_layers_xml opens and closes nested controls from one item to the next, drawing a fresh
// id when a control is opened again. The kept ids must be in that set before the first draw, or a
// fresh id could repeat one that comes later in the document.
std::string sdt_open(std::string_view cleaned) {
  return "<w:sdt>" + std::string(cleaned) + "<w:sdtContent>";
}

std::uint32_t fresh_sdt_id(WriteState& ws) {
  // Ids stay below 2^31 (Word reads them as signed); past the top the count
  // starts again at 2,000,000,000, still skipping the ids in use.
  constexpr std::uint32_t kFirst = 2'000'000'000, kTop = 0x7fffffff;
  while (ws.sdt_ids_in_use.contains(ws.next_sdt_id) || ws.next_sdt_id >= kTop)
    ws.next_sdt_id = ws.next_sdt_id >= kTop ? kFirst : ws.next_sdt_id + 1;
  const std::uint32_t id = ws.next_sdt_id++;
  // Recording the id keeps it from being drawn again after the count has started over.
  ws.sdt_ids_in_use.insert(id);
  return id;
}

namespace {

// Reads the first w:id in the properties. Parsing into 64 bits lets negative and oversized values
// be recognised and left out instead of wrapping.
void collect_pr(std::string_view pr, std::unordered_set<std::uint32_t>& ids) {
  constexpr std::string_view kId = R"(<w:id w:val=")";
  const std::size_t at = pr.find(kId);
  if (at == std::string_view::npos) return;
  const char* first = pr.data() + at + kId.size();
  std::int64_t value = 0;
  const auto [ptr, ec] = std::from_chars(first, pr.data() + pr.size(), value);
  if (ec == std::errc() && ptr != first && value >= 0 && value <= 0xffffffffLL)
    ids.insert(static_cast<std::uint32_t>(value));
}

// Recurses through nested blocks and table cells. A new place in the model that can hold a control
// must be added here, or its id may be given out twice.
void collect_blocks(const std::vector<model::Block>& blocks,
                    std::unordered_set<std::uint32_t>& ids) {
  for (const auto& b : blocks) {
    collect_pr(b.sdt_pr, ids);
    for (const auto& r : b.runs) collect_pr(r.sdt_pr, ids);
    for (const auto& item : b.items)
      for (const auto& r : item.runs) collect_pr(r.sdt_pr, ids);
    for (const auto& layers : b.row_sdt)
      for (const auto& l : layers) collect_pr(l.pr, ids);
    for (const auto* rows : {&b.head, &b.rows})
      for (const auto& row : *rows)
        for (const auto& cell : row) {
          for (const auto& l : cell.sdt_wrap) collect_pr(l.pr, ids);
          for (const auto& r : cell.runs) collect_pr(r.sdt_pr, ids);
          collect_blocks(cell.blocks, ids);
        }
    collect_blocks(b.blocks, ids);
  }
}

}  // namespace

void collect_sdt_ids(const model::Document& document, std::unordered_set<std::uint32_t>& ids) {
  collect_blocks(document.blocks, ids);
  for (const auto& f : document.furniture) collect_blocks(f.blocks, ids);
  for (const auto& s : document.sections)
    for (const auto& f : s.furniture) collect_blocks(f.blocks, ids);
}

// Moves from the controls now open to those the next item needs. With [a, b] open and [a, c]
// wanted, a stays open, b is closed and c is opened. Called with no layers, it closes them all.
std::string sdt_layers_xml(WriteState& ws, std::vector<std::string>& open,
                           std::unordered_set<std::string>& used,
                           const std::vector<model::SdtLayer>& layers) {
  std::size_t k = 0;
  while (k < open.size() && k < layers.size() && open[k] == layers[k].id) ++k;
  std::string out;
  while (open.size() > k) {
    out += kSdtClose;
    open.pop_back();
  }
  // At most four levels are opened. An empty id or refused properties end the descent, so the
  // deeper layers are left out too.
  for (std::size_t i = k; i < layers.size() && i < 4; ++i) {
    const auto& layer = layers[i];
    if (layer.id.empty()) break;
    auto cleaned = docx_sdt::clean(layer.pr);
    if (!cleaned) {
      ws.lose("content control");
      break;
    }
    // A control that was closed and comes back is a second w:sdt, so the number in its w:id is
    // replaced; properties without a w:id stay as they are.
    if (!used.insert(layer.id).second) {
      constexpr std::string_view kId = R"(<w:id w:val=")";
      const std::size_t at = cleaned->find(kId);
      if (at != std::string::npos) {
        const std::size_t from = at + kId.size();
        const std::size_t to = cleaned->find('"', from);
        if (to != std::string::npos)
          cleaned->replace(from, to - from, std::to_string(fresh_sdt_id(ws)));
      }
    }
    out += sdt_open(*cleaned);
    open.push_back(layer.id);
  }
  return out;
}

}  // namespace orvel_docx::docx_export
