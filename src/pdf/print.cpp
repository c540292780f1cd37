/*
 * Turns runs of HTML into PDF files by staging each page in a temporary folder and having a
 * headless browser print it. print_runs hands out run indexes to worker threads; print_html tries
 * the running session if there is one, and otherwise starts a browser and judges the outcome by
 * the file it leaves. The index is part of the file and profile names, so threads share one folder
 * without clashing. A Workspace must outlive the use of the returned paths, because its destructor
 * deletes the folder. Creating one first sweeps out folders whose process has ended.
 */
#include "pdf/print.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

#include "orvel_base/atomic.h"
#include "orvel_base/text.h"
#include "orvel_base/unique_fd.h"
#include "orvel_base/utf8.h"
#include "pdf/process.h"
#include "pdf/session.h"

namespace ruvivudod::pdf {
namespace fs = std::filesystem;
using orvel_base::fail;
using orvel_base::Result;

namespace {

// Inclusive bound: a file of 512 bytes is refused, one of 513 goes on to the header check.
constexpr std::uintmax_t kSmallestPdf = 513;

}  // namespace

bool made_pdf(const fs::path& output) {
  std::error_code ec;
  auto size = fs::file_size(output, ec);
  if (ec || size < kSmallestPdf) return false;
  std::ifstream in(output, std::ios::binary);
  char head[5] = {};
  in.read(head, 5);
  return in.gcount() == 5 && std::memcmp(head, "%PDF-", 5) == 0;
}

namespace {

bool ascii_iequals_prefix(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         orvel_base::ascii_iequals(text.substr(0, prefix.size()), prefix);
}

// Narrower than std::isspace, which also accepts the vertical tab; HTML does not count that as
// white space.
bool html_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The last line of the trimmed error output, or nothing when it is blank.
std::string last_line(std::string_view errors) {
  // The cast matters: std::isspace is undefined for negative values, which bytes above 127 become
  // where char is signed.
  while (!errors.empty() && std::isspace(static_cast<unsigned char>(errors.back())))
    errors.remove_suffix(1);
  while (!errors.empty() && std::isspace(static_cast<unsigned char>(errors.front())))
    errors.remove_prefix(1);
  std::size_t start = errors.find_last_of('\n');
  std::string_view line = start == errors.npos ? errors : errors.substr(start + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return std::string(line);
}

}  // namespace

namespace {

constexpr std::string_view kWorkspacePrefix = "ruvivudod-";
constexpr const char* kOwnerFile = ".owner";

// A process's start time (clock ticks after boot, field 22 of its stat), or
// nothing when there is no such process.
std::string started(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  if (!in) return {};
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // The command name in field 2 stands in parentheses and may itself hold spaces or ')', so
  // counting starts after the last one. The first word read there is field 3, hence i = 3.
  std::size_t at = text.rfind(')');
  if (at == text.npos) return {};
  std::istringstream fields(text.substr(at + 1));
  std::string field;
  for (int i = 3; i <= 22 && (fields >> field); ++i) {
    if (i == 22) return field;
  }
  return {};
}

// Read back by owner_gone as two words. If the start time came back empty, the second word would
// be missing there and the folder would be kept.
std::string owner_text() { return std::to_string(::getpid()) + " " + started(::getpid()) + "\n"; }

// Whether the folder's owner file names a process that is gone; false when
// there is no such file of its own or it cannot be read.
bool owner_gone(const fs::path& folder) {
  // O_NONBLOCK keeps a FIFO of this name from hanging the open. The type and owner are then
  // checked on the open descriptor, so they hold for the very file that is read.
  orvel_base::UniqueFd fd(
      ::open((folder / kOwnerFile).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) return false;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) return false;
  char buffer[64];
  const ssize_t n = ::read(fd.get(), buffer, sizeof buffer - 1);
  if (n <= 0) return false;
  std::istringstream in(std::string(buffer, static_cast<std::size_t>(n)));
  long long pid = 0;
  std::string start;
  // The number is read as long long and range-checked before the cast, so an oversized one is
  // rejected instead of wrapping into some other process's id.
  if (!(in >> pid >> start) || pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;
  const std::string now = started(static_cast<pid_t>(pid));
  return now.empty() || now != start;  // gone, or its number taken by another process
}

}  // namespace

void Workspace::sweep(const fs::path& base) {
  std::error_code ec;
  fs::directory_iterator it(base, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path folder = it->path();
    const std::string name = folder.filename().string();
    // The name must be exactly 16 characters: the ten of the prefix and the six that mkdtemp fills
    // in.
    if (name.size() != kWorkspacePrefix.size() + 6 || name.rfind(kWorkspacePrefix, 0) != 0)
      continue;
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
      continue;
    // A folder just made by another process may not have its owner file yet; owner_gone gives
    // false for it, so it survives.
    if (!owner_gone(folder)) continue;
    std::error_code gone;
    fs::remove_all(folder, gone);  // removes links inside, never what they point to
  }
}

Result<Workspace> Workspace::create() {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = "/tmp";
  sweep(base);
  // Must be a writable string, as mkdtemp replaces the six X's in place.
  std::string pattern = (base / (std::string(kWorkspacePrefix) + "XXXXXX")).string();
  // mkdtemp makes the folder with mode 0700.
  if (!::mkdtemp(pattern.data())) return fail(std::strerror(errno));
  // From here the folder has an owner: if writing the owner file fails, the early return destroys
  // `made` and the folder goes with it.
  Workspace made{fs::path(pattern)};
  auto owner = orvel_base::write_atomic(made.folder_ / kOwnerFile, owner_text());
  if (!owner) return fail(owner.error());
  return made;
}

Workspace::Workspace(Workspace&& other) noexcept : folder_(std::move(other.folder_)) {
  // A moved-from path has an unspecified value. Without the clear, the destructor of the emptied
  // object could delete the folder its new owner is using.
  other.folder_.clear();
}

Workspace::~Workspace() {
  if (folder_.empty()) return;
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

std::string with_policy(std::string_view html) {
  const std::string meta =
      std::string("<meta http-equiv=\"Content-Security-Policy\" content=\"") + kPrintPolicy + "\">";
  std::size_t at = 0;
  if (html.substr(0, 3) == "\xEF\xBB\xBF") at = 3;
  for (;;) {
    while (at < html.size() && html_space(html[at])) ++at;
    // `at` never exceeds the size, so substr cannot throw; at the end it gives an empty view,
    // which ends the loop.
    if (html.substr(at, 4) != "<!--") break;
    std::size_t end = html.find("-->", at + 4);
    if (end == html.npos) {
      at = 0;  // an unclosed comment: the policy goes first of all
      break;
    }
    at = end + 3;
  }
  std::size_t insert = 0;
  // For "<!-- a --><!DOCTYPE html><p>" the loop stops at 10, the doctype closes at 24, and the
  // policy is inserted at 25. A doctype without '>' leaves the insertion at 0.
  if (ascii_iequals_prefix(html.substr(at), "<!doctype")) {
    std::size_t close = html.find('>', at);
    insert = close == html.npos ? 0 : close + 1;
  }
  std::string out;
  out.reserve(html.size() + meta.size());
  out.append(html.substr(0, insert));
  out.append(meta);
  out.append(html.substr(insert));
  return out;
}

std::chrono::seconds time_limit_for(std::size_t html_bytes) {
  // The shift drops any part of a MiB: 2.5 MiB gives 60 + 12 = 72 seconds, and anything under 1
  // MiB gives 60.
  return std::chrono::seconds(60 + 6 * static_cast<std::int64_t>(html_bytes >> 20));
}

namespace {

// What every start of the browser passes, up to its profile and network
// rules.
std::vector<std::string> common_args(const PrintSettings& settings, const fs::path& profile) {
  std::vector<std::string> args = {"--headless", "--disable-gpu"};
  if (settings.as_root) args.push_back("--no-sandbox");
  for (const char* flag : {"--disable-quic", "--no-first-run", "--disable-background-networking",
                           "--disable-component-update", "--disable-sync"})
    args.push_back(flag);
  args.push_back("--user-data-dir=" + profile.string());
  // No name resolves, and whatever is not a name (an address, loopback
  // included) goes to a proxy nobody answers.
  args.push_back("--host-resolver-rules=MAP * ~NOTFOUND");
  args.push_back("--proxy-server=http://127.0.0.1:9");
  // Chromium by default reaches loopback addresses directly, whatever the proxy; this entry takes
  // that exception away.
  args.push_back("--proxy-bypass-list=<-loopback>");
  return args;
}

}  // namespace

std::vector<std::string> browser_args(const PrintSettings& settings, const fs::path& profile,
                                      const fs::path& output, const fs::path& page,
                                      std::string_view header_flag) {
  std::vector<std::string> args = common_args(settings, profile);
  args.push_back("--virtual-time-budget=10000");
  args.push_back(std::string(header_flag));
  args.push_back("--print-to-pdf=" + output.string());
  args.push_back("file://" + page.string());
  return args;
}

std::vector<std::string> session_args(const PrintSettings& settings, const fs::path& profile) {
  std::vector<std::string> args = common_args(settings, profile);
  // The browser then expects its commands on descriptor 3 and answers on 4, so these arguments
  // belong with start_piped_browser; run_browser sets up no such channel.
  args.push_back("--remote-debugging-pipe");
  args.push_back("about:blank");
  return args;
}

orvel_base::Status stage_html(const fs::path& page, std::string_view html) {
  // O_EXCL makes an existing file a failure, so a page has to be removed before its index can be
  // staged again.
  orvel_base::UniqueFd fd(
      ::open(page.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid()) return fail("cannot stage the document: " + std::string(std::strerror(errno)));
  if (int err = orvel_base::write_all(fd.get(), with_policy(html)); err != 0)
    return fail("cannot stage the document: " + std::string(std::strerror(err)));
  // Some write errors surface only at close, so the page counts as staged only once that has
  // succeeded.
  if (int err = fd.close_checked(); err != 0)
    return fail("cannot stage the document: " + std::string(std::strerror(err)));
  return orvel_base::ok();
}

Result<fs::path> print_html(const PrintSettings& settings, const Workspace& workspace,
                            std::string_view html, std::size_t index) {
  const std::string n = std::to_string(index);
  const fs::path page = workspace.folder() / ("run" + n + ".html");
  const fs::path profile = workspace.folder() / ("profile" + n);
  const fs::path output = workspace.folder() / ("run" + n + ".pdf");

  if (auto staged = stage_html(page, html); !staged) return fail(staged.error());

  BrowserRun last;
  bool made = false;
  for (const char* header : {"--no-pdf-header-footer", "--print-to-pdf-no-header"}) {
    std::error_code ec;
    // Clears what an earlier attempt left, so that made_pdf judges this attempt's file alone.
    fs::remove(output, ec);
    last = run_browser(settings.browser, browser_args(settings, profile, output, page, header),
                       workspace.folder(), settings.limit);
    made = made_pdf(output);
    // The file is looked at first: a browser that wrote its PDF but was stopped at the limit still
    // counts as a success.
    if (made || last.timed_out) break;
  }
  // Page and profile go whether or not printing worked; only a good PDF stays in the workspace.
  // Removal errors are ignored.
  std::error_code ec;
  fs::remove(page, ec);
  fs::remove_all(profile, ec);
  if (made) return output;

  fs::remove(output, ec);
  if (last.timed_out)
    return fail("the browser produced no PDF: it did not finish within " +
                std::to_string(settings.limit.count()) + " seconds");
  std::string line = last.started ? last_line(last.errors) : std::string();
  if (line.empty()) return fail("the browser produced no PDF");
  return fail("the browser produced no PDF: " + orvel_base::utf8::lossy(line));
}

Result<fs::path> print_html(const PrintSettings& settings, const Workspace& workspace,
                            std::string_view html, std::size_t index, Session* session) {
  if (!session) return print_html(settings, workspace, html, index);
  auto printed = session->print(workspace, html, index, settings.limit);
  // The session's error reaches standard error only; if the fallback fails as well, the caller
  // gets the fallback's error.
  if (printed) return printed;
  std::fprintf(stderr, "export_pdf: the running browser did not print (%s); printing on its own\n",
               printed.error().c_str());
  return print_html(settings, workspace, html, index);
}

Result<std::vector<fs::path>> print_runs(const PrintSettings& settings, const Workspace& workspace,
                                         const std::vector<std::string>& runs, Session* session) {
  // An empty slot means the run was never started. Each index is handed out once, so each slot has
  // one writer and needs no lock; the joins make the results visible here.
  std::vector<std::optional<Result<fs::path>>> printed(runs.size());
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  auto work = [&] {
    for (;;) {
      // Runs are taken in order, so every run before a failing one has been
      // started and its outcome is known when the workers are done.
      if (failed.load()) return;
      std::size_t i = next.fetch_add(1);
      if (i >= runs.size()) return;
      auto r = print_html(settings, workspace, runs[i], i, session);
      // Runs under way are not interrupted, and a worker already past the check above may still
      // take one more.
      if (!r) failed.store(true);
      printed[i] = std::move(r);
    }
  };
  // With no runs there are no workers, and the result is an empty list.
  std::size_t workers = std::min<std::size_t>(runs.size(), kBrowsersAtOnce);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < workers; ++i) threads.emplace_back(work);
  for (auto& t : threads) t.join();

  std::vector<fs::path> paths;
  for (auto& p : printed) {
    if (!p) break;  // not started: a run before it failed
    // Scanning in run order makes the error independent of timing: if run 3 fails first and run 2
    // later, run 2's error is returned.
    if (!*p) return fail(p->error());
    paths.push_back(p->value());
  }
  return paths;
}

}  // namespace ruvivudod::pdf
