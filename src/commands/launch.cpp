/*
 * Keeps the process's arguments and answers two questions from them: which document to open, and
 * which argument to report as not opened. Both walk the same candidates, in order, and look at the
 * disk anew on each call, so the answers can change as files come and go.
 */
#include "commands/launch.h"

#include <sys/stat.h>

#include <cerrno>
#include <mutex>

#include "commands/path_text.h"
#include "orvel_base/result.h"
#include "orvel_base/text.h"
#include "orvel_base/utf8.h"

namespace ruvivudod {

using orvel_base::fail;
using orvel_base::Result;
namespace {

std::mutex g_mutex;
std::vector<std::string> g_argv;

// The arguments after the program's name that do not begin with "-".
std::vector<std::string> candidates() {
  // The lock covers only the copying; callers then test files on their own copy without holding up
  // set_launch_arguments.
  std::lock_guard lock(g_mutex);
  std::vector<std::string> out;
  for (size_t i = 1; i < g_argv.size(); ++i) {
    const std::string& a = g_argv[i];
    if (!a.empty() && a[0] == '-') continue;
    out.push_back(a);
  }
  return out;
}

}  // namespace

void set_launch_arguments(std::vector<std::string> argv) {
  std::lock_guard lock(g_mutex);
  g_argv = std::move(argv);
}

bool is_launchable(const std::string& path) {
  auto ext = extension_of(path);
  // The length test lets longer or shorter extensions fail before any text work.
  if (!ext || ext->size() != 4 || !orvel_base::utf8::valid(*ext)) return false;
  std::string lower = orvel_base::ascii_lower(*ext);
  return lower == "docx" || lower == "orvd" || lower == "zitr";
}

std::optional<std::string> launch_path() {
  for (const auto& arg : candidates()) {
    struct stat st;
    if (::stat(arg.c_str(), &st) == 0 && is_launchable(arg)) return arg;
  }
  return std::nullopt;
}

Result<std::optional<Chosen>> launch_document(Allowed& allowed) {
  auto path = launch_path();
  if (!path) return std::optional<Chosen>();
  auto chosen = allowed.permit(*path);
  if (!chosen) return fail(chosen.error());
  return std::optional<Chosen>(chosen.value());
}

orvel_base::Status launch_refusal() {
  // One copy serves all three passes, so they judge the same list.
  const std::vector<std::string> args = candidates();
  for (const auto& arg : args) {
    struct stat st;
    // This pass runs even when a document is launched: with notes.txt and a.docx both present,
    // a.docx is opened and notes.txt is still reported.
    if (::stat(arg.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || is_launchable(arg)) continue;
    return orvel_base::fail(display_name(arg) +
                            " was not opened: Ruze opens .orvd documents and Word .docx files");
  }
  // With nothing launched, a name that leads nowhere is said too, so that the
  // person learns why they see a new document.
  for (const auto& arg : args) {
    struct stat st;
    if (::stat(arg.c_str(), &st) == 0 && is_launchable(arg)) return orvel_base::ok();
  }
  for (const auto& arg : args) {
    struct stat st;
    // Other causes, such as a folder that may not be searched, do not prove the file missing and
    // give no sentence.
    if (::stat(arg.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR))
      return orvel_base::fail(display_name(arg) + " was not opened: there is no such file");
  }
  return orvel_base::ok();
}

}  // namespace ruvivudod
