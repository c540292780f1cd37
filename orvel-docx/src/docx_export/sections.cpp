// Section properties: page size and margins, line numbers, direction, page
// numbering and section breaks, and the column blocks that open sections of
// their own.
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "docx_export/state.h"
#include "docx_keep/properties.h"

namespace orvel_docx::docx_export {

// The model keeps lengths in tenths of a millimetre, which cannot hold
// Word's inch-based values (1800 twips is 31.75 mm, kept as 31.8). Among the
// twips that read back as the same tenth, a multiple of an eighth of an inch
// (180 twips, the coarsest first) is taken, so such a value goes back to Word
// as it came; any other length is the nearest twip.
std::int64_t mm_twips(float mm) {
  const float v = mm * 1440.0f / 25.4f;
  if (std::isnan(v)) return 0;
  const double tenths = std::round(static_cast<double>(mm) * 10.0);
  if (std::isfinite(v) && std::fabs(static_cast<double>(mm) * 10.0 - tenths) < 1e-3) {
    for (const double step : {1440.0, 720.0, 360.0, 180.0}) {
      const double t = std::round(static_cast<double>(v) / step) * step;
      if (std::round(t * 25.4 / 1440.0 * 10.0) == tenths) return static_cast<std::int64_t>(t);
    }
  }
  return round_i(v);
}

std::pair<std::string, std::int64_t> page_props(const model::Page& page) {
  const std::vector<float> m =
      page.margins.size() == 4 ? page.margins : std::vector<float>{25, 25, 25, 25};
  const std::int64_t w = mm_twips(page.width_mm), h = mm_twips(page.height_mm);
  std::int64_t t = mm_twips(m[0]), r = mm_twips(m[1]), b = mm_twips(m[2]), l = mm_twips(m[3]);
  // Word refuses a page whose margins leave no text: keep an inch of text
  // width and height by giving up margin, right and left (bottom and top)
  // alike.
  auto fit = [](std::int64_t size, std::int64_t& a, std::int64_t& c) {
    a = std::clamp<std::int64_t>(a, 0, 31680);
    c = std::clamp<std::int64_t>(c, 0, 31680);
    const std::int64_t room = size - 1440;
    if (a + c > room) {
      const std::int64_t keep = std::max<std::int64_t>(room, 0);
      const std::int64_t total = a + c;
      a = total ? a * keep / total : 0;
      c = keep - a;
    }
  };
  fit(w, l, r);
  fit(h, t, b);
  std::string out =
      R"(<w:pgSz w:w=")" + std::to_string(w) + R"(" w:h=")" + std::to_string(h) + R"(")";
  if (page.landscape) out += R"( w:orient="landscape")";
  out += "/>";
  // The page's own header and footer distances, else a share of the margin.
  const auto distance = [](const std::optional<float>& mm, float margin) {
    return mm && std::isfinite(*mm) && *mm >= 0 ? mm_twips(std::min(*mm, 1000.0f))
                                                : mm_twips(margin / 2.4f);
  };
  const std::int64_t hd = distance(page.header_mm, m[0]), fd = distance(page.footer_mm, m[2]);
  out += R"(<w:pgMar w:top=")" + std::to_string(t) + R"(" w:right=")" + std::to_string(r) +
         R"(" w:bottom=")" + std::to_string(b) + R"(" w:left=")" + std::to_string(l) +
         R"(" w:header=")" + std::to_string(std::clamp<std::int64_t>(hd, 0, t)) +
         R"(" w:footer=")" + std::to_string(std::clamp<std::int64_t>(fd, 0, b)) +
         R"(" w:gutter="0"/>)";
  return {out, w - r - l};
}

std::string border_side_xml(std::string_view name, std::string_view side) {
  std::string_view piece[4];
  std::size_t from = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    const std::size_t at = side.find(':', from);
    piece[k] = side.substr(from, at == std::string_view::npos ? at : at - from);
    from = at == std::string_view::npos ? side.size() : at + 1;
  }
  return "<w:" + std::string(name) + R"( w:val=")" + std::string(piece[0]) + R"(" w:sz=")" +
         std::string(piece[1]) + R"(" w:space=")" + std::string(piece[2]) + R"(" w:color=")" +
         (piece[3] == "auto" ? std::string("auto") : docx_model::hex_colour_upper(piece[3])) +
         R"("/>)";
}

std::string page_borders_xml(std::string_view borders) {
  if (!docx_model::page_borders_ok(borders)) return {};
  static constexpr std::string_view kNames[] = {"top", "left", "bottom", "right"};
  std::vector<std::string_view> parts;
  for (std::size_t from = 0;;) {
    const std::size_t at = borders.find('|', from);
    parts.push_back(borders.substr(from, at == std::string_view::npos ? at : at - from));
    if (at == std::string_view::npos) break;
    from = at + 1;
  }
  std::string out = R"(<w:pgBorders w:offsetFrom=")" + std::string(parts[0]) + R"(")";
  if (parts[1] != "allPages") out += R"( w:display=")" + std::string(parts[1]) + R"(")";
  out += ">";
  for (std::size_t i = 0; i < 4; ++i) {
    if (!parts[i + 2].empty()) out += border_side_xml(kNames[i], parts[i + 2]);
  }
  return out + "</w:pgBorders>";
}

