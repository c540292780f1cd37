/*
 * Keeps Word properties as short text tokens, such as "outline" or "em=dot", and writes them back
 * as XML. One constant table drives both ways: it ties a key to its element, its permitted values
 * and the contexts it may stand in. Reading a tag puts at most one token per key into the caller's
 * list. Stored text, with tokens joined by ";", is filtered again by the same checks before any
 * XML is made from it, and the elements come out in the order the caller's keys give. List markers
 * use the same path with two fixed key lists.
 */
#include "docx_keep/properties.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

#include "docx_common/attributes.h"
#include "docx_model/validators.h"

namespace orvel_docx::docx_keep {
namespace {

// Each context is one bit, so an entry can name several at once, as snapToGrid does for runs and
// paragraphs. The group number is the shift, and allowed tests the same bit.
constexpr unsigned kRunBit = 1u << kRunGroup;
constexpr unsigned kParaBit = 1u << kParagraphGroup;
constexpr unsigned kCellBit = 1u << kCellGroup;
constexpr unsigned kSectionBit = 1u << kSectionGroup;
constexpr unsigned kRowBit = 1u << kRowGroup;
constexpr unsigned kTableBit = 1u << kTableGroup;

using W = std::string_view;

// The word lists are compared exactly, including case: "underDot" is accepted and "underdot" is
// not.
constexpr std::array<W, 5> kEm = {"none", "dot", "comma", "circle", "underDot"};
constexpr std::array<W, 7> kEffect = {"none",      "lights",  "blinkBackground", "sparkle",
                                      "antsBlack", "antsRed", "shimmer"};
constexpr std::array<W, 16> kLigatures = {"none",
                                          "standard",
                                          "contextual",
                                          "historical",
                                          "discretional",
                                          "standardContextual",
                                          "standardHistorical",
                                          "contextualHistorical",
                                          "standardDiscretional",
                                          "contextualDiscretional",
                                          "historicalDiscretional",
                                          "standardContextualHistorical",
                                          "standardContextualDiscretional",
                                          "standardHistoricalDiscretional",
                                          "contextualHistoricalDiscretional",
                                          "all"};
constexpr std::array<W, 3> kNumForm = {"default", "lining", "oldStyle"};
constexpr std::array<W, 3> kNumSpacing = {"default", "proportional", "tabular"};
constexpr std::array<W, 5> kTextAlignment = {"top", "center", "baseline", "bottom", "auto"};

// Word's border line styles, the value of a border's w:val.
constexpr const auto& kBorders = docx_model::kBorderValues;
constexpr std::array<W, 3> kHRule = {"auto", "exact", "atLeast"};
constexpr std::array<W, 6> kWrap = {"auto", "notBeside", "around", "tight", "through", "none"};
constexpr std::array<W, 3> kAnchor = {"text", "margin", "page"};
constexpr std::array<W, 5> kXAlign = {"left", "center", "right", "inside", "outside"};
constexpr std::array<W, 6> kYAlign = {"inline", "top", "center", "bottom", "inside", "outside"};
constexpr std::array<W, 3> kDropCap = {"none", "drop", "margin"};
constexpr std::array<W, 4> kSpacingType = {"dxa", "nil", "pct", "auto"};
constexpr std::array<W, 4> kGridType = {"default", "lines", "linesAndChars", "snapToChars"};

constexpr Attr on(W name) { return {name, Kind::on_off, 0, {}}; }
// The bound means the largest value for unsigned numbers, the largest distance from zero for
// signed ones and the exact length for bits. Colours ignore it, which is why they pass 0.
constexpr Attr num(W name, Kind kind, long long bound) { return {name, kind, bound, {}}; }
template <std::size_t N>
constexpr Attr one(W name, const std::array<W, N>& words) {
  return {name, Kind::one_of, 0, words};
}

// The order of an attribute table is also the order in which read_attribute_list writes the
// pieces, whatever order the tag had, so equal tags give equal tokens.
constexpr std::array<Attr, 6> kBdr = {one("val", kBorders),
                                      num("sz", Kind::signed_bound, 96),
                                      num("space", Kind::signed_bound, 31),
                                      num("color", Kind::colour, 0),
                                      on("shadow"),
                                      on("frame")};
constexpr std::array<Attr, 15> kFramePr = {num("w", Kind::unsigned_max, 1000000),
                                           num("h", Kind::unsigned_max, 1000000),
                                           one("hRule", kHRule),
                                           num("hSpace", Kind::unsigned_max, 1000000),
                                           num("vSpace", Kind::unsigned_max, 1000000),
                                           one("wrap", kWrap),
                                           one("hAnchor", kAnchor),
                                           one("vAnchor", kAnchor),
                                           num("x", Kind::signed_bound, 1000000),
                                           one("xAlign", kXAlign),
                                           num("y", Kind::signed_bound, 1000000),
                                           one("yAlign", kYAlign),
                                           one("dropCap", kDropCap),
                                           num("lines", Kind::unsigned_max, 10),
                                           on("anchorLock")};
constexpr std::array<Attr, 2> kTblCellSpacing = {num("w", Kind::signed_bound, 31680),
                                                 one("type", kSpacingType)};
// The first attribute is a string of exactly 12 characters, each 0 or 1, such as "100000000000";
// the others are single switches.
constexpr std::array<Attr, 13> kCnfStyle = {num("val", Kind::bits, 12),
                                            on("firstRow"),
                                            on("lastRow"),
                                            on("firstColumn"),
                                            on("lastColumn"),
                                            on("oddVBand"),
                                            on("evenVBand"),
                                            on("oddHBand"),
                                            on("evenHBand"),
                                            on("firstRowFirstColumn"),
                                            on("firstRowLastColumn"),
                                            on("lastRowFirstColumn"),
                                            on("lastRowLastColumn")};
constexpr std::array<Attr, 2> kPaperSrc = {num("first", Kind::unsigned_max, 65535),
                                           num("other", Kind::unsigned_max, 65535)};
constexpr std::array<Attr, 3> kDocGrid = {one("type", kGridType),
                                          num("linePitch", Kind::signed_bound, 1000000),
                                          num("charSpace", Kind::signed_bound, 100000000)};

// An on/off entry needs neither bound nor word list: its token is the bare key for on and the key
// with "=0" for off.
constexpr Entry flag(W key, W element, unsigned contexts) {
  return {key, element, Kind::on_off, 0, {}, {}, contexts};
}
template <std::size_t N>
constexpr Entry words(W key, W element, const std::array<W, N>& list, unsigned contexts) {
  return {key, element, Kind::one_of, 0, list, {}, contexts};
}
template <std::size_t N>
constexpr Entry attrs(W key, W element, const std::array<Attr, N>& list, unsigned contexts) {
  return {key, element, Kind::attribute_list, 0, {}, list, contexts};
}

// The kept-property table, in its stored order.
constexpr std::array<Entry, 40> kTable = {
    flag("dstrike", "w:dstrike", kRunBit),
    Entry{"position", "w:position", Kind::signed_bound, 100000, {}, {}, kRunBit},
    attrs("bdr", "w:bdr", kBdr, kRunBit),
    flag("outline", "w:outline", kRunBit),
    flag("shadow", "w:shadow", kRunBit),
    flag("emboss", "w:emboss", kRunBit),
    flag("imprint", "w:imprint", kRunBit),
    flag("specVanish", "w:specVanish", kRunBit),
    words("em", "w:em", kEm, kRunBit),
    words("effect", "w:effect", kEffect, kRunBit),
    flag("oMath", "w:oMath", kRunBit),
    flag("suppressAutoHyphens", "w:suppressAutoHyphens", kParaBit),
    attrs("framePr", "w:framePr", kFramePr, kParaBit),
    attrs("tblCellSpacing", "w:tblCellSpacing", kTblCellSpacing, kTableBit | kRowBit),
    flag("bCs", "w:bCs", kRunBit),
    flag("iCs", "w:iCs", kRunBit),
    flag("webHidden", "w:webHidden", kRunBit),
    flag("snapToGrid", "w:snapToGrid", kRunBit | kParaBit),
    Entry{"kern", "w:kern", Kind::unsigned_max, 100000, {}, {}, kRunBit},
    Entry{"szCs", "w:szCs", Kind::unsigned_max, 3276, {}, {}, kRunBit},
    Entry{"sz", "w:sz", Kind::unsigned_max, 3276, {}, {}, kRunBit},
    words("w14:ligatures", "w14:ligatures", kLigatures, kRunBit),
    words("w14:numForm", "w14:numForm", kNumForm, kRunBit),
    words("w14:numSpacing", "w14:numSpacing", kNumSpacing, kRunBit),
    Entry{"w14:stylisticSets", "w14:stylisticSets", Kind::stylistic_sets, 0, {}, {}, kRunBit},
    flag("w14:cntxtAlts", "w14:cntxtAlts", kRunBit),
    flag("kinsoku", "w:kinsoku", kParaBit),
    flag("wordWrap", "w:wordWrap", kParaBit),
    flag("overflowPunct", "w:overflowPunct", kParaBit),
    flag("topLinePunct", "w:topLinePunct", kParaBit),
    flag("autoSpaceDE", "w:autoSpaceDE", kParaBit),
    flag("autoSpaceDN", "w:autoSpaceDN", kParaBit),
    flag("adjustRightInd", "w:adjustRightInd", kParaBit),
    flag("mirrorIndents", "w:mirrorIndents", kParaBit),
    words("textAlignment", "w:textAlignment", kTextAlignment, kParaBit),
    attrs("cnfStyle", "w:cnfStyle", kCnfStyle, kParaBit | kCellBit),
    flag("formProt", "w:formProt", kSectionBit),
    flag("noEndnote", "w:noEndnote", kSectionBit),
    attrs("paperSrc", "w:paperSrc", kPaperSrc, kSectionBit),
    attrs("docGrid", "w:docGrid", kDocGrid, kSectionBit),
};

// Rejects empty text, signs and spaces, so the number parsers below are handed nothing but digits.
bool digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digits only, no sign, at most `most`.
bool unsigned_ok(std::string_view v, long long most) {
  if (!digits(v)) return false;
  // A number too large for 32 bits makes from_chars report an error, so "4294967296" is refused
  // here rather than wrapping round to 0.
  std::uint32_t n = 0;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  return ec == std::errc() && end == v.data() + v.size() && n <= most;
}

// Takes off one minus sign and checks the size of what is left against the bound. With bound 31,
// "-31" and "31" pass, while "32", "+5" and "--5" fail.
bool signed_ok(std::string_view v, long long bound) {
  if (v.starts_with('-')) v.remove_prefix(1);
  if (!digits(v)) return false;
  std::uint64_t n = 0;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  // 2147483648 is within the signed range only when negative; every bound
  // in the table is far below it, so the bound decides alone.
  return ec == std::errc() && end == v.data() + v.size() && n <= static_cast<std::uint64_t>(bound);
}

// Serves both for the permitted words and for spotting names already seen in a value.
bool listed(std::span<const W> list, std::string_view v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

// Six hex digits in either case, without a leading "#".
bool hex6(std::string_view v) {
  return v.size() == 6 && std::all_of(v.begin(), v.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

bool attr_value_ok(const Attr& a, std::string_view v) {
  switch (a.kind) {
    case Kind::on_off:
      // Both states are spelled out here, because a piece inside an attribute list always carries
      // a value; value_ok, for a whole property, takes just "0".
      return v == "0" || v == "1";
    case Kind::bits:
      return v.size() == static_cast<std::size_t>(a.bound) &&
             std::all_of(v.begin(), v.end(), [](char c) { return c == '0' || c == '1'; });
    case Kind::one_of:
      return listed(a.words, v);
    case Kind::signed_bound:
      return signed_ok(v, a.bound);
    case Kind::unsigned_max:
      return unsigned_ok(v, a.bound);
    case Kind::colour:
      return v == "auto" || hex6(v);
    default:
      return false;
  }
}

// Calls `piece` with each ","-separated piece of `value` (an empty value
// gives one empty piece) until it answers false; true when every piece
// passed.
template <class Piece>
bool each_piece(std::string_view value, Piece piece) {
  for (;;) {
    const std::size_t comma = value.find(',');
    // With no comma left, substr(0, npos) takes all the rest. "a,b" gives "a" and "b"; "a," gives
    // "a" and then an empty piece.
    if (!piece(value.substr(0, comma))) return false;
    if (comma == std::string_view::npos) return true;
    value.remove_prefix(comma + 1);
  }
}

// The key of a token: "em=dot" gives "em", and a bare "outline" gives itself, since substr takes
// everything when there is no "=".
std::string_view name_of(std::string_view token) { return token.substr(0, token.find('=')); }

const Entry* entry_for_element(std::string_view element, int context) {
  for (const Entry& e : kTable) {
    // Elements are unique in the table, so the first match settles it. An element that is known
    // but not allowed in this context gives null, just like an unknown one.
    if (e.element == element) return allowed(e, context) ? &e : nullptr;
  }
  return nullptr;
}

// The attribute value Word gives the property's single value.
std::string_view value_attribute(const Entry& e) {
  return e.element.starts_with("w14:") ? "w14:val" : "w:val";
}

// Merges one style set into the single stylisticSets token, replacing an earlier piece with the
// same id. With "w14:stylisticSets=1:1,2:1" stored, id 1 switched off gives
// "w14:stylisticSets=2:1,1:0": the changed set moves to the end.
void read_style_set(const orvel_xml::Event& tag, std::vector<std::string>& tokens) {
  const auto id = docx_import::attr(tag, "w14:id");
  if (!id || !unsigned_ok(*id, 255)) return;
  const auto val = docx_import::attr(tag, "w14:val");
  const Switch state = switch_of(val ? std::optional<std::string_view>(*val) : std::nullopt);
  // An unreadable state leaves the stored token as it was.
  if (state == Switch::invalid) return;
  std::string piece = *id + (state == Switch::on ? ":1" : ":0");
  constexpr std::string_view kKey = "w14:stylisticSets";
  auto token = std::find_if(tokens.begin(), tokens.end(),
                            [&](const std::string& t) { return name_of(t) == kKey; });
  if (token == tokens.end()) {
    tokens.push_back(std::string(kKey) + "=" + piece);
    return;
  }
  std::vector<std::string_view> pieces;
  const std::size_t eq = token->find('=');
  // A token without "=" comes from the parent element alone and has no earlier sets to carry over.
  if (eq != std::string::npos) {
    each_piece(std::string_view(*token).substr(eq + 1), [&](std::string_view p) {
      if (p.substr(0, p.find(':')) != *id) pieces.push_back(p);
      return true;
    });
  }
  // Built as a separate string because the pieces are views into the old token, which must stay
  // unchanged until they have been copied.
  std::string joined(kKey);
  joined += '=';
  for (std::string_view p : pieces) {
    joined += p;
    joined += ',';
  }
  joined += piece;
  *token = std::move(joined);
}

// Builds "name:value" pieces in table order and stores them as one token. Values other than
// switches are copied unchecked and judged together at the end, so one bad value drops the whole
// property: a w:bdr with w:sz 97 stores nothing, and an earlier token stays.
void read_attribute_list(const orvel_xml::Event& tag, const Entry& e,
                         std::vector<std::string>& tokens) {
  std::string value;
  for (const Attr& a : e.attrs) {
    const auto raw = docx_import::attr(tag, "w:" + std::string(a.name));
    if (!raw) continue;
    std::string piece_value = *raw;
    if (a.kind == Kind::on_off) {
      // Word's spellings are brought to one form, so "true" and "on" are both stored as "1". An
      // unknown spelling loses just this attribute.
      const Switch s = switch_of(std::string_view(*raw));
      if (s == Switch::invalid) continue;
      piece_value = s == Switch::on ? "1" : "0";
    }
    if (!value.empty()) value += ',';
    value += a.name;
    value += ':';
    value += piece_value;
  }
  // A tag with none of the listed attributes leaves the value empty, which value_ok refuses, so no
  // token is made.
  if (value_ok(e, value) && complete(e.key, value))
    set(tokens, e.key, std::string(e.key) + "=" + value);
}

}  // namespace

// Looks up by stored key, not element name, and gives null for a key the table does not hold. The
// pointer is into the constant table, so it stays valid.
const Entry* entry_of(std::string_view key) {
  for (const Entry& e : kTable) {
    if (e.key == key) return &e;
  }
  return nullptr;
}

bool allowed(const Entry& entry, int context) {
  // The range is tested before the shift below, as shifting by a negative or too large count is
  // undefined.
  if (context < 0 || context > kTableGroup) return false;
  if (entry.contexts & (1u << context)) return true;
  // A row also takes what a cell takes. That is how cnfStyle, listed for paragraphs and cells, is
  // accepted on a row.
  return context == kRowGroup && (entry.contexts & kCellBit);
}

// An absent value means on, because in Word an element such as w:outline with no w:val turns the
// property on. Spellings are matched exactly, so "True" is invalid, not on.
Switch switch_of(std::optional<std::string_view> value) {
  if (!value) return Switch::on;
  if (*value == "1" || *value == "on" || *value == "true") return Switch::on;
  if (*value == "0" || *value == "off" || *value == "false") return Switch::off;
  return Switch::invalid;
}

// Judges the part after "=" in a token. Both the reading of tags and the filtering of stored text
// rely on it, so a value accepted here is one that xml will write out.
bool value_ok(const Entry& entry, std::string_view value) {
  switch (entry.kind) {
    case Kind::on_off:
      // On is stored as the bare key, so "0" is the one value an on/off token may have;
      // "outline=1" is refused.
      return value == "0";
    case Kind::unsigned_max:
      return unsigned_ok(value, entry.bound);
    case Kind::signed_bound:
      return signed_ok(value, entry.bound);
    case Kind::one_of:
      return listed(entry.words, value);
    case Kind::attribute_list: {
      if (value.empty()) return false;
      std::vector<std::string_view> seen;
      // Each piece needs a colon, a name from the entry's list and a value that suits it, and no
      // name may come twice. For paperSrc, "first:1,other:2" passes and "first:1,first:2" fails at
      // its second piece.
      return each_piece(value, [&](std::string_view piece) {
        const std::size_t colon = piece.find(':');
        if (colon == std::string_view::npos) return false;
        const std::string_view name = piece.substr(0, colon);
        const auto a = std::find_if(entry.attrs.begin(), entry.attrs.end(),
                                    [&](const Attr& x) { return x.name == name; });
        if (a == entry.attrs.end() || listed(seen, name)) return false;
        seen.push_back(name);
        return attr_value_ok(*a, piece.substr(colon + 1));
      });
    }
    case Kind::stylistic_sets: {
      if (value.empty()) return false;
      std::vector<std::string_view> seen;
      // Pieces are an id from 0 to 255 and a state: "1:1,2:0" passes, while "256:1" and "1:1,1:0"
      // fail.
      return each_piece(value, [&](std::string_view piece) {
        const std::size_t colon = piece.find(':');
        if (colon == std::string_view::npos) return false;
        const std::string_view id = piece.substr(0, colon);
        const std::string_view state = piece.substr(colon + 1);
        if (!unsigned_ok(id, 255) || listed(seen, id)) return false;
        seen.push_back(id);
        return state == "0" || state == "1";
      });
    }
    // Colour and bits are kinds of single attributes; as the kind of a whole entry they are
    // refused.
    default:
      return false;
  }
}

// A border needs its line style, so "sz:4,color:auto" is incomplete although each piece is valid.
// Other keys have no such demand.
bool complete(std::string_view key, std::string_view value) {
  if (key != "bdr") return true;
  bool has_val = false;
  each_piece(value, [&](std::string_view piece) {
    has_val = has_val || piece.starts_with("val:");
    return true;
  });
  return has_val;
}

// Leaves exactly one token for the key, placed last even if the old one stood earlier. The key
// must not be a view into the list itself, because the erase moves strings while it still compares
// with it.
void set(std::vector<std::string>& tokens, std::string_view key, std::string token) {
  std::erase_if(tokens, [&](const std::string& t) { return name_of(t) == key; });
  tokens.push_back(std::move(token));
}

// The answer says whether the tag is one this table handles here, not whether a token was stored:
// a known element with a bad value gives true and leaves the list alone.
bool read(const orvel_xml::Event& tag, int context, std::vector<std::string>& tokens) {
  // A style set is a child of w14:stylisticSets and has no table entry of its own, so it has to be
  // caught before the lookup.
  if (context == kRunGroup && tag.name == "w14:styleSet") {
    read_style_set(tag, tokens);
    return true;
  }
  const Entry* e = entry_for_element(tag.name, context);
  if (!e) return false;
  switch (e->kind) {
    case Kind::on_off: {
      const auto v = docx_import::attr(tag, value_attribute(*e));
      const Switch s = switch_of(v ? std::optional<std::string_view>(*v) : std::nullopt);
      // Off is stored explicitly instead of being dropped, so it can be written back as an element
      // that switches the property off. An invalid value matches neither line and keeps what was
      // there.
      if (s == Switch::off) set(tokens, e->key, std::string(e->key) + "=0");
      if (s == Switch::on) set(tokens, e->key, std::string(e->key));
      break;
    }
    case Kind::unsigned_max:
    case Kind::signed_bound:
    case Kind::one_of: {
      const auto v = docx_import::attr(tag, value_attribute(*e));
      if (v && value_ok(*e, *v)) set(tokens, e->key, std::string(e->key) + "=" + *v);
      break;
    }
    case Kind::attribute_list:
      read_attribute_list(tag, *e, tokens);
      break;
    case Kind::stylistic_sets:
      // The parent element adds a bare token only if there is none, so sets already gathered are
      // not wiped out by meeting it again.
      if (std::none_of(tokens.begin(), tokens.end(),
                       [&](const std::string& t) { return name_of(t) == e->key; })) {
        tokens.emplace_back(e->key);
      }
      break;
    default:
      break;
  }
  return true;
}

// Filters stored text down to known, permitted and valid tokens, keeping their order. For a run,
// "outline;foo;outline=0;em=dot" becomes "outline;em=dot". Here the first token of a key wins,
// whereas set lets the last one win.
std::string clean(std::string_view text, int context) {
  std::string out;
  std::vector<std::string_view> names;
  // Counts every piece looked at, including dropped ones, so text past the 64th piece is ignored.
  std::size_t looked = 0;
  for (std::size_t at = 0; looked < 64; ++looked) {
    const std::size_t semi = text.find(';', at);
    const std::string_view piece =
        text.substr(at, semi == std::string_view::npos ? semi : semi - at);
    const std::size_t eq = piece.find('=');
    const std::string_view name = piece.substr(0, eq);
    const Entry* e = entry_of(name);
    bool keep = e && allowed(*e, context);
    if (keep) {
      const bool has_value = eq != std::string_view::npos;
      const std::string_view value = has_value ? piece.substr(eq + 1) : std::string_view();
      if (e->kind == Kind::on_off || e->kind == Kind::stylistic_sets) {
        // These two kinds may stand as a bare key; the kinds in the other branch mean nothing
        // without a value.
        keep = !has_value || (value_ok(*e, value) && complete(name, value));
      } else {
        keep = has_value && value_ok(*e, value) && complete(name, value);
      }
    }
    // A name is noted after its token has passed, so a bad token does not block a good one behind
    // it: "em=bad;em=dot" keeps "em=dot".
    if (keep && !listed(names, name)) {
      names.push_back(name);
      if (!out.empty()) out += ';';
      out += piece;
    }
    if (semi == std::string_view::npos) break;
    at = semi + 1;
  }
  return out;
}

// Writes the elements for the given keys, in the order of the keys rather than of the text, since
// Word's schema fixes the order of children. Keys without a token are skipped. Values go out
// unescaped, so this depends on clean: a kind added to value_ok must not let quotes or angle
// brackets through.
std::string xml(std::string_view text, int context, std::span<const std::string_view> keys) {
  if (text.empty()) return {};
  const std::string cleaned = clean(text, context);
  std::string out;
  std::vector<std::string_view> list;
  for (std::size_t at = 0; !cleaned.empty();) {
    const std::size_t semi = cleaned.find(';', at);
    // The list holds views into the cleaned string, which therefore has to stay unchanged until
    // the output is finished.
    list.push_back(
        std::string_view(cleaned).substr(at, semi == std::string::npos ? semi : semi - at));
    if (semi == std::string::npos) break;
    at = semi + 1;
  }
  for (std::string_view key : keys) {
    const auto token = std::find_if(list.begin(), list.end(),
                                    [&](std::string_view t) { return name_of(t) == key; });
    const Entry* e = entry_of(key);
    if (token == list.end() || !e) continue;
    const std::size_t eq = token->find('=');
    const bool has_value = eq != std::string_view::npos;
    const std::string_view value = has_value ? token->substr(eq + 1) : std::string_view();
    const bool w14 = e->element.starts_with("w14:");
    // The namespace is declared on each w14 element itself, so the result can be placed in a part
    // whose root does not declare it.
    const std::string ns = w14 ? " xmlns:w14=\"" + std::string(kW14Namespace) + "\"" : "";
    const std::string_view val_attr = value_attribute(*e);
    out += '<';
    out += e->element;
    out += ns;
    switch (e->kind) {
      case Kind::on_off:
        // Any value left after clean is "0" here, so it is written as a constant; a bare key gives
        // the element with no attribute, which means on.
        if (has_value) out += " " + std::string(val_attr) + "=\"0\"";
        out += "/>";
        break;
      case Kind::attribute_list:
        // Each piece turns into one attribute with the w: prefix: "first:1,other:2" gives w:first
        // with 1 and w:other with 2.
        each_piece(value, [&](std::string_view piece) {
          const std::size_t colon = piece.find(':');
          out += " w:";
          out += piece.substr(0, colon);
          out += "=\"";
          out += piece.substr(colon + 1);
          out += '"';
          return true;
        });
        out += "/>";
        break;
      case Kind::stylistic_sets:
        // Without a value the element is written empty, with no style sets inside.
        if (!has_value) {
          out += "/>";
          break;
        }
        out += '>';
        each_piece(value, [&](std::string_view piece) {
          const std::size_t colon = piece.find(':');
          out += "<w14:styleSet w14:id=\"";
          out += piece.substr(0, colon);
          out += "\" w14:val=\"";
          out += piece.substr(colon + 1);
          out += "\"/>";
          return true;
        });
        out += "</";
        out += e->element;
        out += '>';
        break;
      // Numbers and single words come here. Clean has dropped such tokens when they had no value,
      // so the value is not empty.
      default:
        out += " " + std::string(val_attr) + "=\"" + std::string(value) + "\"/>";
        break;
    }
  }
  return out;
}

// Lets callers write the keys in braces. The span borrows the list's storage, which lives until
// the call is over, and the returned string owns its text.
std::string xml(std::string_view text, int context, std::initializer_list<std::string_view> keys) {
  return xml(text, context, std::span<const std::string_view>(keys.begin(), keys.size()));
}

namespace {

// The run properties a list level's marker is written with, in two groups
// around the hidden flag, each in the order of w:rPr.
constexpr std::string_view kMarkerFirst[] = {"bCs",    "iCs",    "dstrike", "outline",
                                             "shadow", "emboss", "imprint", "snapToGrid"};
constexpr std::string_view kMarkerSecond[] = {"webHidden", "kern", "position",   "effect",
                                              "bdr",       "em",   "specVanish", "oMath"};

}  // namespace

// Picks the tokens a list marker can carry by name alone: "em=dot;sz=24;bCs" becomes "em=dot;bCs".
// Values and repeats are not checked here; marker_rpr leaves that to xml.
std::string marker_kept(std::string_view text) {
  std::string out;
  // The end is capped at the text's size, so the last piece moves the position past the size and
  // ends the loop. Empty text gives one empty piece, which is skipped.
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t semi = std::min(text.find(';', at), text.size());
    const std::string_view piece = text.substr(at, semi - at);
    const std::string_view name = piece.substr(0, piece.find('='));
    const auto named = [&](std::span<const std::string_view> keys) {
      return std::find(keys.begin(), keys.end(), name) != keys.end();
    };
    if (!piece.empty() && (named(kMarkerFirst) || named(kMarkerSecond))) {
      if (!out.empty()) out += ';';
      out += piece;
    }
    at = semi + 1;
  }
  return out;
}

// Joins the fonts, the first group, the hidden flag and the second group in the order w:rPr asks
// for. Moving a key between the two lists would put its element on the wrong side of w:vanish.
std::string marker_rpr(std::string_view text, bool hidden, std::string_view font) {
  const std::string first = xml(text, kRunGroup, kMarkerFirst);
  const std::string second = xml(text, kRunGroup, kMarkerSecond);
  const auto font_char = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
           c == '-' || c == '.' || c == '_';
  };
  std::string fonts;
  // The name goes into the attributes as it is, so it is limited to plain letters, digits and a
  // few marks, at most 40 bytes, with no space at either end. A name that fails is left out and
  // the other properties are still written.
  if (!font.empty() && font.size() <= 40 && std::all_of(font.begin(), font.end(), font_char) &&
      font.front() != ' ' && font.back() != ' ') {
    const std::string f(font);
    fonts = "<w:rFonts w:ascii=\"" + f + "\" w:hAnsi=\"" + f + "\" w:hint=\"default\"/>";
  }
  // With nothing to say the result is empty text, so the caller does not get an empty w:rPr
  // element.
  if (fonts.empty() && first.empty() && second.empty() && !hidden) return {};
  return "<w:rPr>" + fonts + first + (hidden ? "<w:vanish/>" : "") + second + "</w:rPr>";
}

}  // namespace orvel_docx::docx_keep
