#include "docx_cite/csl.h"

#include <nlohmann/json.hpp>

#include "docx_cite/constants.h"
#include "docx_cite/data.h"
#include "docx_cite/fields.h"
#include "docx_cite/records.h"
#include "docx_model/chars.h"
#include "orvel_base/text.h"
#include "orvel_base/utf8.h"
#include "orvel_cite/text.h"

namespace orvel_docx::docx_cite {

namespace chars = docx_model::chars;
using Json = nlohmann::json;

namespace {

constexpr std::string_view kEndNote = "<EndNote";

// Builds the one JSON value of a citation from parser events, refusing
// nesting deeper than the limit before it is built. Members given twice keep
// the later value. Members no item is made from (the citation's
// "properties", an item's "id") are read but not built.
class Builder : public nlohmann::json_sax<Json> {
 public:
  Json root;

  bool null() override { return value(nullptr); }
  bool boolean(bool v) override { return value(v); }
  bool number_integer(number_integer_t v) override { return value(v); }
  bool number_unsigned(number_unsigned_t v) override { return value(v); }
  bool number_float(number_float_t v, const string_t&) override { return value(v); }
  bool string(string_t& v) override { return value(std::move(v)); }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return open(Json::value_t::object); }
  bool key(string_t& name) override {
    if (skipping_ == 0 && !wanted(name)) {
      skipping_ = depth_;
    } else if (skipping_ == 0) {
      key_ = std::move(name);
    }
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Json::value_t::array); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

  bool complete() const { return done_; }

 private:
  // The members read at the citation's top level (depth 1) and in each of
  // its items (depth 3).
  bool wanted(const std::string& name) const {
    if (depth_ == 1) return name == "citationItems";
    if (depth_ == 3)
      return name == "uris" || name == "uri" || name == "itemData" || name == "locator" ||
             name == "label";
    return true;
  }
  // Where the next value goes: the root, the open array, or the open
  // object under the last key.
  Json* place(Json&& v) {
    if (stack_.empty()) {
      root = std::move(v);
      return &root;
    }
    Json& parent = *stack_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(v));
      return &parent.back();
    }
    Json& slot = parent[key_];
    slot = std::move(v);
    return &slot;
  }
  bool value(Json&& v) {
    if (skipping_ == depth_) {
      skipping_ = 0;  // a skipped member's scalar value
    } else if (skipping_ == 0) {
      place(std::move(v));
    }
    if (depth_ == 0) done_ = true;
    return true;
  }
  bool open(Json::value_t type) {
    if (depth_ >= kMaxJsonDepth) return false;
    ++depth_;
    if (skipping_ == 0) stack_.push_back(place(Json(type)));
    return true;
  }
  bool close() {
    --depth_;
    if (skipping_ == 0) {
      stack_.pop_back();
    } else if (skipping_ == depth_) {
      skipping_ = 0;  // the end of a skipped member's object or array
    }
    if (depth_ == 0) done_ = true;
    return true;
  }

  std::vector<Json*> stack_;
  std::size_t depth_ = 0;     // containers open
  std::size_t skipping_ = 0;  // the depth of the member being skipped, or 0
  std::string key_;
  bool done_ = false;
};

std::optional<Json> read_one_value(std::string_view text) {
  Builder builder;
  try {
    Json::sax_parse(text.begin(), text.end(), &builder, Json::input_format_t::json, false);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!builder.complete()) return std::nullopt;
  return std::move(builder.root);
}

// 26 characters of Crockford's base 32 in upper case: the form of every id
// the citation library mints.
bool is_ulid(std::string_view s) {
  if (s.size() != 26) return false;
  for (const char c : s) {
    const bool digit = c >= '0' && c <= '9';
    const bool letter = c >= 'A' && c <= 'Z' && c != 'I' && c != 'L' && c != 'O' && c != 'U';
    if (!digit && !letter) return false;
  }
  return true;
}

std::vector<std::string> addresses(const Json& element) {
  std::vector<std::string> out;
  const Json* list = nullptr;
  if (const auto uris = element.find("uris"); uris != element.end()) {
    list = &*uris;
  } else if (const auto uri = element.find("uri"); uri != element.end()) {
    list = &*uri;
  }
  if (!list) return out;
  if (list->is_string()) {
    out.push_back(list->get<std::string>());
  } else if (list->is_array()) {
    for (const Json& a : *list) {
      if (a.is_string()) out.push_back(a.get<std::string>());
    }
  }
  return out;
}

