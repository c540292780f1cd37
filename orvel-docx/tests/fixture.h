// The shared fixtures of the model's tests, read from the repository.
#pragma once

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace orvel_docx::testing {

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// tests/fixtures/docmodel/NAME, parsed.
inline nlohmann::json fixture(const std::string& name) {
  return nlohmann::json::parse(
      read_file(std::string(ORVEL_SOURCE_DIR) + "/tests/fixtures/docmodel/" + name));
}

}  // namespace orvel_docx::testing
