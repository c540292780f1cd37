/*
 * Exercises the recovery commands, the picture name rules and the record reader against real
 * files, locks and processes in temporary folders. Most tests build a World, write a copy through
 * the commands or plant one by hand, and then check both the reply and what lies on disk. Where
 * several windows matter, a forked child plays another process with a lock table of its own and
 * reports through its exit status. A numbered status tells which step in the child failed.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "recovery/commands.hpp"
#include "recovery/files.hpp"
#include "recovery/ledger.hpp"

namespace {

namespace fs = std::filesystem;
using namespace ruvivudod::recovery;
using orvel_base::fail;

// mkdtemp replaces the X's inside the string it is given, so the pattern has to be a writable
// local. Removal uses an error code so that the destructor does not throw.
struct TempDir {
  fs::path path;
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "recovery-test-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// An existing file is rewritten in place and keeps its mode, so a test that needs a certain mode
// sets it with chmod afterwards.
void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
// A copy as this program would have written it: the bytes, mode 0600, and
// the ledger's record of them (the copy of `document`, empty for unsaved).
void write_ours(const fs::path& data, const fs::path& copy, const std::string& bytes,
                const std::string& document = "") {
  write_file(copy, bytes);
  ::chmod(copy.c_str(), 0600);
  // The digest covers the path and the bytes, so a test that changes either afterwards gets a copy
  // the ledger no longer vouches for. A failed ASSERT ends just this helper, not the test that
  // called it.
  ASSERT_TRUE(Ledger(data).record(copy, document, bytes).ok());
}

// The structure starts zeroed, so a path that cannot be looked up gives mode 0. Links are
// followed.
unsigned mode_of(const fs::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 0777;
}

// picture('a') is "assets/", 64 times "a" and ".png". The digit has to be one of 0-9 or a-f for
// the name to be valid.
std::string picture(char digit, const std::string& ext = "png") {
  return "assets/" + std::string(64, digit) + "." + ext;
}

// One "process": a lock table, the ids its window was given and a data folder.
struct World {
  // The order of these members matters. The paths below are built from `temp`, which must come
  // first, and since members go in reverse order the locks are closed before the folder is
  // removed.
  TempDir temp;
  // This path is not created by World. A test that plants a file directly in it has to make the
  // folder first.
  fs::path data = temp.path / "data";
  fs::path docs = temp.path / "docs";
  std::map<std::string, fs::path> ids;
  Held held;
  // The environment refers to `held` and its functions capture `this`, so a World must stay where
  // it was built; a copy would still point into the first one.
  Env env{held,
          [this](const std::string& id) -> std::optional<fs::path> {
            auto it = ids.find(id);
            if (it == ids.end()) return std::nullopt;
            return it->second;
          },
          [this]() -> orvel_base::Result<fs::path> { return data; }};

  World() { fs::create_directories(docs); }

  // A saved document with an id.
  std::string document(const std::string& name, const std::string& bytes = "PK saved") {
    write_file(docs / name, bytes);
    // The number is the count of ids given so far: the first document gets "f0" followed by 31
    // zeros. The id "f" with 32 nines used below is therefore not one of these.
    const std::string id = "f" + std::to_string(ids.size()) + std::string(31, '0');
    ids[id] = docs / name;
    return id;
  }
};

// The html decides which pictures a copy needs; `assets` carries the ones sent with this write.
// With none given the field keeps its default, which is how a later write relies on pictures
// stored before.
WriteArgs args(const std::string& id, const std::string& html,
               std::map<std::string, std::string> assets = {}) {
  WriteArgs a;
  a.id = id;
  a.manifest = {{"title", "Notes"}, {"workingFormat", "orvd"}};
  a.html = html;
  a.furniture = {{"header", "<p>head</p>"}};
  if (!assets.empty()) a.assets = std::move(assets);
  return a;
}

TEST(RecoveryNames, PictureNamesAndReferences) {
  EXPECT_TRUE(asset_name_ok(picture('a')));
  EXPECT_TRUE(asset_name_ok(picture('0', "woff2")));
  EXPECT_FALSE(asset_name_ok(picture('A')));
  EXPECT_FALSE(asset_name_ok(picture('a', "jpegxl")));  // six characters
  EXPECT_FALSE(asset_name_ok(picture('a', "PNG")));
  EXPECT_FALSE(asset_name_ok("assets/" + std::string(63, 'a') + ".png"));
  // "../" and 61 letters make 64 characters, so the length is right and the name has to fail on
  // its characters.
  EXPECT_FALSE(asset_name_ok("assets/../" + std::string(61, 'a') + ".png"));

  std::set<std::string> names;
  names_in("<img src=\"../" + picture('a') + "\"><p style=\"background:url(&quot;../" +
               picture('b', "gif") + "&quot;)\">../assets/short.png ../" + picture('c') + "x/y</p>",
           names);
  // The reference closed by a quote and the one closed by &quot; both count. "short" is no
  // 64-digit name, and the last one runs on as ".pngx/y", so neither is taken.
  EXPECT_EQ(names, (std::set<std::string>{picture('a'), picture('b', "gif")}));
}

TEST(RecoveryRecord, RepeatedKeysAndWrongTypesMakeACopyUnreadable) {
  const std::string good =
      R"({"id":"","manifest":{},"html":"<p>x</p>","furniture":{},"at":"2026-01-01T00:00:00Z"})";
  ASSERT_TRUE(parse(good));
  // An unknown key is accepted when it appears once, and so are a null manifest and empty strings.
  EXPECT_TRUE(parse(R"({"extra":1,"id":"","manifest":null,"html":"","furniture":{},"at":""})"));
  // Each text breaks one rule, in this order: a known key twice, an unknown key twice, text after
  // the object, furniture missing, html not a string, a furniture value not a string, assets not
  // an array, assetData not an object.
  const std::string bad[] = {
      R"({"id":"","id":"x","manifest":{},"html":"","furniture":{},"at":""})",
      R"({"id":"","manifest":{},"html":"","furniture":{},"at":"","extra":1,"extra":2})",
      good + " x",
      R"({"id":"","manifest":{},"html":"","at":""})",
      R"({"id":"","manifest":{},"html":1,"furniture":{},"at":""})",
      R"({"id":"","manifest":{},"html":"","furniture":{"a":1},"at":""})",
      R"({"id":"","manifest":{},"html":"","furniture":{},"at":"","assets":"x"})",
      R"({"id":"","manifest":{},"html":"","furniture":{},"at":"","assetData":[]})",
  };
  for (const std::string& text : bad) EXPECT_FALSE(parse(text)) << text;
  // A repeated key deeper down is the manifest's own affair.
  EXPECT_TRUE(parse(R"({"id":"","manifest":{"a":1,"a":2},"html":"","furniture":{},"at":""})"));
}

TEST(Recovery, ASavedDocumentsCopyComesBackWithItsPictures) {
  World w;
  const std::string id = w.document("report.orvd");
  const std::string url = "data:image/png;base64,iVBORw0KGgo=";
  auto written = write_recovery(
      w.env, args(id, "<img src=\"../" + picture('a') + "\">", {{picture('a'), url}}));
  ASSERT_TRUE(written.ok()) << written.error();
  const fs::path copy = w.docs / "report.orvd.recover";
  // The copy lies beside the document, under the document's full name with ".recover" added.
  EXPECT_EQ(*written, copy.string());
  EXPECT_EQ(mode_of(copy), 0600u);

  // On disk: names, never picture data, and the document as it was.
  const auto on_disk = Json::parse(read_file(copy));
  std::vector<std::string> keys;
  for (const auto& [key, value] : on_disk.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "manifest", "html", "furniture", "at", "assets",
                                            "document"}));
  // The default content, "PK saved", is 8 bytes long.
  EXPECT_EQ(on_disk["document"]["size"], 8);
  const fs::path folder = asset_dir(w.data, copy);
  EXPECT_EQ(mode_of(folder), 0700u);
  // The picture file holds the data URL as text, not the decoded image, so the same string can go
  // back to the page.
  EXPECT_EQ(read_file(folder / (std::string(64, 'a') + ".png")), url);

  auto read = read_recovery(w.env, id);
  ASSERT_TRUE(read.ok()) << read.error();
  const Json& r = *read;
  EXPECT_EQ(r["id"], id);
  EXPECT_EQ(r["manifest"]["title"], "Notes");
  EXPECT_EQ(r["furniture"]["header"], "<p>head</p>");
  EXPECT_EQ(r["assets"], Json::array({picture('a')}));
  EXPECT_EQ(r["assetData"][picture('a')], url);
  // A time such as 2026-01-01T00:00:00Z has 20 characters.
  EXPECT_EQ(r["at"].get<std::string>().size(), 20u);
  EXPECT_FALSE(r.contains("changedSince"));
  EXPECT_FALSE(r.contains("document"));

  // The document changes on disk: the copy is still offered, with a note.
  write_file(w.docs / "report.orvd", "PK saved again, longer");
  auto changed = read_recovery(w.env, id);
  ASSERT_TRUE(changed.ok());
  // The document grew from 8 to 22 bytes, so the change shows in the size even if both writes fall
  // on the same modification time.
  EXPECT_EQ((*changed)["changedSince"], kChangedSince);
  EXPECT_TRUE(fs::exists(copy));

  // Cleared: the copy and its pictures go.
  ASSERT_TRUE(clear_recovery(w.env, id).ok());
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_FALSE(fs::exists(folder));
  // Having no copy is a successful null reply, not an error.
  EXPECT_TRUE(read_recovery(w.env, id)->is_null());
}

TEST(Recovery, ThisProcesssOwnCopiesReadBackForARestartedPage) {
  World w;
  // Nothing written yet: nothing to reopen, for either kind of document.
  const std::string id = w.document("report.orvd");
  EXPECT_TRUE(read_own(w.env, "")->is_null());
  EXPECT_TRUE(read_own(w.env, id)->is_null());

  // The unsaved copy is this process's own: never offered at a start, but
  // read back whole for the page that restarts in it.
  const std::string url = "data:image/png;base64,iVBORw0KGgo=";
  ASSERT_TRUE(write_recovery(w.env, args("", "<p>typed</p><img src=\"../" + picture('b') + "\">",
                                         {{picture('b'), url}}))
                  .ok());
  EXPECT_TRUE(read_recovery(w.env, "")->is_null());
  auto own = read_own(w.env, "");
  ASSERT_TRUE(own.ok()) << own.error();
  EXPECT_EQ((*own)["html"], "<p>typed</p><img src=\"../" + picture('b') + "\">");
  EXPECT_EQ((*own)["assetData"][picture('b')], url);

  // A saved document's copy, whatever the times of the two files.
  ASSERT_TRUE(write_recovery(w.env, args(id, "<p>saved, then typed</p>")).ok());
  write_file(w.docs / "report.orvd", "PK saved again, longer");
  auto saved = read_own(w.env, id);
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ((*saved)["html"], "<p>saved, then typed</p>");

  // Cleared copies are gone; an id this window was not given is refused.
  ASSERT_TRUE(clear_recovery(w.env, id).ok());
  ASSERT_TRUE(clear_recovery(w.env, "").ok());
  EXPECT_TRUE(read_own(w.env, id)->is_null());
  EXPECT_TRUE(read_own(w.env, "")->is_null());
  EXPECT_EQ(read_own(w.env, "f" + std::string(32, '9')).error(), kNotChosen);
}

TEST(Recovery, WritesRefuseUnknownIdsBadNamesAndMissingPictures) {
  World w;
  auto unknown = write_recovery(w.env, args("f" + std::string(32, '9'), "<p/>"));
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error(), kNotChosen);

  // The byte e9 alone is not valid UTF-8. The id goes straight into the table, so no such file has
  // to exist; the message shows the byte as the replacement character, EF BF BD.
  w.ids["fbad"] = w.docs / "caf\xe9.orvd";
  auto bad_path = write_recovery(w.env, args("fbad", "<p/>"));
  ASSERT_FALSE(bad_path.ok());
  EXPECT_EQ(
      bad_path.error(),
      (w.docs / "caf\xEF\xBF\xBD.orvd").string() +
          " has characters in its name that RuvivUdod cannot use. Rename the file and try again.");

  const std::string id = w.document("a.orvd");
  WriteArgs number = args(id, "<p/>");
  // A carried name must be a string. The number 5 is refused, and as it has no text to show, the
  // message ends after the colon.
  number.manifest["workingState"] = {{"carriedAssetNames", {{"chart", 5}}}};
  auto refused = write_recovery(w.env, number);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "not a picture name for a recovery copy: ");

  auto bad_name = write_recovery(w.env, args(id, "<p/>", {{"assets/x.png", "data:,"}}));
  ASSERT_FALSE(bad_name.ok());
  EXPECT_EQ(bad_name.error(), "not a picture name for a recovery copy: assets/x.png");

  // A first copy, then a write whose pictures are neither sent nor stored.
  ASSERT_TRUE(write_recovery(w.env, args(id, "<p>first</p>")).ok());
  const fs::path copy = w.docs / "a.orvd.recover";
  const std::string before = read_file(copy);
  const std::string html =
      "<img src=\"../" + picture('b') + "\"><img src=\"../" + picture('c') + "\">";
  // The html refers to b and c while the picture sent is d, so both b and c are reported, in order
  // and in one message.
  auto missing =
      write_recovery(w.env, args(id, html, {{picture('d'), "data:image/png;base64,AA=="}}));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "missing pictures: " + picture('b') + " " + picture('c'));
  EXPECT_EQ(read_file(copy), before);
  // The picture sent with the refused write is stored all the same, while the copy keeps its
  // earlier bytes. Pictures therefore go to disk ahead of the check, and the copy is replaced
  // after it.
  EXPECT_TRUE(fs::exists(asset_dir(w.data, copy) / (std::string(64, 'd') + ".png")));

  // Once sent, later writes need not send them again.
  ASSERT_TRUE(
      write_recovery(w.env, args(id, html, {{picture('b'), "data:b"}, {picture('c'), "data:c"}}))
          .ok());
  ASSERT_TRUE(write_recovery(w.env, args(id, html)).ok());
  // The list follows the references in the html: d still lies in the folder but is not named.
  EXPECT_EQ(Json::parse(read_file(copy))["assets"], Json::array({picture('b'), picture('c')}));
}

TEST(Recovery, UnreadableCopiesAreSetAsideNotDeleted) {
  World w;
  const std::string id = w.document("x.orvd");
  const fs::path copy = w.docs / "x.orvd.recover";
  const std::string repeated =
      R"({"id":"","id":"","manifest":{},"html":"","furniture":{},"at":""})";
  // The ledger must vouch for the bad bytes. A file it does not know is left where it is instead
  // of being set aside, as the test of planted copies shows.
  write_ours(w.data, copy, repeated, (w.docs / "x.orvd").string());
  EXPECT_TRUE(read_recovery(w.env, id)->is_null());
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_EQ(read_file(w.docs / "x.orvd.recover.unreadable"), repeated);

  write_ours(w.data, copy, "not json", (w.docs / "x.orvd").string());
  EXPECT_TRUE(read_recovery(w.env, id)->is_null());
  // The plain ".unreadable" name was taken by the first copy, so this one gets "-1" and the first
  // is kept.
  EXPECT_EQ(read_file(w.docs / "x.orvd.recover.unreadable-1"), "not json");

  // Too many pictures makes a copy unusable; 20000 is still read.
  auto listing = [&](std::size_t n) {
    Json names = Json::array();
    for (std::size_t i = 0; i < n; ++i) {
      char hex[65];
      // Padding with zeros to 64 hex digits gives each index its own valid name: 10 becomes 63
      // zeros and an "a". The buffer has one more byte for the NUL.
      std::snprintf(hex, sizeof hex, "%064zx", i);
      names.push_back("assets/" + std::string(hex) + ".png");
    }
    return Json{{"id", ""}, {"manifest", {}}, {"html", ""}, {"furniture", Json::object()},
                {"at", ""}, {"assets", names}}
        .dump();
  };
  write_ours(w.data, copy, listing(20000), (w.docs / "x.orvd").string());
  EXPECT_FALSE(read_recovery(w.env, id)->is_null());
  // One name above the limit makes the whole copy unreadable, and it becomes the third file set
  // aside, "-2".
  write_ours(w.data, copy, listing(20001), (w.docs / "x.orvd").string());
  EXPECT_TRUE(read_recovery(w.env, id)->is_null());
  EXPECT_TRUE(fs::exists(w.docs / "x.orvd.recover.unreadable-2"));

  // A picture file that is not a data URL is left out; its name stays.
  ASSERT_TRUE(write_recovery(w.env, args(id, "<img src=\"../" + picture('e') + "\">",
                                         {{picture('e'), "garbage"}}))
                  .ok());
  auto read = read_recovery(w.env, id);
  ASSERT_TRUE(read.ok());
  // The write accepts the bad picture text; it is the read that leaves the data out, so the page
  // still learns which picture is lacking.
  EXPECT_EQ((*read)["assets"], Json::array({picture('e')}));
  EXPECT_FALSE(read->contains("assetData"));
}

// Runs `body` in a child process and gives its exit status.
template <class F>
int in_child(F body) {
  const pid_t pid = ::fork();
  // _exit skips the destructors of the objects inherited from the parent; a normal exit path could
  // remove the shared temporary folder while the parent still needs it. The body's own locals are
  // destroyed when it returns.
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal gives 100, which none of the bodies return themselves.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST(RecoveryProcesses, TwoWindowsOnOneDocumentEachKeepTheirOwnCopy) {
  World w;
  const std::string id = w.document("shared.orvd");
  auto first = claim_document(w.env, id);
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(*first, Json({{"elsewhere", false}}));
  ASSERT_TRUE(write_recovery(w.env, args(id, "<p>mine</p>")).ok());
  const fs::path copy = w.docs / "shared.orvd.recover";

  // A second window, in a process of its own, is told the document is open
  // already; its copy goes to the state folder, never over the first's.
  const int status = in_child([&] {
    // The forked memory still lists the parent's locks as held, so the child needs an empty table.
    // It then opens the lock files anew, and flock treats those descriptors as a different holder
    // even though the parent's were inherited.
    Held other;
    Env env{other, w.env.resolve, w.env.data_folder};
    auto opened = claim_document(env, id);
    if (!opened || *opened != Json({{"elsewhere", true}})) return 1;
    auto read = read_recovery(env, id);
    // A copy whose window is still running reads as nothing to recover, not as an error.
    if (!read || !read->is_null()) return 2;
    auto written = write_recovery(env, args(id, "<p>theirs</p>"));
    if (!written || fs::path(*written).parent_path() != Ledger(w.data).copies()) return 3;
    // The html is read from the file itself, so this shows that the write in the child did not go
    // through to the first window's copy.
    if (Json::parse(read_file(copy))["html"] != "<p>mine</p>") return 4;
    auto own = read_own(env, id);
    if (!own || (*own)["html"] != "<p>theirs</p>") return 5;
    // Clearing its copy leaves the first window's alone.
    if (!clear_recovery(env, id) || !fs::exists(copy) || fs::exists(*written)) return 6;
    // It ends with unsaved changes in a copy of its own.
    if (!write_recovery(env, args(id, "<p>theirs again</p>"))) return 7;
    // Returning closes this table's locks but leaves the last copy on disk, which makes it an
    // ended window's copy for the next child.
    return 0;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Json::parse(read_file(copy))["html"], "<p>mine</p>");

  // Another window finds the ended one's copy; the first window's is held.
  EXPECT_EQ(in_child([&] {
              Held other;
              Env env{other, w.env.resolve, w.env.data_folder};
              auto read = read_recovery(env, id);
              if (!read || read->is_null()) return 1;
              return (*read)["html"] == "<p>theirs again</p>" ? 0 : 2;
            }),
            0);

  // The first window moves on: a window opened now is alone.
  ASSERT_TRUE(claim_document(w.env, "").ok());
  // Claiming the empty id removed the first window's open mark. It did not release that window's
  // lock on its copy, so being alone here depends on the mark and not on the copy.
  EXPECT_EQ(in_child([&] {
              Held other;
              Env env{other, w.env.resolve, w.env.data_folder};
              auto opened = claim_document(env, id);
              return opened && *opened == Json({{"elsewhere", false}}) ? 0 : 1;
            }),
            0);
}

TEST(Recovery, ADocumentWhoseFolderTakesNoCopyKeepsItInTheStateFolder) {
  World w;
  const std::string id = w.document("kept.orvd");
  EXPECT_EQ(
      in_child([&] {
        // Read-only for root too: a read-only mount of the folder in a
        // mount namespace of this child's own.
        if (::geteuid() != 0) {
          ::chmod(w.docs.c_str(), 0555);
        } else if (::unshare(CLONE_NEWNS) != 0 ||
                   ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                   ::mount(w.docs.c_str(), w.docs.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                   ::mount(nullptr, w.docs.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                           nullptr) != 0) {
          // unshare gives the child a mount table of its own and MS_PRIVATE keeps its changes from
          // reaching the parent. A bind mount takes the read-only flag in a separate remount,
          // hence the last call. Status 50 fails the test instead of skipping it.
          return 50;  // no way to make a read-only folder here
        }
        if (::access(w.docs.c_str(), W_OK) == 0 && ::geteuid() != 0) return 51;
        const std::string url = "data:image/png;base64,iVBORw0KGgo=";
        // This child uses its forked copy of the World's lock table. What it claims is unknown to
        // the parent's table and ends with the child, so the parent can act as the next window
        // below.
        auto written = write_recovery(
            w.env, args(id, "<img src=\"../" + picture('a') + "\">", {{picture('a'), url}}));
        if (!written) return 1;
        if (fs::path(*written).parent_path() != Ledger(w.data).copies()) return 2;
        if (fs::exists(w.docs / "kept.orvd.recover")) return 3;
        // Later writes go there at once; the pictures went along.
        if (!write_recovery(w.env, args(id, "<img src=\"../" + picture('a') + "\"><p>more</p>")))
          return 4;
        auto own = read_own(w.env, id);
        // The second write sent no picture, so getting its data back shows that the one stored by
        // the first write was found again.
        if (!own || (*own)["assetData"][picture('a')] != url) return 5;
        return 0;
      }),
      0);
  // The next window on the document is offered it.
  auto read = read_recovery(w.env, id);
  ASSERT_TRUE(read.ok()) << read.error();
  ASSERT_FALSE(read->is_null());
  EXPECT_EQ((*read)["html"], "<img src=\"../" + picture('a') + "\"><p>more</p>");
  EXPECT_EQ((*read)["assetData"][picture('a')], "data:image/png;base64,iVBORw0KGgo=");
  // Cleared, it goes with its pictures.
  ASSERT_TRUE(clear_recovery(w.env, id).ok());
  // kept_for goes by the ledger's records and does not look for the files, so either a forgotten
  // record or a removed copy passes.
  EXPECT_TRUE(Ledger(w.data).kept_for((w.docs / "kept.orvd").string()).empty() ||
              !fs::exists(Ledger(w.data).kept_for((w.docs / "kept.orvd").string())[0]));
  EXPECT_TRUE(read_recovery(w.env, id)->is_null());
}

TEST(RecoveryProcesses, AKilledProcessesCopyIsFoundByTheNextOne) {
  World w;
  const std::string url = "data:image/png;base64,AAAA";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t writer = ::fork();
  if (writer == 0) {
    Held held;
    // The writer fills its own lock table, so the parent holds no descriptor of this lock and
    // cannot keep it alive after the writer ends.
    Env env{held, w.env.resolve, w.env.data_folder};
    auto written = write_recovery(
        env, args("", "<img src=\"../" + picture('f') + "\">", {{picture('f'), url}}));
    const char done = written ? 'y' : 'n';
    (void)!::write(ready[1], &done, 1);
    ::pause();
    ::_exit(0);
  }
  char done = 0;
  // The read waits until the child has written its copy and so holds the lock. Without it the
  // checks below could run before the copy exists.
  ASSERT_EQ(::read(ready[0], &done, 1), 1);
  ASSERT_EQ(done, 'y');
  // The first name tried for unsaved work is "unsaved-", the process id and ".recover", so the
  // parent can work it out from the child's id.
  const fs::path copy = w.data / ("unsaved-" + std::to_string(writer) + ".recover");
  ASSERT_TRUE(fs::exists(copy));

  // While the writer runs, its copy is not offered to anyone.
  EXPECT_EQ(in_child([&] {
              Held held;
              Env env{held, w.env.resolve, w.env.data_folder};
              auto read = read_recovery(env, "");
              return read && read->is_null() ? 0 : 1;
            }),
            0);

  ::kill(writer, SIGKILL);
  ::waitpid(writer, nullptr, 0);

  // A new process finds it, pictures and all, and keeps its lock.
  EXPECT_EQ(in_child([&] {
              // SIGKILL leaves the writer no chance to tidy up. Once waitpid has returned its
              // descriptors are closed, so the lock is free while the copy is still there.
              Held held;
              Env env{held, w.env.resolve, w.env.data_folder};
              auto read = read_recovery(env, "");
              if (!read || read->is_null()) return 1;
              if ((*read)["html"] != "<img src=\"../" + picture('f') + "\">") return 2;
              if ((*read)["assetData"][picture('f')] != url) return 3;
              // The reader takes over the lock of the copy it was handed, which keeps another
              // window from being offered the same work.
              if (!held.holds(copy)) return 4;
              // Clearing its unsaved work takes the handed copy and its pictures.
              if (!clear_recovery(env, "")) return 5;
              if (fs::exists(copy) || fs::exists(asset_dir(w.data, copy))) return 6;
              return 0;
            }),
            0);
}

TEST(RecoveryProcesses, AReusedProcessIdNeitherTakesOverNorClearsAnEndedProcesssCopy) {
  World w;
  EXPECT_EQ(
      in_child([&] {
        // An ended process with this very id left a copy.
        const fs::path orphan = w.data / ("unsaved-" + std::to_string(::getpid()) + ".recover");
        // The folder has to exist before the orphan is written, since the ledger makes its own
        // folders only when it records.
        fs::create_directories(w.data);
        const std::string left =
            R"({"id":"","manifest":{},"html":"<p>left behind</p>","furniture":{},"at":"2026-01-01T00:00:00Z"})";
        write_ours(w.data, orphan, left);
        Held held;
        Env env{held, w.env.resolve, w.env.data_folder};
        auto written = write_recovery(env, args("", "<p>new work</p>"));
        // With process id 42 the name unsaved-42.recover is taken by the orphan, so the new work
        // goes to unsaved-42-1.recover.
        if (!written || *written == orphan.string()) return 1;
        if (read_file(orphan) != left) return 2;
        // Clearing this process's work leaves the other copy alone...
        if (!clear_recovery(env, "") || !fs::exists(orphan) || fs::exists(*written)) return 3;
        // ...and it is offered as unsaved work of an ended process.
        auto read = read_recovery(env, "");
        // The lock on the orphan was given up again when its name was found in use. If it had been
        // kept, the copy would be hidden from recovery for as long as this process runs.
        if (!read || read->is_null() || (*read)["html"] != "<p>left behind</p>") return 4;
        return 0;
      }),
      0);
}

TEST(RecoveryProcesses, TheNewerOfTwoEndedProcessesCopiesIsOfferedFirst) {
  World w;
  fs::create_directories(w.data);
  auto record = [](const std::string& html) {
    return Json{{"id", ""},
                {"manifest", Json::object()},
                {"html", html},
                {"furniture", Json::object()},
                {"at", "2026-01-01T00:00:00Z"}}
        .dump();
  };
  write_ours(w.data, w.data / "unsaved-1.recover", record("older"));
  // A name without a process id counts as unsaved work too: it starts with "unsaved" and ends in
  // ".recover".
  write_ours(w.data, w.data / "unsaved.recover", record("newer"));
  const auto now = fs::file_time_type::clock::now();
  // Both records carry the same "at", so it is the files' modification times, two hours and one
  // hour back, that decide the order.
  fs::last_write_time(w.data / "unsaved-1.recover", now - std::chrono::hours(2));
  fs::last_write_time(w.data / "unsaved.recover", now - std::chrono::hours(1));

  EXPECT_EQ(in_child([&] {
              Held held;
              Env env{held, w.env.resolve, w.env.data_folder};
              auto read = read_recovery(env, "");
              if (!read || (*read)["html"] != "newer") return 1;
              if (held.holds(w.data / "unsaved-1.recover")) return 2;  // released for a later start
              return 0;
            }),
            0);
  EXPECT_EQ(in_child([&] {
              Held held;
              Env env{held, w.env.resolve, w.env.data_folder};
              auto read = read_recovery(env, "");
              // Reading does not use a copy up: the first child ended without clearing it, so the
              // second is offered the same one.
              return read && (*read)["html"] == "newer" ? 0 : 1;
            }),
            0);
  EXPECT_TRUE(fs::exists(w.data / "unsaved-1.recover"));
}

TEST(Recovery, NoDataFolderIsSaid) {
  Held held;
  Env env{held, [](const std::string&) { return std::optional<fs::path>(); },
          []() -> orvel_base::Result<fs::path> { return fail("no home folder"); }};
  auto written = write_recovery(env, args("", "<p/>"));
  ASSERT_FALSE(written.ok());
  // The cause given by the data folder function is kept at the end of the message.
  EXPECT_EQ(written.error(), "no place to keep a recovery copy: no home folder");
}

}  // namespace

namespace {

// A valid record with the given html, as the program writes it.
std::string record_text(const std::string& html) {
  // The text parses as a good record, so when a planted copy is turned down, the reason lies in
  // the ledger or the file and not in the JSON.
  return Json{{"id", ""},
              {"manifest", Json::object()},
              {"html", html},
              {"furniture", Json::object()},
              {"at", "2026-12-12T09:05:07Z"}}
      .dump();
}

TEST(Recovery, CopiesPlantedBySomeoneElseAreNeverOfferedNorTouched) {
  World w;
  const std::string id = w.document("shared.orvd");
  const fs::path copy = w.docs / "shared.orvd.recover";
  const fs::path elsewhere = w.temp.path / "elsewhere.recover";
  write_file(elsewhere, record_text("<p>a copy of something else</p>"));
  ::chmod(elsewhere.c_str(), 0600);

  // The name is shown when a check fails, and `plant` puts the file in place of the one before it.
  struct Case {
    const char* name;
    std::function<void()> plant;
  };
  const Case cases[] = {
      {"a copy of ours that this program never wrote (0644, as an archive leaves it)",
       [&] {
         write_file(copy, record_text("<p>planted</p>"));
         ::chmod(copy.c_str(), 0644);
       }},
      {"the same, private",
       [&] {
         write_file(copy, record_text("<p>planted</p>"));
         ::chmod(copy.c_str(), 0600);
       }},
      {"a copy this program wrote, changed since",
       [&] {
         ASSERT_TRUE(write_recovery(w.env, args(id, "<p>mine</p>")).ok());
         // The copy is let go so that it looks like one left by an ended window.
         w.held.release(copy);
         std::string text = read_file(copy);
         // "evil" is as long as "mine" and the file keeps its mode, so size, owner and mode still
         // fit and the digest alone tells the change.
         text.replace(text.find("mine"), 4, "evil");
         write_file(copy, text);
       }},
      {"a copy anyone may write",
       [&] {
         write_file(copy, record_text("<p>planted</p>"));
         ::chmod(copy.c_str(), 0666);
       }},
      {"a copy its group may write",
       [&] {
         write_file(copy, record_text("<p>planted</p>"));
         ::chmod(copy.c_str(), 0620);
       }},
      {"a link to a copy", [&] { fs::create_symlink(elsewhere, copy); }},
      {"a named pipe", [&] { ASSERT_EQ(::mkfifo(copy.c_str(), 0600), 0); }},
      {"a copy another user owns",
       [&] {
         write_file(copy, record_text("<p>planted</p>"));
         ::chmod(copy.c_str(), 0600);
         if (::geteuid() == 0) {
           // Giving a file to another user takes root, which is why the loop skips this case
           // otherwise; without the change of owner it would repeat the private one.
           ASSERT_EQ(::chown(copy.c_str(), 65534, 65534), 0);
         }
       }},
  };
  for (const Case& c : cases) {
    if (std::string(c.name) == "a copy another user owns" && ::geteuid() != 0) continue;
    // This removes a link itself and not its target. The record made by the third case stays in
    // the ledger, but it does not cover the bytes planted later.
    fs::remove(copy);
    c.plant();
    auto read = read_recovery(w.env, id);
    ASSERT_TRUE(read.ok()) << c.name << ": " << read.error();
    EXPECT_TRUE(read->is_null()) << c.name;
    // symlink_status asks about the name itself, so the planted link counts as present without
    // looking at its target, and the pipe is not opened.
    EXPECT_TRUE(fs::exists(fs::symlink_status(copy))) << c.name << " was moved or removed";
    EXPECT_FALSE(fs::exists(w.docs / "shared.orvd.recover.unreadable")) << c.name;
  }

  // Unsaved work in the data folder is held to the same rule.
  fs::create_directories(w.data);
  write_file(w.data / "unsaved-7.recover", record_text("<p>planted</p>"));
  ::chmod((w.data / "unsaved-7.recover").c_str(), 0666);
  // This file has neither a record in the ledger nor private modes, and the scan for unsaved work
  // passes over it without moving it.
  auto unsaved = read_recovery(w.env, "");
  ASSERT_TRUE(unsaved.ok()) << unsaved.error();
  EXPECT_TRUE(unsaved->is_null());
  EXPECT_TRUE(fs::exists(w.data / "unsaved-7.recover"));

  // The person's own copy, written by the program, is offered.
  fs::remove(copy);
  ASSERT_TRUE(write_recovery(w.env, args(id, "<p>mine</p>")).ok());
  auto own = read_recovery(w.env, id);
  ASSERT_TRUE(own.ok()) << own.error();
  EXPECT_EQ((*own)["html"], "<p>mine</p>");
}

TEST(Recovery, ARecordOrManifestNestedTooDeepIsRefusedBeforeAnythingRecurses) {
  World w;
  const std::string id = w.document("deep.orvd");
  const fs::path copy = w.docs / "deep.orvd.recover";
  // 300,000 levels: enough to overflow the stack of whatever walks it.
  write_ours(w.data, copy,
             R"({"id":"","manifest":)" + std::string(300000, '[') + std::string(300000, ']') +
                 R"(,"html":"","furniture":{},"at":""})",
             (w.docs / "deep.orvd").string());
  ::chmod(copy.c_str(), 0600);
  auto read = read_recovery(w.env, id);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_TRUE(read->is_null());
  // The ledger vouches for these bytes, so the copy gets as far as the record reader, is found too
  // deep and is set aside like any unreadable one.
  EXPECT_TRUE(fs::exists(w.docs / "deep.orvd.recover.unreadable"));

  WriteArgs deep = args(id, "<p/>");
  // The manifest starts as an object one level deep, so 70 arrays around it make 71 levels, past
  // the limit of 64.
  for (int i = 0; i < 70; ++i) deep.manifest = Json::array({deep.manifest});
  auto written = write_recovery(w.env, deep);
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "the recovery copy's manifest is nested more than 64 levels deep");
}

}  // namespace