// The CSL map of an element, taken out of it: its "itemData" without "id",
// with the name parts of its name lists trimmed.
orvel_cite::Object csl_of(Json& element) {
  orvel_cite::Object csl;
  const auto data = element.find("itemData");
  if (data == element.end() || !data->is_object()) return csl;
  csl = std::move(data->get_ref<Json::object_t&>());
  csl.erase("id");
  for (const char* list : {"author", "editor", "translator", "container-author"}) {
    const auto names = csl.find(list);
    if (names == csl.end() || !names->second.is_array()) continue;
    for (Json& name : names->second) {
      if (!name.is_object()) continue;
      for (const char* part : {"family", "given", "literal"}) {
        const auto value = name.find(part);
        if (value == name.end() || !value->is_string()) continue;
        *value = std::string(orvel_base::trim_white_space(value->get_ref<const std::string&>()));
      }
    }
  }
  return csl;
}

// A locator or label as text: a string trimmed, a number as JSON writes it,
// anything else empty.
std::string as_text(const Json& element, const char* name) {
  const auto value = element.find(name);
  if (value == element.end()) return {};
  if (value->is_string())
    return std::string(orvel_base::trim_white_space(value->get_ref<const std::string&>()));
  if (value->is_number()) return value->dump();
  return {};
}

std::optional<Item> item_of(Json& element) {
  if (!element.is_object()) return std::nullopt;
  Item item;
  item.csl = csl_of(element);
  const std::vector<std::string> found = addresses(element);
  for (const std::string& address : found) {
    const std::string_view s = address;
    // Only a library id names a library work: any other address under the
    // prefix is as foreign as one of another site, so a document cannot
    // make its work stand for an arbitrary one of the person's library.
    if (s.starts_with(kItemPrefix) && is_ulid(s.substr(kItemPrefix.size()))) {
      item.library_id = std::string(s.substr(kItemPrefix.size()));
      item.work_key = std::string(kLibraryKeyHead) + *item.library_id;
      break;
    }
  }
  if (!item.library_id) item.work_key = found.empty() ? identity_key(item.csl) : found.front();
  if (item.work_key.empty()) return std::nullopt;
  if (std::string locator = as_text(element, "locator"); !locator.empty()) {
    std::string label = as_text(element, "label");
    if (label.empty()) label = "page";
    item.locator = Locator{std::move(locator), std::move(label)};
  }
  return item;
}

std::optional<std::vector<Item>> endnote_or_none(std::string_view text) {
  const std::size_t at = text.find(kEndNote);
  if (at == std::string_view::npos) return std::nullopt;
  std::vector<Item> found = endnote_items(text.substr(at));
  if (found.empty()) return std::nullopt;
  return found;
}

std::string_view drop_leading_white(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const chars::Char c = chars::at(s, i);
    if (!orvel_base::white_space(c.code)) break;
    i += c.length;
  }
  return s.substr(i);
}

}  // namespace

std::optional<std::vector<Item>> csl_items(std::string_view json) {
  auto value = read_one_value(json);
  if (!value || !value->is_object()) return std::nullopt;
  const auto list = value->find("citationItems");
  if (list == value->end() || !list->is_array()) return std::nullopt;
  std::vector<Item> out;
  for (Json& element : *list) {
    if (auto item = item_of(element)) out.push_back(std::move(*item));
  }
  if (out.empty()) return std::nullopt;
  return out;
}

std::optional<std::vector<Item>> items(std::string_view instruction, std::string_view data) {
  const std::string_view s = drop_leading_white(instruction);
  if (const std::size_t brace = s.find('{'); brace != std::string_view::npos) {
    const bool endnote = is_endnote_citation(s) || is_endnote_data(s);
    if (!endnote) return csl_items(s.substr(brace));
  }
  if (s.find(kEndNote) != std::string_view::npos) return endnote_or_none(s);
  const auto bytes = decode_data(data);
  if (!bytes) return std::nullopt;
  if (orvel_base::utf8::valid(*bytes)) return endnote_or_none(*bytes);
  return endnote_or_none(orvel_base::utf8::lossy(*bytes));
}

std::string identity_key(const orvel_cite::Object& csl) {
  if (const std::string* doi = orvel_cite::string_member(csl, "DOI")) {
    const std::string_view trimmed = orvel_base::trim_white_space(*doi);
    if (!trimmed.empty()) {
      return "doi:" + orvel_base::ascii_lower(trimmed);
    }
  }
  const std::string* title = orvel_cite::string_member(csl, "title");
  const std::string folded =
      title ? orvel_cite::text::to_lower(orvel_base::trim_white_space(*title)) : "";
  if (folded.empty()) return {};
  std::string key = "title:" + folded + "|";
  if (const auto issued = csl.find("issued"); issued != csl.end())
    key += orvel_cite::compact(issued->second);
  return key;
}

}  // namespace orvel_docx::docx_cite
