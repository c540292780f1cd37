#include "docx_package/unread.h"

#include <algorithm>
#include <array>
#include <map>
#include <unordered_set>

#include "docx_common/attributes.h"
#include "docx_common/rels.h"
#include "docx_ns/prefixes.h"
#include "docx_package/keep.h"
#include "docx_package/limits.h"
#include "docx_package/parts.h"
#include "docx_package/stores.h"
#include "orvel_base/bounded.h"
#include "orvel_xml/reader.h"

namespace orvel_docx::docx_import {

namespace {

constexpr std::size_t kMostCandidates = 4000;
constexpr std::size_t kMostSources = 64;
constexpr std::size_t kMostListParts = 64;
constexpr std::size_t kNamedInNote = 12;
constexpr std::string_view kMedia = "word/media/";
constexpr std::string_view kNumbering = "word/numbering.xml";
constexpr std::string_view kDocument = "word/document.xml";

constexpr std::array<std::string_view, 10> kNeverReported = {"_rels/.rels",
                                                             "[Content_Types].xml",
                                                             "docProps/app.xml",
                                                             "docProps/core.xml",
                                                             "docProps/thumbnail.png",
                                                             "docProps/thumbnail.jpeg",
                                                             "word/settings.xml",
                                                             "word/webSettings.xml",
                                                             "word/fontTable.xml",
                                                             "word/stylesWithEffects.xml"};

// A part read for this report only: bounded, unbooked, and (but for a
// relationships part) with its prefixes normalised.
std::optional<std::string> quiet_read(const Package& package, std::string_view name,
                                      bool normalise) {
  auto read = metered_read(package, name, import_limits(), true);
  if (!read) return std::nullopt;
  if (normalise)
    if (auto rewritten = docx_ns::usual_prefixes(*read)) return std::move(*rewritten);
  return std::move(read).value();
}

bool on_boundary(std::string_view text, std::size_t at) {
  return at == text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

// The document text without the fallback spans the main pass skipped;
// nothing when no span is cut, so the text is scanned as it is.
std::optional<std::string> without_covered(std::string_view text) {
  std::vector<Span> spans = covered_fallback();
  std::sort(spans.begin(), spans.end());
  std::optional<std::string> out;
  std::size_t cursor = 0;
  for (const auto& [start, end] : spans) {
    if (start < cursor || end < start || end > text.size() || !on_boundary(text, start) ||
        !on_boundary(text, end))
      continue;
    if (!out) out.emplace().reserve(text.size());
    out->append(text.substr(cursor, start - cursor));
    cursor = end;
  }
  if (out) out->append(text.substr(cursor));
  return out;
}

struct Reference {
  std::optional<std::string> source;
  std::string id;
};

// Which of the ids wanted from each source occur among its quoted values,
// read once per source, for at most 64 sources.
class QuotedCache {
 public:
  QuotedCache(const Package& package, std::map<std::string, std::set<std::string>> wanted)
      : package_(package), wanted_(std::move(wanted)) {}

  // Nothing when the source's values are not available (the cache is full
  // or the part cannot be read).
  const std::set<std::string>* found(const std::string& source) {
    if (auto at = cache_.find(source); at != cache_.end())
      return at->second ? &*at->second : nullptr;
    if (cache_.size() >= kMostSources) return nullptr;
    auto& entry = cache_[source];
    const std::optional<std::string> text = quiet_read(package_, source, true);
    if (!text) return nullptr;
    const std::optional<std::string> cut =
        source == kDocument ? without_covered(*text) : std::nullopt;
    entry = scan(cut ? *cut : *text, wanted_[source]);
    return &*entry;
  }

 private:
  static std::set<std::string> scan(std::string_view text, const std::set<std::string>& wanted) {
    std::unordered_set<std::string_view> lookup(wanted.begin(), wanted.end());
    std::size_t shortest = kMaxQuotedValue, longest = 0;
    for (const std::string& id : wanted) {
      shortest = std::min(shortest, id.size());
      longest = std::max(longest, id.size());
    }
    std::set<std::string> found;
    each_quoted(text, [&](std::string_view value) {
      if (value.size() < shortest || value.size() > longest || value.size() > kMaxQuotedValue)
        return;
      if (lookup.contains(value)) found.emplace(value);
    });
    return found;
  }

  const Package& package_;
  std::map<std::string, std::set<std::string>> wanted_;
  std::map<std::string, std::optional<std::set<std::string>>> cache_;
};

// The source part and folder of a relationships part: "X/_rels/Y.rels"
// gives the source "X/Y" and the folder "X".
std::pair<std::optional<std::string>, std::string> source_of(std::string_view rels_name) {
  constexpr std::string_view kRels = "/_rels/";
  const std::size_t at = rels_name.rfind(kRels);
  if (at == std::string_view::npos) return {std::nullopt, ""};
  const std::string folder(rels_name.substr(0, at));
  std::string_view file = rels_name.substr(at + kRels.size());
  if (file.ends_with(".rels")) file.remove_suffix(5);
  if (file.empty()) return {std::nullopt, folder};
  return {folder.empty() ? std::string(file) : folder + "/" + std::string(file), folder};
}

// Calls `visit` with every start and empty element until the end or the
// first XML error.
template <class Visit>
void each_element(std::string_view text, Visit visit) {
  orvel_xml::Options options;
  options.namespaces = false;
  orvel_xml::Reader reader(text, options);
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    if (e.kind == orvel_xml::Kind::eof || e.kind == orvel_xml::Kind::error) return;
    visit(e);
  }
}

bool list_part(std::string_view name) {
  return name.ends_with(".xml") &&
         (name == "word/styles.xml" || name == kDocument || name == "word/footnotes.xml" ||
          name == "word/endnotes.xml" || name == "word/comments.xml" ||
          name.starts_with("word/header") || name.starts_with("word/footer"));
}

}  // namespace

std::set<std::string> shown_picture_bullets(const Package& package,
                                            const std::vector<std::string>& names) {
  const std::optional<std::string> numbering = quiet_read(package, kNumbering, true);
  if (!numbering) return {};
  std::map<std::string, std::string> num_abstract;
  std::map<std::string, std::vector<std::string>> abstract_bullets;
  std::map<std::string, std::string> bullet_rel;
  std::set<std::string> style_linked;
  bool links_style = false;
  std::string num, abstract, bullet;
  {
    orvel_xml::Options options;
    options.namespaces = false;
    orvel_xml::Reader reader(*numbering, options);
    for (;;) {
      const orvel_xml::Event& e = reader.next();
      if (e.kind == orvel_xml::Kind::eof || e.kind == orvel_xml::Kind::error) break;
      if (e.kind == orvel_xml::Kind::end) {
        if (e.name == "w:num") num.clear();
        if (e.name == "w:abstractNum") abstract.clear();
        if (e.name == "w:numPicBullet") bullet.clear();
        continue;
      }
      if (!e.is_element()) continue;
      if (e.name == "w:num") {
        num = attr(e, "w:numId").value_or("");
      } else if (e.name == "w:abstractNumId") {
        if (!num.empty()) num_abstract[num] = attr(e, "w:val").value_or("");
      } else if (e.name == "w:abstractNum") {
        abstract = attr(e, "w:abstractNumId").value_or("");
      } else if (e.name == "w:styleLink") {
        style_linked.insert(abstract);
      } else if (e.name == "w:numStyleLink") {
        links_style = true;
      } else if (e.name == "w:numPicBullet") {
        bullet = attr(e, "w:numPicBulletId").value_or("");
      } else if (e.name == "v:imagedata") {
        if (auto rel = attr(e, "r:id"); rel && !bullet.empty())
          bullet_rel.try_emplace(bullet, *rel);
      } else if (e.name == "w:lvlPicBulletId") {
        if (auto val = attr(e, "w:val")) abstract_bullets[abstract].push_back(*val);
      }
    }
  }

  std::set<std::string> used_nums;
  std::size_t scanned = 0;
  for (const std::string& name : names) {
    if (!list_part(name)) continue;
    if (++scanned > kMostListParts) break;
    const std::optional<std::string> text = quiet_read(package, name, true);
    if (!text) {
      std::set<std::string> every;
      for (const auto& [id, rel] : bullet_rel) every.insert(rel);
      return every;
    }
    each_element(*text, [&](const orvel_xml::Event& e) {
      if (e.name == "w:numId")
        if (auto val = attr(e, "w:val")) used_nums.insert(std::move(*val));
    });
  }

  std::set<std::string> used_abstracts;
  for (const std::string& n : used_nums)
    if (auto at = num_abstract.find(n); at != num_abstract.end()) used_abstracts.insert(at->second);
  std::set<std::string> shown;
  for (const auto& [id, bullets] : abstract_bullets) {
    if (!used_abstracts.contains(id) && !(links_style && style_linked.contains(id))) continue;
    for (const std::string& b : bullets)
      if (auto at = bullet_rel.find(b); at != bullet_rel.end()) shown.insert(at->second);
  }
  return shown;
}

std::set<std::string> unused_media(const Package& package, const std::vector<std::string>& names) {
  std::vector<std::string> candidates;
  for (const std::string& name : names)
    if (name.size() > kMedia.size() && name.starts_with(kMedia) && !name.ends_with('/') &&
        !is_used(name))
      candidates.push_back(name);
  if (candidates.empty()) return {};
  std::sort(candidates.begin(), candidates.end());
  if (candidates.size() > kMostCandidates) candidates.resize(kMostCandidates);

  std::map<std::string, std::vector<Reference>, std::less<>> references;
  for (const std::string& candidate : candidates) references[candidate];
  for (const std::string& name : names) {
    if (!name.ends_with(".rels")) continue;
    const std::optional<std::string> text = quiet_read(package, name, false);
    if (!text) return {};
    const auto [source, folder] = source_of(name);
    for (const auto& [id, target] : relationships(*text)) {
      const auto at = references.find(resolve_target(folder, target));
      if (at != references.end()) at->second.push_back({source, id});
    }
  }

  std::map<std::string, std::set<std::string>> wanted;
  bool from_numbering = false;
  for (const auto& [candidate, refs] : references)
    for (const Reference& ref : refs)
      if (ref.source) {
        wanted[*ref.source].insert(ref.id);
        from_numbering = from_numbering || *ref.source == kNumbering;
      }
  std::optional<std::set<std::string>> bullets;
  if (from_numbering) bullets = shown_picture_bullets(package, names);

  QuotedCache quoted(package, std::move(wanted));
  auto keeps_in_use = [&](const Reference& ref) {
    if (!ref.source || !is_used(*ref.source)) return true;
    const std::set<std::string>* found = quoted.found(*ref.source);
    if (!found) return true;
    if (!found->contains(ref.id)) return false;
    return *ref.source != kNumbering || !bullets || bullets->contains(ref.id);
  };
  std::set<std::string> unused;
  for (const auto& [candidate, refs] : references)
    if (std::none_of(refs.begin(), refs.end(), keeps_in_use)) unused.insert(candidate);
  return unused;
}

std::optional<std::string> unread_parts(const Package& package,
                                        const std::vector<std::string>& names) {
  const std::set<std::string> unused = unused_media(package, names);
  std::vector<std::string> unread;
  for (const std::string& name : names) {
    if (name.ends_with('/') || name.ends_with(".rels") || refused_part(name) || is_used(name) ||
        unused.contains(name) ||
        std::find(kNeverReported.begin(), kNeverReported.end(), name) != kNeverReported.end())
      continue;
    unread.push_back(name);
  }
  if (unread.empty()) return std::nullopt;
  std::sort(unread.begin(), unread.end());
  const std::size_t n = unread.size();
  std::string listed;
  for (std::size_t i = 0; i < std::min(n, kNamedInNote); ++i) {
    if (i > 0) listed += ", ";
    listed += orvel_base::shown_name(unread[i]);
  }
  const bool one = n == 1;
  const std::string count = one ? "1 part" : std::to_string(n) + " parts";
  const std::string tail =
      n > kNamedInNote ? ", and " + std::to_string(n - kNamedInNote) + " more" : "";
  return count + " of the file " + (one ? "was" : "were") + " not read, so " +
         (one ? "it is" : "they are") + " not in the saved file: " + listed + tail;
}

}  // namespace orvel_docx::docx_import
