// Printing standalone HTML to PDF with a headless browser. Everything the
// browser reads or writes lies in one private folder made for the export;
// nothing is written beside the target.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvel_base/result.h"

namespace ruvivudod::pdf {

class Session;

// A private folder ("ruvivudod-" and six random characters, mode 0700) in
// the system's temporary folder (TMPDIR, else /tmp), removed with all it
// holds when its owner goes. It names its process in a file ".owner" (the
// process id and its start time), so that a folder left by a process that was
// killed is removed when the next one is made.
class Workspace {
 public:
  // Failure: the system's error text.
  static orvel_base::Result<Workspace> create();
  // Removes the folders of `base` that a process since gone made: each one
  // named as ours, a folder itself (never a link), of this user, whose
  // ".owner" (a file itself) names a process that is no longer running. A
  // folder whose owner cannot be told is left.
  static void sweep(const std::filesystem::path& base);
  Workspace(Workspace&& other) noexcept;
  Workspace& operator=(Workspace&&) = delete;
  ~Workspace();
  const std::filesystem::path& folder() const { return folder_; }

 private:
  explicit Workspace(std::filesystem::path folder) : folder_(std::move(folder)) {}
  std::filesystem::path folder_;
};

// The policy every printed page runs under: nothing loads from anywhere;
// pictures and fonts come only from data: addresses.
inline constexpr const char* kPrintPolicy =
    "default-src 'none'; img-src data:; font-src data:; style-src 'unsafe-inline'";

// The HTML with the policy as the first element of its head: a meta element
// placed right after the doctype (after any leading white space, byte order
// mark and comments), or at the very start when there is none, so the
// parser puts it into the head before anything that could fetch.
std::string with_policy(std::string_view html);

// How long one browser run may take for an HTML text of this size: a
// minute, and six seconds more for each whole MiB.
std::chrono::seconds time_limit_for(std::size_t html_bytes);

struct PrintSettings {
  std::string browser;         // the resolved browser to run
  std::chrono::seconds limit;  // for each run of the browser
  bool as_root = false;        // adds --no-sandbox, which the browser needs as root
};

// The browser's arguments for one attempt, in order.
std::vector<std::string> browser_args(const PrintSettings& settings,
                                      const std::filesystem::path& profile,
                                      const std::filesystem::path& output,
                                      const std::filesystem::path& page,
                                      std::string_view header_flag);

// The arguments of a browser kept running for several prints and spoken to
// over its debugging pipe (session.h): the same flags as one print's, with
// no page to print.
std::vector<std::string> session_args(const PrintSettings& settings,
                                      const std::filesystem::path& profile);

// Writes the HTML under the print policy to `page`, a new file (mode 0600,
// no link followed). Failure: "cannot stage the document: {cause}".
orvel_base::Status stage_html(const std::filesystem::path& page, std::string_view html);

// The browser wrote a PDF: more than 512 bytes, beginning "%PDF-".
bool made_pdf(const std::filesystem::path& output);

// Prints `html` to "run{index}.pdf" in the workspace, staging it as
// "run{index}.html" with its own profile "profile{index}". The first attempt
// passes --no-pdf-header-footer; only when it brings no PDF (a file of more
// than 512 bytes that begins "%PDF-"), a second one passes
// --print-to-pdf-no-header. A run that passes its time limit is not tried
// again. Failures: "cannot stage the document: {cause}", "the browser
// produced no PDF", "the browser produced no PDF: {last line of its error
// output}", "the browser produced no PDF: it did not finish within {n}
// seconds".
orvel_base::Result<std::filesystem::path> print_html(const PrintSettings& settings,
                                                     const Workspace& workspace,
                                                     std::string_view html, std::size_t index);

// The same through a browser already running (session.h), when there is
// one; when it does not print, the browser is run for this print alone, as
// above, after one line on standard error.
orvel_base::Result<std::filesystem::path> print_html(const PrintSettings& settings,
                                                     const Workspace& workspace,
                                                     std::string_view html, std::size_t index,
                                                     Session* session);

// Prints every run, up to four side by side (each a tab of `session` when
// there is one), giving their PDFs in run order. When runs fail, the first
// failing one in run order decides and no run after it is started; the
// caller's workspace removes what was printed.
orvel_base::Result<std::vector<std::filesystem::path>> print_runs(
    const PrintSettings& settings, const Workspace& workspace, const std::vector<std::string>& runs,
    Session* session = nullptr);

}  // namespace ruvivudod::pdf
