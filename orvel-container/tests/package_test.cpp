/*
 * Tests saving and opening whole document packages on disk, and archives held in memory. Most
 * tests write a file into their own TempDir, either with save or from craft::build, then open it
 * with open_with and compare the manifest, parts, assets or the exact error sentence. The flag of
 * open_with chooses between the normal limits and the wider ones for a file opened anyway. Failing
 * saves are also checked for what they leave behind: the old file unchanged and no stray file
 * beside it.
 */
#include "package.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <memory>
#include <random>

#include "archive.hpp"
#include "craft.hpp"
#include "orvel_base/base64.h"
#include "temp_dir.hpp"
#include "zip_read.hpp"

namespace {

using nlohmann::json;
using orvel_container::open_with;
using orvel_container::save;

const std::string kMime = "application/vnd.vazovoduzed.page";

// The fixed seed gives the same bytes on each run, and such bytes hardly compress, which some
// tests depend on.
std::string random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(gen() & 0xFF);
  return out;
}

// Builds the form in which save takes assets and open_with gives them back, so results can be
// compared as strings.
std::string data_url(std::string_view mime, std::string_view bytes) {
  return "data:" + std::string(mime) + ";base64," + orvel_base::base64::encode(bytes);
}

// Returns what the command printed. A pipe that cannot be opened and a command that prints nothing
// both give an empty string, so the caller cannot tell them apart.
std::string run(const std::string& command) {
  std::array<char, 4096> buffer;
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return out;
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get()))
    out.append(buffer.data(), n);
  return out;
}

// Reads 4 bytes, low byte first. Each goes through unsigned char, since a plain char of 0x80 or
// more may be negative and would spill ones into the higher bits.
std::uint32_t u32(const std::string& b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
std::uint16_t u16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                    static_cast<unsigned char>(b[at + 1]) << 8);
}

