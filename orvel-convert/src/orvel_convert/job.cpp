/*
 * Turns the JSON text of a conversion job into a Job and back again. read_job reads the file under
 * its cap, hands the text to parse_job and then checks the version. parse_job lets parse_strict
 * deal with nesting, syntax and repeated keys, then takes typed values out of the tree through
 * Fields and read_options. The first fault ends the read, and its text is passed up until read_job
 * puts the path in front. job_json goes the other way and writes a form that parse_job accepts.
 */
#include "orvel_convert/job.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <set>
#include <stdexcept>
#include <vector>

#include "orvel_base/json.h"
#include "orvel_base/unique_fd.h"

namespace orvel_convert {
namespace {

using Json = nlohmann::json;
using orvel_base::fail;
using orvel_base::Result;

// Indexed by the numeric value of Format, so the order must match the enumeration: Format::Docx is
// 1 and kIds[1] is "docx". An id inserted here but not there would give every later format the
// wrong name.
constexpr std::array<std::string_view, 9> kIds = {"orvd", "docx", "bofm", "xlsx", "csv",
                                                  "qeln", "zitr", "pptx", "pdf"};

// Thrown from inside the parser callback, whose return value can only keep or drop a value and
// cannot stop the parse. parse_strict catches it, so it does not reach callers.
struct Repeated : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Parses JSON, refusing a key repeated within one object (the JSON reader
// would otherwise keep the last one silently).
Result<Json> parse_strict(std::string_view text) {
  // Measured on the raw text before the parser builds anything from it. A depth of 32 passes, 33
  // is refused.
  if (orvel_base::json_nesting(text) > kJobNesting)
    return fail("it is nested more than " + std::to_string(kJobNesting) + " levels deep");
  // One set of keys for each object still open, the innermost last. In {"a":1,"b":{"a":2}} the
  // second "a" goes into its own set and is no repeat. Arrays push nothing.
  std::vector<std::set<std::string>> open;
  auto check = [&open](int, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
        open.emplace_back();
        break;
      case Json::parse_event_t::object_end:
        if (!open.empty()) open.pop_back();
        break;
      case Json::parse_event_t::key:
        // insert reports false in `second` when the key is already in the set of the innermost
        // object.
        if (!open.empty() && !open.back().insert(parsed.get<std::string>()).second)
          throw Repeated("the key \"" + parsed.get<std::string>() + "\" appears twice");
        break;
      default:
        break;
    }
    // Keeps every value; the callback only watches and never filters.
    return true;
  };
  try {
    return Json::parse(text, check);
  } catch (const Repeated& e) {
    return fail(e.what());
  } catch (const Json::exception& e) {
    // The reader's own words, without its "[json.exception.parse_error.101] ".
    std::string what = e.what();
    // rfind from position 0 matches at the very start only, so a message without the prefix keeps
    // any "] " it contains. The 2 removes the bracket and the space as well.
    if (auto close = what.find("] "); what.rfind("[json.exception.", 0) == 0 && close != what.npos)
      what.erase(0, close + 2);
    return fail(what);
  }
}

std::string quoted(std::string_view key) { return "\"" + std::string(key) + "\""; }

// One key of an object, typed; each failure names the key.
class Fields {
 public:
  explicit Fields(const Json& object) : object_(object) {}

  // A null pointer means the key is absent; a key holding JSON null gives a pointer to that null.
  // The typed readers rely on the difference.
  const Json* find(std::string_view key) const {
    auto it = object_.find(std::string(key));
    return it == object_.end() ? nullptr : &*it;
  }

  Result<std::string> text(std::string_view key) const {
    const Json* v = find(key);
    if (!v) return fail("the key " + quoted(key) + " is missing");
    if (!v->is_string()) return fail(quoted(key) + " is not a text");
    return v->get<std::string>();
  }

  // Absent and null both read as nothing.
  Result<std::optional<std::string>> optional_text(std::string_view key) const {
    const Json* v = find(key);
    if (!v || v->is_null()) return std::optional<std::string>();
    if (!v->is_string()) return fail(quoted(key) + " is not a text");
    return std::optional<std::string>(v->get<std::string>());
  }