std::string line_numbers_xml(const std::optional<model::LineNumbers>& n) {
  if (!n) return {};
  std::string a =
      R"( w:countBy=")" +
      std::to_string(n->count_by == 0 ? 1 : std::min<std::uint32_t>(n->count_by, 31680)) + R"(")";
  if (n->start && *n->start <= 31680) a += R"( w:start=")" + std::to_string(*n->start) + R"(")";
  if (n->distance && *n->distance <= 31680)
    a += R"( w:distance=")" + std::to_string(*n->distance) + R"(")";
  if (n->restart == "newPage" || n->restart == "newSection" || n->restart == "continuous")
    a += R"( w:restart=")" + n->restart + R"(")";
  return "<w:lnNumType" + a + "/>";
}

std::string section_direction_xml(const std::optional<model::SectionDirection>& d) {
  if (!d) return {};
  static const std::unordered_set<std::string_view> kValues = {"lrTb",  "tbRl",  "btLr",
                                                               "lrTbV", "tbRlV", "tbLrV"};
  std::string out;
  if (kValues.contains(d->text_direction))
    out += R"(<w:textDirection w:val=")" + d->text_direction + R"("/>)";
  if (d->bidi) out += "<w:bidi/>";
  return out + docx_keep::xml(d->kept, 3, {"docGrid"});
}

namespace {

std::string page_number_type_xml(const SectProps& p, bool with_start) {
  std::string a;
  // Decimal is what a section without a format counts in: it is not
  // written, so a section read back as decimal writes the same bytes.
  if (p.format == "lowerRoman" || p.format == "upperRoman" || p.format == "lowerLetter" ||
      p.format == "upperLetter" || p.format == "arabicAbjad" || p.format == "arabicAlpha")
    a += R"( w:fmt=")" + p.format + R"(")";
  if (with_start && p.restart)
    a += R"( w:start=")" + std::to_string(std::clamp<std::int64_t>(*p.restart, 0, 32767)) + R"(")";
  return a.empty() ? a : "<w:pgNumType" + a + "/>";
}

std::string section_type_xml(const SectProps& p, bool force_continuous) {
  if (force_continuous || p.brk == "continuous") return R"(<w:type w:val="continuous"/>)";
  if (p.brk == "evenPage" || p.brk == "oddPage") return R"(<w:type w:val=")" + p.brk + R"("/>)";
  return {};
}

}  // namespace

std::string sect_pr_xml(std::string_view hidden_refs, std::string_view document_refs,
                        const SectProps& p, bool force_continuous) {
  std::string out = "<w:sectPr>";
  out +=
      p.hidden ? std::string(hidden_refs) : (!p.refs.empty() ? p.refs : std::string(document_refs));
  out += section_type_xml(p, force_continuous) + p.page + p.line_numbers +
         page_number_type_xml(p, true) + p.kept;
  if (p.title_page) out += "<w:titlePg/>";
  return out + p.direction + "</w:sectPr>";
}

