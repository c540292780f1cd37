/*
 * Converts an Outcome to JSON and back, and stores it on disk. outcome_from_json is lenient about
 * absent keys but strict about types, and stops at the first fault. outcome_json always writes the
 * full set of keys, so what it produces can be read again, and write_outcome turns that into text
 * for the atomic writer.
 */
#include "orvel_convert/outcome.h"

#include "orvel_base/atomic.h"

namespace orvel_convert {
namespace {

using orvel_base::fail;
using orvel_base::Result;
using Json = nlohmann::json;
using OJson = nlohmann::ordered_json;

OJson or_null(const std::optional<std::string>& v) { return v ? OJson(*v) : OJson(nullptr); }

// Absent and null both succeed with an empty optional; only a value of another type fails. Callers
// must therefore test the Result first and the optional inside it second.
Result<std::optional<std::string>> optional_text(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) return fail(std::string("`") + key + "` is not a text");
  return std::optional<std::string>(it->get<std::string>());
}

}  // namespace

// Pages, notes and outputs keep their defaults, so they are written as null, [] and [].
Outcome failure(std::string code, std::string error) {
  Outcome o;
  o.ok = false;
  o.code = std::move(code);
  o.error = std::move(error);
  return o;
}

OJson outcome_json(const Outcome& outcome) {
  // Made an array at once because a default value is null: an outcome without notes would
  // otherwise be written as "notes":null, which outcome_from_json refuses.
  OJson notes = OJson::array();
  for (const Note& n : outcome.notes) {
    OJson note;
    note["kind"] = n.kind;
    note["what"] = n.what;
    notes.push_back(std::move(note));
  }
  OJson out;
  out["ok"] = outcome.ok;
  out["pages"] = outcome.pages ? OJson(*outcome.pages) : OJson(nullptr);
  out["notes"] = std::move(notes);
  out["error"] = or_null(outcome.error);
  out["code"] = or_null(outcome.code);
  out["outputs"] = outcome.outputs;
  return out;
}

Result<Outcome> outcome_from_json(const Json& value) {
  if (!value.is_object()) return fail("the outcome is not an object");
  Outcome o;
  auto ok = value.find("ok");
  if (ok == value.end()) return fail("`ok` is missing");
  if (!ok->is_boolean()) return fail("`ok` is not true or false");
  o.ok = ok->get<bool>();

  if (auto pages = value.find("pages"); pages != value.end() && !pages->is_null()) {
    // Signed or unsigned as the reader made it, but whole and in range.
    const bool whole = pages->is_number_unsigned() ||
                       (pages->is_number_integer() && pages->get<std::int64_t>() >= 0);
    // The sign is settled before the unsigned read, and the range is checked in 64 bits, so the
    // narrowing below loses nothing.
    if (!whole || pages->get<std::uint64_t>() > 0xFFFFFFFFull)
      return fail("`pages` is not a whole number from 0 to 4294967295");
    o.pages = static_cast<std::uint32_t>(pages->get<std::uint64_t>());
  }
  // An absent list leaves the vector empty, but a null one is refused, unlike null for "pages".
  if (auto notes = value.find("notes"); notes != value.end()) {
    if (!notes->is_array()) return fail("`notes` is not a list");
    for (const Json& n : *notes) {
      // The order matters: indexing a const object with a key it lacks is undefined, so contains
      // has to come before n["kind"] and n["what"].
      if (!n.is_object() || !n.contains("kind") || !n.contains("what") || !n["kind"].is_string() ||
          !n["what"].is_string())
        return fail("a note is not {kind, what} with two texts");
      // Other keys of a note are dropped, so they do not come back when the outcome is written.
      o.notes.push_back({n["kind"].get<std::string>(), n["what"].get<std::string>()});
    }
  }
  auto error = optional_text(value, "error");
  if (!error) return fail(error.error());
  auto code = optional_text(value, "code");
  if (!code) return fail(code.error());
  o.error = *error;
  o.code = *code;
  if (auto outputs = value.find("outputs"); outputs != value.end()) {
    if (!outputs->is_array()) return fail("`outputs` is not a list");
    for (const Json& p : *outputs) {
      if (!p.is_string()) return fail("`outputs` holds something other than a text");
      o.outputs.push_back(p.get<std::string>());
    }
  }
  return o;
}

orvel_base::Status write_outcome(const std::filesystem::path& path, const Outcome& outcome) {
  // By default dump throws on a string that is not valid UTF-8. An error text may quote a path
  // with such bytes, so they are replaced and the outcome still gets written.
  const std::string text =
      outcome_json(outcome).dump(-1, ' ', false, OJson::error_handler_t::replace);
  auto written = orvel_base::write_atomic(path, text);
  if (written) return orvel_base::ok();
  // The atomic routine says "cannot write {path}: {cause}"; keep its cause.
  std::string cause = written.error();
  const std::string prefix = "cannot write " + path.string() + ": ";
  // Cut only when the text really starts this way; any other wording is kept whole behind the new
  // prefix.
  if (cause.rfind(prefix, 0) == 0) cause.erase(0, prefix.size());
  return fail("cannot write the result " + path.string() + ": " + cause);
}

}  // namespace orvel_convert
