// The runs of one paragraph-like container: kept field groups, run-level
// content controls and bookmarks around them, and each run with its
// properties in the schema's order.
#include <array>
#include <charconv>
#include <cmath>
#include <utility>

#include "docx_common/marks.h"
#include "docx_export/state.h"
#include "docx_keep/properties.h"
#include "docx_model/validators.h"
#include "docx_sdt/sdt.h"
#include "docx_symbols/symbols.h"
#include "orvel_base/text.h"
#include "orvel_xml/reader.h"

namespace orvel_docx::docx_export {

using docx_model::xml_escape;

// Turns the runs of a paragraph-like container into WordprocessingML. runs_xml walks them in
// order, closing and opening kept fields, content controls and bookmarks as their keys change, and
// registers the relationship of an outside link. It hands a run that is not a picture to run_xml,
// which sets comment marks around what run_body builds from run_props and the run's content;
// append_run then joins plain neighbours with equal properties. WriteState is shared through the
// walk and holds the bookmark names and ids already used, the cross-reference targets and the
// losses to report, so runs must be written in document order.
std::string hyperlink_type() { return std::string(kRelType) + "hyperlink"; }

// An empty link matches no scheme and is refused, and so is "#name", a link inside the document,
// which run_body resolves through ws.xrefs instead.
bool link_ok(std::string_view link) {
  // The schemes a written link may carry; any other target is written as text.
  static constexpr std::array<std::string_view, 4> kSchemes = {
      "http:", "https:", "mailto:", "tel:"};
  // The limit counts the bytes of the whole link, fragment included.
  if (link.size() > 2048) return false;
  // A space or a control character in the fragment is written encoded.
  for (char c : link.substr(0, link.find('#')))
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
  std::string lower;
  // Eight bytes cover the longest scheme, "mailto:" with seven, so "MAILTO:x" is recognised
  // without lowering the whole link.
  for (char c : link.substr(0, 8)) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  for (auto s : kSchemes)
    if (lower.starts_with(s)) return true;
  return false;
}

// Returns what follows the first '#', with spaces and control bytes percent-encoded: "a b" gives
// "a%20b", the high half of 0x20 first. A '%' is copied as it stands, so an already encoded
// fragment is not encoded twice. No '#' and nothing after it both give an empty string.
std::string link_fragment(std::string_view link) {
  const std::size_t hash = link.find('#');
  if (hash == std::string_view::npos) return {};
  std::string out;
  for (char c : link.substr(hash + 1)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte != 0x7f) {
      out += c;
      continue;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  }
  return out;
}

// The part a relationship carries, without the fragment, which run_body writes as w:anchor. A '#'
// with nothing after it stays in the target, since no anchor will be written for it.
std::string link_target(std::string_view link) {
  const std::size_t hash = link.find('#');
  if (hash == std::string_view::npos || hash + 1 == link.size()) return std::string(link);
  return std::string(link.substr(0, hash));
}

// Joins the two halves again with the fragment encoded; a link without a fragment comes back
// unchanged.
std::string whole_link(std::string_view link) {
  const std::string fragment = link_fragment(link);
  return fragment.empty() ? std::string(link) : link_target(link) + "#" + fragment;
}

namespace {

// run_props calls this between its own elements, so that a kept property lands at its place in the
// schema's order.
std::string kept(const model::Run& run, std::initializer_list<std::string_view> names) {
  return docx_keep::xml(run.kept, 0, names);
}

}  // namespace

std::string w3cdtf_or_fallback(std::string_view date) {
  // YYYY-MM-DDThh:mm:ss[.fff]Z: Word refuses a change dated otherwise.
  const auto digits = [&](std::size_t from, std::size_t n) {
    // The length is tested before any byte is read, so the check cannot index past the end.
    if (date.size() < from + n) return false;
    for (std::size_t i = from; i < from + n; ++i)
      if (date[i] < '0' || date[i] > '9') return false;
    return true;
  };
  bool ok = date.size() >= 20 && date.size() <= 30 && digits(0, 4) && date[4] == '-' &&
            digits(5, 2) && date[7] == '-' && digits(8, 2) && date[10] == 'T' && digits(11, 2) &&
            date[13] == ':' && digits(14, 2) && date[16] == ':' && digits(17, 2) &&
            date.back() == 'Z';
  // Beyond 20 characters there must be a '.' at index 19 and at least one digit before the Z. With
  // ".123Z" the length is 24, so digits(20, 3) checks the three decimals.
  if (ok && date.size() > 20)
    ok = date[19] == '.' && date.size() > 21 && digits(20, date.size() - 21);
  // The fallback is a constant and not the clock, so the same document gives the same bytes
  // whenever it is written.
  return ok ? std::string(date) : std::string("2026-01-01T00:00:00Z");
}

// The three tags are checked one by one, so a refused tag drops its own attribute and leaves the
// others. They are written without escaping and rely on lang_tag_ok for that. With none left the
// result is empty, not an empty element.
std::string lang_xml(std::string_view lang, std::string_view east_asia, std::string_view bidi) {
  std::string attrs;
  for (const auto& [name, tag] :
       {std::pair{"w:val", lang}, std::pair{"w:eastAsia", east_asia}, std::pair{"w:bidi", bidi}}) {
    if (!docx_model::lang_tag_ok(tag)) continue;
    attrs += ' ';
    attrs += name;
    attrs += "=\"";
    attrs += tag;
    attrs += '"';
  }
  return attrs.empty() ? attrs : "<w:lang" + attrs + "/>";
}

std::string fonts_xml(std::string_view font, std::string_view east_asia, std::string_view cs,
                      std::string_view hint) {
  const bool own_cs = docx_model::font_name_ok(cs);
  std::string attrs;
  const auto add = [&](std::string_view name, std::string_view value) {
    attrs += ' ';
    attrs += name;
    attrs += "=\"";
    attrs += xml_escape(value);
    attrs += '"';
  };
  if (!font.empty()) {
    add("w:ascii", font);
    add("w:hAnsi", font);
  }
  if (docx_model::font_name_ok(east_asia)) add("w:eastAsia", east_asia);
  // Complex-script text falls back to the main font when it has no accepted one of its own:
  // "Arial" alone fills ascii, hAnsi and cs. East Asian text has no such fallback.
  if (own_cs || !font.empty()) add("w:cs", own_cs ? cs : font);
  if (docx_model::font_hint_ok(hint)) add("w:hint", hint);
  return attrs.empty() ? attrs : "<w:rFonts" + attrs + "/>";
}

// The order of the appends is the order of the elements in w:rPr, which the schema fixes, so a new
// property must go in at its schema place and not at the end. A false flag writes nothing, which
// leaves the value to the style. A run with no properties gives an empty string.
std::string run_props(const model::Run& run) {
  std::string p;
  // A font named by the run wins over the monospace default.
  const std::string font = !run.font.empty() ? run.font : (run.mono ? "Consolas" : "");
  p += fonts_xml(font, run.font_east_asia, run.font_cs, run.font_hint);
  if (run.b) p += "<w:b/>";
  p += kept(run, {"bCs"});
  if (run.i) p += "<w:i/>";
  p += kept(run, {"iCs"});
  if (run.caps)
    p += "<w:caps/>";
  else if (run.small_caps)
    p += "<w:smallCaps/>";
  if (run.strike) p += "<w:strike/>";
  p += kept(run, {"dstrike", "outline", "shadow", "emboss", "imprint"});
  if (run.no_proof) p += "<w:noProof/>";
  p += kept(run, {"snapToGrid"});
  if (run.hidden) p += "<w:vanish/>";
  p += kept(run, {"webHidden"});
  // Word refuses a colour that is not six hexadecimal digits or "auto".
  const bool linked = link_ok(run.link) && !run.link_own_look;
  // The run's own colour comes before the link colour. If that own colour is malformed, no colour
  // is written, and the link colour does not step in.
  const std::string color = !run.color.empty() ? run.color : (linked ? "C23049" : "");
  if (color == "auto")
    p += R"(<w:color w:val="auto"/>)";
  else if (docx_model::hex_colour_ok(color))
    p += R"(<w:color w:val=")" + docx_model::hex_colour_upper(color) + R"("/>)";
  p += kept(run, {"kern", "position"});
  // Complex-script text has the run's size unless the run keeps one of its
  // own. A right-to-left run's size is its complex-script one, beside which
  // it may keep a Latin size of its own.
  const bool rtl_sized = run.rtl && !kept(run, {"sz"}).empty();
  // When a right-to-left run keeps a Latin size, size_pt is its complex-script size, so a kept
  // szCs is set aside in favour of it.
  const std::string size_cs = rtl_sized ? std::string() : kept(run, {"szCs"});
  bool sized = false;
  if (run.size_pt > 0 && std::isfinite(run.size_pt)) {
    // Word counts sizes in half-points: 10.5 pt becomes 21. The value is capped at 3276, and a
    // size that rounds to 0 counts as no size.
    const std::int64_t h = std::min<std::int64_t>(round_i(run.size_pt * 2.0f), 3276);
    if (h > 0) {
      const std::string v = std::to_string(h);
      // A 12 pt run with nothing kept gets 24 for both sz and szCs. A right-to-left 14 pt run with
      // a kept sz writes that sz and 28 for szCs.
      p += rtl_sized ? kept(run, {"sz"}) : R"(<w:sz w:val=")" + v + R"("/>)";
      p += size_cs.empty() ? R"(<w:szCs w:val=")" + v + R"("/>)" : size_cs;
      sized = true;
    }
  }
  // Without a usable size_pt the kept size still goes out, at the same place in the order.
  if (!sized) p += rtl_sized ? kept(run, {"sz"}) : size_cs;
  if (run.u || linked) p += R"(<w:u w:val="single"/>)";
  p += kept(run, {"effect", "bdr"});
  // The highlight is written as shading because w:highlight takes a fixed set of colour names,
  // while a fill takes any hexadecimal colour.
  if (docx_model::hex_colour_ok(run.highlight))
    p += R"(<w:shd w:val="clear" w:color="auto" w:fill=")" +
         docx_model::hex_colour_upper(run.highlight) + R"("/>)";
  // A run flagged both ways is written as superscript.
  if (run.sup)
    p += R"(<w:vertAlign w:val="superscript"/>)";
  else if (run.sub)
    p += R"(<w:vertAlign w:val="subscript"/>)";
  if (run.rtl) p += "<w:rtl/>";
  p += kept(run, {"em"});
  p += lang_xml(run.lang, run.lang_east_asia, run.lang_bidi);
  p += kept(run, {"specVanish", "oMath", "w14:ligatures", "w14:numForm", "w14:numSpacing",
                  "w14:stylisticSets", "w14:cntxtAlts"});
  return p.empty() ? p : "<w:rPr>" + p + "</w:rPr>";
}

