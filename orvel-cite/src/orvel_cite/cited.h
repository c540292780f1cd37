// The cites of a document's citation groups as the page sends them, and the
// works they point at: each found in the library through its merge group, or
// else among the works the document carries (and then reported missing), and
// rendered group by group into one text per citation mark or none.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "orvel_base/result.h"
#include "orvel_cite/csl.h"
#include "orvel_cite/fold.h"
#include "orvel_cite/style.h"

namespace orvel_cite::cited {

// One cite: a work id, or an object with "id" and optional "locator",
// "label", "prefix" and "suffix" (all strings).
struct Cited {
  std::string id;
  std::optional<std::string> locator, label, prefix, suffix;  // none: a plain id
  bool located = false;                                       // given as an object

  // "data did not match any variant of untagged enum Cited" for anything
  // else.
  static orvel_base::Result<Cited> read(const Json& value);
  // The work id and where it points; none when locator, prefix and suffix
  // are all blank. An empty label is "page".
  std::pair<std::string, std::optional<style::Located>> split() const;
};

using SplitGroup = std::vector<std::pair<std::string, std::optional<style::Located>>>;

struct RenderedGroups {
  std::vector<std::optional<std::string>> citations;
  std::vector<std::optional<std::string>> citations_html;
  std::vector<std::string> missing;  // cited ids the library lacks, each once
  std::vector<style::StyledReference> bibliography;
  bool note_style = false;
};

// The groups argument: an array of arrays of cites, at most `kMaxGroups`
// groups and `kMaxWorks` distinct works.
inline constexpr std::size_t kMaxGroups = 5000;
inline constexpr std::size_t kMaxWorks = 5000;
orvel_base::Result<std::vector<SplitGroup>> read_groups(const Json& groups);

orvel_base::Result<RenderedGroups> render_groups_located(
    const fold::Fold& fold, const std::vector<SplitGroup>& groups, std::string_view style_id,
    const std::map<std::string, Object, std::less<>>* carried);

}  // namespace orvel_cite::cited
