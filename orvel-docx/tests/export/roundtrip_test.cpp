// Word files read and written again: every corpus file the reader opens is
// written through the library, and the written file opens again with the
// same text (pandoc's reading of both), its kept parts byte for byte, every
// part accepted by xmllint and the file by python-docx
// (tools/docx-roundtrip-check judges the pairs; the faults known and
// explained are listed in roundtrip-exceptions.tsv beside this file). A
// second test lays both out with LibreOffice and compares page counts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "corpus.h"
#include "docx_export/write.h"
#include "docx_import/read.h"

namespace orvel_docx::docx_export {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = ORVEL_SOURCE_DIR;
const fs::path kChecker = kSource / "tools" / "docx-roundtrip-check";
const fs::path kExceptions =
    kSource / "orvel-docx" / "tests" / "export" / "roundtrip-exceptions.tsv";

bool have(const char* command) {
  return std::system((std::string("command -v ") + command + " >/dev/null 2>&1").c_str()) == 0;
}

// The tools the checker calls, or the one-line reason to skip.
std::string missing_tools(bool pages) {
  if (!corpus::present()) return "no ../shared/corpus here";
  for (const char* tool : {"pandoc", "xmllint"})
    if (!have(tool)) return std::string(tool) + " is not installed (tools/deps installs it)";
  if (std::system("/usr/bin/python3 -c 'import docx' >/dev/null 2>&1") != 0)
    return "python3-docx is not installed (tools/deps installs it)";
  if (pages)
    for (const char* tool : {"soffice", "pdfinfo"})
      if (!have(tool)) return std::string(tool) + " is not installed (tools/deps installs it)";
  return {};
}

struct Pair {
  fs::path original, written;
};

// Reads each corpus file, writes it into `out`, and reads what was written.
// Files the reader refuses (not packages, encrypted) have nothing to write.
std::vector<Pair> write_corpus(const fs::path& out) {
  std::vector<Pair> pairs;
  for (const auto& path : corpus::documents()) {
    const std::string name = path.filename().string();
    auto document = docx_import::read(path.string());
    if (!document) continue;
    const fs::path written = out / name;
    auto saved = write(document.value(), written, "2026-01-01T00:00:00Z");
    EXPECT_TRUE(saved) << name << ": " << saved.error();
    if (!saved) continue;
    for (const auto& note : saved.value())
      EXPECT_EQ(note.find('\n'), std::string::npos) << name << ": " << note;
    auto again = docx_import::read(written.string());
    EXPECT_TRUE(again) << name << " does not open again: " << again.error();
    pairs.push_back({path, written});
  }
  return pairs;
}

// Runs the checker over the pairs; its report goes to the test's output.
int check(const std::vector<Pair>& pairs, const std::string& flags, std::string& report) {
  std::string command =
      "'" + kChecker.string() + "' --exceptions '" + kExceptions.string() + "' " + flags;
  for (const auto& [original, written] : pairs)
    command += " '" + original.string() + "' '" + written.string() + "'";
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) report.append(buffer, n);
  return ::pclose(pipe);
}

class CorpusRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    out = fs::temp_directory_path() /
          ("word-roundtrip-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(out);
    fs::create_directories(out);
  }
  void TearDown() override { fs::remove_all(out); }
  fs::path out;
};

TEST_F(CorpusRoundTrip, EveryFileComesBackWithItsTextAndKeptParts) {
  if (const std::string why = missing_tools(false); !why.empty()) GTEST_SKIP() << why;
  const auto pairs = write_corpus(out);
  ASSERT_FALSE(pairs.empty());
  std::string report;
  EXPECT_EQ(check(pairs, "--jobs 2", report), 0) << report;
  std::printf("%s", report.c_str());
}

TEST_F(CorpusRoundTrip, LibreOfficeLaysOutAsManyPages) {
  if (const std::string why = missing_tools(true); !why.empty()) GTEST_SKIP() << why;
  const auto pairs = write_corpus(out);
  ASSERT_FALSE(pairs.empty());
  std::string report;
  EXPECT_EQ(check(pairs, "--pages --only pages", report), 0) << report;
  std::printf("%s", report.c_str());
}

}  // namespace
}  // namespace orvel_docx::docx_export
