#include "docx_furniture/read.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <set>
#include <unordered_map>
#include <utility>

#include "docx_common/attributes.h"
#include "docx_common/escape.h"
#include "docx_common/grid.h"
#include "docx_model/chars.h"
#include "docx_model/validators.h"
#include "docx_preview/preview.h"
#include "docx_shape/tree.h"
#include "docx_styles/props.h"
#include "docx_symbols/symbols.h"
#include "docx_text/paragraph_block.h"
#include "docx_text/runs.h"
#include "docx_text/table.h"
#include "orvel_base/base64.h"
#include "orvel_base/text.h"
#include "orvel_base/utf8.h"
#include "orvel_xml/reader.h"

namespace orvel_docx::docx_furniture {

namespace {

using docx_import::attr;
using docx_model::Block;
using docx_model::Run;
using orvel_xml::Event;
using orvel_xml::Kind;

constexpr std::int64_t kMostCrop = 10'000'000;
constexpr std::int64_t kFullTurn = 21'600'000;  // 60,000ths of a degree

bool is_ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// A whole decimal number: an optional sign and digits, nothing around them.
std::optional<std::int64_t> whole(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string text_of(std::string_view raw) {
  if (orvel_base::utf8::valid(raw)) return docx_import::unescape(raw);
  return docx_import::unescape(orvel_base::utf8::lossy(raw));
}

Run break_run() {
  Run run;
  run.br = true;
  return run;
}

bool has_content(const std::vector<Run>& runs) {
  return std::any_of(runs.begin(), runs.end(), [](const Run& run) {
    return !docx_import::blank(run.text) || !run.field.empty();
  });
}

// The reader's state for one part; see `read` for the rules it follows.
class PartReader {
 public:
  explicit PartReader(const Inputs& in) : in_(in), reader_(in.xml, options()) {
    auto [font, size] = in.styles.body();
    const auto& defaults = in.styles.run_props("", "");
    body_ = docx_import::BodyLook{std::move(font), size, defaults.font_cs.value_or(""),
                                  defaults.font_east_asia.value_or("")};
  }

  std::vector<Block> run() {
    for (;;) {
      const Event& e = reader_.next();
      if (e.kind == Kind::eof || e.kind == Kind::error) break;
      switch (e.kind) {
        case Kind::start:
          if (taken_whole(e)) break;
          tag(e);
          break;
        case Kind::empty:
          empty_tag(e);
          break;
        case Kind::end:
          end_tag(e.name);
          break;
        case Kind::text:
          text(e.text);
          break;
        case Kind::ref:
          reference(e.name);
          break;
        default:
          break;
      }
    }
    flush_pending();
    // Empty paragraphs alone make no header or footer.
    if (std::all_of(result_.begin(), result_.end(),
                    [](const Block& b) { return b.kind == "p" && b.runs.empty(); }))
      result_.clear();
    return std::move(result_);
  }

 private:
  static orvel_xml::Options options() {
    orvel_xml::Options o;
    o.namespaces = false;
    o.check_encoding = false;
    return o;
  }

  // Start tags skipped with their content, or answered whole. True when the
  // element has been dealt with.
  bool taken_whole(const Event& e) {
    const std::string_view name = e.name;
    if (name.ends_with("PrChange") || name == "mc:Fallback" || name == "w:txbxContent" ||
        name == "w:tblGridChange" || name == "w:numberingChange") {
      reader_.skip();
      return true;
    }
    if (name == "w:fldSimple") {
      if (!simple_field(e)) return false;
      reader_.skip();
      return true;
    }
    if ((name == "w:pict" || name == "w:drawing") && in_run_) return offer_shape(e);
    return false;
  }

  // A w:fldSimple of a known kind becomes a field run in the look of its
  // shown result (Word draws the number it fills in as that result's first
  // run); the result's text is not read.
  bool simple_field(const Event& e) {
    const std::optional<std::string> instr = attr(e, "w:instr");
    std::optional<std::string> kind = instr ? field_of(*instr) : std::nullopt;
    if (!kind) return false;
    docx_import::RunState own = std::exchange(state_, result_look(e));
    runs_.push_back(look_field_run(std::move(*kind)));
    state_ = std::move(own);
    return true;
  }

  // The run properties of the first run inside a simple field's start tag.
  docx_import::RunState result_look(const Event& e) const {
    docx_import::RunState look;
    if (e.kind != Kind::start) return look;
    const std::string_view rest = in_.xml.substr(e.range.begin);
    const std::optional<std::size_t> length =
        rest.starts_with('<') ? docx_shape::element_len(rest) : std::nullopt;
    if (!length) return look;
    orvel_xml::Reader inner(rest.substr(0, *length), options());
    bool in_run = false, in_rpr = false;
    for (;;) {
      const Event& x = inner.next();
      if (x.kind == Kind::eof || x.kind == Kind::error) break;
      if (x.kind == Kind::end) {
        if ((x.name == "w:rPr" && in_rpr) || (x.name == "w:r" && in_run)) break;
        continue;
      }
      if (x.kind != Kind::start && x.kind != Kind::empty) continue;
      const std::string_view name = x.name;
      if (name == "w:r") {
        in_run = x.kind == Kind::start;
      } else if (!in_run) {
      } else if (name == "w:rPr") {
        if (x.kind == Kind::empty) break;
        in_rpr = true;
      } else if (!in_rpr) {
      } else if (name.ends_with("PrChange") && x.kind == Kind::start) {
        inner.skip();
      } else if (name == "w:rStyle") {
        look.char_style = attr(x, "w:val").value_or("");
      } else {
        look.props.read(x);
      }
    }
    return look;
  }

  bool offer_shape(const Event& e) {
    drawn_ = true;
    const std::size_t begin = e.range.begin;
    if (reader_.offset() <= covered_) return false;
    const std::string_view rest = in_.xml.substr(begin);
    const std::optional<std::size_t> length =
        rest.starts_with('<') ? docx_shape::element_len(rest) : std::nullopt;
    if (!length) {
      covered_ = in_.xml.size();
      return false;
    }
    covered_ = begin + *length;
    std::optional<Block> kept = in_.shapes(rest.substr(0, *length));
    if (!kept) return false;
    reader_.skip();
    pending_.push_back(std::move(*kept));
    return true;
  }

  void empty_tag(const Event& e) {
    // A self-closing w:fldSimple shows nothing in the part, but Word fills
    // it in when it lays out the page: it is the same field.
    if (e.name == "w:fldSimple") {
      simple_field(e);
      return;
    }
    tag(e);
  }

  // The rules shared by start and empty tags; the first that applies wins.
  void tag(const Event& e) {
    const std::string_view name = e.name;
    const bool start = e.kind == Kind::start;
    if (in_rpr_ && in_run_ && in_.long_font_names)
      *in_.long_font_names += docx_styles::long_font_names(e);
    if (table_ && table_depth_ == 1 && table_tag(e)) return;
    if (name == "w:p") {
      own_ = docx_styles::ParaProps{};
      style_id_.clear();
      drawn_ = false;
    } else if (name == "w:pPr") {
      in_ppr_ = start;
    } else if (name == "w:pStyle" && in_ppr_) {
      style_id_ = attr(e, "w:val").value_or("");
    } else if (in_ppr_ && !in_rpr_ && own_.read(e)) {
    } else if (name == "w:r") {
      state_ = docx_import::RunState{};
      in_run_ = start;  // an empty run holds nothing and is not left open
    } else if (name == "w:rPr") {
      in_rpr_ = start;
    } else if (name == "w:rStyle" && in_rpr_ && in_run_) {
      state_.char_style = attr(e, "w:val").value_or("");
    } else if (in_rpr_ && in_run_ && state_.props.read(e)) {
    } else if (name == "w:t") {
      in_text_ = start;
    } else if (name == "w:br") {
      if (in_run_) runs_.push_back(break_run());
    } else if (name == "w:sym") {
      if (in_run_) symbol(e);
    } else if (name == "w:tab" || name == "w:ptab") {
      if (in_run_ && !in_ppr_ && !suppressed()) text_run("\t");
    } else if (name == "w:noBreakHyphen") {
      if (in_run_ && !suppressed()) text_run("\u2011");
    } else if (name == "w:tbl") {
      if (start && ++table_depth_ == 1) table_.emplace();
    } else if (name == "w:hyperlink") {
      // A self-closing hyperlink holds no runs: it must not link the text
      // after it.
      if (start) hyperlink(e);
    } else if (name == "w:instrText") {
      in_instr_ = start;
    } else if (name == "w:fldChar") {
      field_char(e);
    } else if (name == "wp:extent") {
      extent(e);
    } else if (name == "wp:docPr") {
      alt_text(e);
      picture_link_.reset();
    } else if (name == "a:hlinkClick") {
      picture_link(e);
    } else if (name == "a:blip" || name == "v:imagedata") {
      picture(e);
    } else if (name == "a:srcRect") {
      if (may_crop_) crop(e);
    } else if (name == "a:xfrm") {
      if (may_turn_) turn(e);
    }
  }

  void end_tag(std::string_view name) {
    if (name == "w:p") {
      paragraph_end();
    } else if (name == "w:r") {
      in_run_ = false;
    } else if (name == "w:t") {
      in_text_ = false;
    } else if (name == "w:pPr") {
      in_ppr_ = false;
    } else if (name == "w:rPr") {
      in_rpr_ = false;
    } else if (name == "w:tbl") {
      if (table_depth_ == 1) table_end();
      if (table_depth_ > 0) --table_depth_;
    } else if (name == "w:instrText") {
      in_instr_ = false;
    } else if (name == "w:hyperlink") {
      link_.reset();
    } else if (table_ && table_depth_ == 1) {
      if (name == "w:tc") {
        cell_end();
      } else if (name == "w:tr") {
        table_->end_row();
      } else if (name == "w:tblPr" || name == "w:tcPr" || name == "w:tblBorders" ||
                 name == "w:tcBorders" || name == "w:tblCellMar" || name == "w:tcMar") {
        table_in_.erase(std::string(name));
      }
    }
  }

  // ---- tables ----------------------------------------------------------------

  bool table_in(std::string_view element) const { return table_in_.contains(element); }

  // The properties of the table, its columns and its cells that a header
  // table is drawn with. True when the tag was one of them.
  bool table_tag(const Event& e) {
    const std::string_view name = e.name;
    const bool start = e.kind == Kind::start;
    docx_import::Table& t = *table_;
    if (name == "w:tblPr" || name == "w:tcPr" || name == "w:tblBorders" || name == "w:tcBorders" ||
        name == "w:tblCellMar" || name == "w:tcMar") {
      if (start) table_in_.emplace(name);
      return true;
    }
    if (name == "w:tc") {
      t.start_cell();
      cell_space_ = {};
      if (!start) cell_end();
      return true;
    }
    if (name == "w:gridCol") {
      const std::optional<std::int64_t> w = whole(attr(e, "w:w").value_or(""));
      t.grid.push_back(w && *w > 0 && *w <= 31680 ? static_cast<std::uint32_t>(*w) : 0);
      return true;
    }
    const bool side = name == "w:top" || name == "w:left" || name == "w:start" ||
                      name == "w:bottom" || name == "w:right" || name == "w:end" ||
                      name == "w:insideH" || name == "w:insideV" || name == "w:tl2br" ||
                      name == "w:tr2bl";
    const bool margin_side = side && name != "w:insideH" && name != "w:insideV" &&
                             name != "w:tl2br" && name != "w:tr2bl";
    if (side && table_in("w:tblBorders")) {
      if (name != "w:tl2br" && name != "w:tr2bl")
        t.borders[docx_import::table_border_side(name)] = docx_import::direct_border(e);
      return true;
    }
    if (side && table_in("w:tcBorders")) {
      if (name != "w:insideH" && name != "w:insideV")
        t.cell.borders[docx_import::cell_border_side(name)] = docx_import::direct_border(e);
      return true;
    }
    if (margin_side && table_in("w:tblCellMar")) {
      t.default_margins[docx_import::cell_border_side(name)] = docx_import::cell_margin(e);
      return true;
    }
    if (margin_side && table_in("w:tcMar")) {
      t.cell.margins[docx_import::cell_border_side(name)] = docx_import::cell_margin(e);
      return true;
    }
    if (table_in("w:tcPr")) return docx_import::read_cell_property(t.cell, e);
    if (table_in("w:tblPr")) return docx_import::read_table_property(t.level, e);
    return false;
  }

  // A header table as Word draws it: its cells' text, widths, shading,
  // borders and alignment. Its pictures come before it.
  void table_end() {
    docx_import::Table t = std::move(*table_);
    table_.reset();
    table_in_.clear();
    Block block = std::move(t.level);
    // The style only decides the borders here: the header table is drawn
    // with what it says itself, in its line of the header (a floating
    // place is the body's).
    const std::string style = std::exchange(block.table_style, {});
    block.table_float.clear();
    block.kind = "table";
    std::vector<std::vector<docx_model::Cell>> all = t.head;
    all.insert(all.end(), t.body.begin(), t.body.end());
    std::vector<std::uint32_t> widths = docx_import::column_widths(t.grid, t.first_row);
    if (widths.size() == docx_export::grid_cols(all)) block.col_widths = std::move(widths);
    const bool drawn = std::any_of(t.borders.begin(), t.borders.end(),
                                   [](const std::string& b) { return !b.empty() && b != "nil"; });
    // Borders the table names (none of them drawn) win over its style's grid.
    const bool named = std::any_of(t.borders.begin(), t.borders.end(),
                                   [](const std::string& b) { return !b.empty(); });
    if (drawn)
      block.table_borders.assign(t.borders.begin(), t.borders.end());
    else
      block.border_color =
          !named && orvel_base::ascii_lower(style).find("grid") != std::string::npos ? "000000"
                                                                                     : "none";
    // Word's own cell margins where the table sets none: 0.08 in left and right.
    constexpr std::array<std::int32_t, 4> kWord = {0, 108, 0, 108};
    for (std::size_t i = 0; i < 4; ++i)
      if (t.default_margins[i] == -1) t.default_margins[i] = kWord[i];
    block.cell_margins.assign(t.default_margins.begin(), t.default_margins.end());
    block.head = std::move(t.head);
    block.rows = std::move(t.body);
    const bool shown = std::any_of(all.begin(), all.end(), [](const auto& row) {
      return std::any_of(row.begin(), row.end(), [](const docx_model::Cell& c) {
        return has_content(c.runs) || !c.blocks.empty() || !c.shade.empty() || !c.borders.empty();
      });
    });
    flush_pending();
    if (shown) result_.push_back(std::move(block));
  }

  // ---- text ----------------------------------------------------------------

  void text(std::string_view raw) {
    if (in_instr_) {
      instruction_ += text_of(raw);
    } else if (in_text_ && !suppressed()) {
      text_run(text_of(raw));
    }
  }

  void reference(std::string_view name) {
    if (in_instr_) {
      instruction_ += docx_import::general_ref(name);
    } else if (in_text_ && !suppressed()) {
      text_run(docx_import::general_ref(name));
    }
  }

  void symbol(const Event& e) {
    const std::optional<std::string> code = attr(e, "w:char");
    if (!code || suppressed()) return;
    const std::optional<std::string> font = attr(e, "w:font");
    std::optional<std::string> shown = docx_symbols::symbol(font.value_or(""), *code);
    if (shown) text_run(std::move(*shown));
  }

  // A run in the look of the run being read.
  Run styled_run() {
    const auto [context, fresh] = contexts_.try_emplace(style_id_);
    if (fresh) context->second = docx_import::run_context(in_.styles, style_id_, std::nullopt);
    return docx_import::run_in(in_.styles, context->second, state_, link_.has_value(), body_);
  }

  // A field of a known kind, in the look of the run that ends its code
  // (a page number set small and grey stays so).
  Run look_field_run(std::string kind) {
    Run run = styled_run();
    run.field = std::move(kind);
    return run;
  }

  void text_run(std::string text) {
    Run run = styled_run();
    run.text = std::move(text);
    if (docx_symbols::is_symbol_font(run.font)) {
      run.text = docx_symbols::symbol_text(run.text, run.font);
      run.font.clear();
    }
    if (link_) run.link = *link_;
    docx_import::push_run(runs_, std::move(run));
  }

  void hyperlink(const Event& e) {
    link_.reset();
    const std::optional<std::string> id = attr(e, "r:id");
    if (!id) return;
    if (const auto found = in_.rels.find(*id); found != in_.rels.end()) link_ = found->second;
  }

  // ---- complex fields --------------------------------------------------------

  bool suppressed() const {
    return std::find(fields_.begin(), fields_.end(), true) != fields_.end();
  }

  bool paragraph_has_field(std::string_view kind) const {
    return std::any_of(runs_.begin(), runs_.end(), [&](const Run& r) { return r.field == kind; });
  }

  void field_char(const Event& e) {
    const std::optional<std::string> type = attr(e, "w:fldCharType");
    if (!type) return;
    if (*type == "begin") {
      instruction_.clear();
      fields_.push_back(false);
    } else if (*type == "separate") {
      if (std::optional<std::string> kind = field_of(instruction_)) {
        runs_.push_back(look_field_run(std::move(*kind)));
        if (!fields_.empty()) fields_.back() = true;
      }
    } else if (*type == "end") {
      if (!fields_.empty()) {
        if (!fields_.back()) {
          std::optional<std::string> kind = field_of(instruction_);
          if (kind && !paragraph_has_field(*kind))
            runs_.push_back(look_field_run(std::move(*kind)));
        }
        fields_.pop_back();
      }
      instruction_.clear();
    }
  }

  // ---- pictures ------------------------------------------------------------

  static float emu_px(const std::optional<std::string>& value) {
    const std::optional<double> emu = value ? docx_shape::decimal(*value) : std::nullopt;
    return static_cast<float>(std::clamp(emu.value_or(0), 0.0, kMaxExtentEmu) / kEmuPerPx);
  }

  void extent(const Event& e) {
    width_ = emu_px(attr(e, "cx"));
    height_ = emu_px(attr(e, "cy"));
    extent_seen_ = true;
  }

  void alt_text(const Event& e) {
    std::optional<std::string> text = attr(e, "descr");
    if (!text) text = attr(e, "title");
    if (text && !docx_import::blank(*text))
      alt_ = std::move(*text);
    else
      alt_.reset();
  }

  // A picture's own link (on wp:docPr, and again on pic:cNvPr): the first
  // that names an address counts.
  void picture_link(const Event& e) {
    const std::optional<std::string> id = attr(e, "r:id");
    if (!id || picture_link_) return;
    if (const auto found = in_.rels.find(*id); found != in_.rels.end())
      picture_link_ = found->second;
  }

  void picture(const Event& e) {
    std::optional<std::string> id = attr(e, "r:embed");
    if (!id) id = attr(e, "r:id");
    if (!id) return;
    std::optional<std::pair<std::string, std::string>> loaded = in_.pictures(*id);
    if (!loaded) {
      may_crop_ = may_turn_ = false;
      return;
    }
    auto& [mime, data] = *loaded;
    if (!extent_seen_) width_ = height_ = 0;
    // Only metafiles carry a size of their own, and only metafiles and TIFF
    // get a preview: other pictures need not be decoded here.
    const bool metafile = mime == "image/x-emf" || mime == "image/x-wmf";
    std::optional<std::string> bytes;
    if (metafile || mime == "image/tiff") {
      auto decoded = orvel_base::base64::decode(data);
      if (decoded) bytes = std::move(decoded).value();
    }
    if (width_ <= 0 && height_ <= 0) {
      std::optional<docx_import::SizePx> size =
          bytes ? docx_import::metafile_size_px(mime, *bytes) : std::nullopt;
      width_ = size ? size->width : 0;
      height_ = size ? size->height : 0;
    }
    Block block;
    block.kind = "image";
    if (e.name == "v:imagedata") block.crop = docx_import::vml_crop(e);
    if (bytes) block.preview = docx_preview::document_preview(mime, *bytes, width_).value_or("");
    block.mime = std::move(mime);
    block.data = std::move(data);
    block.alt = alt_.value_or("");
    alt_.reset();
    // A picture is a link by its own a:hlinkClick, else by the link around it.
    block.link = picture_link_ ? *picture_link_ : link_.value_or("");
    picture_link_.reset();
    block.width_px = width_;
    block.height_px = height_;
    last_picture_ = pending_.size();
    pending_.push_back(std::move(block));
    may_crop_ = true;
    may_turn_ = e.name == "a:blip";
    extent_seen_ = false;
  }

  Block* last_picture() { return last_picture_ ? &pending_[*last_picture_] : nullptr; }

  void crop(const Event& e) {
    may_crop_ = false;
    Block* picture = last_picture();
    if (!picture) return;
    auto side = [&](std::string_view name) {
      const std::optional<std::string> value = attr(e, name);
      const std::int64_t n = value ? whole(*value).value_or(0) : 0;
      return static_cast<std::int32_t>(std::clamp(n, -kMostCrop, kMostCrop));
    };
    picture->crop = docx_model::usable_crop({side("l"), side("t"), side("r"), side("b")});
  }

  void turn(const Event& e) {
    may_turn_ = false;
    Block* picture = last_picture();
    if (!picture) return;
    const std::optional<std::string> rot = attr(e, "rot");
    std::int64_t angle = rot ? whole(orvel_base::trim(*rot)).value_or(0) : 0;
    angle %= kFullTurn;
    if (angle < 0) angle += kFullTurn;
    auto flag = [&](std::string_view name) {
      const std::optional<std::string> value = attr(e, name);
      return value && (*value == "1" || *value == "true");
    };
    const bool flip_h = flag("flipH");
    const bool flip_v = flag("flipV");
    if (angle == 0 && !flip_h && !flip_v)
      picture->turn.reset();
    else
      picture->turn = docx_model::Turn{static_cast<std::int32_t>(angle), flip_h, flip_v};
  }

  // ---- paragraphs and table rows -----------------------------------------

  static std::optional<float> spaced(std::optional<float> v) {
    if (v && std::isfinite(*v) && *v >= 0.05f) return v;
    return std::nullopt;
  }

  // Ends the table's cell. A cell of one paragraph with space around it
  // keeps that space, as a paragraph of its own: the space makes the row,
  // and so the header, as tall as Word draws it.
  void cell_end() {
    docx_import::Table& t = *table_;
    const std::size_t cells = t.row.size();
    t.end_cell(numbering_);
    const auto [before, after] = std::exchange(cell_space_, {});
    if (t.row.size() == cells + 1 && (before || after) && !t.row.back().runs.empty()) {
      docx_model::Cell& cell = t.row.back();
      Block paragraph;
      paragraph.kind = "p";
      paragraph.style = "Body";
      paragraph.align = cell.align;
      paragraph.runs = std::move(cell.runs);
      cell.runs.clear();
      paragraph.space_before_pt = before.value_or(0);
      paragraph.space_after_pt = after.value_or(0);
      cell.blocks.push_back(std::move(paragraph));
    }
  }

  void flush_pending() {
    for (Block& block : pending_) result_.push_back(std::move(block));
    pending_.clear();
    last_picture_.reset();
  }

  void paragraph_end() {
    std::vector<Run> runs = std::move(runs_);
    runs_.clear();
    if (table_depth_ > 0) {
      // A paragraph of the table's cell (a nested table's paragraphs among
      // them), with its alignment; blank ones are the cell's own space.
      if (!table_ || !has_content(runs)) return;
      const docx_styles::ParaProps props = own_.over(in_.styles.para_props(style_id_));
      docx_import::CurrentCell& cell = table_->cell;
      if (!cell.first_align) cell.first_align = props.align.value_or("");
      docx_import::CellParagraph paragraph;
      paragraph.runs = std::move(runs);
      paragraph.look.align = props.align.value_or("");
      paragraph.look.before_pt = spaced(props.before_pt);
      paragraph.look.after_pt = spaced(props.after_pt);
      if (cell.items.empty()) cell_space_ = {paragraph.look.before_pt, paragraph.look.after_pt};
      cell.items.emplace_back(std::move(paragraph));
      return;
    }
    // A paragraph of drawings is their line, kept or not.
    const bool drawn = std::exchange(drawn_, false) || !pending_.empty();
    flush_pending();
    if (drawn && !has_content(runs)) return;
    const docx_styles::ParaProps props = own_.over(in_.styles.para_props(style_id_));
    Block block;
    block.kind = "p";
    block.style = "Body";
    // The space around a paragraph makes the footer taller, and a footer
    // taller than the margin below the text pushes the text up: it is kept,
    // and so is an empty paragraph with space of its own (an empty one
    // without is taken for a leftover line).
    block.space_before_pt = spaced(props.before_pt);
    block.space_after_pt = spaced(props.after_pt);
    if (!has_content(runs)) {
      if (block.space_before_pt || block.space_after_pt) result_.push_back(std::move(block));
      return;
    }
    block.align = props.align.value_or("");
    block.tabs = docx_import::visible_tabs(props.tabs);
    for (const std::string& token : own_.kept) {
      if (!block.kept.empty()) block.kept += ';';
      block.kept += token;
    }
    block.runs = std::move(runs);
    block.rtl = props.bidi.value_or(false);
    result_.push_back(std::move(block));
  }

  const Inputs& in_;
  orvel_xml::Reader reader_;
  docx_import::BodyLook body_;
  std::unordered_map<std::string, docx_import::RunContext> contexts_;  // by paragraph style

  docx_styles::ParaProps own_;
  std::string style_id_;
  docx_import::RunState state_;
  bool in_run_ = false;
  bool drawn_ = false;  // the paragraph held a drawing
  bool in_text_ = false;
  bool in_instr_ = false;
  bool in_ppr_ = false;
  bool in_rpr_ = false;
  std::size_t table_depth_ = 0;

  std::vector<Run> runs_;                        // the paragraph's
  std::optional<docx_import::Table> table_;      // the open outermost table
  std::set<std::string, std::less<>> table_in_;  // its property elements open
  // The space around the open cell's first paragraph.
  std::pair<std::optional<float>, std::optional<float>> cell_space_;
  docx_import::Numbering numbering_ = docx_import::Numbering::read("");
  std::vector<Block> pending_;
  std::vector<Block> result_;

  std::vector<bool> fields_;  // per open complex field: its shown result is dropped
  std::string instruction_;
  std::optional<std::string> link_;

  float width_ = 0;
  float height_ = 0;
  bool extent_seen_ = false;
  std::optional<std::string> alt_;
  std::optional<std::string> picture_link_;
  std::optional<std::size_t> last_picture_;  // in pending_
  bool may_crop_ = false;
  bool may_turn_ = false;

  std::size_t covered_ = 0;  // drawings before this offset have been offered
};

}  // namespace

std::vector<Block> read(const Inputs& in) { return PartReader(in).run(); }

std::optional<std::string> field_of(std::string_view instruction) {
  std::size_t begin = 0;
  while (begin < instruction.size() && is_ascii_space(instruction[begin])) ++begin;
  std::size_t end = begin;
  while (end < instruction.size() && !is_ascii_space(instruction[end])) ++end;
  std::string word(instruction.substr(begin, end - begin));
  for (char& c : word)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  static const std::unordered_map<std::string, std::string> kinds = {
      {"PAGE", "page"}, {"NUMPAGES", "pages"}, {"SECTIONPAGES", "pages"}, {"DATE", "date"},
      {"TIME", "date"}, {"TITLE", "title"},    {"AUTHOR", "author"},      {"STYLEREF", "heading"}};
  const auto found = kinds.find(word);
  if (found == kinds.end()) return std::nullopt;
  return found->second;
}

}  // namespace orvel_docx::docx_furniture
