/*
 * Turns a settings part into a record of checked root attributes and child elements, and builds a
 * part again from such a record. `read` walks the root, cuts out each child as raw text and hands
 * it to `inspect`, which decides by name, namespace and markup whether it may stay. `assemble`
 * repeats the checks on the record, puts the current form lock and odd-and-even flag in place and
 * parses the finished text once more. Both fill a `Namespaces` from the root attributes before a
 * child is inspected, since a prefix has meaning only through it.
 */
#include "docx_settings/settings.h"

#include <array>

#include "docx_common/attributes.h"
#include "docx_model/validators.h"
#include "orvel_base/utf8.h"
#include "orvel_xml/reader.h"

namespace orvel_docx::docx_settings {

namespace {

using orvel_base::fail;
using orvel_xml::Kind;

// The children of w:settings in the schema's order (ECMA-376 Part 1).
constexpr std::array<std::string_view, 98> kOrder = {
    "writeProtection",
    "view",
    "zoom",
    "removePersonalInformation",
    "removeDateAndTime",
    "doNotDisplayPageBoundaries",
    "displayBackgroundShape",
    "printPostScriptOverText",
    "printFractionalCharacterWidth",
    "printFormsData",
    "embedTrueTypeFonts",
    "embedSystemFonts",
    "saveSubsetFonts",
    "saveFormsData",
    "mirrorMargins",
    "alignBordersAndEdges",
    "bordersDoNotSurroundHeader",
    "bordersDoNotSurroundFooter",
    "gutterAtTop",
    "hideSpellingErrors",
    "hideGrammaticalErrors",
    "activeWritingStyle",
    "proofState",
    "formsDesign",
    "attachedTemplate",
    "linkStyles",
    "stylePaneFormatFilter",
    "stylePaneSortMethod",
    "documentType",
    "mailMerge",
    "revisionView",
    "trackRevisions",
    "doNotTrackMoves",
    "doNotTrackFormatting",
    "documentProtection",
    "autoFormatOverride",
    "styleLockTheme",
    "styleLockQFSet",
    "defaultTabStop",
    "autoHyphenation",
    "consecutiveHyphenLimit",
    "hyphenationZone",
    "doNotHyphenateCaps",
    "showEnvelope",
    "summaryLength",
    "clickAndTypeStyle",
    "defaultTableStyle",
    "evenAndOddHeaders",
    "bookFoldRevPrinting",
    "bookFoldPrinting",
    "bookFoldPrintingSheets",
    "drawingGridHorizontalSpacing",
    "drawingGridVerticalSpacing",
    "displayHorizontalDrawingGridEvery",
    "displayVerticalDrawingGridEvery",
    "doNotUseMarginsForDrawingGridOrigin",
    "drawingGridHorizontalOrigin",
    "drawingGridVerticalOrigin",
    "doNotShadeFormData",
    "noPunctuationKerning",
    "characterSpacingControl",
    "printTwoOnOne",
    "strictFirstAndLastChars",
    "noLineBreaksAfter",
    "noLineBreaksBefore",
    "savePreviewPicture",
    "doNotValidateAgainstSchema",
    "saveInvalidXml",
    "ignoreMixedContent",
    "alwaysShowPlaceholderText",
    "doNotDemarcateInvalidXml",
    "saveXmlDataOnly",
    "useXSLTWhenSaving",
    "saveThroughXslt",
    "showXMLTags",
    "alwaysMergeEmptyNamespace",
    "updateFields",
    "hdrShapeDefaults",
    "footnotePr",
    "endnotePr",
    "compat",
    "docVars",
    "rsids",
    "mathPr",
    "attachedSchema",
    "themeFontLang",
    "clrSchemeMapping",
    "doNotIncludeSubdocsInStats",
    "doNotAutoCompressPictures",
    "forceUpgrade",
    "captions",
    "readModeInkLockDown",
    "smartTagType",
    "schemaLibrary",
    "shapeDefaults",
    "doNotEmbedSmartTags",
    "decimalSymbol",
    "listSeparator",
};

// Children never kept: templates, mail merge and data sources, XSLT,
// field updates on open, shape defaults and smart-tag and schema
// references; and the two with model fields of their own.
constexpr std::array<std::string_view, 14> kNeverKept = {
    "writeProtection",   "attachedTemplate",
    "mailMerge",         "documentProtection",
    "evenAndOddHeaders", "useXSLTWhenSaving",
    "saveThroughXslt",   "updateFields",
    "hdrShapeDefaults",  "mathPr",
    "attachedSchema",    "smartTagType",
    "schemaLibrary",     "shapeDefaults",
};

// These two children bypass `inspect`, which would refuse them through kNeverKept. `read` stores
// them with empty xml and `assemble` supplies the current value.
constexpr std::string_view kProtection = "w:documentProtection";
constexpr std::string_view kOddEven = "w:evenAndOddHeaders";
// Indexes into kOrder, counted from 0. They are literal numbers, so adding or removing an entry
// ahead of them in kOrder means changing them too, or the elements land out of the schema's order.
constexpr std::size_t kProtectionRank = 34;
constexpr std::size_t kOddEvenRank = 47;
constexpr std::size_t kMathPrRank = 83;

// kNeverKept is asked first because its names also stand in kOrder; the other way round
// "mailMerge" would be accepted. The name comes without its prefix, so the caller has to check the
// namespace.
bool kept_name(std::string_view local) {
  for (const std::string_view n : kNeverKept) {
    if (n == local) return false;
  }
  for (const std::string_view n : kOrder) {
    if (n == local) return true;
  }
  return false;
}

// The four characters XML counts as white space; an empty text passes.
bool white(std::string_view text) {
  for (const char c : text) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  }
  return true;
}

// A prefixed name whose prefix and local part both pass ident_ok.
bool qualified_ok(std::string_view qname) {
  // The split is at the first colon and ident_ok takes no colon, so "w:a:b" fails on its local
  // part "a:b". A name without a colon fails too, which refuses elements in a default namespace.
  const std::size_t colon = qname.find(':');
  if (colon == std::string_view::npos) return false;
  return ident_ok(qname.substr(0, colon)) && ident_ok(qname.substr(colon + 1));
}

// Accepts a list of prefixes parted by spaces, such as "w14 w15", and also an empty value.
bool ignorable_ok(std::string_view value) {
  for (const char c : value) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '.' || c == '_' || c == ' ';
    if (!ok) return false;
  }
  return true;
}