// OMML written back verbatim only when it is plainly math: one m:oMath with
// nothing but m: elements, no attributes on the root, no declarations, read
// with namespaces on against the math namespace alone so no prefix can be
// bound to something else.
bool omml_is_ours(std::string_view omml) {
  // The two tags alone take 19 bytes, so the minimum of 20 asks for some content and keeps start
  // and end from overlapping. Matching the bare opening tag also refuses attributes on the root.
  if (omml.size() < 20 || !omml.starts_with("<m:oMath>") || !omml.ends_with("</m:oMath>"))
    return false;
  const std::string wrapped =
      R"(<r xmlns:m="http://schemas.openxmlformats.org/officeDocument/2006/math">)" +
      std::string(omml) + "</r>";
  orvel_xml::Reader reader(wrapped, {.max_depth = 64});
  // Counts open elements with the wrapper included, so depth 0 at a start means the wrapper, which
  // is exempt from the prefix check, and the end of input must find it back at 0.
  std::size_t depth = 0;
  for (;;) {
    const auto& e = reader.next();
    switch (e.kind) {
      case orvel_xml::Kind::eof:
        return depth == 0;
      case orvel_xml::Kind::start:
      case orvel_xml::Kind::empty:
        if (depth == 0) {
          if (e.kind == orvel_xml::Kind::start) ++depth;
          break;  // the wrapper
        }
        if (e.prefix != "m") return false;
        // OMML attributes only, and "xml:space" on the text of a run (the
        // page writes it); xmlns declarations are refused.
        for (const auto& a : e.attributes)
          if (a.prefix != "m" && !(a.name == "xml:space" && e.name == "m:t" &&
                                   (a.value == "preserve" || a.value == "default")))
            return false;
        if (e.kind == orvel_xml::Kind::start) ++depth;
        break;
      case orvel_xml::Kind::end:
        --depth;
        break;
      case orvel_xml::Kind::text:
      case orvel_xml::Kind::ref:
        break;
      default:
        return false;  // comments, PIs, CDATA, declarations, errors
    }
  }
}

