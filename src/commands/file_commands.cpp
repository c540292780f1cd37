/*
 * Carries out work on single files, each named by an id that Allowed must turn into a path before
 * the disk is touched. The commands that read or write contents go through resolve_exact and so
 * need a path that is valid UTF-8, while keep_original and reveal_in_folder use the stored bytes
 * as they are. Reads are bounded twice, by the size at opening and by the bytes read. Writing and
 * copying hold the file's watcher meanwhile, when one is given.
 */
#include "commands/file_commands.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>

#include "commands/path_text.h"
#include "commands/platform.h"
#include "orvel_base/atomic.h"
#include "orvel_base/base64.h"
#include "orvel_base/bounded.h"
#include "orvel_base/files.h"
#include "orvel_base/text.h"
#include "orvel_base/utf8.h"
#include "orvel_xml/dtd.h"

namespace ruvivudod {

using orvel_base::fail;
using orvel_base::Result;
using orvel_base::Status;
namespace {

// What a file command takes in is held to the package's opening limits, so
// that it can be saved and opened again.
std::uint64_t part_limit() { return orvel_base::Limits::opening().part_limit; }
std::uint64_t media_limit() { return orvel_base::Limits::opening().media_limit; }

// A `size` of 0 means the size is not known, and the text then says "larger than that" in place of
// a number. The read commands pass 0 when only the read itself showed the limit was passed.
std::string too_big(const std::string& path, std::uint64_t size, std::uint64_t limit,
                    const char* as) {
  return display_name(path) + " is " +
         (size > 0 ? orvel_base::size_text(size) : "larger than that") + ", more than the " +
         orvel_base::size_text(limit) + " that Ruze takes in as " + as + ".";
}

struct Resolved {
  std::string path;  // as stored
  std::string text;  // the same, checked to be UTF-8
};

// Two failures stay apart: an id that does not resolve gives kRefusal, and a path that `exact`
// rejects gives that function's error.
Result<Resolved> resolve_exact(Allowed& allowed, const std::string& id) {
  auto path = allowed.resolve(id);
  if (!path) return fail(kRefusal);
  auto text = exact(*path);
  if (!text) return fail(text.error());
  return Resolved{*path, text.value()};
}

}  // namespace

std::string mime_for_path(const std::string& path) {
  auto ext = extension_of(path);
  // The extension is raw bytes from the path, so it is checked before it is lowered. Photo.JPG
  // gives image/jpeg.
  if (!ext || !orvel_base::utf8::valid(*ext)) return "application/octet-stream";
  std::string e = orvel_base::ascii_lower(*ext);
  if (e == "png") return "image/png";
  if (e == "jpg" || e == "jpeg") return "image/jpeg";
  if (e == "gif") return "image/gif";
  if (e == "svg") return "image/svg+xml";
  if (e == "webp") return "image/webp";
  if (e == "ttf") return "font/ttf";
  if (e == "otf") return "font/otf";
  if (e == "woff") return "font/woff";
  if (e == "woff2") return "font/woff2";
  if (e == "mp3") return "audio/mpeg";
  if (e == "mp4") return "video/mp4";
  return "application/octet-stream";
}

std::string iso_time(long long seconds, long nanos) {
  std::string out = orvel_base::utc_text(static_cast<std::time_t>(seconds));
  out.pop_back();  // the "Z": the zone is written after the fraction
  // The shortest of three widths that loses nothing is chosen: 120000000 gives .120, 1500000 gives
  // .001500 and 1 gives .000000001. The zeros on the left must stay, because the digits are a
  // fraction.
  if (nanos != 0) {
    char frac[32];
    if (nanos % 1000000 == 0) {
      std::snprintf(frac, sizeof frac, ".%03ld", nanos / 1000000);
    } else if (nanos % 1000 == 0) {
      std::snprintf(frac, sizeof frac, ".%06ld", nanos / 1000);
    } else {
      std::snprintf(frac, sizeof frac, ".%09ld", nanos);
    }
    out += frac;
  }
  return out + "+00:00";
}

std::string now_iso() {
  struct timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return iso_time(ts.tv_sec, ts.tv_nsec);
}

Result<std::string> write_text_file(Allowed& allowed, FileWatch* watch, const std::string& id,
                                    const std::string& text) {
  auto r = resolve_exact(allowed, id);
  if (!r) return fail(r.error());
  // Our own write is never "changed by another program".
  orvel_watch::Watcher::Guard guard;
  // Taken before the write starts and kept until this method returns, so the whole write falls
  // within the hold. `written` is reached only after success; a failed write leaves before it.
  if (watch) guard = watch->watcher().hold(id);
  auto written = orvel_base::write_atomic(r.value().path, text);
  if (!written) return fail(written.error());
  guard.written();
  return r.value().text;
}

Result<std::string> read_text_file(Allowed& allowed, const std::string& id) {
  auto r = resolve_exact(allowed, id);
  if (!r) return fail(r.error());
  const std::string& path = r.value().text;
  auto opened = orvel_base::open_regular(path);
  if (!opened) return fail("cannot read " + path + ": " + opened.error());
  if (opened->size > part_limit())
    return fail(too_big(path, opened->size, part_limit(), "a text file"));
  auto bytes = orvel_base::read_up_to(opened->fd.get(), part_limit());
  if (!bytes) return fail("cannot read " + path + ": " + bytes.error());
  // The file may have grown since its size was taken at opening, so what was really read is
  // measured again.
  if (bytes->size() > part_limit()) return fail(too_big(path, 0, part_limit(), "a text file"));
  if (!orvel_base::utf8::valid(*bytes))
    return fail("cannot read " + path + ": stream did not contain valid UTF-8");
  return std::move(bytes).value();
}

Result<std::string> read_as_data_url(Allowed& allowed, const std::string& id) {
  auto r = resolve_exact(allowed, id);
  if (!r) return fail(r.error());
  const std::string& path = r.value().text;
  auto opened = orvel_base::open_regular(path);
  if (!opened) return fail("cannot open " + path + ": " + opened.error());
  if (opened->size > media_limit())
    return fail(too_big(path, opened->size, media_limit(), "a picture or file"));
  auto bytes = orvel_base::read_up_to(opened->fd.get(), media_limit());
  if (!bytes) return fail("cannot read " + path + ": " + bytes.error());
  if (bytes->size() > media_limit())
    return fail(too_big(path, 0, media_limit(), "a picture or file"));
  const std::string mime = mime_for_path(path);
  // This comes after the size tests, so the scan runs over at most media_limit() bytes.
  if (mime == "image/svg+xml" && orvel_xml::declares_dtd(*bytes))
    return fail("The drawing " + path +
                " declares entities of its own, which can make a small drawing take minutes to "
                "show, so Ruze does not take it in.");
  std::string url;
  // The exact final length, so the string need not grow: 5 for "data:", 8 for ";base64," and 4
  // characters for each group of up to 3 bytes. A file of 4 bytes needs (4 + 2) / 3 * 4 = 8.
  url.reserve(5 + mime.size() + 8 + (bytes->size() + 2) / 3 * 4);
  url.append("data:").append(mime).append(";base64,");
  orvel_base::base64::encode_into(url, *bytes);
  return url;
}

Result<std::optional<std::string>> keep_original(Allowed& allowed, FileWatch* watch,
                                                 const std::string& id) {
  auto resolved = allowed.resolve(id);
  if (!resolved) return fail(kRefusal);
  const std::string& path = *resolved;
  struct stat st;
  // Any failure of stat counts as nothing to keep and succeeds without a name, so a first save to
  // a new path is not stopped.
  if (::stat(path.c_str(), &st) != 0) return std::optional<std::string>();

  auto name = last_component(path);
  std::string stem = name ? orvel_base::utf8::lossy(stem_of_name(*name)) : "document";
  auto ext = name ? extension_of_name(*name) : std::nullopt;
  // For /a/report.docx the copy is report.original.docx in /a/; a name without an extension gets
  // .original at its end.
  std::string copy_name =
      ext ? stem + ".original." + orvel_base::utf8::lossy(*ext) : stem + ".original";
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string copy = folder + copy_name;
  struct stat cst;
  // lstat also sees a link that leads nowhere, so any entry of this name counts as taken and an
  // earlier copy is kept.
  if (::lstat(copy.c_str(), &cst) == 0) return std::optional<std::string>();

  // Not judged while it is copied; the original itself is not changed, so its
  // baseline (and any change still unanswered) stays as it is.
  orvel_watch::Watcher::Guard guard;
  if (watch) guard = watch->watcher().hold(id);
  auto copied = orvel_base::keep_original_copy(path, copy);
  if (!copied) {
    return fail("could not keep a copy of the original beside it, so nothing was written: " +
                copied.error());
  }
  return std::optional<std::string>(copy_name);
}

Status reveal_in_folder(Allowed& allowed, const std::string& id) {
  auto path = allowed.resolve(id);
  if (!path) return fail(kRefusal);
  return platform::reveal(*path);
}

}  // namespace ruvivudod