  // Only an absent key gives `otherwise`. An explicit null is not a boolean and is refused, unlike
  // in optional_flag.
  Result<bool> flag(std::string_view key, bool otherwise) const {
    const Json* v = find(key);
    if (!v) return otherwise;
    if (!v->is_boolean()) return fail(quoted(key) + " is not true or false");
    return v->get<bool>();
  }

  Result<std::optional<bool>> optional_flag(std::string_view key) const {
    const Json* v = find(key);
    if (!v || v->is_null()) return std::optional<bool>();
    if (!v->is_boolean()) return fail(quoted(key) + " is not true or false");
    return std::optional<bool>(v->get<bool>());
  }

  Result<std::uint32_t> u32(std::string_view key) const {
    const Json* v = find(key);
    if (!v) return fail("the key " + quoted(key) + " is missing");
    // The parser keeps 1 as unsigned, -1 as signed and 1.0 as floating point, so the last two fail
    // here. The test must come before the 64-bit read below, which would turn a negative number
    // into a huge one.
    const bool whole =
        v->is_number_unsigned() || (v->is_number_integer() && v->get<std::int64_t>() >= 0);
    // Compared in 64 bits before narrowing, so 4294967296 is refused instead of wrapping to 0.
    if (!whole || v->get<std::uint64_t>() > 0xFFFFFFFFull)
      return fail(quoted(key) + " is not a whole number from 0 to 4294967295");
    return static_cast<std::uint32_t>(v->get<std::uint64_t>());
  }

  Result<Format> format(std::string_view key) const {
    auto id = text(key);
    if (!id) return fail(id.error());
    auto f = format_of(*id);
    // The id is dumped as JSON, so quotes and control characters in it appear escaped in the
    // message.
    if (!f) return fail(quoted(key) + " names no format Ruze knows: " + Json(*id).dump());
    return *f;
  }

