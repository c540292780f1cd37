// Citation styles and the CSL processor: the 32 offered styles, the archive
// of CSL styles and locales built into the program, and the runs of citeproc
// (in JavaScriptCore, on the one citation thread) that render a document's
// citation groups and its bibliography as plain text and as HTML.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orvel_base/result.h"
#include "orvel_cite/csl.h"

namespace orvel_cite::style {

struct OfferedStyle {
  std::string_view id;
  std::string_view name;
};

// The styles offered, in the order the style list shows them.
extern const std::array<OfferedStyle, 32> kOfferedStyles;

// True when `id` is exactly one of the offered ids.
bool is_offered(std::string_view id);
// The name the archive holds the style of an offered id under; none for an
// id that is not offered.
std::optional<std::string_view> archive_style_name(std::string_view id);

// A work to render: its id and its CSL-JSON.
using WorkItem = std::pair<std::string, Object>;

// Where a cite points in its work, and free text around it. `locator`,
// `prefix` and `suffix` are trimmed; `label` is a CSL locator type.
struct Located {
  std::string label;
  std::string locator;
  std::string prefix;
  std::string suffix;
};

// A cite of a group: the index of its work in the work items.
using Cite = std::pair<std::size_t, std::optional<Located>>;
using Group = std::vector<Cite>;

struct StyledReference {
  std::string id;
  std::string text;
  std::string html;  // empty for a stand-alone bibliography
};

struct RenderedDocument {
  std::vector<std::string> citations;       // one per group, plain
  std::vector<std::string> citations_html;  // one per group, HTML
  std::vector<StyledReference> bibliography;
  bool note_style = false;
};

// An archived style, resolved.
struct Archived {
  std::string xml;
  bool note = false;          // its class is "note"
  bool bibliography = false;  // it defines one
};

// "No citation style \"{id}\"" for an id not offered or missing from the
// archive; a dependent style renders as its parent, and "Citation style
// \"{id}\" needs a parent style" when the archive lacks that parent.
orvel_base::Result<Archived> archived_style(std::string_view id);

// The independent style behind `xml`: itself, or for a dependent style the
// parent `find` gives by its short name (in the dependent's default locale,
// when it names one).
orvel_base::Result<std::string> independent_xml(
    std::string_view id, const std::string& xml,
    const std::function<const std::string*(std::string_view)>& find);

// The processor's items: arrays of strings joined with ", " (an empty one
// left out), "id" set to the work id; text is not escaped here, as the
// processor's HTML form escapes what it writes. "Cannot format {id}: {why}"
// for a value citeproc cannot take.
orvel_base::Result<Json> csl_items(const std::vector<WorkItem>& works);

// One rendered bibliography entry as the processor gives it: the work id, the
// first field set apart by the style (none when it sets none) and the rest.
struct RenderedEntry {
  std::string id;
  std::optional<std::string> first;
  std::string content;
};
// The entry in plain text ("[1] content") or HTML (margin spans), trimmed,
// with ",)" → ")", ",." → "." and double spaces → one.
std::string render_bibliography_item(const RenderedEntry& entry, bool html);

// Every group and the bibliography in one style: a plain run, then an HTML
// run. An empty group gives "" and keeps its note number.
orvel_base::Result<RenderedDocument> render_document_located(const std::vector<WorkItem>& works,
                                                             const std::vector<Group>& groups,
                                                             std::string_view style_id);

// The bibliography of the works alone, in the style's order, plain text.
orvel_base::Result<std::vector<StyledReference>> format_records(const std::vector<WorkItem>& works,
                                                                std::string_view style_id);

}  // namespace orvel_cite::style
