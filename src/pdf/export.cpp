/*
 * Turns HTML into a PDF at the target path. Everything is printed, and joined when there are
 * several runs, inside a temporary workspace; only the finished file is moved over the target in
 * an atomic replacement. A small enough result is read into memory and stamped with its
 * properties, while a larger one is streamed across unstamped. Errors before the replacement
 * therefore leave the old target as it was.
 */
#include "pdf/export.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "orvel_base/atomic.h"
#include "orvel_base/text.h"
#include "orvel_base/unique_fd.h"
#include "pdf/browser.h"
#include "pdf/join.h"
#include "pdf/print.h"
#include "pdf/session.h"
#include "pdf_meta.hpp"

namespace ruvivudod::pdf {
namespace fs = std::filesystem;
using orvel_base::fail;
using orvel_base::Result;
using Json = nlohmann::json;

namespace {

// Turns an empty text into no value, so a property that was not given is passed on as absent and
// not as blank.
std::optional<std::string> given(const std::string& value) {
  if (value.empty()) return std::nullopt;
  return value;
}

std::string invalid(const Json& v) {
  std::string found = v.is_null()      ? "null"
                      : v.is_boolean() ? std::string("boolean `") + v.dump() + "`"
                      : v.is_number()  ? "integer `" + v.dump() + "`"
                      : v.is_string()  ? "string " + v.dump()
                      : v.is_array()   ? "sequence"
                                       : "map";
  // Floats also count as numbers above, so their wording is replaced here: 2 reads "integer `2`",
  // 2.5 reads "floating point `2.5`".
  if (v.is_number_float()) found = "floating point `" + v.dump() + "`";
  return "invalid type: " + found + ", expected a string";
}

Result<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(std::strerror(errno));
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  if (in.bad()) return fail("the printed PDF could not be read back");
  return bytes;
}

// Streams a file too large to stamp into the target's temporary file.
orvel_base::Status copy_into(int fd, const fs::path& from) {
  orvel_base::UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.valid()) return fail(std::strerror(errno));
  std::string buffer(1 << 20, '\0');
  for (;;) {
    ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
    if (n < 0) {
      // A signal interrupted the read before any data came; it is tried again and is no failure.
      if (errno == EINTR) continue;
      return fail(std::strerror(errno));
    }
    if (n == 0) return orvel_base::ok();
    if (int err =
            orvel_base::write_all(fd, std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        err != 0)
      return fail(std::strerror(err));
  }
}

orvel_base::Status place(const fs::path& target, std::string_view bytes) {
  return orvel_base::write_atomic(target, bytes);
}

}  // namespace

Result<DocMeta> doc_meta_from_json(const Json& value) {
  DocMeta meta;
  // Parallel to the keys below, and also the element order of the array form, so the two lists
  // must change together.
  std::string* fields[] = {&meta.title, &meta.author, &meta.created};
  const char* keys[] = {"title", "author", "created"};
  if (value.is_object()) {
    for (int i = 0; i < 3; ++i) {
      auto it = value.find(keys[i]);
      if (it == value.end()) continue;
      // A key that is present but null is a fault; only a missing key leaves the field empty.
      if (!it->is_string()) return fail(invalid(*it));
      *fields[i] = std::string(orvel_base::trim(it->get<std::string>()));
    }
    return meta;
  }
  if (value.is_array()) {
    if (value.size() > 3)
      return fail("invalid length " + std::to_string(value.size()) +
                  ", expected struct PdfDocMeta with at most 3 elements");
    // A shorter array is accepted, and the fields it does not reach stay empty.
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (!value[i].is_string()) return fail(invalid(value[i]));
      *fields[i] = std::string(orvel_base::trim(value[i].get<std::string>()));
    }
    return meta;
  }
  std::string found = invalid(value);
  // Swaps the tail of the phrase: for the number 5, ", expected a string" becomes ", expected
  // struct PdfDocMeta". Searching from the end keeps a text value that itself contains ",
  // expected" whole.
  return fail(found.substr(0, found.rfind(", expected")) + ", expected struct PdfDocMeta");
}

orvel_base::Status export_pdf(const ExportRequest& request, const Stamp& stamp) {
  Browser browser = browser_for_printing();
  if (!browser.path) return fail(browser.problem);
  auto workspace = Workspace::create();
  if (!workspace) return fail("cannot stage the document: " + workspace.error());

  // A single run does not count as joined: request.html is printed then, and the run is ignored.
  const bool joined = request.runs.size() >= 2;
  std::size_t html_bytes = 0;
  if (joined) {
    // The time limit applies to each browser run, so the largest run sets it, not the sum: runs of
    // 1 MB and 3 MB are timed as 3 MB.
    for (const auto& run : request.runs) html_bytes = std::max(html_bytes, run.size());
  } else {
    html_bytes = request.html.size();
  }
  PrintSettings settings{*browser.path, request.limit.value_or(time_limit_for(html_bytes)),
                         ::geteuid() == 0};

  // A conversion's browser, started with the job; once the runs are printed
  // it ends, before the join and the stamp.
  std::unique_ptr<Session> session = take_early();
  fs::path finished;
  if (!joined) {
    auto printed = print_html(settings, *workspace, request.html, 0, session.get());
    // Reset before the result is checked, so the session is let go on failure as well.
    session.reset();
    if (!printed) return fail(printed.error());
    finished = *printed;
  } else {
    auto printed = print_runs(settings, *workspace, request.runs, session.get());
    session.reset();
    if (!printed) return fail(printed.error());
    finished = workspace->folder() / "joined.pdf";
    if (auto j = join_pdfs(*printed, finished); !j) return fail(j.error());
    std::error_code ec;
    // The joined file now holds their pages, so the separate runs are deleted early to save disk
    // space. A failed removal is ignored.
    for (const auto& run : *printed) fs::remove(run, ec);
  }

  std::error_code ec;
  auto size = fs::file_size(finished, ec);
  // An unreadable size counts as small, which leads to read_file below, where a missing file is
  // reported as an error.
  if (ec) size = 0;
  // A file of exactly 209,715,200 bytes is still stamped. Above that it is copied through a 1 MiB
  // buffer, so it is never held in memory whole.
  if (size > kStampLimit) {
    std::fprintf(stderr, "export_pdf: %ju bytes, over the stamp limit; written as made\n",
                 static_cast<std::uintmax_t>(size));
    return orvel_base::replace_atomically_like(
        request.target, request.target, [&](int fd) -> orvel_base::Status {
          auto copied = copy_into(fd, finished);
          if (!copied)
            return fail("cannot write " + request.target.string() + ": " + copied.error());
          return orvel_base::ok();
        });
  }

  auto bytes = read_file(finished);
  if (!bytes) return fail("cannot write " + request.target.string() + ": " + bytes.error());
  orvel_container::PdfProperties properties;
  properties.producer = stamp.producer;
  properties.modified = stamp.now;
  properties.title = given(request.meta.title);
  properties.author = given(request.meta.author);
  properties.saved_by = stamp.saved_by;
  properties.created = given(request.meta.created);
  auto stamped = orvel_container::pdf_meta::stamp_bytes(*bytes, properties);
  // Missing properties are not worth losing the export for, so the bytes as printed are placed
  // instead.
  if (!stamped) {
    std::fprintf(stderr, "export_pdf: the file's properties were not set (%s); written as made\n",
                 stamped.error().c_str());
    return place(request.target, *bytes);
  }
  return place(request.target, *stamped);
}

}  // namespace ruvivudod::pdf