// An empty value passes. Quotes, "<" and "&" do not, which is what lets note_properties write the
// value back unescaped.
bool token_ok(std::string_view value) {
  return ignorable_ok(value) && value.find(' ') == value.npos;
}

// Quotes and "&" pass, because `assemble` escapes the value. The cast matters where char is
// signed: a UTF-8 byte of 0x80 or more would be negative, compare below 0x20 and be refused.
bool uri_ok(std::string_view uri) {
  for (const char c : uri) {
    if (static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

std::string value_of(const orvel_xml::Attribute& a) { return docx_import::attr_value(a); }

// The root's kept attributes: declarations that pass (a failing one refuses
// the part) and an mc:Ignorable of plain prefixes; the rest are dropped.
bool root_attributes(const orvel_xml::Event& root, docx_model::KeptSettings& kept,
                     Namespaces& namespaces) {
  // Declarations of namespaces that `allowed` does not accept pass here as well, so a prefix named
  // in mc:Ignorable keeps its binding. A plain "xmlns" matches neither branch and is dropped.
  for (const orvel_xml::Attribute& a : root.attributes) {
    const std::string name = orvel_base::utf8::lossy(a.name);
    std::string value = value_of(a);
    if (name.starts_with("xmlns:")) {
      const std::string prefix = name.substr(6);
      if (!ident_ok(prefix) || !uri_ok(value)) return false;
      // Copied here and moved on the next line; in the other order `namespaces` would receive a
      // moved-from value.
      namespaces.declared.emplace_back(prefix, value);
      kept.attrs.emplace_back(name, std::move(value));
    } else if (name == "mc:Ignorable" && ignorable_ok(value)) {
      kept.attrs.emplace_back(name, std::move(value));
    }
  }
  return true;
}

// The code compares names as literal text, such as "w:settings" and "w:val", so w has to be bound
// to the main URI. A missing mc is accepted, but one bound elsewhere would change what
// mc:Ignorable means.
bool namespaces_ok(const Namespaces& namespaces) {
  if (namespaces.uri("w") != kMainUri) return false;
  const auto mc = namespaces.uri("mc");
  return !mc || *mc == kCompatibilityUri;
}

// The note properties rebuilt with their pos, numFmt, numStart and
// numRestart, in that order; nothing when a value is not a plain token.
std::optional<std::string> note_properties(std::string_view name, std::string_view xml) {
  orvel_xml::Options options;
  options.namespaces = false;
  // One slot for each word of kWords, at the same index. A slot left empty means the element did
  // not occur, and it is not written.
  std::array<std::optional<std::string>, 4> found;
  constexpr std::array<std::string_view, 4> kWords = {"pos", "numFmt", "numStart", "numRestart"};
  orvel_xml::Reader reader(xml, options);
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    if (e.kind == Kind::eof) break;
    if (e.kind == Kind::error) return std::nullopt;
    // Depth 1 is a direct child of the note element. The w:footnote and w:endnote references found
    // there match no word and so drop out.
    if (!e.is_element() || e.depth != 1) continue;
    for (std::size_t i = 0; i < kWords.size(); ++i) {
      // The first of repeated elements fills the slot; later ones are not even checked.
      if (!found[i] && e.name.starts_with("w:") && e.name.substr(2) == kWords[i]) {
        const orvel_xml::Attribute* val = e.attribute("w:val");
        // A missing w:val gives an empty string, not an empty slot, so the element is still
        // written, with w:val="".
        found[i] = val ? value_of(*val) : std::string();
        if (!token_ok(*found[i])) return std::nullopt;
      }
    }
  }
  std::string out = "<" + std::string(name) + ">";
  // The order is that of kWords, not of the input: numFmt "lowerRoman" followed by pos
  // "pageBottom" comes out with pos first.
  for (std::size_t i = 0; i < kWords.size(); ++i) {
    if (!found[i]) continue;
    out += "<w:" + std::string(kWords[i]) + " w:val=\"" + *found[i] + "\"/>";
  }
  return out + "</" + std::string(name) + ">";
}

}  // namespace

bool Namespaces::allowed(std::string_view qname) const {
  const std::size_t colon = qname.find(':');
  // An attribute without a prefix is in no namespace and passes. Elements without one are stopped
  // earlier by qualified_ok.
  if (colon == std::string_view::npos) return true;
  const std::string_view prefix = qname.substr(0, colon);
  if (prefix == "xmlns") return false;
  const auto bound = uri(prefix);
  // A declared prefix is not enough: "r:id" fails when r is bound to the relationships URI, so a
  // child that points at another part through it is refused.
  return bound &&
         (*bound == kMainUri || *bound == kMathUri || *bound == kW14Uri || *bound == kW15Uri);
}

// The view points into `declared` and is valid only until that vector changes.
std::optional<std::string_view> Namespaces::uri(std::string_view prefix) const {
  for (const auto& [p, u] : declared) {
    if (p == prefix) return std::string_view(u);
  }
  return std::nullopt;
}

bool ident_ok(std::string_view text) {
  if (text.empty()) return false;
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!letter(text[0])) return false;
  for (const char c : text) {
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.' && c != '_') return false;
  }
  return true;
}

