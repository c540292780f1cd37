/*
 * Decides which package parts are carried through an import as raw bytes, and returns them in
 * Base64 with the relationships that lead to them. keep_parts drives the work: it settles what is
 * left out, gathers candidates from the name rules, the embedded fonts and the theme, then spends
 * one 24 MiB budget on them in sorted order. Relationships come last, because they are filtered by
 * the parts really kept. The marks is_used reads must already reflect the rest of the import, or
 * parts it handled could be kept a second time. ChartBudget keeps a separate account for charts.
 */
#include "docx_package/keep.h"

#include <algorithm>
#include <set>

#include "docx_common/rels.h"
#include "docx_common/uris.h"
#include "docx_metadata/labels.h"
#include "docx_package/limits.h"
#include "docx_package/parts.h"
#include "docx_package/stores.h"
#include "docx_package/webext.h"
#include "orvel_base/base64.h"
#include "orvel_base/bounded.h"
#include "orvel_base/result.h"
#include "orvel_base/text.h"

namespace orvel_docx::docx_import {

namespace {

constexpr std::uint64_t kBudget = 25'165'824;  // 24 MiB
constexpr std::size_t kMostFontRels = 200;
constexpr std::string_view kAddins = "word/webextensions/";
constexpr std::string_view kLabelInfo = "docMetadata/LabelInfo.xml";
constexpr std::string_view kLabelRels = "docMetadata/_rels/LabelInfo.xml.rels";
constexpr std::string_view kCustomProps = "docProps/custom.xml";
constexpr std::string_view kFontTable = "word/fontTable.xml";
constexpr std::string_view kFontRels = "word/_rels/fontTable.xml.rels";
constexpr std::string_view kThemeType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme";

// Leaves out folder entries, whose names end in "/", so they are neither read nor listed as left
// out.
bool addin_part(std::string_view name) {
  return name.size() >= kAddins.size() && name.starts_with(kAddins) && !name.ends_with('/');
}

bool contains(const std::vector<std::string>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// Add-in parts are kept only when all of them pass; fails with the reason
// the first one that does not (or their size together) gives.
orvel_base::Status addin_refusal(const Package& package, const std::vector<std::string>& names) {
  std::uint64_t total = 0;
  for (const std::string& name : names) {
    if (!addin_part(name)) continue;
    auto bytes = metered_read(package, name, addin_limits(), false);
    if (!bytes) return orvel_base::fail(name + ": " + bytes.error().sentence());
    total += bytes->size();
    // Tested after each part, so reading stops at the first part that crosses the budget; a total
    // of exactly 24 MiB still passes.
    if (total > kBudget)
      return orvel_base::fail("the add-in parts together exceed the 24 MB preservation budget");
    if (auto checked = webextension_part_check(name, *bytes); !checked)
      return orvel_base::fail(name + ": " + checked.error());
  }
  return orvel_base::ok();
}

// The label relationship to keep with docMetadata/LabelInfo.xml, or the
// reason the label metadata is not kept.
orvel_base::Result<docx_model::KeptRel> label_checked(const Package& package,
                                                      const std::vector<std::string>& names,
                                                      const ContentTypes& types) {
  auto refuse = [](std::string_view reason) { return orvel_base::fail(std::string(reason)); };
  std::optional<std::string> type;
  // An override for the exact part name wins over the default for the "xml" extension, which
  // counts only when there is no override.
  if (auto found = types.overrides.find(kLabelInfo); found != types.overrides.end()) {
    type = found->second;
  } else if (auto by_ext = types.defaults.find("xml"); by_ext != types.defaults.end()) {
    type = by_ext->second;
  }
  if (!type) return refuse("label metadata has no declared content type");
  if (*type != "application/vnd.ms-office.classificationlabels+xml" && *type != "application/xml")
    return refuse("label metadata has an unsupported content type");
  // The label's own relationships part is not a keepable part, so keeping the label without it
  // would lose whatever it names.
  if (contains(names, kLabelRels))
    return refuse("label metadata with additional relationships is not supported");
  const std::optional<std::string> bytes = read_bytes(package, kLabelInfo);
  if (!bytes) return refuse("label metadata could not be read within the package limits");
  if (auto checked = docx_metadata::label_info_check(*bytes); !checked)
    return orvel_base::fail(checked.error());
  const std::optional<std::string> rels = read_part(package, "_rels/.rels");
  if (!rels) return refuse("label metadata has no readable package relationships");
  return docx_metadata::label_relationship(*rels);
}

// The embedded fonts to keep: the font table, its relationships and the
// font parts they name, when the table embeds a font and every relationship
// is an internal font part of the package whose declared sizes together fit
// the budget. Empty when the fonts do not qualify.
std::vector<std::string> font_list(const Package& package, const std::vector<std::string>& names) {
  // Each early return gives an empty list, never a partial one, so keep_parts adds either the
  // whole font set or nothing.
  if (!contains(names, kFontTable) || !contains(names, kFontRels)) return {};
  const std::optional<std::string> table = read_part(package, kFontTable);
  if (!table) return {};
  static constexpr std::string_view kEmbeds[] = {"w:embedRegular", "w:embedBold", "w:embedItalic",
                                                 "w:embedBoldItalic"};
  const bool embeds = std::any_of(std::begin(kEmbeds), std::end(kEmbeds), [&](std::string_view e) {
    return table->find(e) != std::string::npos;
  });
  if (!embeds) return {};
  const std::optional<std::string> rels_text = read_part(package, kFontRels);
  if (!rels_text) return {};
  const std::vector<docx_model::ShapeRel> rels = relationship_list(*rels_text);
  if (rels.empty() || rels.size() > kMostFontRels) return {};
  const std::set<std::string_view> present(names.begin(), names.end());
  std::vector<std::string> fonts{std::string(kFontTable), std::string(kFontRels)};
  // One unfit relationship drops all the fonts: the relationships part is kept unedited, so it
  // would otherwise still name a font that was not carried along.
  for (const docx_model::ShapeRel& rel : rels) {
    if (rel.external || !rel.type.ends_with("/font")) return {};
    // Targets are relative to word/, so "fonts/font1.odttf" has to resolve to
    // "word/fonts/font1.odttf". The prefix test is needed beside font_part, which also accepts the
    // font table and its relationships.
    std::string target = resolve_target("word/", rel.target);
    if (!target.starts_with("word/fonts/") || !font_part(target) || !present.contains(target))
      return {};
    // Two relationships may name one font file; listing it once keeps its size from being counted
    // twice below.
    if (!contains(fonts, target)) fonts.push_back(std::move(target));
  }
  std::uint64_t declared = 0;
  for (const std::string& name : fonts) {
    const std::optional<std::uint64_t> size = package.declared_size(name);
    // Compares with what is left instead of adding first: declared never exceeds kBudget, so the
    // subtraction cannot wrap, while a huge declared size could overflow a sum. With 20 MiB
    // counted, a 5 MiB font gives up the whole set.
    if (!size || *size > kBudget - declared) return {};
    declared += *size;
  }
  return fonts;
}

// The document's theme, kept whole so that theme colours and fonts mean in
// Word what they meant: the part the document's first theme relationship
// names, when that is a theme part of the package, with the pictures it
// fills with (its own relationships, each to a picture of the package) and
// the part that lists them; a theme naming anything else is not kept.
std::vector<std::string> theme_of(const Package& package, const std::vector<std::string>& names,
                                  const std::string& document_rels) {
  constexpr std::size_t kMostThemePictures = 16;
  constexpr std::string_view kPictureExtensions[] = {".png", ".jpg", ".jpeg", ".gif", ".emf",
                                                     ".wmf", ".tif", ".tiff", ".bmp"};
  const std::optional<std::string> rels = read_part(package, document_rels);
  if (!rels) return {};
  for (const docx_model::ShapeRel& rel : relationship_list(*rels)) {
    // Only external relationships and other types are passed over. The first internal theme
    // relationship settles the result, and a later one is not tried if it fails.
    if (rel.external || rel.type != kThemeType) continue;
    std::string target = resolve_target("word/", rel.target);
    // For "word/theme/theme1.xml" this gives "word/theme/_rels/theme1.xml.rels". A target without
    // a slash is used whole, since npos + 1 is 0.
    const std::string own_rels =
        "word/theme/_rels/" + target.substr(target.rfind('/') + 1) + ".rels";
    if (!theme_part(target) || !contains(names, target)) return {};
    std::vector<std::string> out{target};
    if (contains(names, own_rels)) {
      const std::optional<std::string> own = read_part(package, own_rels);
      if (!own) return {};
      const std::vector<docx_model::ShapeRel> pictures = relationship_list(*own);
      // Counts the relationship tags in the raw text. The trailing space in the search text keeps
      // the enclosing "<Relationships" element out of the count.
      const auto count = [&](std::string_view text) {
        std::size_t n = 0;
        for (std::size_t at = 0; (at = own->find(text, at)) != std::string::npos; ++at) ++n;
        return n;
      };
      // A count that differs from the parsed list means the two readings disagree about the
      // entries, so the theme is dropped rather than kept with a relationship that was not
      // checked.
      if (pictures.size() != count("<Relationship ") || pictures.size() > kMostThemePictures)
        return {};
      for (const docx_model::ShapeRel& picture : pictures) {
        // Resolved from the theme's folder, so "../media/image1.png" must come out as
        // "word/media/image1.png" to pass.
        const std::string name = resolve_target("word/theme/", picture.target);
        // Lower case serves the extension test alone; the folder and presence tests use the name
        // as written.
        const std::string lower = orvel_base::ascii_lower(name);
        const bool picture_name =
            std::any_of(std::begin(kPictureExtensions), std::end(kPictureExtensions),
                        [&](std::string_view ext) { return lower.ends_with(ext); });
        if (picture.external || !picture.type.ends_with("/relationships/image") ||
            !name.starts_with("word/media/") || !picture_name || !contains(names, name))
          return {};
        if (!contains(out, name)) out.push_back(name);
      }
      // A relationships part that lists nothing is not carried; the theme is then kept alone.
      if (!pictures.empty()) out.push_back(own_rels);
    }
    return out;
  }
  return {};
}

}  // namespace

bool theme_part(std::string_view name) {
  constexpr std::string_view kStem = "word/theme/theme";
  if (!name.starts_with(kStem) || !name.ends_with(".xml")) return false;
  // The stem has no dot, so it cannot overlap ".xml" and the length cannot wrap.
  // "word/theme/theme12.xml" has 22 characters, less 16 and 4, which leaves "12".
  const std::string_view digits = name.substr(kStem.size(), name.size() - kStem.size() - 4);
  return !digits.empty() && digits.size() <= 4 &&
         digits.find_first_not_of("0123456789") == std::string_view::npos;
}

// Fonts and themes are absent because font_list and theme_of admit them under stricter checks.
// Folder entries can match here; keep_parts filters them out.
bool keepable_part(std::string_view name) {
  return name.starts_with("customXml/") || name == kCustomProps ||
         name.starts_with("word/glossary/") || name.starts_with(kAddins) ||
         name == "word/people.xml" || name == "word/commentsIds.xml" ||
         name == "word/commentsExtensible.xml" || name == kLabelInfo;
}

bool refused_part(std::string_view name) {
  const std::string lower = orvel_base::ascii_lower(name);
  return lower.ends_with("vbaproject.bin") || lower.ends_with("vbadata.xml") ||
         lower.find("/activex") != std::string::npos;
}

bool font_part(std::string_view name) {
  if (name == kFontTable || name == kFontRels) return true;
  return name.starts_with("word/fonts/") && !name.ends_with('/') &&
         name.find("..") == std::string_view::npos;
}

std::vector<docx_model::KeptRel> without_label_rels(std::vector<docx_model::KeptRel> rels) {
  std::erase_if(rels,
                [](const docx_model::KeptRel& rel) { return rel.type == docx_common::kLabelRel; });
  return rels;
}

std::optional<std::string> left_out_note(const std::vector<std::string>& left_out) {
  if (left_out.empty()) return std::nullopt;
  std::string joined;
  for (const std::string& name : left_out) {
    if (!joined.empty()) joined += ", ";
    joined += name;
  }
  const std::string count =
      left_out.size() == 1 ? "1 part was" : std::to_string(left_out.size()) + " parts were";
  return count + " left out on purpose: " + joined;
}

Kept keep_parts(const Package& package, const std::vector<std::string>& names,
                std::string_view main_part) {
  Kept kept;
  // "word/document.xml" gives "word/_rels/document.xml.rels".
  const std::size_t slash = main_part.rfind('/');
  const std::string document_rels = std::string(main_part.substr(0, slash + 1)) + "_rels/" +
                                    std::string(main_part.substr(slash + 1)) + ".rels";

  // Macros and ActiveX: never.
  for (const std::string& name : names)
    if (refused_part(name)) kept.left_out.push_back(name);
  std::sort(kept.left_out.begin(), kept.left_out.end());

  // Add-ins: all of them or none.
  if (auto reason = addin_refusal(package, names); !reason) {
    kept.notes.push_back("Office add-in parts were not kept: " + reason.error());
    for (const std::string& name : names) {
      if (!addin_part(name)) continue;
      // Marked as used so that the report of unread parts does not name it again beside the
      // left-out list.
      mark_used(name);
      kept.left_out.push_back(name);
    }
    std::sort(kept.left_out.begin(), kept.left_out.end());
  }

  const std::optional<std::string> types_text = read_part(package, "[Content_Types].xml");
  const ContentTypes types = types_text ? content_types_of(*types_text) : ContentTypes{};

  // Label metadata: kept with its one package relationship, or left out.
  std::optional<docx_model::KeptRel> label_rel;
  if (contains(names, kLabelInfo)) {
    auto checked = label_checked(package, names, types);
    if (checked) {
      label_rel = std::move(checked).value();
    } else {
      // Added after the sorting above, so the label stands last in the list.
      kept.left_out.emplace_back(kLabelInfo);
      mark_used(kLabelInfo);
      kept.notes.push_back("Sensitivity-label metadata was not kept: " + checked.error());
    }
  }

  std::vector<std::string> candidates;
  for (const std::string& name : names) {
    if (!keepable_part(name) || name.ends_with('/') || contains(kept.left_out, name)) continue;
    // A part the import already used is not kept as raw bytes too. The label and the custom
    // properties are exempt, so having been read, as label_checked does with the label, does not
    // rule them out.
    if (name == kLabelInfo || name == kCustomProps || !is_used(name)) candidates.push_back(name);
  }
  const std::vector<std::string> fonts = font_list(package, names);
  for (const std::string& name : names)
    if (contains(fonts, name) && !contains(candidates, name)) candidates.push_back(name);
  for (std::string& name : theme_of(package, names, document_rels))
    if (!contains(candidates, name)) candidates.push_back(std::move(name));
  // Fonts go first, then the rest by name. font_list has checked that their declared sizes fit the
  // whole budget, so spending on them first keeps other parts from splitting the set.
  std::sort(candidates.begin(), candidates.end(), [&](const std::string& a, const std::string& b) {
    const bool font_a = contains(fonts, a), font_b = contains(fonts, b);
    return font_a != font_b ? font_a : a < b;
  });

  // Within the budget, counting only what is kept: a part that cannot fit
  // is left unread and named by the report of unread parts.
  std::uint64_t total = 0;
  for (const std::string& name : candidates) {
    const std::optional<std::uint64_t> declared = package.declared_size(name);
    // total never exceeds kBudget, so the subtraction cannot wrap. With 20 MiB kept, a 5 MiB part
    // is skipped but a 3 MiB part after it still fits.
    if (declared && *declared > kBudget - total) {
      // An earlier check may have read this part already, so its mark has to be taken back for the
      // report to name it.
      unmark_used(name);
      continue;
    }
    const std::optional<std::string> bytes = read_bytes(package, name);
    if (!bytes) continue;
    // Repeated with the real size, since the declared one may be absent or differ. The budget
    // counts raw bytes, not the longer Base64 text stored below.
    if (bytes->size() > kBudget - total) {
      unmark_used(name);
      continue;
    }
    total += bytes->size();
    std::string type = types.of(name);
    if (type.empty()) type = "application/xml";
    kept.parts.push_back({name, std::move(type), orvel_base::base64::encode(*bytes)});
  }

  if (!kept.parts.empty()) {
    // The set holds views of the names inside kept.parts, so that vector must not change while the
    // set is in use.
    const std::set<std::string_view> kept_names = [&] {
      std::set<std::string_view> set;
      for (const docx_model::KeptPart& part : kept.parts) set.insert(part.name);
      return set;
    }();
    struct Source {
      std::string_view from, part, folder;
    };
    // These two relationship parts are not kept themselves, so their entries for kept parts are
    // copied one by one. The fixed "word/" base relies on the main part lying directly in that
    // folder.
    for (const Source source :
         {Source{"package", "_rels/.rels", ""}, Source{"document", document_rels, "word/"}}) {
      const std::optional<std::string> text = read_part(package, source.part);
      if (!text) continue;
      for (docx_model::ShapeRel& rel : relationship_list(*text)) {
        // Dropping entries whose part was not kept leaves no relationship pointing at nothing. The
        // target is stored as written, not in its resolved form.
        if (rel.external || !kept_names.contains(resolve_target(source.folder, rel.target)))
          continue;
        kept.rels.push_back({std::string(source.from), std::move(rel.id), std::move(rel.type),
                             std::move(rel.target)});
      }
    }
  }
  // Removes label relationships the scan picked up, so the one label_checked returned is not
  // doubled when it is added below.
  kept.rels = without_label_rels(std::move(kept.rels));
  const bool label_kept =
      std::any_of(kept.parts.begin(), kept.parts.end(),
                  [](const docx_model::KeptPart& part) { return part.name == kLabelInfo; });
  // The label may pass its check and still miss the budget; its relationship is then dropped with
  // it.
  if (label_kept && label_rel) kept.rels.push_back(std::move(*label_rel));
  return kept;
}

// A chart that does not fit changes neither the budget nor the counters, so a smaller one can
// still be taken later. The chart is passed by value, so a caller that moves it in does not get it
// back on refusal.
std::optional<docx_model::Shape> ChartBudget::take(docx_model::Shape chart, bool linked,
                                                   bool without_data) {
  std::uint64_t cost = chart.xml.size();
  // Four Base64 characters hold three bytes: 4,000 characters cost 3,000. Padding is counted as
  // data, so the cost can be a byte or two high.
  for (const docx_model::KeptPart& item : chart.media) cost += item.data.size() * 3 / 4;
  if (remaining_ < cost) return std::nullopt;
  remaining_ -= cost;
  if (linked) ++linked_;
  if (without_data) ++without_data_;
  return chart;
}

}  // namespace orvel_docx::docx_import
