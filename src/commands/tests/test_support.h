// Shared fixture of the command tests: a test App with the file-id table and
// the file-watch state registered, a private data and state folder, and a way
// to feed one request straight to the command handler.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "commands/allowed.h"
#include "commands/command_table.h"
#include "commands/file_watch.h"
#include "orvel_shell/app.h"

namespace ruvivudod::testing {

namespace fs = std::filesystem;

struct Answer {
  bool inline_answer = false;  // answered before the handler returned
  bool ok = false;
  orvel_shell::OJson value;
  std::string error;
  std::string json;  // the value as JSON text, when the command answered so
};

// Events the file-watch state emitted.
struct Emitted {
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::pair<std::string, std::string>> events;  // name, payload JSON
  std::vector<std::pair<std::string, std::string>> wait(size_t n, int ms);
};

class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Feeds one request to the handler and waits (up to 5 s) for its answer.
  Answer call(const std::string& cmd, const nlohmann::json& args = nlohmann::json::object());

  // A file under the test's folder with the given bytes.
  fs::path file(const std::string& name, const std::string& bytes);
  std::string permit(const fs::path& p);

  orvel_shell::App app;
  std::shared_ptr<Allowed> allowed;
  std::shared_ptr<FileWatch> watch;
  std::shared_ptr<Emitted> emitted;
  fs::path root;
};

std::string read_all(const fs::path& p);

}  // namespace ruvivudod::testing
