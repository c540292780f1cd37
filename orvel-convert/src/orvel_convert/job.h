// The conversion job file: which file to read, which to write, in which
// formats and with which options. A job comes from outside the process, so it
// is read under a size cap and refused whole on any fault, a repeated key
// included.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvel_base/result.h"

namespace orvel_convert {

// The format ids of the suite's job vocabulary, in the order of the
// enumeration. This program converts only orvd and docx to one another or to
// pdf; the others are named so that a job naming them reads and is refused
// for its pair rather than its spelling.
enum class Format { Orvd, Docx, Bofm, Xlsx, Csv, Qeln, Zitr, Pptx, Pdf };

std::string_view format_id(Format f);
std::optional<Format> format_of(std::string_view id);

struct Options {
  std::optional<std::string> pages;  // the pages to keep in a PDF (see pages.h)
  std::optional<std::string> paper;  // not used by this program
  std::optional<bool> backgrounds;   // print page backgrounds; none keeps the document's
  bool notes = false;                // not used by this program
  std::optional<std::string> sheet;  // not used by this program
};

struct Job {
  std::uint32_t version = 0;  // 0 and 1 are read; 1 is current
  std::string input;          // paths as given; relative ones from the working folder
  std::string output;
  Format from = Format::Orvd;
  Format to = Format::Pdf;
  bool overwrite = false;
  bool hidden_window = false;
  Options options;
};

inline constexpr std::uint32_t kJobVersion = 1;
// A job file is a few hundred bytes; anything over this is not a job.
inline constexpr std::size_t kJobCap = 1024 * 1024;
// Jobs nest two levels; unknown keys may nest a little more, never deeply.
inline constexpr std::size_t kJobNesting = 32;

// The job file and outcome file named on the command line: the value after
// the first "--convert" that has one, and after the first "--result" that has
// one (searched apart, so either order works). Nothing unless both are there;
// "--convert=job.json" is not recognised. `args` starts with the program name.
struct ConvertArgs {
  std::string job;
  std::string result;
};
std::optional<ConvertArgs> convert_args(const std::vector<std::string>& args);

// Reads and checks the job file. Failures, one text each:
//   "cannot read the job {path}: {cause}" (missing, not a regular file, over
//     kJobCap bytes, a read error),
//   "the job {path} is not valid: {fault}" (not JSON, not valid UTF-8, nested
//     deeper than kJobNesting, a repeated key, a missing or mistyped key, an
//     unknown format id, trailing text),
//   "the job is version {n}; this app reads up to 1".
orvel_base::Result<Job> read_job(const std::filesystem::path& path);

// The checks of read_job on a text already read: the fault alone, without the
// path (read_job wraps it).
orvel_base::Result<Job> parse_job(std::string_view text);

// The job as written back to the page: keys in the order version, input,
// output, from, to, overwrite, hidden_window, options; options in the order
// pages, paper, backgrounds, notes, sheet; absent values as null.
nlohmann::ordered_json job_json(const Job& job);

}  // namespace orvel_convert
