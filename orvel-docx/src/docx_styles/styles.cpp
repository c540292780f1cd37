/*
 * Reads the theme and the style sheet in one streaming pass each, then answers questions about
 * single styles. Reading stores the properties of a style as its own, without its ancestors. Most
 * queries call chain to get a style and its ancestors and fold them from the root to the nearest
 * over the document defaults. The names and outline levels along the same chain decide which
 * editor style a Word style stands for. Queries expect a sheet that no longer changes, because
 * run_props remembers its results.
 */
#include "docx_styles/styles.h"

#include <charconv>

#include "docx_keep/properties.h"
#include "docx_model/chars.h"
#include "docx_styles/rules.h"
#include "orvel_base/text.h"
#include "orvel_xml/reader.h"

namespace orvel_docx::docx_styles {

namespace {

using orvel_xml::Kind;

orvel_xml::Options literal_names() {
  orvel_xml::Options options;
  options.namespaces = false;  // names are matched with their usual prefixes
  return options;
}

void read_theme(std::string_view theme, Styles& s) {
  orvel_xml::Reader reader(theme, literal_names());
  // Remembers which font group the reader is inside, because a:latin looks the same in both.
  enum { neither, major, minor } in = neither;
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    if (e.kind == Kind::eof || e.kind == Kind::error) return;
    if (e.is_element()) {
      if (e.name == "a:majorFont") in = major;
      if (e.name == "a:minorFont") in = minor;
      if (e.name == "a:latin" && in != neither) {
        std::string& font = in == major ? s.major_font : s.minor_font;
        if (font.empty()) font = attr(e, "typeface").value_or("");
      }
    } else if (e.kind == Kind::end && (e.name == "a:majorFont" || e.name == "a:minorFont")) {
      in = neither;
    }
  }
}

void read_styles(std::string_view text, Styles& s) {
  orvel_xml::Reader reader(text, literal_names());
  // Where the reader stands. The two defaults flags tell whether an open w:pPr or w:rPr belongs to
  // the document defaults or to a style.
  bool in_run = false, in_para = false, in_run_defaults = false, in_para_defaults = false;
  std::optional<std::pair<std::string, Style>> open;
  bool open_is_default = false;
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    if (e.kind == Kind::eof || e.kind == Kind::error) return;
    const std::string_view name = e.name;
    if (e.kind == Kind::end) {
      if (name == "w:pPr") in_para = false;
      if (name == "w:rPr") in_run = false;
      if (name == "w:pPrDefault") in_para_defaults = false;
      if (name == "w:rPrDefault") in_run_defaults = false;
      if (name == "w:style" && open) {
        // The first default paragraph style to close stays the default, while a repeated style id
        // replaces the earlier style. The id is copied here before the next line moves it away.
        if (open_is_default && !s.default_paragraph) s.default_paragraph = open->first;
        s.by_id.insert_or_assign(std::move(open->first), std::move(open->second));
        open.reset();
      }
      continue;
    }
    if (!e.is_element()) continue;
    const bool start = e.kind == Kind::start;
    // The former formatting of a tracked change.
    if (start && name.ends_with("PrChange")) {
      // The old values sit in a nested w:pPr or w:rPr. Without the skip they would be read as
      // current ones, and the nested end tag would clear the flag too early.
      if (!reader.skip()) return;
      continue;
    }
    if (name == "w:pPr" || name == "w:rPr" || name == "w:pPrDefault" || name == "w:rPrDefault") {
      bool& flag = name == "w:pPr"          ? in_para
                   : name == "w:rPr"        ? in_run
                   : name == "w:pPrDefault" ? in_para_defaults
                                            : in_run_defaults;
      // An empty w:rPr or w:pPr brings no end tag to clear the flag later, so it must not set it.
      flag = start;
      continue;
    }
    if (name == "w:tblStylePr") {
      in_run = false;
      continue;
    }
    if (name == "w:style") {
      open.emplace(attr(e, "w:styleId").value_or(""), Style{});
      open_is_default = attr(e, "w:default") == "1" && attr(e, "w:type") == "paragraph";
      continue;
    }
    if (name == "w:name" && open) {
      open->second.name = attr(e, "w:val").value_or("");
      continue;
    }
    if (name == "w:basedOn" && open) {
      open->second.based_on = attr(e, "w:val");
      continue;
    }
    if (in_run) {
      s.long_font_names += long_font_names(e);
      if (in_run_defaults) {
        s.run_defaults.read(e);
      } else if (open) {
        open->second.run.read(e);
      }
    } else if (in_para) {
      if (in_para_defaults) {
        s.para_defaults.read(e);
      } else if (open) {
        open->second.para.read(e);
      }
    }
  }
}