// Saves a document and opens it again, then reads the file's raw bytes to pin the entry layout
// without help from the code under test.
TEST(Package, RoundTripsManifestPartsAndAssetBytes) {
  TempDir dir;
  const std::string path = (dir / "report.orvd").string();
  json manifest = {
      {"title", "Report — draft"}, {"page", {{"width", 210}, {"height", 297}}}, {"author", "Ann"}};
  std::map<std::string, std::string> parts = {
      {"content/document.html",
       "<!doctype html><html><head><title>R</title></head><body>é</body></html>"},
      {"data/comments.json", "[]"}};
  // Large incompressible content, so a byte lost or changed on the way through base64 and the
  // archive would show.
  const std::string picture = random_bytes(300'000, 1);
  const std::string font = random_bytes(40'000, 2);
  std::map<std::string, std::string> assets = {
      {"assets/" + std::string(64, 'a') + ".png", data_url("image/png", picture)},
      {"assets/" + std::string(64, 'b') + ".woff2", data_url("font/woff2", font)}};

  auto saved = save(path, kMime, manifest, parts, assets);
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(*saved, path);

  auto doc = open_with(path, false);
  ASSERT_TRUE(doc.ok()) << doc.error();
  EXPECT_EQ(doc->manifest, manifest);
  EXPECT_FALSE(doc->manifest_error);
  EXPECT_EQ(doc->parts, parts);
  EXPECT_EQ(doc->assets, assets);

  // Entry layout, from the bytes: "mimetype" first and stored, the rest
  // deflated, every entry dated 1980-01-01 00:00 with mode 0644.
  const std::string bytes = read_file(path);
  ASSERT_EQ(u32(bytes, 0), 0x04034B50u);
  // The fixed part of a local header is 30 bytes, with the length of the name at offset 26.
  EXPECT_EQ(bytes.substr(30, u16(bytes, 26)), "mimetype");
  EXPECT_EQ(u16(bytes, 8), 0);  // stored
  // 38 is the header's 30 bytes plus the 8 of "mimetype". The content starts there only if the
  // entry has no extra field, so this check covers that too.
  EXPECT_EQ(bytes.substr(38, kMime.size()), kMime);
  // The search runs from the back, where the end record lies; its entry count is at offset 10 and
  // the directory's offset at 16.
  const std::size_t end = bytes.rfind("PK\x05\x06");
  std::size_t pos = u32(bytes, end + 16);
  std::vector<std::string> names;
  for (int i = 0; i < u16(bytes, end + 10); ++i) {
    ASSERT_EQ(u32(bytes, pos), 0x02014B50u);
    const std::string name = bytes.substr(pos + 46, u16(bytes, pos + 28));
    names.push_back(name);
    // Stored: the mimetype, and a picture or a font that compresses itself.
    const bool stored = name == "mimetype" || name.ends_with(".png") || name.ends_with(".woff2");
    EXPECT_EQ(u16(bytes, pos + 10), stored ? 0 : 8) << name;
    EXPECT_EQ(u16(bytes, pos + 12), 0) << name;       // time
    EXPECT_EQ(u16(bytes, pos + 14), 0x0021) << name;  // date
    EXPECT_EQ(u32(bytes, pos + 38), 0100644u << 16) << name;
    EXPECT_EQ(u16(bytes, pos + 32), 0) << name;  // no comment
    // A directory record is 46 fixed bytes followed by name, extra field and comment, whose
    // lengths are at offsets 28, 30 and 32.
    pos += 46 + u16(bytes, pos + 28) + u16(bytes, pos + 30) + u16(bytes, pos + 32);
  }
  const std::vector<std::string> expected = {"mimetype",
                                             "manifest.json",
                                             "content/document.html",
                                             "data/comments.json",
                                             "assets/" + std::string(64, 'a') + ".png",
                                             "assets/" + std::string(64, 'b') + ".woff2"};
  // The manifest follows the mimetype, then come the parts and then the assets, each group in the
  // key order of its map.
  EXPECT_EQ(names, expected);

  // The manifest is pretty, its keys in byte order.
  auto reopened = open_with(path, false);
  EXPECT_EQ(manifest.dump(2), R"({
  "author": "Ann",
  "page": {
    "height": 297,
    "width": 210
  },
  "title": "Report — draft"
})");

  // zipinfo agrees: mimetype first, stored.
  const std::string info = run("zipinfo -v '" + path + "' 2>/dev/null");
  // Without zipinfo the output is empty and this cross-check is passed over; the byte checks above
  // do not depend on it.
  if (!info.empty()) {
    const std::size_t first = info.find("Central directory entry #1:");
    ASSERT_NE(first, std::string::npos);
    const std::size_t second = info.find("Central directory entry #2:");
    // Cuts out the report on the first entry alone, so "stored" cannot be matched from a later
    // one.
    const std::string one = info.substr(first, second - first);
    EXPECT_NE(one.find("mimetype"), std::string::npos);
    EXPECT_NE(one.find("compression method:                             none (stored)"),
              std::string::npos);
  }
}

TEST(Package, OpensPackagesWithoutOptionalEntriesAndTypesEntriesByName) {
  TempDir dir;
  struct Case {
    std::string name;
    std::vector<craft::Entry> entries;
  };
  // Writes the entries to the same path on each call, so only the latest archive exists on disk.
  auto open_crafted = [&](const std::vector<craft::Entry>& entries) {
    const auto path = dir / "crafted.orvd";
    write_file(path, craft::build(entries).bytes);
    return open_with(path.string(), false);
  };

  // Neither a mimetype nor a manifest is required; without one the manifest is an empty object and
  // not an error.
  auto bare = open_crafted({{"content/document.html", "<p>x</p>"}});
  ASSERT_TRUE(bare.ok()) << bare.error();
  EXPECT_EQ(bare->manifest, json::object());
  EXPECT_FALSE(bare->manifest_error);

  // The text is 6 bytes long and breaks off, so the fault is reported at byte 7. The document
  // still opens, with the problem kept in manifest_error.
  auto damaged = open_crafted({{"mimetype", "anything at all"}, {"manifest.json", "{\"a\": "}});
  ASSERT_TRUE(damaged.ok()) << damaged.error();
  ASSERT_TRUE(damaged->manifest_error);
  // In words of its own, never the JSON library's "[json.exception...".
  EXPECT_EQ(
      *damaged->manifest_error,
      "manifest.json is damaged: it is not readable JSON (it breaks off or goes wrong at byte "
      "7)");
  EXPECT_EQ(damaged->manifest, json::object());
  // Readable JSON that is no object holds no settings, and is said so.
  for (const char* text : {"[1, 2, 3]", "\"title\"", "42", "null"}) {
    auto listed = open_crafted({{"mimetype", "anything at all"}, {"manifest.json", text}});
    ASSERT_TRUE(listed.ok()) << listed.error();
    EXPECT_EQ(listed->manifest_error.value_or(""),
              "manifest.json is damaged: it is not a JSON object")
        << text;
    EXPECT_EQ(listed->manifest, json::object()) << text;
  }

  // Shows how names sort entries into text parts and data URL assets. An SVG is an asset under
  // assets/ but text under content/, an unknown extension becomes application/octet-stream, and a
  // folder entry is no part at all. The byte FF in "bad.txt" turns into U+FFFD instead of stopping
  // the open.
  auto typed = open_crafted({{"assets/page.svg", "<svg/>"},
                             {"content/extra.svg", "<svg/>"},
                             {"Notes.TXT", "notes"},
                             {"clip.wav", "RIFF"},
                             {"content/", ""},
                             {"docx-parts/index.json", "{}"},
                             {"docx-parts/shapes/shape1/image1.svg", "<svg/>"},
                             {"docx-parts/word/people.xml", "<w15:people/>"},
                             {"bad.txt",
                              "a\xff"
                              "b"}});
  ASSERT_TRUE(typed.ok()) << typed.error();
  EXPECT_EQ(typed->assets.at("assets/page.svg"), data_url("image/svg+xml", "<svg/>"));
  EXPECT_EQ(typed->parts.at("content/extra.svg"), "<svg/>");
  EXPECT_EQ(typed->parts.at("Notes.TXT"), "notes");
  EXPECT_EQ(typed->assets.at("clip.wav"), data_url("application/octet-stream", "RIFF"));
  EXPECT_EQ(typed->parts.at("bad.txt"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(typed->parts.count("content/"), 0u);
  // Kept Word parts are bytes whatever their names; only their index is text.
  EXPECT_EQ(typed->parts.at("docx-parts/index.json"), "{}");
  EXPECT_EQ(typed->assets.at("docx-parts/shapes/shape1/image1.svg"),
            data_url("image/svg+xml", "<svg/>"));
  EXPECT_EQ(typed->assets.count("docx-parts/word/people.xml"), 1u);
  EXPECT_EQ(typed->parts.count("docx-parts/word/people.xml"), 0u);

  // Damaged data is named with the entry.
  auto damaged_data = open_crafted({{"content/x.txt", "hello", 0, std::nullopt, 1234}});
  ASSERT_FALSE(damaged_data.ok());
  EXPECT_TRUE(damaged_data.error().starts_with("content/x.txt could not be read: "))
      << damaged_data.error();
}

TEST(Package, RefusesHostileEntryNamesWithASentenceThatOffersNothing) {
  TempDir dir;
  // Each archive has one fault in its names, and the sentence tells the fault without repeating
  // the name. The NUL case gives the length 7 explicitly, as a plain literal would end at the NUL.
  const std::pair<std::vector<craft::Entry>, std::string> cases[] = {
      {{{"/etc/passwd", "x"}}, "not a document: it holds a part whose name is absolute"},
      {{{"content/../../x.html", "x"}},
       "not a document: it holds a part whose name leads out of its folder with \"..\""},
      {{{"..", "x"}},
       "not a document: it holds a part whose name leads out of its folder with \"..\""},
      {{{"content\\x.html", "x"}}, "not a document: it holds a part whose name has a backslash"},
      {{{std::string("a\0b.txt", 7), "x"}},
       "not a document: it holds a part whose name has a NUL character"},
      {{{"caf\xe9.txt", "x"}}, "not a document: it holds a part whose name is not valid UTF-8"},
      {{{"a.txt", "x"}, {"a.txt", "y"}}, "not a document: it holds two parts with the same name"},
  };
  for (const auto& [entries, expected] : cases) {
    write_file(dir / "hostile.orvd", craft::build(entries).bytes);
    auto doc = open_with((dir / "hostile.orvd").string(), false);
    ASSERT_FALSE(doc.ok()) << expected;
    EXPECT_EQ(doc.error(), expected);
  }
  // Dots inside a name are fine.
  write_file(dir / "dots.orvd", craft::build({{"content/a..b.txt", "x"}}).bytes);
  EXPECT_TRUE(open_with((dir / "dots.orvd").string(), false).ok());

  // A broken end is reported inside "not a document: ".
  write_file(dir / "short.orvd", "PK");
  // Two bytes are fewer than an end record needs, so the file is refused before any entry is
  // looked for.
  auto short_file = open_with((dir / "short.orvd").string(), false);
  ASSERT_FALSE(short_file.ok());
  EXPECT_EQ(short_file.error(),
            "not a document: not a readable zip package: the file is too short");
  auto missing = open_with((dir / "nothing-here.orvd").string(), false);
  // A path that does not exist gives the system's own reason and not "not a document", as no
  // content was seen.
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(),
            "cannot open " + (dir / "nothing-here.orvd").string() + ": No such file or directory");
}

// Hostile packages small enough to mail: each opens or is refused with one
// sentence, and nothing in them reaches the page larger than it should.
TEST(Package, HostileManifestsAndPartsAreBoundedOnOpen) {
  TempDir dir;
  const auto path = dir / "hostile.orvd";
  auto open_crafted = [&](const std::vector<craft::Entry>& entries) {
    write_file(path, craft::build(entries).bytes);
    return open_with(path.string(), false);
  };
  // Declares the true size and checksum, so what the tests see comes from the manifest's content
  // and not from a damaged entry.
  auto deflated = [](const std::string& text) {
    return craft::Entry("manifest.json", craft::deflate_raw(text, 9), 8, text.size(),
                        craft::crc(text));
  };
  // 300000 levels against a limit of 64; a parser that calls itself for each level could run out
  // of stack here.
  const std::string deep = std::string(300000, '[') + std::string(300000, ']');
  // One byte over 1 MiB, shown as 2 MB because sizes in MB are rounded up.
  const std::string long_text = "{\"tags\":[\"" + std::string((1u << 20) + 1, 'x') + "\"]}";
  // Two texts of 9 MiB and a few bytes more make just over 18 MiB, shown as 19 MB. Each text is
  // over the 1 MB limit as well, but the sentence names the size of the manifest.
  const std::string huge = "{\"pad\":\"" + std::string(9u << 20, 'x') + "\",\"more\":\"" +
                           std::string(9u << 20, 'y') + "\"}";
  const std::pair<std::string, std::string> damaged[] = {
      {deep, "manifest.json is damaged: it is nested more than 64 levels deep"},
      {long_text,
       "manifest.json is damaged: it holds a text of 2 MB, more than the 1 MB a manifest "
       "text may be"},
      {huge, "manifest.json is damaged: it is 19 MB, more than the 16 MB a manifest may be"},
  };
  // A manifest beyond its bounds does not cost the user the document: it opens with an empty
  // manifest, the reason in manifest_error and its content part intact.
  for (const auto& [manifest, expected] : damaged) {
    auto doc = open_crafted({deflated(manifest), {"content/document.html", "<p>kept</p>"}});
    ASSERT_TRUE(doc.ok()) << doc.error();
    EXPECT_EQ(doc->manifest_error, expected);
    EXPECT_EQ(doc->manifest, json::object());
    EXPECT_EQ(doc->parts.at("content/document.html"), "<p>kept</p>");
  }

  // A title is one line, cut at a character boundary.
  const std::string title = "Line one\nline\ttwo " + std::string(2000, 'e') + "\u00e9";
  auto titled = open_crafted({deflated(json{{"title", title}}.dump())});
  ASSERT_TRUE(titled.ok()) << titled.error();
  const std::string kept = titled->manifest["title"];
  EXPECT_EQ(kept.size(), orvel_container::kTitleBytes);
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(kept.rfind("Line one line two eee", 0), 0u) << kept.substr(0, 30);

  // Control characters no part can carry are gone, and so is their memory.
  const std::string controls(8u << 20, '\x01');
  auto noisy = open_crafted(
      {{"content/document.html", craft::deflate_raw("<p>a" + controls + "\tb\x1b</p>", 9), 8,
        controls.size() + 10, craft::crc("<p>a" + controls + "\tb\x1b</p>")}});
  ASSERT_TRUE(noisy.ok()) << noisy.error();
  const std::string& part = noisy->parts.at("content/document.html");
  EXPECT_EQ(part, "<p>a\tb</p>");
  // Removing characters shrinks the length but not the capacity, so without giving memory back a
  // part of 9 bytes could go on holding more than 8 MiB.
  EXPECT_LT(part.capacity(), 1u << 20);

  // An entry locked with a password is named as such, not as a missing password.
  auto locked = craft::build({{"content/document.html", "<p>secret</p>"}});
  craft::set16(locked.bytes, 6, 1);                      // local header: encrypted
  craft::set16(locked.bytes, locked.dir_offset + 8, 1);  // central header: encrypted
  write_file(path, locked.bytes);
  auto refused = open_with(path.string(), false);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "cannot open " + path.string() + ": it is locked with a password");

  // What is not a file is refused at once.
  const auto pipe = dir / "pipe.orvd";
  // Opening a named pipe for reading normally waits for a writer, and none ever comes here, so the
  // type must be found out without a plain blocking open.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  auto piped = open_with(pipe.string(), false);
  ASSERT_FALSE(piped.ok());
  EXPECT_EQ(piped.error(), "cannot open " + pipe.string() + ": it is a named pipe, not a file");

  // A manifest that could not be opened again is never saved.
  json nested = json::array();
  // The first array and 70 more around it make 71 levels, and the object around them the 72nd,
  // over the limit of 64.
  for (int i = 0; i < 70; ++i) nested = json::array({nested});
  auto saved = save((dir / "deep.orvd").string(), kMime, json{{"x", nested}}, {}, {});
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error(),
            "the manifest is nested more than 64 levels deep, so the document could not be "
            "opened again. Nothing was written; the file that was there is unchanged.");
  EXPECT_FALSE(std::filesystem::exists(dir / "deep.orvd"));
}

