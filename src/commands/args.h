// Reading a command's sent arguments from the page's argument object: each key
// checked for presence and JSON type, in the table's order, with the refusal
// texts the page relies on (the reasons of orvel_base/record.h, the same for
// every command). Values come out normalised (a SaveFilter's array form becomes
// its object form); the interchange document comes out as its record.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "docx_model/records.h"
#include "orvel_base/result.h"

namespace ruvivudod::args {

using Json = nlohmann::json;

enum class Kind {
  Text,      // a JSON string, nothing else
  Bool,      // true or false
  Number,    // any JSON number
  Integer,   // a JSON integer within [0, max]
  List,      // an array of `item`
  TextMap,   // an object whose values are all strings
  Any,       // any value, null included
  Record,    // a JSON object (the record's own reader checks its keys)
  Document,  // the interchange document, read by the model's reader into its record
  SaveFilter,
};

struct Type {
  Kind kind;
  std::shared_ptr<const Type> item;  // for List
  std::uint64_t max = 0;             // for Integer
  std::string record;                // for Record: the record's name
};

Type text();
Type boolean();
Type number();
Type integer(std::uint64_t max);
Type list(Type item);
Type text_map();
Type any();
Type record(std::string name);
Type document();
Type save_filter();

struct Arg {
  std::string key;
  Type type;
  bool optional = false;
};

struct Read {
  Json values;  // each read key (optional ones only when given and not null)
  std::optional<orvel_docx::docx_model::Document> document;  // the `document()` argument
};

// Reads every argument in order, moving the values out of `sent` (a
// document's strings too, so a large model is never copied). The first failure
// is the whole refusal text: "invalid args `key` for command `cmd`: cause".
orvel_base::Result<Read> read(const std::string& cmd, Json& sent, const std::vector<Arg>& spec);

// Fails with the JSON reader's description of a mismatch; succeeds when
// `value` fits.
orvel_base::Status mismatch(const Json& value, const Type& type);

}  // namespace ruvivudod::args
