// What an attacker would hand the document commands, through the command table
// as the page sends them: each answer is one sentence (or a reply bounded in
// size), comes in bounded time, and the process goes on serving.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>

#include "commands/file_commands.h"
#include "craft.hpp"
#include "package.hpp"
#include "test_support.h"

namespace ruvivudod::testing {
namespace {

// One sentence: no line break, no second sentence, no stray "Error:".
::testing::AssertionResult one_sentence(const std::string& text) {
  // A mark, one space and a capital letter count as the start of a second sentence. The dot in
  // "cannot open x.orvd: it is" passes, because a letter follows it directly.
  static const std::regex second_sentence(R"([.!?] [A-Z])");
  if (text.empty()) return ::testing::AssertionFailure() << "no text";
  // rfind with position 0 tests the prefix alone, so "Error" further inside the text is allowed.
  if (text.find('\n') != std::string::npos || text.rfind("Error", 0) == 0 ||
      std::regex_search(text, second_sentence))
    return ::testing::AssertionFailure() << "not one sentence: " << text;
  return ::testing::AssertionSuccess();
}

// Method 8 is deflate in ZIP, and the declared size and checksum are taken from the unpacked text.
// The entry is therefore consistent, and a case that uses it is about its content, not about a
// broken archive. Repetitive text of many megabytes also shrinks to a small file.
craft::Entry deflated(const std::string& name, const std::string& text) {
  return craft::Entry(name, craft::deflate_raw(text, 9), 8, text.size(), craft::crc(text));
}

class HostileInput : public CommandTest {
 protected:
  // Goes through file(), so the archive lands in root/docs and the returned path can be handed to
  // permit().
  fs::path package(const std::string& name, const std::vector<craft::Entry>& entries) {
    return file(name, craft::build(entries).bytes);
  }
  // A copy as the person's own program would have left it (0600, theirs).
  void recovery_copy(const fs::path& doc, const std::string& text) {
    // The suffix is added to the whole name and does not replace the extension: copied.orvd gives
    // copied.orvd.recover.
    const fs::path copy = doc.string() + ".recover";
    // The temporary stream closes at the end of this statement, so the mode below is set on a
    // complete file. A test that wants another mode has to change it after this helper returns.
    std::ofstream(copy, std::ios::binary) << text;
    ::chmod(copy.c_str(), 0600);
  }
};

TEST_F(HostileInput, EveryCaseIsAnsweredInOneSentenceAndTheProcessGoesOn) {
  // Every bracket is closed, so this is well-formed JSON and depth is the only thing to object to.
  // A parser that recurses once per level would need 300,000 stack frames.
  const std::string deep = std::string(300000, '[') + std::string(300000, ']');
  const std::string sound_part = "<p>sound</p>";
  const fs::path sound = package("sound.orvd", {deflated("content/document.html", sound_part)});

  const fs::path deep_manifest = package(
      "deep.orvd", {deflated("manifest.json", deep), deflated("content/document.html", "<p/>")});
  // 17 << 20 is 17,825,792 characters, and the braces, key and quotes add 12 bytes. That is past
  // the 16 MB limit, and the message checked further down gives it as 18 MB.
  const fs::path huge_title =
      package("title.orvd",
              {deflated("manifest.json", "{\"title\":\"" + std::string(17u << 20, 't') + "\"}")});
  const fs::path escapes =
      package("escapes.orvd",
              {deflated("content/document.html", "<p>" + std::string(64u << 20, '\x01') + "</p>")});
  // Nothing is really encrypted here. The two writes below set bit 0 of the ZIP flags, which marks
  // an entry as encrypted, once in the local header and once in the central directory, so that
  // both records agree. Offset 6 is right only because this entry is the first in the archive and
  // its header starts at byte 0.
  auto locked_bytes = craft::build({{"content/document.html", "<p>secret</p>"}});
  craft::set16(locked_bytes.bytes, 6, 1);
  craft::set16(locked_bytes.bytes, locked_bytes.dir_offset + 8, 1);
  const fs::path locked = file("locked.orvd", locked_bytes.bytes);
  // Opening a pipe for reading normally blocks until a writer appears, and none ever does here.
  // The commands have to recognise the kind of file without waiting on it.
  const fs::path pipe = root / "docs" / "pipe.orvd";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const fs::path loop = root / "docs" / "loop.orvd";
  // The link names itself as its target, so following it ends in the system's ELOOP error, whose
  // text the table expects.
  fs::create_symlink(loop, loop);
  const fs::path folder = root / "docs" / "folder.orvd";
  fs::create_directory(folder);
  // The document itself is sound; only the copy beside it is nested too deep, so read_recovery is
  // what this case exercises.
  const fs::path deep_copy =
      package("copied.orvd", {deflated("content/document.html", sound_part)});
  recovery_copy(deep_copy, "{\"id\":\"\",\"manifest\":" + deep +
                               ",\"html\":\"\",\"furniture\":{},\"at\":\"\"}");
  const fs::path planted = package("planted.orvd", {deflated("content/document.html", sound_part)});
  // The copy's content is well formed, and the mode set after it is what sets it apart: 0666
  // instead of the helper's 0600. If the copy were refused for its content, the case would prove
  // nothing about permissions.
  recovery_copy(planted,
                R"({"id":"","manifest":{},"html":"<p>not yours</p>","furniture":{},"at":""})");
  ::chmod((planted.string() + ".recover").c_str(), 0666);

  struct Case {
    const char* name;
    const char* cmd;
    fs::path path;
    std::string error;  // empty: succeeds
  };
  // Not used in the table, because a damaged manifest does not make open_document fail. The open
  // succeeds and carries this sentence in manifest_error.
  const std::string nested = "manifest.json is damaged: it is nested more than 64 levels deep";
  const Case cases[] = {
      {"a manifest nested 300,000 deep", "open_document", deep_manifest, ""},
      {"a 17 MB title", "open_document", huge_title, ""},
      {"a part of 64 MB of control characters", "open_document", escapes, ""},
      {"an entry locked with a password", "open_document", locked,
       "cannot open " + locked.string() + ": it is locked with a password"},
      {"a named pipe", "open_document", pipe,
       "cannot open " + pipe.string() + ": it is a named pipe, not a file"},
      {"a named pipe", "read_text_file", pipe,
       "cannot read " + pipe.string() + ": it is a named pipe, not a file"},
      {"a named pipe", "read_as_data_url", pipe,
       "cannot open " + pipe.string() + ": it is a named pipe, not a file"},
      {"a loop of links", "open_document", loop,
       "cannot open " + loop.string() + ": Too many levels of symbolic links"},
      {"a loop of links", "read_text_file", loop,
       "cannot read " + loop.string() + ": Too many levels of symbolic links"},
      {"a folder", "read_as_data_url", folder,
       "cannot open " + folder.string() + ": it is a folder, not a file"},
      {"a recovery copy nested 300,000 deep", "read_recovery", deep_copy, ""},
      {"a recovery copy anyone may write", "read_recovery", planted, ""},
  };
  for (const Case& c : cases) {
    // The span covers permit() as well as the command, and the steady clock keeps a change of the
    // system time from disturbing it.
    const auto start = std::chrono::steady_clock::now();
    const Answer a = call(c.cmd, {{"id", permit(c.path)}});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.name;
    if (!c.error.empty()) {
      EXPECT_FALSE(a.ok) << c.name;
      EXPECT_EQ(a.error, c.error) << c.name;
      EXPECT_TRUE(one_sentence(a.error)) << c.name;
      continue;
    }
    // Stops the whole test, not just this case, since the checks below read a value that a failed
    // call does not give.
    ASSERT_TRUE(a.ok) << c.name << ": " << a.error;
    // Nothing rides to the page much larger than what it can show.
    EXPECT_LT(a.value.dump().size(), 1u << 20) << c.name;
    // contains() is false on a null value, so a read_recovery that found nothing to offer passes
    // through here without a special case.
    if (a.value.contains("manifest_error")) {
      EXPECT_TRUE(one_sentence(a.value["manifest_error"])) << c.name;
    }
  }

  // What each open gave the page.
  auto opened = call("open_document", {{"id", permit(deep_manifest)}});
  EXPECT_EQ(opened.value["manifest_error"], nested);
  opened = call("open_document", {{"id", permit(huge_title)}});
  EXPECT_EQ(opened.value["manifest_error"],
            "manifest.json is damaged: it is 18 MB, more than the 16 MB a manifest may be");
  opened = call("open_document", {{"id", permit(escapes)}});
  // The control characters are dropped and the markup around them stays, which is how a 64 MB part
  // fits under the size bound.
  EXPECT_EQ(opened.value["parts"]["content/document.html"], "<p></p>");
  // A copy that others may write is treated as no copy at all: null and no error. The next check
  // adds that it is left on disk.
  EXPECT_TRUE(call("read_recovery", {{"id", permit(planted)}}).value.is_null());
  EXPECT_TRUE(fs::exists(planted.string() + ".recover")) << "someone else's file was touched";

  // The process goes on: the sound document and the clock still answer.
  opened = call("open_document", {{"id", permit(sound)}});
  ASSERT_TRUE(opened.ok) << opened.error;
  EXPECT_EQ(opened.value["parts"]["content/document.html"], sound_part);
  EXPECT_TRUE(call("now_iso").ok);
}

TEST_F(HostileInput, AManifestThatCouldNotBeOpenedAgainIsNeverSaved) {
  nlohmann::json manifest = nlohmann::json::array();
  // Starts from one empty array and wraps it 70 times, giving 71 nested arrays. The object holding
  // "x" makes 72 levels, above the 64 that can be opened again.
  for (int i = 0; i < 70; ++i) manifest = nlohmann::json::array({manifest});
  const fs::path target = root / "docs" / "deep.orvd";
  auto r = call("save_document", {{"id", permit(target)},
                                  {"mime", "application/vnd.vazovoduzed.page"},
                                  {"manifest", {{"x", manifest}}},
                                  {"parts", nlohmann::json::object()},
                                  {"assets", nlohmann::json::object()}});
  EXPECT_FALSE(r.ok);
  // Compares the beginning only, so the sentence may go on after these words.
  EXPECT_EQ(r.error.rfind("the manifest is nested more than 64 levels deep", 0), 0u) << r.error;
  // The refusal must come before the target is created; otherwise a failed save would leave a file
  // behind.
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(HostileInput, WithoutAnyDataFolderTheRecoveryCopySaysSoOnce) {
  const char* home = std::getenv("HOME");
  // Copied into a string because the pointer from getenv may no longer be valid once the variable
  // is unset.
  const std::string saved_home = home ? home : "";
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("HOME");
  auto r = call("write_recovery", {{"id", ""},
                                   {"manifest", nlohmann::json::object()},
                                   {"html", "<p/>"},
                                   {"furniture", nlohmann::json::object()}});
  // Put back before the checks, and only if it was set to begin with, so that HOME does not turn
  // into an empty value.
  if (home) ::setenv("HOME", saved_home.c_str(), 1);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error,
            "no place to keep a recovery copy: neither XDG_DATA_HOME nor HOME names a folder");
  EXPECT_TRUE(one_sentence(r.error));
}

// Permission bits do not stop root, so the unreadable file is read by a child
// that gives up root first.
TEST_F(HostileInput, AnUnreadableFileIsRefusedWithTheSystemsCause) {
  const fs::path secret = file("secret.md", "# private");
  const fs::path locked_doc = package("private.orvd", {deflated("content/document.html", "<p/>")});
  ::chmod(secret.c_str(), 0);
  ::chmod(locked_doc.c_str(), 0);
  // The permit is given before the fork, so the child finds it in its own copy of the table.
  const std::string secret_id = permit(secret);
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  // The child leaves through _exit, which skips the exit handlers and buffered output it shares
  // with the test runner. Its findings travel back through the pipe, because a check that failed
  // in the child would not be counted in the parent.
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    // The group goes first: once the user is no longer root, setgid would be refused. Status 2
    // reports that root could not be given up. A run that is not root skips this, as mode 0
    // already stops the owner.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    auto text = read_text_file(*allowed, secret_id);
    auto doc = orvel_container::open_with(locked_doc.string(), false);
    // Success is spelled out as "read" or "opened", so a failed comparison in the parent shows
    // which of the two files got through.
    const std::string said = (text ? std::string("read") : text.error()) + "\n" +
                             (doc ? std::string("opened") : doc.error());
    (void)!::write(out[1], said.data(), said.size());
    ::_exit(0);
  }
  ::close(out[1]);
  std::string said;
  char buffer[1024];
  // Reads until end of file, which arrives only because the parent has closed its own write end.
  // Waiting for the child comes after the pipe is drained.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
  EXPECT_EQ(said, "cannot read " + secret.string() + ": Permission denied\ncannot open " +
                      locked_doc.string() + ": Permission denied");
}

}  // namespace
}  // namespace ruvivudod::testing
