#include "docx_furniture/read.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "docx_common/attributes.h"
#include "docx_common/escape.h"
#include "docx_model/chars.h"
#include "docx_model/validators.h"
#include "docx_preview/preview.h"
#include "docx_shape/tree.h"
#include "docx_styles/props.h"
#include "docx_symbols/symbols.h"
#include "docx_text/paragraph_block.h"
#include "docx_text/runs.h"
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

Run field_run(std::string kind) {
  Run run;
  run.field = std::move(kind);
  return run;
}

Run tab_run() {
  Run run;
  run.text = "\t";
  return run;
}

bool lone_tab(const Run& run) { return run.text == "\t" && !run.br && run.field.empty(); }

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

  // A w:fldSimple of a known kind becomes a field run; its shown result is
  // not read.
  bool simple_field(const Event& e) {
    const std::optional<std::string> instr = attr(e, "w:instr");
    std::optional<std::string> kind = instr ? field_of(*instr) : std::nullopt;
    if (!kind) return false;
    runs_.push_back(field_run(std::move(*kind)));
    return true;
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
      if (start) ++table_depth_;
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
      if (table_depth_ > 0) --table_depth_;
    } else if (name == "w:instrText") {
      in_instr_ = false;
    } else if (name == "w:hyperlink") {
      link_.reset();
    } else if (name == "w:tc") {
      if (table_depth_ == 1) cell_end();
    } else if (name == "w:tr") {
      if (table_depth_ == 1) row_end();
    }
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

  void flush_pending() {
    for (Block& block : pending_) result_.push_back(std::move(block));
    pending_.clear();
    last_picture_.reset();
  }

  void paragraph_end() {
    std::vector<Run> runs = std::move(runs_);
    runs_.clear();
    if (table_depth_ > 0) {
      if (!row_.empty() && !runs.empty() && !lone_tab(row_.back())) row_.push_back(break_run());
      for (Run& run : runs) row_.push_back(std::move(run));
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
    const auto spaced = [](std::optional<float> v) -> std::optional<float> {
      if (v && std::isfinite(*v) && *v >= 0.05f) return *v;
      return std::nullopt;
    };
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

  void cell_end() {
    while (!row_.empty() && row_.back().br) row_.pop_back();
    row_.push_back(tab_run());
  }

  void row_end() {
    while (!row_.empty() && (row_.back().br || lone_tab(row_.back()))) row_.pop_back();
    if (has_content(row_) || !pending_.empty()) {
      flush_pending();
      Block block;
      block.kind = "p";
      block.style = "Body";
      block.runs = std::move(row_);
      result_.push_back(std::move(block));
    }
    row_.clear();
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

  std::vector<Run> runs_;  // the paragraph's
  std::vector<Run> row_;   // the table row's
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
