// The citation library end to end through its test tool, as separate
// processes: two imports of the biblatex examples into one fresh default
// library at the same time, then the list with every work's label.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>

#include "temp_home.h"

namespace {

namespace fs = std::filesystem;

std::string run(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  std::string out;
  char buf[4096];
  std::size_t n;
  while (pipe && (n = std::fread(buf, 1, sizeof buf, pipe.get())) > 0) out.append(buf, n);
  return out;
}

TEST(CiteProbe, TwoImportsAtOnceLoseNothingAndEveryWorkHasItsLabel) {
  const fs::path examples = fs::path(ORVEL_CORPUS_DIR) / "bibtex/biblatex-examples.bib";
  if (!fs::exists(examples)) GTEST_SKIP() << "../shared/corpus is not here";
  TempHome home;
  TempHome::set("DORARADOR_DATA", (home.root / "data").string());
  TempHome::set("DORARADOR_STORE", (home.root / "store").string());
  const std::string probe = ORVEL_CITE_PROBE;
  // Create the library first, so both imports share one device.
  ASSERT_EQ(run(probe + " list"), "");
  const std::string import = probe + " import '" + examples.string() + "'";
  ASSERT_EQ(run("(" + import + " & " + import + " & wait) 2>&1"), "added 92\nadded 92\n");

  std::istringstream list(run(probe + " list"));
  std::map<std::string, int> labels;
  std::string line;
  int works = 0;
  while (std::getline(list, line)) {
    const auto tab = line.find('\t');
    const auto tab2 = line.find('\t', tab + 1);
    ASSERT_NE(tab2, std::string::npos) << line;
    EXPECT_EQ(tab, 26u) << line;
    ++labels[line.substr(tab + 1, tab2 - tab - 1)];
    ++works;
  }
  EXPECT_EQ(works, 184);
  EXPECT_EQ(labels["(Knuth, 1984)"], 6);  // three works, each imported twice
  EXPECT_EQ(labels["(van Gennep, 1909)"], 4);
  EXPECT_EQ(labels["(Baez and Lauda, 2004)"], 4);
  EXPECT_EQ(labels["(Aksın et al., 2006)"], 2);
  // The chapter takes its date from the collection its crossref names.
  EXPECT_EQ(labels["(Westfahl, 2000)"], 2);
}

}  // namespace
