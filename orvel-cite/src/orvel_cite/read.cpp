/*
 * Reads display strings out of a CSL-JSON object, checking the JSON type of a member before using
 * it and falling back to an empty string. The year lookup reuses the plain field reader as its
 * fallback, the author list is built from one name per element, and the label works on finished
 * strings and touches no JSON.
 */
#include "orvel_cite/read.h"

#include <vector>

#include "orvel_base/text.h"
#include "orvel_cite/text.h"

namespace orvel_cite::read {
namespace {

std::string scalar_text(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number()) return compact(value);
  return {};
}

// The name an author element contributes, or "".
std::string family_name(const Json& element) {
  if (!element.is_object()) return {};
  const Object& name = element.get_ref<const Object&>();
  // A literal wins over the family name even when it is empty, in which case this author adds
  // nothing.
  if (const std::string* literal = string_member(name, "literal")) return *literal;
  const std::string* family = string_member(name, "family");
  if (!family || family->empty()) return {};
  const std::string* particle = string_member(name, "non-dropping-particle");
  if (particle && !particle->empty())
    return std::string(orvel_base::trim_white_space(*particle)) + " " + *family;
  return *family;
}

}  // namespace

std::string text(const Object& work, std::string_view field) {
  auto it = work.find(field);
  // Rich text (a title with italics, say) is shown as its text.
  return it == work.end() ? std::string() : text::without_rich_tags(scalar_text(it->second));
}

std::string year(const Object& work) {
  if (auto issued = work.find("issued"); issued != work.end() && issued->second.is_object()) {
    // The parts are a list of dates, so [[2019, 3]] gives 2019. Once a first part exists it
    // decides: a null there gives an empty year, and the field "year" is not tried.
    auto parts = issued->second.find("date-parts");
    if (parts != issued->second.end() && parts->is_array() && !parts->empty() &&
        parts->front().is_array() && !parts->front().empty())
      return scalar_text(parts->front().front());
  }
  return text(work, "year");
}

std::string authors(const Object& work) {
  auto it = work.find("author");
  if (it == work.end() || !it->second.is_array()) return {};
  std::vector<std::string> names;
  // Elements without a usable name are dropped before counting, so three authors of whom one is
  // unnamed read as "A and B".
  for (const Json& element : it->second) {
    std::string name = family_name(element);
    if (!name.empty()) names.push_back(std::move(name));
  }
  if (names.empty()) return {};
  if (names.size() == 1) return names[0];
  if (names.size() == 2) return names[0] + " and " + names[1];
  return names[0] + " et al.";
}

std::string inline_label(std::string_view authors, std::string_view year) {
  if (!authors.empty() && !year.empty())
    return "(" + std::string(authors) + ", " + std::string(year) + ")";
  if (!authors.empty()) return "(" + std::string(authors) + ", no date)";
  if (!year.empty()) return "(" + std::string(year) + ")";
  return "(no author, no date)";
}

}  // namespace orvel_cite::read
