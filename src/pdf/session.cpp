/*
 * Drives one running browser with JSON messages, each ended by a NUL byte, over two pipes. `call`
 * writes a numbered question and sleeps until the reader thread has filed the answer under that
 * number; `wait_event` sleeps the same way on events filed by tab. `print` chains such calls: a
 * tab, a page load, a PDF read back in chunks. `mutex_` guards answers, events, ids and `closed_`,
 * `write_mutex_` the writing and the pid; the two are not held together. The last functions keep
 * one session in a process-wide slot until it is taken.
 */
#include "pdf/session.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "orvel_base/atomic.h"
#include "orvel_base/base64.h"
#include "orvel_base/hold_sigpipe.h"
#include "orvel_base/unique_fd.h"
#include "pdf/browser.h"

namespace ruvivudod::pdf {
namespace fs = std::filesystem;
using orvel_base::fail;
using orvel_base::Result;

namespace {

// How long the browser may take to answer its first question.
constexpr std::chrono::seconds kStartLimit{30};
// The most of the PDF one read of the browser's stream brings.
constexpr int kReadChunk = 4 << 20;

// After the load, the page's text is laid out once so that every face it
// uses is asked for, and the answer waits until the faces have come.
constexpr const char* kFacesReady =
    "(document.body && document.body.offsetHeight, document.fonts.ready.then(() => location.href))";
}  // namespace

std::unique_ptr<Session> Session::start(const PrintSettings& settings,
                                        std::shared_ptr<Workspace> workspace) {
  const fs::path profile = workspace->folder() / "profile";
  auto browser =
      start_piped_browser(settings.browser, session_args(settings, profile), workspace->folder());
  if (!browser) return nullptr;
  return std::unique_ptr<Session>(new Session(*browser, std::move(workspace)));
}

Session::Session(PipedBrowser browser, std::shared_ptr<Workspace> workspace)
    : browser_(browser), workspace_(std::move(workspace)) {
  // Started in the body, when every member already exists, since the reader uses the mutex, the
  // maps and `changed_`.
  reader_ = std::thread([this] { read_answers(); });
}

// The order matters: `end` kills the browser so that the reader's blocked read returns, the join
// waits for the reader to leave, and only then are the descriptors closed. Closed earlier, a
// number could be reused and the reader would take bytes from another file. The session's hold on
// the workspace is released after this body, so the profile folder is still there while the
// browser runs.
Session::~Session() {
  end();
  if (reader_.joinable()) reader_.join();
  end_piped_browser(browser_);  // the pipes, now that nothing reads them
}

void Session::end() {
  {
    std::lock_guard lock(write_mutex_);
    // Killing the group closes the browser's end of the answers, which ends
    // the reader; the descriptors are closed once it has gone.
    if (browser_.pid > 0) {
      PipedBrowser ending = browser_;
      ending.to = ending.from = -1;
      end_piped_browser(ending);
      // A later `call` sees this under the same lock and does not write; a second `end` skips the
      // kill.
      browser_.pid = -1;
    }
  }
  std::lock_guard lock(mutex_);
  closed_ = true;
  changed_.notify_all();
}

void Session::read_answers() {
  std::string pending;
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(browser_.from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(n));
    std::size_t start = 0;
    // One read may bring several messages or part of one. With A, NUL, B, NUL, C pending, A and B
    // are parsed, `start` ends at 4, and the erase below leaves C for the next read to complete.
    for (std::size_t end; (end = pending.find('\0', start)) != pending.npos; start = end + 1) {
      Json message =
          Json::parse(pending.begin() + static_cast<std::ptrdiff_t>(start),
                      pending.begin() + static_cast<std::ptrdiff_t>(end), nullptr, false);
      if (message.is_discarded() || !message.is_object()) continue;
      std::lock_guard lock(mutex_);
      // An answer carries the id of its question, an event a method and no id, so the id is looked
      // for first.
      if (auto id = message.find("id"); id != message.end() && id->is_number_integer()) {
        const long number = id->get<long>();
        answers_[number] = std::move(message);
      } else if (auto method = message.find("method");
                 method != message.end() && method->is_string()) {
        std::string tab = message.value("sessionId", std::string());
        events_[tab].push_back(method->get<std::string>());
      } else {
        continue;
      }
      // Several calls may sleep on this one condition variable, each for its own id, so waking a
      // single thread could wake the wrong one.
      changed_.notify_all();
    }
    pending.erase(0, start);
  }
  std::lock_guard lock(mutex_);
  closed_ = true;
  changed_.notify_all();
}