// Drops white space and lower-cases ASCII letters, so "Heading 1" becomes "heading1"; bytes
// outside ASCII pass unchanged.
std::string folded(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size();) {
    const auto c = docx_model::chars::at(name, i);
    if (!orvel_base::white_space(c.code)) {
      for (std::size_t k = 0; k < c.length; ++k) {
        char b = name[i + k];
        out += b >= 'A' && b <= 'Z' ? static_cast<char>(b + 32) : b;
      }
    }
    i += c.length;
  }
  return out;
}

// Outline levels count from zero: 0 gives Heading1, 4 gives Heading5, and 5 or more gives
// Heading6. Comparing before adding keeps the largest 32-bit level from wrapping to 0.
std::string heading_for(std::uint32_t level) {
  return "Heading" + std::to_string(level < 5 ? level + 1 : 6);
}

}  // namespace

std::optional<std::string> by_name(std::string_view name) {
  const std::string n = folded(name);
  if (n == "title") return "Title";
  if (n == "subtitle") return "Subtitle";
  if (n == "quote" || n == "intensequote" || n == "blockquote" || n == "blocktext") return "Quote";
  if (n == "code" || n == "sourcecode" || n == "htmlpreformatted" || n == "preformattedtext") {
    return "Code";
  }
  if (n == "caption") return "Caption";
  // Named here so that ours stops at this style instead of going on to a heading style it may be
  // based on.
  if (n == "tocheading") return "Body";
  // The escaped prefix is written as two literals because a hexadecimal escape takes in every hex
  // digit that follows, and "b" and "e" are hex digits.
  for (const std::string_view prefix : {"heading", "berschrift",
                                        "\xC3\xBC"
                                        "berschrift",
                                        "titre", "kop"}) {
    if (!std::string_view(n).starts_with(prefix)) continue;
    // "heading3" leaves "3" and gives Heading3, and "heading8" gives Heading6; "heading",
    // "heading0" and "headingchar" give nothing.
    const auto number = small_number(std::string_view(n).substr(prefix.size()));
    if (!number || *number < 1) return std::nullopt;
    return "Heading" + std::to_string(*number <= 5 ? *number : 6);
  }
  return std::nullopt;
}

Styles Styles::read(std::optional<std::string_view> styles, std::optional<std::string_view> theme) {
  Styles s;
  if (theme) read_theme(*theme, s);
  if (styles) read_styles(*styles, s);
  return s;
}

// Ends at an unknown id, at a style based on nothing or at the limit, so two styles based on each
// other alternate until there are 25 entries. The pointers lead into by_id and hold as long as its
// entries do.
std::vector<const Style*> Styles::chain(std::string_view id) const {
  std::vector<const Style*> out;
  std::string current(id);
  while (out.size() < kMostChain) {
    const auto found = by_id.find(current);
    if (found == by_id.end()) break;
    out.push_back(&found->second);
    if (!found->second.based_on) break;
    current = *found->second.based_on;
  }
  return out;
}

const Props& Styles::run_props(std::string_view para_id, std::string_view char_id) const {
  thread_local std::string key;
  key.assign(para_id);
  // The NUL keeps the pairs apart: without it "ab" with "c" and "a" with "bc" would share one memo
  // entry.
  key += '\0';
  key += char_id;
  if (const auto found = run_memo_.find(key); found != run_memo_.end()) return found->second;
  Props out = run_defaults;
  const std::string_view para = para_id.empty() ? default_id() : para_id;
  if (!para.empty()) {
    const auto styles = chain(para);
    // The chain comes nearest first, so it is walked backwards to lay each nearer style over what
    // its ancestors gave.
    for (auto it = styles.rbegin(); it != styles.rend(); ++it) out = (*it)->run.over(out);
  }
  if (!char_id.empty()) {
    const auto styles = chain(char_id);
    for (auto it = styles.rbegin(); it != styles.rend(); ++it) out = (*it)->run.over(out);
  }
  // References into an unordered map outlast later insertions, so callers may hold this one. An
  // entry is not worked out again, so a later change to the defaults or by_id would not show in
  // it.
  return run_memo_.emplace(key, std::move(out)).first->second;
}