namespace {

// Walks each section's header and footer references in order, erasing
// those `drop` (given the role's key, "h:default", the part's id and
// whether the section has a first page of its own) says to.
template <typename Drop>
void each_reference(std::string& document, Drop drop) {
  constexpr std::string_view open = "<w:sectPr>";
  std::size_t at = document.find(open);
  while (at != std::string::npos) {
    at += open.size();
    const std::size_t close = document.find("</w:sectPr>", at);
    const bool title_page =
        close != std::string::npos &&
        document.substr(at, close - at).find("<w:titlePg/>") != std::string::npos;
    for (;;) {
      const bool header = document.compare(at, 19, "<w:headerReference ") == 0;
      if (!header && document.compare(at, 19, "<w:footerReference ") != 0) break;
      const std::size_t end = document.find("/>", at);
      if (end == std::string::npos) break;
      const std::string_view element(document.data() + at, end + 2 - at);
      auto value = [&](std::string_view name) {
        const std::size_t start = element.find(name);
        if (start == std::string_view::npos) return std::string_view();
        const std::size_t from = start + name.size();
        return element.substr(from, element.find('"', from) - from);
      };
      const std::string key = std::string(header ? "h:" : "f:") + std::string(value(R"(w:type=")"));
      if (drop(key, std::string(value(R"(r:id=")")), title_page))
        document.erase(at, element.size());
      else
        at += element.size();
    }
    at = document.find(open, at);
  }
}

}  // namespace

std::string inherit_references(std::string document, const std::set<std::string>& blank,
                               bool odd_even) {
  // Word carries a section's header and footer references over from the
  // section before: a reference naming the part the one before named for
  // its role is left out, as Word itself leaves it out.
  std::map<std::string, std::string, std::less<>> last;  // kind and type to part id
  std::map<std::pair<std::string, std::string>, std::uint32_t> named;
  each_reference(document, [&](const std::string& key, const std::string& id, bool) {
    if (auto found = last.find(key); found != last.end() && found->second == id) return true;
    last[key] = id;
    ++named[{key, id}];
    return false;
  });
  // A first-page role of a section with a first page of its own, or an
  // even-page role where even pages have their own, that no section before
  // has named shows blank in Word, as a blank part does: naming a blank part
  // there is left out, unless a later section names that part again (going
  // back to the document's own, blank, after a part of its own), which
  // reads back as the same part only when named there too. A role switched
  // off, and the ordinary header and footer, are held by a file read back
  // only where named, so they stay named.
  std::set<std::string, std::less<>> seen;
  each_reference(document, [&](const std::string& key, const std::string& id, bool title_page) {
    const bool first = seen.insert(key).second;
    const bool shown = key.ends_with(":first") ? title_page : key.ends_with(":even") && odd_even;
    return first && shown && blank.contains(id) && named[{key, id}] == 1;
  });
  return document;
}

std::string break_sect_pr(const WriteState& ws, std::string_view hidden_refs,
                          std::string_view document_refs, const SectProps& p, std::string_view type,
                          std::string_view cols) {
  std::string out = "<w:p><w:pPr><w:sectPr>";
  out +=
      p.hidden ? std::string(hidden_refs) : (!p.refs.empty() ? p.refs : std::string(document_refs));
  out += std::string(type) + p.page + ws.line_numbers_xml + page_number_type_xml(p, false) +
         std::string(cols);
  // The section's first page has its own header here as at the end.
  if (p.title_page) out += "<w:titlePg/>";
  return out + ws.section_direction_xml + "</w:sectPr></w:pPr></w:p>";
}

std::string columns_xml(WriteState& ws, const model::Block& block, Rels& rels, const SectProps& p,
                        std::string_view hidden_refs, std::string_view document_refs,
                        bool close_before, bool continuous_before) {
  const std::uint32_t n = block.count == 3 ? 3 : (block.count < 3 ? 2 : 4);
  const std::int64_t space = block.gap_mm > 0 && block.gap_mm <= 30 ? mm_twips(block.gap_mm) : 340;
  const std::string sep = block.rule ? R"( w:sep="1")" : "";
  std::vector<const model::Block*> inner;
  for (const auto& b : block.blocks)
    if (b.kind != "columns") inner.push_back(&b);
  std::string out;
  if (close_before)
    out += break_sect_pr(ws, hidden_refs, document_refs, p, section_type_xml(p, continuous_before),
                         "");
  const std::int64_t w = p.width;
  const std::string continuous = R"(<w:type w:val="continuous"/>)";
  if ((block.sidebar == "left" || block.sidebar == "right") && !inner.empty()) {
    const float pct =
        block.side_width_pct >= 10 && block.side_width_pct <= 60 ? block.side_width_pct : 30;
    const std::int64_t side = round_i(static_cast<double>(w) * pct / 100.0);
    std::int64_t main = w - space - side;
    if (main <= 720) main = 720;
    const std::size_t k = std::min<std::size_t>(inner.size(), block.side_blocks);
    const bool right = block.sidebar == "right";
    const std::size_t split = right ? inner.size() - k : k;
    const std::int64_t first_w = right ? main : side, second_w = right ? side : main;
    std::string first, second;
    for (std::size_t i = 0; i < inner.size(); ++i)
      (i < split ? first : second) +=
          block_xml(ws, *inner[i], rels, i < split ? first_w : second_w);
    const std::string brk = R"(<w:r><w:br w:type="column"/></w:r>)";
    if (second.starts_with("<w:p>") || second.starts_with("<w:p ")) {
      std::size_t at = second.find('>') + 1;
      if (second.compare(at, 7, "<w:pPr>") == 0) at = second.find("</w:pPr>") + 8;
      second.insert(at, brk);
    } else {
      second = "<w:p>" + brk + "</w:p>" + second;
    }
    out += first + second;
    out += break_sect_pr(ws, hidden_refs, document_refs, p, continuous,
                         R"(<w:cols w:num="2" w:space=")" + std::to_string(space) + R"(")" + sep +
                             R"( w:equalWidth="0"><w:col w:w=")" + std::to_string(first_w) +
                             R"(" w:space=")" + std::to_string(space) + R"("/><w:col w:w=")" +
                             std::to_string(second_w) + R"("/></w:cols>)");
    return out;
  }
  const std::int64_t col = (w - static_cast<std::int64_t>(n - 1) * space) / n;
  for (const auto* b : inner) out += block_xml(ws, *b, rels, col);
  out += break_sect_pr(ws, hidden_refs, document_refs, p, continuous,
                       R"(<w:cols w:num=")" + std::to_string(n) + R"(" w:space=")" +
                           std::to_string(space) + R"(")" + sep + R"( w:equalWidth="1"/>)");
  return out;
}

}  // namespace orvel_docx::docx_export
