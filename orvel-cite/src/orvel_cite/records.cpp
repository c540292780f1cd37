// Reading the library's JSON records, the marker and log entries, through the
// shared record reader: members in any order, unknown members ignored (an
// entry keeps them), a member given twice or a required one missing refused,
// nesting past 128 refused. Every refusal carries its place, "... at line L
// column C": the parser's own for syntax, the end of the record otherwise.
#include <string>

#include "orvel_base/record.h"
#include "orvel_cite/document.h"
#include "orvel_cite/entry.h"
#include "orvel_cite/fast_line.h"
#include "orvel_cite/library.h"
#include "orvel_cite/text.h"

namespace orvel_base::record {

template <>
struct Declaration<orvel_cite::Marker> {
  static constexpr std::string_view name = "Marker";
  static constexpr auto fields = std::tuple{required("format", &orvel_cite::Marker::format),
                                            required("id", &orvel_cite::Marker::id),
                                            required("schema", &orvel_cite::Marker::schema)};
};

template <>
struct Codec<orvel_cite::hlc::Hlc> {
  static bool read(Json& v, orvel_cite::hlc::Hlc& out, Reading& r) {
    if (!v.is_string()) return r.fail(invalid_type(v, "a string"));
    auto stamp = orvel_cite::hlc::Hlc::parse(v.get_ref<const std::string&>());
    if (!stamp) return r.fail(stamp.error());
    out = std::move(*stamp);
    return true;
  }
};

// A CSL-JSON record: any JSON object, its values whatever they are.
template <>
struct Codec<orvel_cite::Object> {
  static bool read(Json& v, orvel_cite::Object& out, Reading& r) {
    if (!v.is_object()) return r.fail(invalid_type(v, "a map"));
    out = std::move(v.get_ref<Json::object_t&>());
    return true;
  }
};

template <>
struct Declaration<orvel_cite::Key> {
  static constexpr std::string_view name = "Key";
  static constexpr auto fields = std::tuple{
      required("kind", &orvel_cite::Key::kind), required("value", &orvel_cite::Key::value),
      field("keying", &orvel_cite::Key::keying, Written::Always)};
};

template <>
struct Declaration<orvel_cite::Provenance> {
  static constexpr std::string_view name = "Provenance";
  static constexpr auto fields =
      std::tuple{required("library", &orvel_cite::Provenance::library),
                 field("name", &orvel_cite::Provenance::name, Written::Present),
                 required("at", &orvel_cite::Provenance::at)};
};

template <>
struct Declaration<orvel_cite::DocumentWork> {
  static constexpr std::string_view name = "DocumentWork";
  static constexpr auto fields =
      std::tuple{required("id", &orvel_cite::DocumentWork::id),
                 required("hlc", &orvel_cite::DocumentWork::hlc),
                 field("keys", &orvel_cite::DocumentWork::keys, Written::Always),
                 required("csl", &orvel_cite::DocumentWork::csl)};
};

template <>
struct Declaration<orvel_cite::Citations> {
  static constexpr std::string_view name = "Citations";
  static constexpr auto fields = std::tuple{required("format", &orvel_cite::Citations::format),
                                            required("version", &orvel_cite::Citations::version),
                                            required("schema", &orvel_cite::Citations::schema),
                                            required("resolved", &orvel_cite::Citations::resolved),
                                            required("works", &orvel_cite::Citations::works)};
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

// What the part's reader expects at a place of the text: one of its four
// records, a list of works or keys, or a free JSON value (a csl and all
// inside it, an unknown member), in which a repeated name keeps its later
// value.
enum class Place { Citations, Provenance, Works, Work, Keys, Key, Free };

// Finds the first member given twice in one of the part's records, before
// the tree is built: the tree keeps only the later value, so the reader
// could not tell afterwards.
class Duplicates : public nlohmann::json_sax<Json> {
 public:
  std::string found;  // the repeated field's name

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }
  bool start_object(std::size_t) override {
    frames_.push_back({next(), true, 0, {}, {}});
    return true;
  }
  bool key(string_t& name) override {
    Frame& f = frames_.back();
    f.key = name;
    if (f.place == Place::Free || !known(f.place, name)) return true;
    if (std::find(f.seen.begin(), f.seen.end(), name) != f.seen.end()) {
      found = name;
      return false;
    }
    f.seen.push_back(name);
    return true;
  }
  bool end_object() override { return leave(); }
  bool start_array(std::size_t) override {
    frames_.push_back({next(), false, 0, {}, {}});
    return true;
  }
  bool end_array() override { return leave(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  struct Frame {
    Place place;
    bool object;
    std::size_t index;  // the next element of an array
    std::string key;    // the member being read in an object
    std::vector<std::string> seen;
  };

  static bool known(Place p, std::string_view name) {
    static const std::vector<std::string_view> kFields[] = {
        {"format", "version", "schema", "resolved", "works"},
        {"library", "name", "at"},
        {},
        {"id", "hlc", "keys", "csl"},
        {},
        {"kind", "value", "keying"},
        {}};
    const auto& list = kFields[static_cast<int>(p)];
    return std::find(list.begin(), list.end(), name) != list.end();
  }

  // The place of the value that starts now.
  Place next() {
    if (frames_.empty()) return Place::Citations;
    Frame& f = frames_.back();
    const std::size_t at = f.object ? 0 : f.index++;
    switch (f.place) {
      case Place::Citations:
        if (f.object)
          return f.key == "resolved" ? Place::Provenance
                 : f.key == "works"  ? Place::Works
                                     : Place::Free;
        return at == 3 ? Place::Provenance : at == 4 ? Place::Works : Place::Free;
      case Place::Works:
        return Place::Work;
      case Place::Work:
        if (f.object) return f.key == "keys" ? Place::Keys : Place::Free;
        return at == 2 ? Place::Keys : Place::Free;
      case Place::Keys:
        return Place::Key;
      default:
        return Place::Free;
    }
  }
  bool value() {
    if (!frames_.empty() && !frames_.back().object) ++frames_.back().index;
    return true;
  }
  bool leave() {
    frames_.pop_back();
    return true;
  }

  std::vector<Frame> frames_;
};

}  // namespace

Result<Citations> Citations::parse(std::string_view text) {
  const record::TextLimits limits{kDepth, "the part", false};
  Duplicates scan;
  if (text.find('\0') == std::string_view::npos) {
    try {
      Json::sax_parse(text, &scan, Json::input_format_t::json, false);
    } catch (const std::exception&) {
      // The tree's reader below words every syntax error.
    }
    if (!scan.found.empty())
      return failure(Error::json(located(record::duplicate_field(scan.found), text)));
  }
  auto tree = record::parse(text, limits);
  if (!tree) return failure(Error::json(located(tree.error(), text)));
  auto part = record::read<Citations>(*tree, {kDepth, "the part"});
  if (!part) return failure(Error::json(located(part.error(), text)));
  if (part->format != kCitationsFormat)
    return failure(Error::message("this part says it is " + text::shown(part->format) +
                                  ", which is not a citations part"));
  return std::move(*part);
}

orvel_base::Result<std::vector<Key>> Key::read_list(const nlohmann::json& value) {
  Json copy = value;
  std::vector<Key> keys;
  record::Reading reading({kDepth, "the keys"});
  if (!record::Codec<std::vector<Key>>::read(copy, keys, reading))
    return orvel_base::fail(reading.error());
  return keys;
}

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
