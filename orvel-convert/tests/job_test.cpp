/*
 * Checks the job reader from the outside: the command line search, the round trip through
 * parse_job and job_json, the fault texts, and the file rules of read_job. The first three work on
 * values in memory; the last writes real files into a TempDir that is removed when the test ends.
 */
#include "orvel_convert/job.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using orvel_convert::Format;

namespace {

// A fresh folder for one test, deleted with all its contents when it goes out of scope, also when
// an ASSERT leaves the test early.
struct TempDir {
  fs::path path;
  TempDir() {
    // mkdtemp replaces the six X in place, so it needs a writable string and not a constant.
    std::string pattern = (fs::temp_directory_path() / "orvel-job-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path); }
  fs::path write(const std::string& name, const std::string& text) const {
    // The stream is a temporary that closes at the end of this statement, so the text is on file
    // before the path is returned. Binary mode keeps the byte count exact, which the cap test
    // needs.
    std::ofstream(path / name, std::ios::binary) << text;
    return path / name;
  }
};

// Just the required keys, so it also shows that overwrite, hidden_window and options may be
// absent.
const char* kMinimal =
    R"({"version":1,"input":"a.orvd","output":"a.pdf","from":"orvd","to":"pdf"})";

}  // namespace

TEST(Job, ArgumentsNameTheJobAndTheResultInEitherOrder) {
  using V = std::vector<std::string>;
  // `job` and `result` are compared only when `found` is true; the rows that find nothing leave
  // them empty.
  struct Case {
    V args;
    bool found;
    const char* job;
    const char* result;
  };
  const Case cases[] = {
      {{"ruvivudod", "--convert", "j.json", "--result", "o.json"}, true, "j.json", "o.json"},
      {{"ruvivudod", "--result", "o.json", "x", "--convert", "j.json"}, true, "j.json", "o.json"},
      {{"ruvivudod", "--convert", "j1", "--convert", "j2", "--result", "o"}, true, "j1", "o"},
      // "--convert" takes the next argument whatever it looks like.
      {{"ruvivudod", "--convert", "--result", "o.json"}, true, "--result", "o.json"},
      {{"ruvivudod", "--convert", "j.json"}, false, "", ""},
      {{"ruvivudod", "--convert", "j.json", "--result"}, false, "", ""},
      {{"ruvivudod", "--result", "o.json"}, false, "", ""},
      {{"ruvivudod", "--convert=j.json", "--result=o.json"}, false, "", ""},
      {{"ruvivudod"}, false, "", ""},
  };
  for (const Case& c : cases) {
    auto found = orvel_convert::convert_args(c.args);
    ASSERT_EQ(found.has_value(), c.found) << ::testing::PrintToString(c.args);
    // Both sides agree that nothing was found, so there is no value to compare.
    if (!found) continue;
    EXPECT_EQ(found->job, c.job);
    EXPECT_EQ(found->result, c.result);
  }
}

TEST(Job, AWholeJobReadsAndIsWrittenBackInItsKeyOrder) {
  // The keys are out of order on purpose, with unknown ones at both levels, a null option and
  // version 0. All of this must read, and the unknown keys must be gone from the text written
  // back.
  auto job = orvel_convert::parse_job(R"({"options":{"sheet":null,"pages":"2-3","backgrounds":false,
      "future":[1,{"x":2}]},"to":"docx","from":"orvd","output":"b.docx","input":"a.orvd",
      "version":0,"hidden_window":true,"unknown":{"a":1}})");
  ASSERT_TRUE(job) << job.error();
  EXPECT_EQ(job->from, Format::Orvd);
  EXPECT_EQ(job->to, Format::Docx);
  EXPECT_TRUE(job->hidden_window);
  EXPECT_FALSE(job->overwrite);
  // Compared as text because the order of the keys is part of what is tested. The absent "paper"
  // and the null "sheet" both come back as null.
  EXPECT_EQ(orvel_convert::job_json(*job).dump(),
            R"({"version":0,"input":"a.orvd","output":"b.docx","from":"orvd","to":"docx",)"
            R"("overwrite":false,"hidden_window":true,"options":{"pages":"2-3","paper":null,)"
            R"("backgrounds":false,"notes":false,"sheet":null}})");
  // Runs each id to its enumerator and back, which fails if an id is missing from the table.
  for (std::string_view id : {"orvd", "docx", "bofm", "xlsx", "csv", "qeln", "zitr", "pptx", "pdf"})
    EXPECT_EQ(orvel_convert::format_id(*orvel_convert::format_of(id)), id);
  // Ids are matched exactly, capitals included.
  EXPECT_FALSE(orvel_convert::format_of("PDF"));
}

