// Which program wrote a file, when and for whom: stamped into package
// manifests, the heads of HTML parts and exports, and (with pdf_meta) the
// properties and XMP packet of PDFs.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace orvel_container {

// Stamps the manifest before a package save: "generator" always; with a
// non-empty "modified", "lastSaved" {by, at} as well, else "lastSaved" is
// removed. A manifest that is not an object is left alone.
void stamp_saved(nlohmann::json& manifest, std::string_view producer,
                 const std::optional<std::string>& saved_by);
void stamp_manifest(nlohmann::json& manifest, std::string_view producer,
                    const std::optional<std::string>& saved_by, std::string_view modified);

// Puts the generator element into every ".html" part (any case) that has a
// head.
void stamp_html_heads(std::map<std::string, std::string>& parts, std::string_view producer);

// The HTML with exactly one <meta name="generator"> carrying `producer`:
// the first existing one replaced, later ones removed, else inserted right
// after the head tag (or at the very start without one).
std::string html_with_generator(std::string_view html, std::string_view producer);

// The PDF date ("D:YYYYMMDDHHMMSSZ", with an offset "+HH'MM'", or a bare
// "D:YYYYMMDD") of an RFC 3339 time or date; none for any other shape.
std::optional<std::string> pdf_date(std::string_view time);

// Text escaped for XML content and attribute values (& < > " '); characters
// XML cannot carry, and ill-formed UTF-8, are dropped.
std::string xml_escape(std::string_view text);

// The one-line XMP packet of an exported PDF. Empty optional texts count as
// absent.
std::string xmp_packet(std::string_view producer, std::string_view creator_tool,
                       std::string_view modified, const std::optional<std::string>& created,
                       const std::optional<std::string>& title,
                       const std::optional<std::string>& author,
                       const std::optional<std::string>& saved_by);

}  // namespace orvel_container