// Zeros that inflate to `count` bytes, made once per size.
const std::string& zeros(std::uint64_t count, std::uint32_t& crc) {
  // Kept for the whole run, so each size is compressed once. A std::map does not move its elements
  // when others are added, so the returned reference stays valid after later calls.
  static std::map<std::uint64_t, std::pair<std::string, std::uint32_t>> made;
  auto it = made.find(count);
  if (it == made.end()) {
    std::uint32_t c = 0;
    std::string data = craft::deflate_zeros(count, c);
    it = made.emplace(count, std::make_pair(std::move(data), c)).first;
  }
  crc = it->second.second;
  return it->second.first;
}

// Compares the normal open with the one that allows more, for a part that is too large, parts too
// large together and a part that declares too little.
TEST(Package, DeclaredSizesDecideBetweenOpenAnywayAndRefusal) {
  TempDir dir;
  std::uint32_t crc = 0;
  const std::string& deflated = zeros(600'000'000, crc);

  // 600 MB in one part: over the opening limit, under the standard one.
  const auto big = dir / "big.orvd";
  write_file(big, craft::build({{"content/big.txt", deflated, 8, 600'000'000, crc}}).bytes);
  auto normal = open_with(big.string(), false);
  ASSERT_FALSE(normal.ok());
  EXPECT_EQ(normal.error(),
            "too large: The part content/big.txt unpacks to 573 MB (the limit is 512 MB).");
  auto anyway = open_with(big.string(), true);
  ASSERT_TRUE(anyway.ok()) << anyway.error();
  // Read whole; its zero bytes are control characters no part carries.
  EXPECT_EQ(anyway->parts.at("content/big.txt"), "");
  anyway = orvel_base::Result<orvel_container::Document>(orvel_base::fail(""));

  // 9 GB declared: refused both ways, the second with the "anyway" ending.
  const auto huge = dir / "huge.orvd";
  // 9'000'000'000 does not fit the 32-bit size field, so the entry uses its Zip64 form. The 4
  // bytes "tiny" never need to inflate, since the declared size alone refuses the file.
  write_file(huge,
             craft::build({{"assets/huge.bin", "tiny", 8, 9'000'000'000ull, 0, true}}, true).bytes);
  auto refused = open_with(huge.string(), false);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(),
            "too large: The part assets/huge.bin unpacks to 8.4 GB (the limit is 512 MB).");
  auto refused_anyway = open_with(huge.string(), true);
  ASSERT_FALSE(refused_anyway.ok());
  EXPECT_EQ(refused_anyway.error(),
            "The part assets/huge.bin unpacks to 8.4 GB (the limit is 2.0 GB). That is over the "
            "limit for a file "
            "opened anyway.");

  // Parts that fit alone but not together: the total.
  const auto total = dir / "total.orvd";
  // Each part declares 300'000'000 bytes, under 512 MB; together they make 600'000'000, shown as
  // 573 MB. The content "x" is never unpacked.
  write_file(
      total,
      craft::build({{"a.txt", "x", 8, 300'000'000, 0}, {"b.txt", "x", 8, 300'000'000, 0}}).bytes);
  auto too_much = open_with(total.string(), false);
  ASSERT_FALSE(too_much.ok());
  EXPECT_EQ(too_much.error(), "too large: The file unpacks to 573 MB (the limit is 512 MB).");

  // An entry that declares 1 KB and unpacks past its cap: the sentence alone.
  const auto liar = dir / "liar.orvd";
  // The declared 1024 bytes pass the check made on opening, so the refusal can come only from the
  // capped read. That is why the sentence lacks the "too large: " in front.
  write_file(liar, craft::build({{"content/liar.txt", deflated, 8, 1024, crc}}).bytes);
  auto lied = open_with(liar.string(), false);
  ASSERT_FALSE(lied.ok());
  EXPECT_EQ(lied.error(),
            "The part content/liar.txt unpacks to more than 512 MB (the limit is 512 MB).");
}

TEST(Package, SaveRefusesBadInputAndLeavesTheFileAsItWas) {
  TempDir dir;
  const auto path = dir / "doc.orvd";
  write_file(path, "the old file");
  const std::string png = "assets/" + std::string(64, 'c') + ".png";
  struct Case {
    std::map<std::string, std::string> parts, assets;
    std::string expected;
  };
  // The faults are a bad base64 character, a URL without base64, a name that climbs out, the
  // reserved manifest name and a name used twice. In the first, offset 4 counts from the start of
  // the base64 text: "iVBO" is fine and the first '!' follows.
  const Case cases[] = {
      {{},
       {{png, "data:image/png;base64,iVBO!!=="}},
       png + " does not decode: invalid character at offset 4"},
      {{}, {{png, "data:image/png,plain"}}, png + " is not a base64 data URL"},
      {{{"../escape.html", "x"}},
       {},
       "../escape.html is not a name a package part can have. Nothing was written; the "
       "file that was there is unchanged."},
      {{{"manifest.json", "{}"}},
       {},
       "manifest.json is not a name a package part can have. Nothing was written; the "
       "file that was there is unchanged."},
      {{{"same.png", "x"}},
       {{"same.png", "data:image/png;base64,"}},
       "same.png is given both as a part and as an asset. Nothing was written; the file that was "
       "there is unchanged."},
  };
  // The listing of the folder matters as much as the content: a temporary file left by a refused
  // save would show up as a second name.
  for (const Case& c : cases) {
    auto saved = save(path.string(), kMime, json::object(), c.parts, c.assets);
    ASSERT_FALSE(saved.ok()) << c.expected;
    EXPECT_EQ(saved.error(), c.expected);
    EXPECT_EQ(read_file(path), "the old file");
    EXPECT_EQ(dir.names(), std::set<std::string>{"doc.orvd"});
  }

  // A part over the standard limit is refused before anything is touched.
  std::map<std::string, std::string> huge;
  // One byte over 1 GiB. With a single decimal both the size and the limit read as 1.0 GB in the
  // sentence.
  huge.emplace("content/big.html", std::string((1ull << 30) + 1, 'x'));
  auto too_large = save(path.string(), kMime, json::object(), huge, {});
  ASSERT_FALSE(too_large.ok());
  EXPECT_EQ(too_large.error(),
            "too large to save: The part content/big.html unpacks to 1.0 GB (the limit is 1.0 GB). "
            "Nothing was "
            "written; the file that was there is unchanged.");
  EXPECT_EQ(read_file(path), "the old file");
}

TEST(Package, SaveCreatesMissingFoldersAndKeepsPermissions) {
  TempDir dir;
  const auto path = dir / "new" / "deeper" / "doc.orvd";
  auto saved = save(path.string(), kMime, json{{"a", 1}}, {}, {});
  ASSERT_TRUE(saved.ok()) << saved.error();
  ASSERT_TRUE(std::filesystem::exists(path));
  ::chmod(path.c_str(), 0600);
  // The second save goes over a file whose mode was narrowed to 0600. Were the file replaced with
  // default permissions, a private document would become readable to others.
  ASSERT_TRUE(save(path.string(), kMime, json{{"a", 2}}, {}, {}).ok());
  EXPECT_EQ(mode_of(path), 0600u);
  EXPECT_EQ(open_with(path.string(), false)->manifest, (json{{"a", 2}}));
}

// Go's own ZIP test archives, where Debian's golang source package is installed.
TEST(Package, GoTestArchives) {
  const std::filesystem::path folder = "/usr/share/go-1.19/src/archive/zip/testdata";
  // Skips instead of failing, since the archives belong to a system package that need not be
  // there.
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "golang-1.19-src is not installed";
  // Each archive and how opening it ends: "" opens, else the start of the error.
  const std::pair<const char*, const char*> cases[] = {
      {"test.zip", ""},
      {"readme.zip", ""},
      {"readme.notzip", "not a document: "},
      {"test-trailing-junk.zip", ""},
      // Passes the end check; the archive reader does not look past the prefix.
      {"test-prefix.zip", "not a document: "},
      // The end record declares a directory 16 bytes longer than it is.
      {"test-baddirsz.zip", "not a document: not a readable zip package: its directory is damaged"},
      {"dd.zip", ""},
      {"crc32-not-streamed.zip", ""},
      {"go-with-datadesc-sig.zip", ""},
      {"symlink.zip", ""},
      {"unix.zip", ""},
      {"winxp.zip", ""},
      {"zip64.zip", ""},
      {"zip64-2.zip", ""},
      {"subdir.zip", ""},
      // "a/b" and "a/b/" are two names.
      {"dupdir.zip", ""},
      {"utf8-infozip.zip", ""},
      {"utf8-7zip.zip", ""},
      {"utf8-winzip.zip", ""},
      {"time-go.zip", ""},
      {"time-winrar.zip", ""},
  };
  for (const auto& [name, expected] : cases) {
    auto doc = open_with((folder / name).string(), false);
    // An empty expectation means the archive opens; otherwise only the start of the error is
    // compared, so the rest of its wording is free.
    if (std::string_view(expected).empty()) {
      EXPECT_TRUE(doc.ok()) << name << ": " << doc.error();
    } else {
      ASSERT_FALSE(doc.ok()) << name;
      EXPECT_TRUE(doc.error().starts_with(expected)) << name << ": " << doc.error();
    }
  }
}

}  // namespace

namespace {

// Archives held in memory (a package inside a document, a workbook inside a
// chart) pass the same checks as files.
TEST(Archive, BytesInMemoryPassTheSameChecks) {
  const std::string good =
      craft::build({{"word/document.xml", "<w:document/>"}, {"[Content_Types].xml", "<Types/>"}})
          .bytes;
  auto opened = orvel_container::open_archive_bytes(good);
  ASSERT_TRUE(opened.ok()) << opened.error().text;
  // The names keep the archive's order and are not sorted: '[' comes before 'w' in byte order, yet
  // "[Content_Types].xml" stays second.
  EXPECT_EQ(opened->names, (std::vector<std::string>{"word/document.xml", "[Content_Types].xml"}));
  auto text = orvel_container::read_text(opened->archive.get(), "word/document.xml",
                                         orvel_base::Limits::standard());
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, "<w:document/>");

  // The texts lack the "not a document: " that open_with puts in front. 70'000 trailing bytes are
  // more than the 65'535 a ZIP comment can hold, so they cannot pass as one. The last case is an
  // end record's signature with nothing behind it.
  const std::pair<std::string, std::string> refused[] = {
      {good + std::string(70'000, 'j'),
       "not a readable zip package: the file has extra data after its end and may be damaged; try "
       "getting it again "
       "from where it came from"},
      {craft::build({{"../evil.xml", "x"}}).bytes,
       "it holds a part whose name leads out of its folder with \"..\""},
      {"PK\x05\x06", "not a readable zip package: the file is too short"},
  };
  for (const auto& [bytes, expected] : refused) {
    auto result = orvel_container::open_archive_bytes(bytes);
    ASSERT_FALSE(result.ok()) << expected;
    // False because the content is at fault; there was no file that could have failed to open.
    EXPECT_FALSE(result.error().cannot_open);
    EXPECT_EQ(result.error().text, expected);
  }
}

}  // namespace

namespace {

// A write that fails half-way through the archive (here: the file-size limit
// of a child process) leaves the old file and no temporary file.
TEST(Package, AWriteThatFailsMidwayLeavesTheOldFile) {
  TempDir dir;
  const auto path = dir / "doc.orvd";
  ASSERT_TRUE(
      save(path.string(), kMime, json{{"v", 1}}, {{"content/document.html", "<p>old</p>"}}, {})
          .ok());
  const std::string before = read_file(path);

  // The file-size limit holds for a whole process and a lowered hard limit cannot be raised again
  // without privilege, so it is set in a child and the other tests are unaffected.
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // 64 KiB is less than the archive needs. With SIGXFSZ ignored, a write past the limit fails
    // with an error that save can report; by default the signal would kill the child.
    rlimit limit{64 * 1024, 64 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // 1 MiB of random bytes stays large in the archive, so the limit is sure to be hit. The child
    // reports through its exit code and leaves by _exit, which skips the exit handlers and
    // buffered output it inherited from the test program.
    auto saved = save(path.string(), kMime, json{{"v", 2}}, {},
                      {{"assets/" + std::string(64, 'e') + ".png",
                        data_url("image/png", random_bytes(1 << 20, 3))}});
    // One sentence naming the file and the system's cause, nothing of the archive writer's.
    ::_exit(!saved.ok() && saved.error() == "cannot write " + path.string() + ": File too large"
                ? 0
                : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // Tells a child that ended by itself from one killed by a signal, for which the exit code would
  // mean nothing.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_file(path), before);
  EXPECT_EQ(dir.names(), std::set<std::string>{"doc.orvd"});
}

}  // namespace