namespace {

// The run itself, without its comment marks.
std::string run_body(WriteState& ws, const model::Run& run,
                     const std::optional<std::string>& relationship_id) {
  // The order of these tests is the priority when a run carries several kinds of content: break,
  // note, cross-reference, citation, field, equation, text. A cross-reference without an
  // instruction falls through to the later kinds.
  if (run.br) return "<w:r><w:br/></w:r>";
  // "f:12" refers to footnote 12; any other prefix before the colon makes an endnote. A leading
  // '+' is stripped because from_chars does not take one. A number that is empty, too large or
  // followed by other characters, as in "f:3a", gives no run at all.
  if (const std::size_t colon = run.note_id.find(':'); colon != std::string::npos) {
    std::string_view digits = std::string_view(run.note_id).substr(colon + 1);
    if (digits.starts_with('+')) digits.remove_prefix(1);
    std::uint32_t n = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size()) return {};
    const bool foot = run.note_id.substr(0, colon) == "f";
    const std::string id = std::to_string(n);
    return foot
               ? R"(<w:r><w:rPr><w:rStyle w:val="FootnoteReference"/></w:rPr><w:footnoteReference w:id=")" +
                     id + R"("/></w:r>)"
               : R"(<w:r><w:rPr><w:rStyle w:val="EndnoteReference"/></w:rPr><w:endnoteReference w:id=")" +
                     id + R"("/></w:r>)";
  }
  if (!run.xref.empty()) {
    if (auto instruction = xref_instruction(ws, run))
      return run_field(run_props(run), *instruction, xml_escape(run.text));
  }
  if (!run.cite.empty()) return cite_field(run);
  if (!run.field.empty()) return simple_field(run);
  if (!run.omml.empty() || !run.math.empty()) {
    // The check wants the opening tag at the very first byte, so surrounding white space goes
    // first.
    const std::string_view omml = orvel_base::trim_white_space(run.omml);
    if (omml_is_ours(omml)) return std::string(omml);
    // A loss is reported only when there was OMML to lose; a run with math alone writes it as text
    // without a report.
    if (!run.omml.empty()) ws.lose("equation kept from Word");
    return R"(<w:r><w:t xml:space="preserve">)" + xml_escape(run.math) + "</w:t></w:r>";
  }

  // A text run. Its change is one the review pass packed: kind, number,
  // author and date; anything else is no change.
  std::vector<std::string_view> change;
  // Splits at the separator bytes. An empty change gives one empty piece, which fails the test for
  // four below.
  for (std::size_t start = 0;;) {
    const std::size_t at = run.change.find('\x01', start);
    change.push_back(std::string_view(run.change).substr(start, at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  std::uint32_t number = 0;
  // Ten digits can exceed 32 bits: 4294967295 is accepted, while 9999999999 overflows in
  // from_chars and the run is written as unchanged text.
  const bool changed =
      change.size() == 4 && (change[0] == "ins" || change[0] == "del") && !change[1].empty() &&
      change[1].size() <= 10 &&
      change[1].find_first_not_of("0123456789") == std::string_view::npos &&
      std::from_chars(change[1].data(), change[1].data() + change[1].size(), number).ec ==
          std::errc();
  const bool deleted = changed && change[0] == "del";
  std::string body;
  // Text inside w:del has to be w:delText.
  const std::string_view tag = deleted ? "w:delText" : "w:t";
  std::size_t start = 0;
  const auto text = [&](std::string_view piece) {
    body += "<" + std::string(tag) + R"( xml:space="preserve">)" + xml_escape(piece) + "</" +
            std::string(tag) + ">";
  };
  // Tabs have an element of their own, so "a\tb" becomes text, w:tab, text.
  for (;;) {
    const std::size_t tab = run.text.find('\t', start);
    const std::string_view piece = std::string_view(run.text).substr(start, tab - start);
    // A font's own code that stands for no character (Word's symbol of a
    // font without a character table) goes back as the symbol it was.
    std::size_t from = 0;
    bool symbols = false;
    // Looks for the UTF-8 bytes of U+F000 to U+F0BF: EF 82 B7 gives (2 << 6 | 0x37) + 0xF000 =
    // F0B7. A run without a font is skipped, since w:sym has to name one. The bound keeps all
    // three bytes inside the piece.
    for (std::size_t at = 0; !run.font.empty() && at + 3 <= piece.size(); ++at) {
      const auto b = [&](std::size_t k) { return static_cast<unsigned char>(piece[at + k]); };
      if (b(0) != 0xEF) continue;
      const std::uint32_t code = ((b(1) & 0x0Fu) << 6 | (b(2) & 0x3Fu)) + 0xF000u;
      if (b(1) < 0x80 || b(1) > 0x82 || (b(2) & 0xC0) != 0x80 || !docx_symbols::control_code(code))
        continue;
      // The text before the symbol is written first to keep the order.
      if (at > from) text(piece.substr(from, at - from));
      char hex[8];
      std::snprintf(hex, sizeof hex, "%04X", code);
      body += R"(<w:sym w:font=")" + xml_escape(run.font) + R"(" w:char=")" + hex + R"("/>)";
      symbols = true;
      from = at + 3;
      at += 2;
    }
    // A piece without symbols is written even when empty, so an empty run still has its text
    // element; after a closing symbol nothing is left to write.
    if (!symbols || from < piece.size()) text(piece.substr(from));
    if (tab == std::string::npos) break;
    body += "<w:tab/>";
    start = tab + 1;
  }
  std::string out = "<w:r>" + run_props(run) + body + "</w:r>";
  // A change holds runs only, so a linked changed run is the change inside
  // the link (a link inside a change is dropped by readers, text and all).
  if (changed) {
    const std::string kind = deleted ? "del" : "ins";
    out = "<w:" + kind + R"( w:id=")" + std::to_string(number) + R"(" w:author=")" +
          xml_escape(change[2]) + R"(" w:date=")" + w3cdtf_or_fallback(change[3]) + R"(">)" + out +
          "</w:" + kind + ">";
  }
  // The relationship holds the address and w:anchor the fragment. A "#name" link has no
  // relationship and is looked up without its '#'; if ws.xrefs does not know the name, the run
  // stays unlinked.
  if (relationship_id) {
    const std::string fragment = link_fragment(run.link);
    out = R"(<w:hyperlink r:id=")" + *relationship_id + '"' +
          (fragment.empty() ? "" : R"( w:anchor=")" + xml_escape(fragment) + '"') + ">" + out +
          "</w:hyperlink>";
  } else if (run.link.starts_with('#')) {
    // A link to a paragraph of the document goes to its bookmark.
    if (const auto target = ws.xrefs.find(run.link.substr(1)); target != ws.xrefs.end())
      out = R"(<w:hyperlink w:anchor=")" + target->second.name + R"(" w:history="1">)" + out +
            "</w:hyperlink>";
  }
  return out;
}

}  // namespace

