// A temporary folder for one test, with the library's environment variables
// pointed inside it and restored afterwards.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

// Gives one test a private home: the constructor makes a uniquely named folder, records five
// environment variables and then redirects or clears them, and the destructor puts them back
// before deleting the folder. The environment belongs to the whole process, so instances that
// overlap must be destroyed in reverse order of creation.
class TempHome {
 public:
  TempHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvel-cite-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    for (const char* name :
         {"DORARADOR_DATA", "DORARADOR_STORE", "XDG_DATA_HOME", "XDG_STATE_HOME", "HOME"}) {
      const char* v = std::getenv(name);
      // An empty optional records that the variable was unset, which the destructor must tell
      // apart from set but empty.
      saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
    }
    set("HOME", (root / "home").string());
    unset("DORARADOR_DATA");
    unset("DORARADOR_STORE");
    unset("XDG_DATA_HOME");
    unset("XDG_STATE_HOME");
  }
  ~TempHome() {
    for (const auto& [name, v] : saved_) {
      if (v) {
        ::setenv(name.c_str(), v->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    // With an error code a failed deletion is ignored; the throwing form would end the program
    // from a destructor.
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  static void set(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }
  static void unset(const char* name) { ::unsetenv(name); }

  std::filesystem::path root;

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};