 private:
  // A reference, not a copy: the parsed tree must outlive this object and the pointers find
  // returns.
  const Json& object_;
};

// A null pointer, meaning no "options" key, gives the defaults; a JSON null there is refused as
// not an object. Keys not asked for below are ignored.
Result<Options> read_options(const Json* value) {
  Options o;
  if (!value) return o;
  if (!value->is_object()) return fail("\"options\" is not an object");
  Fields f(*value);
  auto pages = f.optional_text("pages");
  if (!pages) return fail(pages.error());
  auto paper = f.optional_text("paper");
  if (!paper) return fail(paper.error());
  auto backgrounds = f.optional_flag("backgrounds");
  if (!backgrounds) return fail(backgrounds.error());
  auto notes = f.flag("notes", false);
  if (!notes) return fail(notes.error());
  auto sheet = f.optional_text("sheet");
  if (!sheet) return fail(sheet.error());
  o.pages = *pages;
  o.paper = *paper;
  o.backgrounds = *backgrounds;
  o.notes = *notes;
  o.sheet = *sheet;
  return o;
}

nlohmann::ordered_json or_null(const std::optional<std::string>& v) {
  return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

// The whole of a regular file, refused over `cap` bytes. Opened without
// blocking so that a named pipe planted as the job cannot hold the start.
Result<std::string> read_capped(const std::filesystem::path& path, std::size_t cap) {
  orvel_base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return fail(std::strerror(errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fail(std::strerror(errno));
  // Asked of the open descriptor and not of the path, so the file checked is the file read.
  if (!S_ISREG(st.st_mode)) return fail("it is not a regular file");
  std::string text;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(std::strerror(errno));
    }
    if (n == 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
    // Counted on the bytes really read, so a file that grows meanwhile is still stopped, at most
    // one buffer past the cap. Exactly `cap` bytes pass. The message states the size in words and
    // has to change together with kJobCap.
    if (text.size() > cap) return fail("it is larger than 1 MiB, too large for a job");
  }
}

}  // namespace

// `f` must be one of the named formats, because the index is not checked.
std::string_view format_id(Format f) { return kIds[static_cast<std::size_t>(f)]; }

std::optional<Format> format_of(std::string_view id) {
  for (std::size_t i = 0; i < kIds.size(); ++i)
    if (kIds[i] == id) return static_cast<Format>(i);
  return std::nullopt;
}

std::optional<ConvertArgs> convert_args(const std::vector<std::string>& args) {
  auto value_after = [&args](std::string_view flag) -> std::optional<std::string> {
    // Starting at 1 skips the program name, and i + 1 < size guarantees a following argument. With
    // {"p", "--convert"} the size is 2, so 1 + 1 < 2 fails and nothing is found. The value itself
    // is not examined and may look like a flag.
    for (std::size_t i = 1; i + 1 < args.size(); ++i)
      if (args[i] == flag) return args[i + 1];
    return std::nullopt;
  };
  auto job = value_after("--convert");
  auto result = value_after("--result");
  if (!job || !result) return std::nullopt;
  return ConvertArgs{*job, *result};
}

Result<Job> parse_job(std::string_view text) {
  auto parsed = parse_strict(text);
  if (!parsed) return fail(parsed.error());
  const Json& root = *parsed;
  if (!root.is_object()) return fail("it is not a JSON object");
  Fields f(root);
  Job job;
  auto version = f.u32("version");
  if (!version) return fail(version.error());
  auto input = f.text("input");
  if (!input) return fail(input.error());
  auto output = f.text("output");
  if (!output) return fail(output.error());
  auto from = f.format("from");
  if (!from) return fail(from.error());
  auto to = f.format("to");
  if (!to) return fail(to.error());
  auto overwrite = f.flag("overwrite", false);
  if (!overwrite) return fail(overwrite.error());
  auto hidden = f.flag("hidden_window", false);
  if (!hidden) return fail(hidden.error());
  auto options = read_options(f.find("options"));
  if (!options) return fail(options.error());
  job.version = *version;
  job.input = std::move(input).value();
  job.output = std::move(output).value();
  job.from = *from;
  job.to = *to;
  job.overwrite = *overwrite;
  job.hidden_window = *hidden;
  job.options = std::move(options).value();
  return job;
}

Result<Job> read_job(const std::filesystem::path& path) {
  const std::string shown = path.string();
  auto text = read_capped(path, kJobCap);
  if (!text) return fail("cannot read the job " + shown + ": " + text.error());
  auto job = parse_job(*text);
  if (!job) return fail("the job " + shown + " is not valid: " + job.error());
  // Checked after parse_job, so a newer job that also lacks a key is reported as not valid, not as
  // too new. Versions below the current one pass.
  if (job->version > kJobVersion)
    return fail("the job is version " + std::to_string(job->version) + "; this app reads up to " +
                std::to_string(kJobVersion));
  return job;
}

// ordered_json keeps the order of insertion, so the order of these assignments is the order in the
// text. Nulls are written only for keys whose readers take null as nothing; "notes" is always a
// boolean because flag refuses null.
nlohmann::ordered_json job_json(const Job& job) {
  nlohmann::ordered_json options;
  options["pages"] = or_null(job.options.pages);
  options["paper"] = or_null(job.options.paper);
  options["backgrounds"] = job.options.backgrounds
                               ? nlohmann::ordered_json(*job.options.backgrounds)
                               : nlohmann::ordered_json(nullptr);
  options["notes"] = job.options.notes;
  options["sheet"] = or_null(job.options.sheet);
  nlohmann::ordered_json out;
  out["version"] = job.version;
  out["input"] = job.input;
  out["output"] = job.output;
  out["from"] = std::string(format_id(job.from));
  out["to"] = std::string(format_id(job.to));
  out["overwrite"] = job.overwrite;
  out["hidden_window"] = job.hidden_window;
  out["options"] = std::move(options);
  return out;
}

}  // namespace orvel_convert