std::string run_xml(WriteState& ws, const model::Run& run,
                    const std::optional<std::string>& relationship_id) {
  // Comment marks stand around a run of any kind, so a range on a field,
  // picture or break keeps its start and its reference.
  auto [before, after] = comment_marks(ws, run);
  return before + run_body(ws, run, relationship_id) + after;
}

// Appends a run, merging it into the one before when both are plain and have the same properties:
// "a" then "b" become one w:r with the text "ab". join.end is the length of the output after the
// last plain run, so a bookmark, field end or picture written since then makes the lengths differ
// and prevents a merge across it.
void append_run(std::string& out, const std::string& run, RunJoin& join) {
  constexpr std::string_view kOpen = "<w:r>", kText = R"(<w:t xml:space="preserve">)",
                             kClose = "</w:t></w:r>";
  const std::string_view r = run;
  const std::size_t text = r.find(kText);
  // Plain text: the run's properties, then text and tabs alone.
  bool plain = r.starts_with(kOpen) && r.ends_with(kClose) && text != std::string_view::npos &&
               r.find("<w:", kOpen.size()) == (r.starts_with("<w:r><w:rPr>") ? 5 : text);
  const std::string_view props =
      plain ? r.substr(kOpen.size(), text - kOpen.size()) : std::string_view();
  // The properties must end right before the text; anything between them, such as a leading
  // symbol, rules the run out.
  if (plain && props.starts_with("<w:rPr>") && !props.ends_with("</w:rPr>")) plain = false;
  // Text is escaped, so a '<' found here begins a tag. Only text ends, text starts and tabs may
  // follow.
  for (std::size_t at = r.find('<', text + kText.size()); plain && at < r.size() - kClose.size();
       at = r.find('<', at + 1)) {
    const std::string_view tag = r.substr(at);
    if (!tag.starts_with("</w:t>") && !tag.starts_with("<w:tab/>") && !tag.starts_with(kText))
      plain = false;
  }
  if (plain && join.end == out.size() && join.props == props) {
    // Cuts the closing tags of the earlier run and continues with the new run's text, which brings
    // its own closing tags.
    out.resize(out.size() - kClose.size());
    out += r.substr(text + kText.size());
  } else {
    out += run;
  }
  // npos cannot equal the output's length, so a run that is not plain blocks the next merge.
  join.end = plain ? out.size() : std::string::npos;
  join.props = plain ? std::string(props) : std::string();
}

