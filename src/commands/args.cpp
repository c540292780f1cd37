/*
 * Checks a command's arguments against a list of expected types and moves them out of the page's
 * JSON. read walks the list in order: mismatch judges each value without changing it, then
 * normalise gives it its final shape. A document argument skips both and goes straight to the
 * model's reader. The first failure ends the walk, and its cause is wrapped with the key and
 * command name.
 */
#include "commands/args.h"

#include "docx_model/json.h"
#include "orvel_base/record.h"
#include "orvel_base/result.h"

namespace ruvivudod::args {

using orvel_base::fail;
using orvel_base::Result;

namespace {

// The wording of what was wanted, placed in the refusal text: integer(255) gives "an integer from
// 0 to 255".
std::string expected(const Type& t) {
  switch (t.kind) {
    case Kind::Text:
      return "a string";
    case Kind::Bool:
      return "a boolean";
    case Kind::Number:
      return "a number";
    case Kind::Integer:
      return "an integer from 0 to " + std::to_string(t.max);
    case Kind::List:
      return "a sequence";
    case Kind::TextMap:
      return "a map of strings";
    case Kind::Any:
      return "any value";
    case Kind::Record:
      return "struct " + t.record;
    case Kind::Document:
      return "struct Document";
    case Kind::SaveFilter:
      return "struct SaveFilter";
  }
  return "a value";
}

std::string invalid_type(const Json& v, const Type& t) {
  return orvel_base::record::invalid_type(v, expected(t));
}

}  // namespace

Type text() { return {Kind::Text, nullptr, 0, {}}; }
Type boolean() { return {Kind::Bool, nullptr, 0, {}}; }
Type number() { return {Kind::Number, nullptr, 0, {}}; }
Type integer(std::uint64_t max) { return {Kind::Integer, nullptr, max, {}}; }
// A Type cannot hold another Type by value, so the item sits behind a shared pointer; copies of a
// list type share that one constant item.
Type list(Type item) { return {Kind::List, std::make_shared<const Type>(std::move(item)), 0, {}}; }
Type text_map() { return {Kind::TextMap, nullptr, 0, {}}; }
Type any() { return {Kind::Any, nullptr, 0, {}}; }
Type record(std::string name) { return {Kind::Record, nullptr, 0, std::move(name)}; }
Type document() { return {Kind::Document, nullptr, 0, {}}; }
Type save_filter() { return {Kind::SaveFilter, nullptr, 0, {}}; }

// Calls itself for list items and for the two parts of a save filter, and passes the first misfit
// up unchanged.
orvel_base::Status mismatch(const Json& v, const Type& t) {
  switch (t.kind) {
    case Kind::Text:
      if (!v.is_string()) return orvel_base::fail(invalid_type(v, t));
      return orvel_base::ok();
    case Kind::Bool:
      if (!v.is_boolean()) return orvel_base::fail(invalid_type(v, t));
      return orvel_base::ok();
    case Kind::Number:
      if (!v.is_number()) return orvel_base::fail(invalid_type(v, t));
      return orvel_base::ok();
    case Kind::Integer:
      // The JSON library parses integers without a minus sign as unsigned, so this is the usual
      // route. With max 10, 11 is an invalid value, -1 is refused in the signed branch below, and
      // 3.0 is a float and so an invalid type.
      if (v.is_number_unsigned()) {
        if (v.get<std::uint64_t>() > t.max) {
          return orvel_base::fail(orvel_base::record::invalid_value(v, expected(t)));
        }
        return orvel_base::ok();
      }
      if (v.is_number_integer()) {
        if (v.get<std::int64_t>() < 0) {
          return orvel_base::fail(orvel_base::record::invalid_value(v, expected(t)));
        }
        // Sound only after the negative test: -1 cast to unsigned would become 2^64 - 1 and pass
        // for a max that large.
        if (static_cast<std::uint64_t>(v.get<std::int64_t>()) > t.max) {
          return orvel_base::fail(orvel_base::record::invalid_value(v, expected(t)));
        }
        return orvel_base::ok();
      }
      return orvel_base::fail(invalid_type(v, t));
    case Kind::List:
      if (!v.is_array()) return orvel_base::fail(invalid_type(v, t));
      for (const auto& item : v) {
        if (auto m = mismatch(item, *t.item); !m) return m;
      }
      return orvel_base::ok();
    case Kind::TextMap:
      if (!v.is_object()) return orvel_base::fail(invalid_type(v, t));
      for (const auto& [k, item] : v.items()) {
        // The text describes the offending value against "a string", not the map around it.
        if (!item.is_string()) return orvel_base::fail(invalid_type(item, text()));
      }
      return orvel_base::ok();
    case Kind::Any:
      return orvel_base::ok();
    case Kind::Record:
      if (!v.is_object()) return orvel_base::fail(invalid_type(v, t));
      return orvel_base::ok();
    case Kind::Document: {
      // The reader takes a mutable value and moves strings out of it, so it is given a copy and
      // the caller's value stays whole.
      Json copy = v;
      auto read = orvel_docx::docx_model::read<orvel_docx::docx_model::Document>(copy);
      if (!read) return orvel_base::fail(read.error());
      return orvel_base::ok();
    }
    case Kind::SaveFilter: {
      const Json* name = nullptr;
      const Json* extensions = nullptr;
      // Accepts {"name", "extensions"} or a two-element array in that order. Other keys of an
      // object are ignored, and with both keys absent the name is the one reported.
      if (v.is_object()) {
        if (v.contains("name")) name = &v["name"];
        if (v.contains("extensions")) extensions = &v["extensions"];
        if (!name) return orvel_base::fail(orvel_base::record::missing_field("name"));
        if (!extensions) return orvel_base::fail(orvel_base::record::missing_field("extensions"));
      } else if (v.is_array()) {
        if (v.size() != 2) {
          return orvel_base::fail(
              orvel_base::record::invalid_length(v.size(), "struct SaveFilter with 2 elements"));
        }
        name = &v[0];
        extensions = &v[1];
      } else {
        return orvel_base::fail(invalid_type(v, t));
      }
      if (auto m = mismatch(*name, text()); !m) return m;
      if (auto m = mismatch(*extensions, list(text())); !m) return m;
      return orvel_base::ok();
    }
  }
  return orvel_base::ok();
}

namespace {

// Runs only on a value that mismatch has accepted, so the elements and keys indexed here are known
// to exist. Rebuilding a save filter also drops its extra keys.
Json normalise(Json&& v, const Type& t) {
  if (t.kind == Kind::SaveFilter && v.is_array()) {
    return Json{{"name", v[0]}, {"extensions", v[1]}};
  }
  if (t.kind == Kind::SaveFilter) {
    return Json{{"name", v["name"]}, {"extensions", v["extensions"]}};
  }
  if (t.kind == Kind::List && t.item->kind == Kind::SaveFilter) {
    Json out = Json::array();
    for (auto& item : v) out.push_back(normalise(std::move(item), *t.item));
    return out;
  }
  return std::move(v);
}

}  // namespace

Result<Read> read(const std::string& cmd, Json& sent, const std::vector<Arg>& spec) {
  Read out{Json::object(), std::nullopt};
  for (const auto& arg : spec) {
    Json* value = nullptr;
    // When the page sent something other than an object, each argument counts as absent: optional
    // ones are skipped and the first required one is refused.
    if (sent.is_object()) {
      auto it = sent.find(arg.key);
      if (it != sent.end()) value = &*it;
    }
    auto refuse = [&](const std::string& cause) {
      return fail("invalid args `" + arg.key + "` for command `" + cmd + "`: " + cause);
    };
    if (arg.optional) {
      // An optional null is treated like a missing key, so an optional key found in values always
      // has a real value. A required null goes on to the type check, which accepts it only for
      // Any.
      if (!value || value->is_null()) continue;
    } else if (!value) {
      return refuse("command " + cmd + " missing required key " + arg.key);
    }
    // Handled before mismatch, whose Document case would copy the whole document and discard the
    // record it read. The result goes to out.document, and values gets no entry for this key.
    if (arg.type.kind == Kind::Document) {
      auto doc = orvel_docx::docx_model::read<orvel_docx::docx_model::Document>(*value);
      if (!doc) return refuse(doc.error());
      out.document = std::move(doc).value();
      continue;
    }
    if (auto m = mismatch(*value, arg.type); !m) return refuse(m.error());
    // The move comes after the check, so a refused value is still intact for its message.
    // Arguments accepted earlier have already left `sent` when a later one fails.
    out.values[arg.key] = normalise(std::move(*value), arg.type);
  }
  return out;
}

}  // namespace ruvivudod::args
