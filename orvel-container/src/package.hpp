// The native document package (.orvd): a ZIP archive holding a MIME text, a
// JSON manifest, named text parts and named binary assets. This layer knows
// nothing of what the parts mean.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "orvel_base/json.h"
#include "orvel_base/result.h"

namespace orvel_container {

// What a manifest may be. One that is larger, nests deeper
// (orvel_base::kManifestDepth) or holds a longer text is damaged on open
// (never parsed further); save refuses a manifest nested deeper, so that what
// is saved opens again.
inline constexpr std::size_t kManifestBytes = 16u << 20;
using orvel_base::kManifestDepth;
inline constexpr std::size_t kManifestTextBytes = 1u << 20;
// A title is one line of text: on open its tabs and line breaks become
// spaces and it is cut to this many bytes, at a character boundary.
inline constexpr std::size_t kTitleBytes = 1024;

struct Document {
  std::string path;                                    // as given to open_with
  nlohmann::json manifest = nlohmann::json::object();  // empty when missing or damaged
  std::optional<std::string> manifest_error;           // "manifest.json is damaged: {}"
  // Text entries outside "assets/" and "docx-parts/" (but its index.json), by
  // name, as UTF-8 (invalid sequences replaced) without the control
  // characters no part can carry.
  std::map<std::string, std::string> parts;
  std::map<std::string, std::string> assets;  // every other entry, as "data:{};base64,{}"
};

// Opens a package. `large` is the person's "Open anyway": the standard
// limits in place of the opening ones. A refusal by declared size begins
// "too large: " exactly when "Open anyway" may be offered. A path that is not
// a regular file is refused at once ("cannot open {path}: it is a named
// pipe, not a file"), and so is a package with an entry locked by a password.
orvel_base::Result<Document> open_with(const std::string& path, bool large);

// Writes a package at `path` through atomic replacement: "mimetype" stored
// first, then the manifest (pretty, keys in byte order), the parts and the
// assets (decoded from base64 data URLs), deflated at level 6, every entry
// dated 1980-01-01 00:00 with mode 0644. Returns the path; on any failure
// the file at `path` is as it was.
orvel_base::Result<std::string> save(const std::string& path, std::string_view mime,
                                     const nlohmann::json& manifest,
                                     const std::map<std::string, std::string>& parts,
                                     const std::map<std::string, std::string>& assets);

// The MIME type of an asset by its name's extension.
std::string_view mime_for(std::string_view name);

// Whether an entry of this name holds a format that compresses its data itself
// (a photo, a PNG, a web font, audio or video): written stored, not deflated,
// since deflating it costs a save seconds for 30 photos and gains nothing.
bool compressed_already(std::string_view name);

}  // namespace orvel_container
