/*
 * Finds the id of the citation style a document uses in the XML of its custom properties.
 * style_from_custom walks the XML once and gathers the text of each property, keeping the numbered
 * ZOTERO_PREF_ pieces apart from the Mendeley value. Afterwards the pieces are joined in number
 * order and searched for a style element, which takes precedence over the Mendeley value. Either
 * address is then reduced to its last path segment.
 */
#include "docx_cite/custom.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "docx_common/attributes.h"
#include "docx_common/escape.h"
#include "docx_model/chars.h"
#include "orvel_base/text.h"
#include "orvel_base/utf8.h"
#include "orvel_xml/reader.h"

namespace orvel_docx::docx_cite {

namespace {

constexpr std::string_view kZoteroPref = "ZOTERO_PREF_";
constexpr std::string_view kMendeleyStyle = "Mendeley Citation Style_1";
constexpr std::string_view kStyleId = "<style id=\"";

// The number of a ZOTERO_PREF_ property name: an optional "+" and decimal
// digits fitting 32 bits.
std::optional<std::uint32_t> pref_number(std::string_view name) {
  if (!name.starts_with(kZoteroPref)) return std::nullopt;
  std::string_view digits = name.substr(kZoteroPref.size());
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  // Wider than the result and checked after each digit, so it can't wrap: 4294967296 is refused.
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// The last path segment of a style address, trailing "/" dropped, trimmed.
std::optional<std::string> last_segment(std::string_view address) {
  while (address.ends_with('/')) address.remove_suffix(1);
  // An address without a slash is taken whole; "styles/apa/" gives "apa".
  if (const std::size_t slash = address.rfind('/'); slash != std::string_view::npos)
    address.remove_prefix(slash + 1);
  const std::string_view id = orvel_base::trim_white_space(address);
  if (id.empty()) return std::nullopt;
  return std::string(id);
}

}  // namespace

// An absent attribute gives nothing, an empty one an empty string.
std::optional<std::string> attr(const orvel_xml::Event& tag, std::string_view qname) {
  const orvel_xml::Attribute* found = tag.attribute(qname);
  if (!found) return std::nullopt;
  return orvel_base::utf8::lossy(found->value);
}

std::optional<std::string> style_from_custom(std::string_view custom_xml) {
  orvel_xml::Options options;
  options.namespaces = false;  // "property" is matched as written, without a prefix
  orvel_xml::Reader reader(custom_xml, options);
  std::vector<std::pair<std::uint32_t, std::string>> prefs;
  std::optional<std::string> mendeley;
  std::string name;
  std::string collected;
  for (bool reading = true; reading;) {
    const orvel_xml::Event& e = reader.next();
    switch (e.kind) {
      case orvel_xml::Kind::start:
        if (e.name == "property") {
          name = attr(e, "name").value_or("");
          // Also drops the white space read between properties.
          collected.clear();
        }
        break;
      case orvel_xml::Kind::text:
        // A value can arrive as several text and reference events, so each is appended. Ends of
        // inner elements clear nothing.
        collected += docx_import::unescape(e.text);
        break;
      case orvel_xml::Kind::ref:
        collected += docx_import::general_ref(e.name);
        break;
      case orvel_xml::Kind::end:
        if (e.name != "property") break;
        if (const auto number = pref_number(name)) {
          prefs.emplace_back(*number, collected);
        } else if (name == kMendeleyStyle) {
          // When the property is repeated, the last one counts.
          mendeley = std::string(orvel_base::trim_white_space(collected));
        }
        break;
      case orvel_xml::Kind::eof:
      case orvel_xml::Kind::error:
        // An error ends the walk just as the end of input does; properties completed before it are
        // still used.
        reading = false;
        break;
      default:
        break;
    }
  }
  // Sorted as numbers, so piece 10 follows piece 2; equal numbers keep their document order.
  std::stable_sort(prefs.begin(), prefs.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string joined;
  for (const auto& [number, text] : prefs) joined += text;
  // Searched only after joining, since the style element may straddle two pieces.
  if (const std::size_t at = joined.find(kStyleId); at != std::string::npos) {
    const std::string_view rest = std::string_view(joined).substr(at + kStyleId.size());
    // Without a closing quote the whole rest is taken. An empty id gives nothing, with no fallback
    // to the Mendeley value.
    return last_segment(rest.substr(0, rest.find('"')));
  }
  if (!mendeley) return std::nullopt;
  return last_segment(*mendeley);
}

}  // namespace orvel_docx::docx_cite
