// Reading the library's JSON records, the marker and log entries, through the
// shared record reader: members in any order, unknown members ignored (an
// entry keeps them), a member given twice or a required one missing refused,
// nesting past 128 refused. Every refusal carries its place, "... at line L
// column C": the parser's own for syntax, the end of the record otherwise.
#include <string>

#include "orvel_base/record.h"
#include "orvel_cite/entry.h"
#include "orvel_cite/fast_line.h"
#include "orvel_cite/library.h"

namespace orvel_base::record {

template <>
struct Declaration<orvel_cite::Marker> {
  static constexpr std::string_view name = "Marker";
  static constexpr auto fields = std::tuple{required("format", &orvel_cite::Marker::format),
                                            required("id", &orvel_cite::Marker::id),
                                            required("schema", &orvel_cite::Marker::schema)};
};

}  // namespace orvel_base::record

namespace orvel_cite {
namespace record = orvel_base::record;

namespace {

constexpr std::size_t kDepth = 128;

bool ends_with_position(std::string_view message) {
  const std::size_t column = message.rfind(" column ");
  if (column == std::string_view::npos || column + 8 >= message.size()) return false;
  for (char c : message.substr(column + 8))
    if (c < '0' || c > '9') return false;
  return message.find(" at line ") != std::string_view::npos;
}

// The message with the place where the record ends, unless the parser gave
// one: the line and column (from 1, in bytes) of the text's last
// non-whitespace character.
std::string located(std::string message, std::string_view text) {
  if (ends_with_position(message)) return message;
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\n' ||
                     text[end - 1] == '\r'))
    --end;
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return message + " at line " + std::to_string(line) + " column " +
         std::to_string(end - line_start);
}

const record::TextLimits kRecordText{kDepth, "the record", true, 1};

}  // namespace

orvel_base::Result<Marker> Marker::parse(std::string_view text) {
  auto marker = record::read_text<Marker>(text, kRecordText);
  if (!marker) return orvel_base::fail(located(marker.error(), text));
  return std::move(*marker);
}

namespace entry {

orvel_base::Result<Entry> Entry::read_line(std::string_view line) {
  if (auto quick = read_line_quickly(line)) return std::move(*quick);
  auto refuse = [&](std::string why) { return orvel_base::fail(located(std::move(why), line)); };
  auto tree = record::parse(line, kRecordText);
  if (!tree) return refuse(tree.error());
  if (!tree->is_object()) return refuse(record::invalid_type(*tree, "struct Entry"));

  Entry e;
  enum : unsigned { kHlc = 1, kEntity = 2, kId = 4, kField = 8, kValue = 16, kSchema = 32 };
  unsigned seen = 0;
  record::Reading reading({kDepth, "the record"});
  for (auto& [key, value] : tree->get_ref<Json::object_t&>()) {
    if (key == "hlc") {
      if (!value.is_string()) return refuse(record::invalid_type(value, "a string"));
      auto stamp = hlc::Hlc::parse(value.get_ref<const std::string&>());
      if (!stamp) return refuse(stamp.error());
      e.hlc = std::move(*stamp);
      seen |= kHlc;
    } else if (key == "entity") {
      if (!value.is_string())
        return refuse("data did not match any variant of untagged enum Entity");
      e.entity = Entity::of(value.get_ref<const std::string&>());
      seen |= kEntity;
    } else if (key == "id" || key == "field") {
      if (!value.is_string()) return refuse(record::invalid_type(value, "a string"));
      (key == "id" ? e.id : e.field) = std::move(value.get_ref<std::string&>());
      seen |= key == "id" ? kId : kField;
    } else if (key == "value") {
      e.value = std::move(value);
      seen |= kValue;
    } else if (key == "schema") {
      if (!record::Codec<std::uint32_t>::read(value, e.schema, reading))
        return refuse(reading.error());
      seen |= kSchema;
    } else {
      e.other.emplace(key, std::move(value));
    }
  }
  static constexpr std::pair<unsigned, const char*> kRequired[] = {
      {kHlc, "hlc"},     {kEntity, "entity"}, {kId, "id"},
      {kField, "field"}, {kValue, "value"},   {kSchema, "schema"}};
  for (const auto& [bit, name] : kRequired)
    if (!(seen & bit)) return refuse(record::missing_field(name));
  return e;
}

}  // namespace entry
}  // namespace orvel_cite