std::string runs_xml(WriteState& ws, const std::vector<model::Run>& runs, Rels& rels,
                     std::int64_t max_width, bool bold) {
  std::string out;
  RunJoin join;
  std::optional<std::string> group, control;
  std::string refused_group;
  bool suppressed = false;
  std::string mark;
  bool mark_seen = false;
  std::uint32_t open_mark = 0;
  constexpr std::string_view kEnd = R"(<w:r><w:fldChar w:fldCharType="end"/></w:r>)";
  for (const model::Run& run : runs) {
    const std::optional<std::string> sdt =
        run.sdt.empty() ? std::nullopt : std::optional<std::string>(run.sdt);
    // A field lies inside its content control, so it is closed before the control changes, even if
    // the next run belongs to the same group; that run then opens the group afresh.
    if (group && (run.fld != *group || sdt != control)) {
      out += kEnd;
      group.reset();
    }
    // If clean refuses the control's properties, `control` stays empty and the runs are written
    // without a wrapper.
    if (sdt != control) {
      if (control) out += kSdtClose;
      control.reset();
      if (sdt) {
        if (auto cleaned = docx_sdt::clean(run.sdt_pr)) {
          out += sdt_open(*cleaned);
          control = sdt;
        } else {
          ws.lose("content control");
        }
      }
    }
    // mark_seen lets the first run through even though its mark may equal the empty start value.
    if (!mark_seen || run.mark != mark) {
      if (open_mark) out += R"(<w:bookmarkEnd w:id=")" + std::to_string(open_mark) + R"("/>)";
      open_mark = 0;
      mark = run.mark;
      mark_seen = true;
      // A bookmark name may stand once in a document, so a name already in ws.marks gets no second
      // bookmark. Ids are counted up before use, which leaves 0 to mean that none is open.
      if (mark_name_ok(mark) && ws.marks.insert(mark).second) {
        open_mark = ++ws.mark_id;
        out += R"(<w:bookmarkStart w:id=")" + std::to_string(open_mark) + R"(" w:name=")" + mark +
               R"("/>)";
      }
    }
    if (!run.fld.empty() && !group) {
      bool suppress = false;
      if (auto opening = open_field_group(run, suppress)) {
        out += *opening;
        group = run.fld;
        suppressed = suppress;
      } else if (run.fld != refused_group) {
        // The group's later runs try again, but it is one field lost.
        ws.lose("field kept from Word");
        refused_group = run.fld;
      }
    }
    // Of a suppressed group just the opening and the end are written. The skip comes after the
    // control and bookmark steps, so those still open and close at the right run.
    if (suppressed && group && run.fld == *group) continue;
    if (run.picture) {
      out += picture_run(ws, run, rels, max_width);
      continue;
    }
    std::optional<std::string> rid;
    // A refused link leaves rid empty, and the run's text is written all the same.
    if (!run.link.empty() && link_ok(run.link))
      rid = rels.add(hyperlink_type(), link_target(run.link), true);
    // Bold asked for by the caller is set on a copy, as the model is const here.
    if (bold && !run.b) {
      model::Run copy = run;
      copy.b = true;
      append_run(out, run_xml(ws, copy, rid), join);
    } else {
      append_run(out, run_xml(ws, run, rid), join);
    }
  }
  // What is still open after the last run is closed here, the field before the control that holds
  // it.
  if (group) out += kEnd;
  if (control) out += kSdtClose;
  if (open_mark) out += R"(<w:bookmarkEnd w:id=")" + std::to_string(open_mark) + R"("/>)";
  return out;
}

}  // namespace orvel_docx::docx_export