Result<Session::Json> Session::call(const std::string& method, Json params, const std::string& tab,
                                    Clock::time_point deadline) {
  long id;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return fail("the browser has ended");
    id = next_id_++;
  }
  Json message = {{"id", id}, {"method", method}, {"params", std::move(params)}};
  if (!tab.empty()) message["sessionId"] = tab;
  std::string text = message.dump();
  text.push_back('\0');
  {
    // Held for the whole message, so that the bytes of two calls cannot mix in the pipe.
    std::lock_guard lock(write_mutex_);
    if (browser_.pid <= 0) return fail("the browser has ended");
    // Writing to a pipe whose reader has gone raises SIGPIPE, which by default ends the process;
    // with the signal held, the broken pipe comes back as `err`.
    orvel_base::HoldSigpipe held;
    if (int err = orvel_base::write_all(browser_.to, text); err != 0)
      return fail("the browser did not take " + method + ": " + std::strerror(err));
  }
  std::unique_lock lock(mutex_);
  // The answer may be filed before this line is reached. The condition is tested before sleeping,
  // so it is not missed.
  if (!changed_.wait_until(lock, deadline, [&] { return closed_ || answers_.count(id); }))
    return fail("the browser did not answer " + method + " in time");
  auto it = answers_.find(id);
  if (it == answers_.end()) return fail("the browser ended before it answered " + method);
  Json answer = std::move(it->second);
  answers_.erase(it);
  if (auto error = answer.find("error"); error != answer.end())
    return fail(method + " failed: " + error->value("message", std::string("no reason given")));
  return answer.value("result", Json::object());
}

orvel_base::Status Session::wait_event(const std::string& method, const std::string& tab,
                                       Clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  // The test also consumes: it drops the list up to and including the match. Waiting for L with A,
  // L, B filed leaves B, so the next wait needs a new L.
  auto seen = [&] {
    auto& list = events_[tab];
    auto it = std::find(list.begin(), list.end(), method);
    if (it == list.end()) return false;
    list.erase(list.begin(), it + 1);
    return true;
  };
  if (!changed_.wait_until(lock, deadline, [&] { return seen() || closed_; }))
    return fail("the page did not load in time");
  // A closed session fails here even when the event was found, as no further call could be
  // answered.
  if (closed_) return fail("the browser ended while the page loaded");
  return orvel_base::ok();
}