std::optional<std::size_t> rank(std::string_view qname) {
  // Only the literal "w:" counts, so w14 and w15 names and "m:mathPr" have no rank here; "w:zoom"
  // gives 2.
  if (!qname.starts_with("w:")) return std::nullopt;
  for (std::size_t i = 0; i < kOrder.size(); ++i) {
    if (kOrder[i] == qname.substr(2)) return i;
  }
  return std::nullopt;
}

void insert(std::vector<std::pair<std::optional<std::size_t>, std::string>>& list, std::size_t r,
            std::string xml) {
  std::size_t at = list.size();
  bool placed = false;
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Entries without a rank are stepped over. With ranks 2, 38, 80 and r = 34 the new entry goes
    // before 38, at index 1. An equal rank does not stop the search, so the new entry lands behind
    // it.
    if (list[i].first && *list[i].first > r) {
      at = i;
      placed = true;
      break;
    }
  }
  if (!placed) {
    // Searching from the back finds the last ranked entry. With ranks 2, 46, none, none and r = 47
    // the entry goes to index 2, ahead of the unranked extension elements that close the list.
    for (std::size_t i = list.size(); i > 0; --i) {
      if (list[i - 1].first) {
        at = i;
        break;
      }
    }
  }
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), {r, std::move(xml)});
}