TEST(Job, EveryFaultRefusesTheJobWithWhatIsWrong) {
  // `fault` is only a part of the expected message, since the rest of a syntax error is the JSON
  // library's own wording.
  struct Case {
    std::string text;
    const char* fault;
  };
  // Each row differs from a good job in one respect, or is no job at all. Both sides of the
  // version range are here: -1 and 4294967296 lie just outside it, and 1.0 is refused for being
  // written as a fraction.
  const Case cases[] = {
      {"", "syntax error"},
      {"[1]", "it is not a JSON object"},
      {std::string(kMinimal) + " x", "syntax error"},
      {R"({"version":1,"version":1,"input":"a","output":"b","from":"orvd","to":"pdf"})",
       "the key \"version\" appears twice"},
      {R"({"version":1,"input":"a","output":"b","from":"orvd","to":"pdf","options":{"pages":"1","pages":"2"}})",
       "the key \"pages\" appears twice"},
      {R"({"input":"a","output":"b","from":"orvd","to":"pdf"})", "the key \"version\" is missing"},
      {R"({"version":-1,"input":"a","output":"b","from":"orvd","to":"pdf"})",
       "\"version\" is not a whole number"},
      {R"({"version":4294967296,"input":"a","output":"b","from":"orvd","to":"pdf"})",
       "\"version\" is not a whole number"},
      {R"({"version":1.0,"input":"a","output":"b","from":"orvd","to":"pdf"})",
       "\"version\" is not a whole number"},
      {R"({"version":1,"input":7,"output":"b","from":"orvd","to":"pdf"})",
       "\"input\" is not a text"},
      {R"({"version":1,"input":"a","from":"orvd","to":"pdf"})", "the key \"output\" is missing"},
      {R"({"version":1,"input":"a","output":"b","from":"odt","to":"pdf"})",
       "\"from\" names no format Ruze knows: \"odt\""},
      {R"({"version":1,"input":"a","output":"b","from":"orvd","to":"PDF"})",
       "\"to\" names no format Ruze knows"},
      {R"({"version":1,"input":"a","output":"b","from":"orvd","to":"pdf","overwrite":"yes"})",
       "\"overwrite\" is not true or false"},
      {R"({"version":1,"input":"a","output":"b","from":"orvd","to":"pdf","overwrite":null})",
       "\"overwrite\" is not true or false"},
      {R"({"version":1,"input":"a","output":"b","from":"orvd","to":"pdf","options":[]})",
       "\"options\" is not an object"},
      {R"({"version":1,"input":"a","output":"b","from":"orvd","to":"pdf","options":{"pages":5}})",
       "\"pages\" is not a text"},
      {R"({"version":1,"input":"a","output":"b","from":"orvd","to":"pdf","options":{"backgrounds":1}})",
       "\"backgrounds\" is not true or false"},
      {"{\"version\":1,\"input\":\"\xff\",\"output\":\"b\",\"from\":\"orvd\",\"to\":\"pdf\"}",
       "invalid string"},
      {std::string(40, '[') + std::string(40, ']'), "nested more than 32 levels deep"},
  };
  for (const Case& c : cases) {
    auto job = orvel_convert::parse_job(c.text);
    // Must stop the test here, because the lines below read the error, which only a refused job
    // has.
    ASSERT_FALSE(job) << c.text;
    EXPECT_NE(job.error().find(c.fault), std::string::npos) << c.text << " -> " << job.error();
    // The library's exception name must not reach the message, wherever in it.
    EXPECT_EQ(job.error().find("[json.exception"), std::string::npos) << job.error();
  }
}

TEST(Job, TheFileIsReadUnderItsCapAndItsVersionChecked) {
  TempDir dir;
  auto ok = orvel_convert::read_job(dir.write("ok.json", kMinimal));
  ASSERT_TRUE(ok) << ok.error();

  std::string at_cap = kMinimal;
  // Pads with spaces to exactly kJobCap bytes. JSON allows white space after the value, so the
  // text stays valid and only its size is tested.
  at_cap += std::string(orvel_convert::kJobCap - at_cap.size(), ' ');
  EXPECT_TRUE(orvel_convert::read_job(dir.write("cap.json", at_cap)));
  // One space more is one byte over the cap, and nothing else differs from the file that passed.
  fs::path over = dir.write("over.json", at_cap + " ");
  EXPECT_EQ(
      orvel_convert::read_job(over).error(),
      "cannot read the job " + over.string() + ": it is larger than 1 MiB, too large for a job");

  // A valid job apart from its version, so it gets through parse_job and is refused by the version
  // check after it.
  fs::path v2 =
      dir.write("v2.json", R"({"version":2,"input":"a","output":"b","from":"orvd","to":"pdf"})");
  EXPECT_EQ(orvel_convert::read_job(v2).error(), "the job is version 2; this app reads up to 1");

  fs::path bad = dir.write("bad.json", "{");
  // Only the start is compared, since the cause after it is the parser's wording; rfind from
  // position 0 gives 0 exactly when the text begins that way.
  EXPECT_EQ(
      orvel_convert::read_job(bad).error().rfind("the job " + bad.string() + " is not valid: ", 0),
      0u);

  fs::path missing = dir.path / "missing.json";
  EXPECT_EQ(orvel_convert::read_job(missing).error(),
            "cannot read the job " + missing.string() + ": No such file or directory");
  // A folder can be opened for reading, so the refusal comes from the file type check and not from
  // open.
  EXPECT_EQ(orvel_convert::read_job(dir.path).error(),
            "cannot read the job " + dir.path.string() + ": it is not a regular file");
  // A named pipe with no writer would block a plain read forever.
  fs::path fifo = dir.path / "fifo.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(orvel_convert::read_job(fifo).error(),
            "cannot read the job " + fifo.string() + ": it is not a regular file");
  // This device never reaches an end, and it is refused by its type before the first read.
  EXPECT_EQ(orvel_convert::read_job("/dev/zero").error(),
            "cannot read the job /dev/zero: it is not a regular file");
}
