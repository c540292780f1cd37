/*
 * Turns the asynchronous command handler into something a test can call like a function. SetUp
 * builds a private folder and registers the states the commands look up. A test then makes a file,
 * permits it to get an id, and passes that id to call, which blocks until the reply arrives.
 * Watcher events take a separate path: the callback stores them in Emitted under its mutex, and
 * wait reads them there.
 */
#include "test_support.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <sstream>

#include "account/sign_in.h"
#include "font_embed/library.h"
#include "recovery/held.hpp"
#include "spelling/shared.h"

namespace ruvivudod::testing {

// Counts all events since the start of the test, so one that came before the wait is not missed.
// On a timeout it returns the fewer events there are, so the caller must check the size.
std::vector<std::pair<std::string, std::string>> Emitted::wait(size_t n, int ms) {
  std::unique_lock lock(m);
  cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return events.size() >= n; });
  return events;
}

void CommandTest::SetUp() {
  root =
      fs::temp_directory_path() / ("ruvivudod-commands-" + std::to_string(::getpid()) + "-" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // Clears what a crashed run with the same process id may have left behind.
  fs::remove_all(root);
  fs::create_directories(root / "docs");
  ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  ::setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
  allowed = std::make_shared<Allowed>();
  app.manage(allowed);
  app.manage(std::make_shared<recovery::Held>());
  app.manage(std::make_shared<font_embed::FontLibrary>());
  app.manage(std::make_shared<spelling::Shared>(spelling::Shared::create()));
  app.manage(std::make_shared<PendingSignIn>());
  emitted = std::make_shared<Emitted>();
  // The callback holds its own reference to the store instead of the fixture, so the store lives
  // as long as the callback does.
  auto sink = emitted;
  watch = std::make_shared<FileWatch>(
      [sink](const std::string& name, const nlohmann::ordered_json& payload) {
        std::lock_guard lock(sink->m);
        // The payload as the page would see it, keys in the order emitted.
        sink->events.emplace_back(name, payload.dump());
        sink->cv.notify_all();
      },
      orvel_watch::Timing{std::chrono::milliseconds(50), std::chrono::milliseconds(250)});
  app.manage(watch);
}

// GoogleTest runs this after a failed ASSERT too, so the folder goes either way.
void CommandTest::TearDown() { fs::remove_all(root); }

Answer CommandTest::call(const std::string& cmd, const nlohmann::json& args) {
  // The responder shares ownership of the promise and flags, so an answer that comes after the
  // wait was given up still finds them alive.
  auto promise = std::make_shared<std::promise<orvel_shell::Reply>>();
  auto future = promise->get_future();
  auto returned = std::make_shared<std::atomic<bool>>(false);
  auto inline_answer = std::make_shared<std::atomic<bool>>(false);
  orvel_shell::Responder responder([=](orvel_shell::Reply r) {
    // Records timing and not the thread: what counts is whether the reply came before
    // handle_command returned.
    if (!returned->load()) inline_answer->store(true);
    promise->set_value(std::move(r));
  });
  static const ShellCommands none;
  handle_command(app, orvel_shell::Invocation{cmd, args, "main", "ruvivudod://localhost"},
                 std::move(responder), none);
  returned->store(true);
  Answer a;
  a.inline_answer = inline_answer->load();
  // Generous: the hostile cases move tens of megabytes, and test machines are
  // shared; a command that hangs still fails here rather than stalling the run.
  if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << cmd << " was never answered";
    return a;
  }
  auto reply = future.get();
  a.ok = reply.ok;
  // A command answers with either a value or ready JSON text. Text is parsed here, so tests can
  // look into both the same way.
  a.value = reply.json.empty() ? reply.value : orvel_shell::OJson::parse(reply.json);
  a.json = reply.json;
  a.error = reply.error;
  return a;
}

// The name may contain subfolders, and an existing file of that name is overwritten.
fs::path CommandTest::file(const std::string& name, const std::string& bytes) {
  fs::path p = root / "docs" / name;
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
  return p;
}

std::string CommandTest::permit(const fs::path& p) {
  auto chosen = allowed->permit(p.string());
  EXPECT_TRUE(chosen.ok());
  return chosen.value().id;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace ruvivudod::testing