std::optional<std::pair<std::string, std::string>> inspect(std::string_view xml,
                                                           const Namespaces& namespaces) {
  orvel_xml::Options options;
  // The text is a piece cut from the part, and its prefixes are declared on a root it no longer
  // has. Namespace handling is therefore off and prefixes are checked against `namespaces`.
  options.namespaces = false;
  orvel_xml::Reader reader(xml, options);
  std::string top;
  std::size_t tops = 0;
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    switch (e.kind) {
      case Kind::start:
      case Kind::empty:
        if (!qualified_ok(e.name) || !namespaces.allowed(e.name)) return std::nullopt;
        for (const orvel_xml::Attribute& a : e.attributes) {
          // A declaration inside the child could bind w to another URI from there down and make
          // the checks by prefix meaningless.
          if (a.name == "xmlns" || a.name.starts_with("xmlns:")) return std::nullopt;
          if (!namespaces.allowed(a.name)) return std::nullopt;
        }
        if (e.depth == 0) {
          if (++tops > 1) return std::nullopt;
          top = std::string(e.name);
        }
        break;
      case Kind::end:
        break;
      case Kind::text:
        // Text within the element is kept as it is; around it only white space may stand.
        if (e.depth == 0 && !white(e.text)) return std::nullopt;
        break;
      case Kind::ref:
        if (e.depth == 0) return std::nullopt;
        break;
      case Kind::eof:
        // The end of input is reached also with no element at all or with one still open, so both
        // are ruled out here.
        if (tops != 1 || !reader.open_elements().empty()) return std::nullopt;
        goto checked;
      default:
        // CDATA, comments, declarations, processing instructions, document
        // types and read errors.
        return std::nullopt;
    }
  }
checked:
  const std::size_t colon = top.find(':');
  const std::string_view prefix = std::string_view(top).substr(0, colon);
  const std::string_view local = std::string_view(top).substr(colon + 1);
  const auto bound = namespaces.uri(prefix);
  // Main children need the literal prefix w, since `rank` and the markers go by it. The w14 and
  // w15 kinds are recognised by URI and may use another prefix.
  const bool main = prefix == "w" && bound == kMainUri && kept_name(local);
  const bool math = top == "m:mathPr" && bound == kMathUri;
  const bool w14 = bound == kW14Uri && (local == "docId" || local == "defaultImageDpi" ||
                                        local == "discardImageEditingData");
  const bool w15 = bound == kW15Uri && (local == "chartTrackingRefBased" || local == "docId");
  if (!main && !math && !w14 && !w15) return std::nullopt;
  // Rebuilding comes after the whole text has passed, so markup that is refused elsewhere also
  // refuses a note element, even in a child that would be dropped.
  if (top == "w:footnotePr" || top == "w:endnotePr") {
    auto rebuilt = note_properties(top, xml);
    if (!rebuilt) return std::nullopt;
    return std::pair{top, std::move(*rebuilt)};
  }
  return std::pair{top, std::string(xml)};
}

std::optional<docx_model::KeptSettings> read(std::string_view text) {
  orvel_xml::Options options;
  options.namespaces = false;
  orvel_xml::Reader reader(text, options);
  docx_model::KeptSettings kept;
  Namespaces namespaces;
  bool root_seen = false;
  bool root_closed = false;
  std::vector<std::pair<std::string, std::string>> children;
  for (bool done = false; !done;) {
    const orvel_xml::Event& e = reader.next();
    switch (e.kind) {
      case Kind::start:
      case Kind::empty:
        if (e.depth == 0) {
          // An empty root is refused because it has no children to keep, and a second root because
          // the text is then no single document.
          if (root_seen || e.kind == Kind::empty || e.name != "w:settings") return std::nullopt;
          root_seen = true;
          if (!root_attributes(e, kept, namespaces) || !namespaces_ok(namespaces)) {
            return std::nullopt;
          }
        } else {
          // The name is copied before `skip` moves the reader on, as the event belongs to the
          // reader. The range then gives the child's source text unchanged.
          std::string name = orvel_base::utf8::lossy(e.name);
          const auto range = reader.skip();
          if (!range) return std::nullopt;
          children.emplace_back(std::move(name),
                                std::string(text.substr(range->begin, range->size())));
        }
        break;
      case Kind::end:
        // `skip` has consumed the children with their end tags, so depth 0 here is the end of the
        // root.
        if (e.depth == 0) root_closed = true;
        break;
      case Kind::doctype:
      case Kind::error:
        return std::nullopt;
      case Kind::eof:
        done = true;
        break;
      default:
        break;  // text, comments and the like are not kept
    }
  }
  if (!root_seen || !root_closed) return std::nullopt;

  std::size_t bytes = 0;
  for (auto& [name, xml] : children) {
    if (!qualified_ok(name)) continue;
    bool repeated = false;
    // Only items already kept count as repeats: if the first w:zoom failed its check, a later one
    // that passes takes its place.
    for (const auto& item : kept.items) repeated = repeated || item.first == name;
    if (repeated) continue;
    if (name == kProtection || name == kOddEven) {
      // The marker records the position, not the value: an element that switches the setting off
      // leaves one too.
      kept.items.emplace_back(name, "");
      continue;
    }
    auto checked = inspect(xml, namespaces);
    if (!checked || checked->first != name) continue;
    bytes += checked->second.size();
    kept.items.emplace_back(std::move(name), std::move(checked->second));
  }
  // Going over a limit gives up the whole part. The bytes are those after rebuilding, so what
  // note_properties dropped does not count.
  if (kept.items.size() > kMaxItems || bytes > kMaxItemBytes) return std::nullopt;
  return kept;
}