Props Styles::char_props(std::string_view id) const {
  Props out;
  if (id.empty()) return out;
  const auto styles = chain(id);
  for (auto it = styles.rbegin(); it != styles.rend(); ++it) out = (*it)->run.over(out);
  return out;
}

ParaProps Styles::para_props(std::string_view id) const { return para_props(id, ParaProps{}); }

ParaProps Styles::para_props(std::string_view id, const ParaProps& layer) const {
  const std::string_view para = id.empty() ? default_id() : id;
  ParaProps out = layer.over(para_defaults);
  // The layer's kept entries are dropped here, in line with kept_para, which starts from the
  // defaults and takes no layer.
  out.kept = para_defaults.kept;
  if (para.empty()) return out;
  const auto styles = chain(para);
  for (auto it = styles.rbegin(); it != styles.rend(); ++it) out = (*it)->para.over(out);
  return out;
}

std::string Styles::kept_para(std::string_view id) const {
  std::vector<std::string> entries = para_defaults.kept;
  const std::string_view para = id.empty() ? default_id() : id;
  if (!para.empty()) {
    const auto styles = chain(para);
    for (auto it = styles.rbegin(); it != styles.rend(); ++it) {
      for (const std::string& entry : (*it)->para.kept) add_kept_entry(entries, entry);
    }
  }
  drop_cnf_style(entries);
  std::string joined;
  for (const std::string& entry : entries) {
    if (!joined.empty()) joined += ';';
    joined += entry;
  }
  return docx_keep::clean(joined, docx_keep::kParagraphGroup);
}

std::string Styles::font(std::string_view value) const {
  if (value.empty()) return {};
  if (value.starts_with('@')) return value.substr(1).starts_with("major") ? major_font : minor_font;
  return std::string(value);
}

Look Styles::look(std::string_view id, const ParaProps& layer) const {
  const ParaProps para = para_props(id, layer);
  const Props& run = run_props(id, "");
  Look out;
  out.font = run.font ? font(*run.font) : std::string();
  out.size_pt = run.size_pt;
  if (run.color && *run.color != "AUTO") out.color = run.color;
  out.bold = run.bold;
  out.italic = run.italic;
  out.align = para.align;
  out.before_pt = para.before_pt;
  out.after_pt = para.after_pt;
  out.first_line_pt = para.first_line_pt;
  out.line = para.line;
  return out;
}

std::pair<std::string, float> Styles::body() const {
  const Props& run = run_props("", "");
  return {run.font ? font(*run.font) : std::string(), run.size_pt.value_or(10.0f)};
}

std::optional<std::string> Styles::ours(std::string_view id) const {
  const std::string_view para = id.empty() ? default_id() : id;
  if (!para.empty()) {
    // The nearest style with a known name or an outline level of its own decides. Under a heading
    // name the style's own level beats the number in the name: "heading 1" with level 2 gives
    // Heading3.
    for (const Style* style : chain(para)) {
      if (auto named = by_name(style->name)) {
        if (named->starts_with("Heading") && style->para.outline) {
          return heading_for(*style->para.outline);
        }
        return named;
      }
      if (style->para.outline) return heading_for(*style->para.outline);
    }
  }
  // Nothing in the chain decided, or the id belongs to no style, so the id itself is tried as a
  // name.
  return by_name(para);
}

std::optional<std::string> Styles::id_named(std::string_view name) const {
  std::vector<std::pair<std::string, std::string>> styles;
  styles.reserve(by_id.size());
  for (const auto& [id, style] : by_id) styles.emplace_back(id, style.name);
  return docx_styles::id_named(styles, name);
}

}  // namespace orvel_docx::docx_styles
