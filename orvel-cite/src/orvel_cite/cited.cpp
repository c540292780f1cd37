/*
 * Turns the citation groups sent by the page into one rendered text per group. read_groups
 * validates the JSON and splits each cite into a work id and an optional location.
 * render_groups_located then gathers the distinct works into one list, rewrites the cites as
 * positions in that list, and has the style module render everything in a single call. Results are
 * matched back to groups by position, so a group that cannot be rendered still keeps its slot.
 */
#include "orvel_cite/cited.h"

#include <algorithm>
#include <unordered_map>

#include "orvel_base/text.h"
#include "orvel_cite/text.h"

namespace orvel_cite::cited {

using orvel_base::fail;
using orvel_base::Result;

namespace {
constexpr const char* kNotACite = "data did not match any variant of untagged enum Cited";
}

// A bare string leaves located false, which makes split() ignore the other members. In an object,
// unknown members are skipped, but a known one must be a string: even null is refused.
Result<Cited> Cited::read(const Json& value) {
  Cited c;
  if (value.is_string()) {
    c.id = value.get<std::string>();
    return c;
  }
  if (!value.is_object()) return fail(kNotACite);
  // Tracked apart from the id's text, so an object with an empty "id" is accepted while one
  // without "id" is not.
  bool has_id = false;
  for (const auto& [key, v] : value.items()) {
    std::optional<std::string>* into = nullptr;
    if (key == "id") {
      if (!v.is_string()) return fail(kNotACite);
      c.id = v.get<std::string>();
      has_id = true;
      continue;
    }
    if (key == "locator")
      into = &c.locator;
    else if (key == "label")
      into = &c.label;
    else if (key == "prefix")
      into = &c.prefix;
    else if (key == "suffix")
      into = &c.suffix;
    else
      continue;
    if (!v.is_string()) return fail(kNotACite);
    *into = v.get<std::string>();
  }
  if (!has_id) return fail(kNotACite);
  c.located = true;
  return c;
}

// A label alone does not count as a location: {"id":"a","label":"chapter"} gives "a" and none,
// while {"id":"a","locator":"12"} gives "a" with label "page" and locator "12".
std::pair<std::string, std::optional<style::Located>> Cited::split() const {
  if (!located) return {id, std::nullopt};
  style::Located l;
  l.label = label.value_or("");
  if (l.label.empty()) l.label = "page";
  l.locator = std::string(orvel_base::trim_white_space(locator.value_or("")));
  l.prefix = std::string(orvel_base::trim_white_space(prefix.value_or("")));
  l.suffix = std::string(orvel_base::trim_white_space(suffix.value_or("")));
  if (l.locator.empty() && l.prefix.empty() && l.suffix.empty()) return {id, std::nullopt};
  return {id, std::move(l)};
}

// The first bad cite fails the whole request. An empty group is kept as an empty entry, so
// positions still match the caller's citation marks.
Result<std::vector<SplitGroup>> read_groups(const Json& groups) {
  if (!groups.is_array()) return fail("invalid type: groups must be a sequence");
  if (groups.size() > kMaxGroups)
    return fail("The document has " + std::to_string(groups.size()) +
                " citations; the most Ruze renders at once is " + std::to_string(kMaxGroups) + ".");
  std::vector<SplitGroup> out;
  out.reserve(groups.size());
  for (const Json& group : groups) {
    if (!group.is_array()) return fail("invalid type: a citation group must be a sequence");
    SplitGroup split;
    for (const Json& cite : group) {
      auto c = Cited::read(cite);
      if (!c) return fail(c.error());
      split.push_back(c->split());
    }
    out.push_back(std::move(split));
  }
  return out;
}

Result<RenderedGroups> render_groups_located(
    const fold::Fold& fold, const std::vector<SplitGroup>& groups, std::string_view style_id,
    const std::map<std::string, Object, std::less<>>* carried) {
  RenderedGroups out;
  std::vector<style::WorkItem> works;
  // Maps a resolved id to its position in works, so repeated cites share one work. With a and b
  // both in the library, groups [[a],[b,a]] give works [a,b] and positions [[0],[1,0]].
  std::unordered_map<std::string, std::size_t> index;
  std::vector<style::Group> render_groups;
  std::vector<bool> flags;
  for (const SplitGroup& group : groups) {
    bool flag = !group.empty();
    style::Group g;
    for (const auto& [cited_id, located] : group) {
      const std::string resolved = fold.resolve(cited_id);
      if (auto hit = index.find(resolved); hit != index.end()) {
        g.emplace_back(hit->second, located);
        continue;
      }
      std::optional<fold::Thing> view = fold.work(resolved);
      // A work marked deleted is treated like one the library lacks: it is looked for among the
      // carried works and reported missing.
      if (view && !view->deleted) {
        if (works.size() >= kMaxWorks)
          return fail("The document cites more than the " + std::to_string(kMaxWorks) +
                      " works Ruze renders at once.");
        works.emplace_back(resolved, std::move(view->values));
        index.emplace(resolved, works.size() - 1);
        g.emplace_back(works.size() - 1, located);
        continue;
      }
      // The linear search keeps missing free of duplicates and in order of first citation. The id
      // is recorded as cited, not as resolved, and even when a carried copy can stand in.
      if (std::find(out.missing.begin(), out.missing.end(), cited_id) == out.missing.end())
        out.missing.push_back(cited_id);
      const Object* copy = nullptr;
      if (carried)
        if (auto it = carried->find(cited_id); it != carried->end()) copy = &it->second;
      if (!copy) {
        // One cite without any record blanks its whole group, since a partial citation would
        // mislead. The loop still goes on, so later missing ids in the group are reported as well;
        // works it already added stay in the list.
        flag = false;
        continue;
      }
      if (works.size() >= kMaxWorks)
        return fail("The document cites more than the " + std::to_string(kMaxWorks) +
                    " works Ruze renders at once.");
      works.emplace_back(cited_id, *copy);
      // The work is listed under the id the document uses but indexed under the resolved one,
      // because the lookup at the top of the loop uses resolved ids.
      index.emplace(resolved, works.size() - 1);
      g.emplace_back(works.size() - 1, located);
    }
    flags.push_back(flag);
    // An empty group stands in for a blanked one, keeping render_groups, flags and the rendered
    // citations aligned at index k.
    render_groups.push_back(flag ? std::move(g) : style::Group{});
  }
  // With no work to render the style is never consulted. Each group gets none, and the missing ids
  // collected above are still returned.
  if (works.empty()) {
    out.citations.assign(groups.size(), std::nullopt);
    out.citations_html.assign(groups.size(), std::nullopt);
    return out;
  }
  auto rendered = style::render_document_located(works, render_groups, style_id);
  if (!rendered) return fail(rendered.error());
  for (std::size_t k = 0; k < groups.size(); ++k) {
    // An empty rendered text is reported as none too, and both output vectors grow together so
    // that they stay the same length.
    if (flags[k] && !rendered->citations[k].empty()) {
      out.citations.push_back(std::move(rendered->citations[k]));
      out.citations_html.push_back(std::move(rendered->citations_html[k]));
    } else {
      out.citations.push_back(std::nullopt);
      out.citations_html.push_back(std::nullopt);
    }
  }
  out.bibliography = std::move(rendered->bibliography);
  out.note_style = rendered->note_style;
  return out;
}

}  // namespace orvel_cite::cited