orvel_base::Result<std::string> assemble(const docx_model::KeptSettings& kept,
                                         const std::optional<std::string>& form_lock,
                                         bool odd_and_even) {
  // The limits come before any parsing, so an oversized record costs no more than adding up its
  // sizes.
  std::size_t bytes = 0;
  for (const auto& item : kept.items) bytes += item.second.size();
  if (kept.items.size() > kMaxItems) return fail("the kept settings hold more than 300 items");
  if (bytes > kMaxItemBytes) return fail("the kept settings hold more than 256 KB of XML");
  if (kept.attrs.empty()) return fail("the kept settings have no namespace declarations");

  Namespaces namespaces;
  std::string attrs;
  for (const auto& [name, value] : kept.attrs) {
    if (name.starts_with("xmlns:")) {
      if (!ident_ok(std::string_view(name).substr(6)) || !uri_ok(value)) {
        return fail("the kept settings have an unusable namespace declaration");
      }
      namespaces.declared.emplace_back(name.substr(6), value);
    } else if (name != "mc:Ignorable" || !ignorable_ok(value)) {
      // Stricter than root_attributes, which drops an unknown attribute: a record made by `read`
      // holds none, so one found here is an error.
      return fail("the kept settings have an attribute that cannot be written back");
    }
    attrs += " " + name + "=\"" + docx_model::xml_escape(value) + "\"";
  }
  if (!namespaces_ok(namespaces)) {
    return fail("the kept settings do not declare the WordprocessingML namespace as w");
  }

  std::vector<std::pair<std::optional<std::size_t>, std::string>> list;
  std::vector<std::string_view> names;
  bool lock_placed = false, odd_even_placed = false;
  for (const auto& [name, xml] : kept.items) {
    if (!qualified_ok(name)) return fail("the kept settings hold an item with an unusable name");
    // `inspect` sees one item at a time and cannot notice a repeat, so names are compared here,
    // markers included.
    for (const std::string_view n : names) {
      if (n == name) return fail("the kept settings hold two items named " + name);
    }
    names.push_back(name);
    if (name == kProtection) {
      // A marker without a current form lock writes nothing, which is how protection removed in
      // the model disappears from the part.
      if (form_lock) list.emplace_back(kProtectionRank, *form_lock);
      lock_placed = lock_placed || form_lock.has_value();
      continue;
    }
    if (name == kOddEven) {
      if (odd_and_even) list.emplace_back(kOddEvenRank, "<w:evenAndOddHeaders/>");
      odd_even_placed = odd_even_placed || odd_and_even;
      continue;
    }
    auto checked = inspect(xml, namespaces);
    if (!checked || checked->first != name) {
      return fail("the kept setting " + name + " did not pass its check");
    }
    std::optional<std::size_t> r = rank(name);
    // `rank` knows only w: names. Without this the math properties would have no position, and
    // `insert` could not place an element relative to them.
    if (name == "m:mathPr") r = kMathPrRank;
    list.emplace_back(r, std::move(checked->second));
  }
  // Reached when the record had no marker, for instance when the lock was set after import. The
  // ranks keep protection (34) ahead of odd and even headers (47).
  if (form_lock && !lock_placed) insert(list, kProtectionRank, *form_lock);
  if (odd_and_even && !odd_even_placed) insert(list, kOddEvenRank, "<w:evenAndOddHeaders/>");
  // Happens when the record holds only markers and both values are off, or no items at all.
  if (list.empty()) return fail("the kept settings hold nothing to write");

  std::string part = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:settings";
  part += attrs;
  part += '>';
  for (const auto& entry : list) part += entry.second;
  part += "</w:settings>";

  // The pieces were checked one by one, but the form lock text was not, and the joined part was
  // not either. Reading it whole catches what breaks only in combination.
  orvel_xml::Reader reader(part);
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    if (e.kind == Kind::eof) break;
    if (e.kind == Kind::error) {
      return fail("the assembled settings part cannot be read: " + reader.error().text());
    }
  }
  return part;
}

}  // namespace orvel_docx::docx_settings