Result<fs::path> Session::print(const Workspace& workspace, std::string_view html,
                                std::size_t index, std::chrono::seconds limit) {
  const std::string n = std::to_string(index);
  const fs::path page = workspace.folder() / ("run" + n + ".html");
  const fs::path output = workspace.folder() / ("run" + n + ".pdf");
  const std::string address = "file://" + page.string();

  // The browser's start is not the print's: it began long before.
  if (auto up = call("Browser.getVersion", Json::object(), "", Clock::now() + kStartLimit); !up)
    return fail(up.error());
  if (auto staged = stage_html(page, html); !staged) return fail(staged.error());
  // Whatever happens next, the stage goes, and the output unless it is a PDF.
  struct Cleared {
    const fs::path& page;
    const fs::path& output;
    bool keep = false;
    ~Cleared() {
      std::error_code ec;
      fs::remove(page, ec);
      if (!keep) fs::remove(output, ec);
    }
  } cleared{page, output};

  // The limit starts here, after the browser is up and the page is staged. The calls that make the
  // PDF share this one deadline rather than getting `limit` each.
  const auto deadline = Clock::now() + limit;
  auto target = call("Target.createTarget", {{"url", "about:blank"}}, "", deadline);
  if (!target) return fail(target.error());
  const std::string target_id = target->value("targetId", std::string());
  // Has five seconds of its own, because it also runs when `deadline` has already passed.
  auto close_tab = [&] {
    (void)call("Target.closeTarget", {{"targetId", target_id}}, "",
               Clock::now() + std::chrono::seconds(5));
  };
  auto attached =
      call("Target.attachToTarget", {{"targetId", target_id}, {"flatten", true}}, "", deadline);
  if (!attached) return close_tab(), fail(attached.error());
  const std::string tab = attached->value("sessionId", std::string());

  auto printed = [&]() -> Result<fs::path> {
    if (auto r = call("Page.enable", Json::object(), tab, deadline); !r) return fail(r.error());
    if (auto r = call("Page.navigate", {{"url", address}}, tab, deadline); !r)
      return fail(r.error());
    // The blank tab's own load may come first: the document is there once
    // its address is the page's.
    for (int loads = 0;; ++loads) {
      if (auto loaded = wait_event("Page.loadEventFired", tab, deadline); !loaded)
        return fail(loaded.error());
      auto ready =
          call("Runtime.evaluate",
               {{"expression", kFacesReady}, {"awaitPromise", true}, {"returnByValue", true}}, tab,
               deadline);
      if (!ready) return fail(ready.error());
      // The blank tab gives about:blank, which is not the file's address, so the loop waits for
      // another load event; the third wrong address gives up.
      if ((*ready)["result"].value("value", std::string()) == address) break;
      if (loads == 2) return fail("the browser did not load the page");
    }
    // As the browser's own print makes it: paper from the page's @page
    // rule, backgrounds printed, no header or footer, tagged.
    auto pdf = call("Page.printToPDF",
                    {{"preferCSSPageSize", true},
                     {"printBackground", true},
                     {"displayHeaderFooter", false},
                     {"generateTaggedPDF", true},
                     {"transferMode", "ReturnAsStream"}},
                    tab, deadline);
    if (!pdf) return fail(pdf.error());
    const std::string stream = pdf->value("stream", std::string());
    // O_EXCL refuses a file that is already there and O_NOFOLLOW a link in its place, so prints
    // sharing a workspace each need an index of their own.
    orvel_base::UniqueFd fd(
        ::open(output.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid())
      return fail(std::string("cannot keep the printed PDF: ") + std::strerror(errno));
    for (;;) {
      auto chunk = call("IO.read", {{"handle", stream}, {"size", kReadChunk}}, tab, deadline);
      if (!chunk) return fail(chunk.error());
      const std::string data = chunk->value("data", std::string());
      std::string bytes;
      if (chunk->value("base64Encoded", false)) {
        auto decoded = orvel_base::base64::decode(data);
        if (!decoded) return fail("the browser's PDF came garbled: " + decoded.error());
        bytes = std::move(decoded).value();
      } else {
        bytes = data;
      }
      if (int err = orvel_base::write_all(fd.get(), bytes); err != 0)
        return fail(std::string("cannot keep the printed PDF: ") + std::strerror(err));
      // The last chunk may carry data too, so this is asked after the bytes are written.
      if (chunk->value("eof", false)) break;
    }
    (void)call("IO.close", {{"handle", stream}}, tab, deadline);
    // Some file systems report a failed write only on close, so the close is checked before the
    // file is judged.
    if (int err = fd.close_checked(); err != 0)
      return fail(std::string("cannot keep the printed PDF: ") + std::strerror(err));
    if (!made_pdf(output)) return fail("the browser produced no PDF");
    return output;
  }();
  close_tab();
  cleared.keep = printed.ok();
  {
    std::lock_guard lock(mutex_);
    events_.erase(tab);
  }
  return printed;
}

namespace {

std::mutex& early_mutex() {
  static auto* m = new std::mutex;
  return *m;
}

std::unique_ptr<Session>& early_slot() {
  static auto* s = new std::unique_ptr<Session>;  // never destroyed: taken or ended at exit
  return *s;
}

}  // namespace

// Gives no message when there is no browser or folder: the slot stays as it was, and `take_early`
// then has nothing to hand over.
void start_early() {
  Browser browser = browser_for_printing();
  if (!browser.path) return;
  auto workspace = Workspace::create();
  if (!workspace) return;
  PrintSettings settings{*browser.path, kStartLimit, ::geteuid() == 0};
  auto session =
      Session::start(settings, std::make_shared<Workspace>(std::move(workspace).value()));
  std::lock_guard lock(early_mutex());
  early_slot() = std::move(session);
}

// Moving out leaves the slot null, so a second call gets null.
std::unique_ptr<Session> take_early() {
  std::lock_guard lock(early_mutex());
  return std::move(early_slot());
}

}  // namespace ruvivudod::pdf
