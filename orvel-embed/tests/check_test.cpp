/*
 * Puts stored compound files, patched copies of them and ZIP packages built on the spot through
 * `check` and `compound_refusal`, and compares the finding or sentence. `ole` fixes the content
 * type to that of an OLE object, under which bytes of no known container are Unreadable; the tests
 * that need another type call `check` directly. `zip_of` builds a package from names and contents,
 * while entries that state their own size and checksum go to `craft::build`.
 */
#include "orvel_embed/check.h"

#include <gtest/gtest.h>

#include <optional>

#include "craft.hpp"
#include "fixture.h"

namespace {

// The failure's text, or nothing on success.
std::optional<std::string> refusal(const orvel_base::Status& status) {
  // Turns success into an empty optional, so one EXPECT_EQ can compare either outcome and print
  // the sentence when they differ.
  if (status) return std::nullopt;
  return status.error();
}

using orvel_embed::check;
using orvel_embed::EmbedFinding;
using orvel_embed::kOleObjectType;
using orvel_embed::Limits;

std::optional<EmbedFinding> ole(const std::string& bytes, std::size_t most = 2000) {
  return check(kOleObjectType, bytes, Limits{most});
}

TEST(Check, FindsWhatEachCompoundFileHolds) {
  struct Case {
    const char* file;
    std::optional<EmbedFinding> finding;
  };
  // The two damaged files differ in reach. The FAT loop lies in a stream that `check` has no need
  // to read, so nothing is found; the DIFAT loop makes the whole file unreadable.
  const std::vector<Case> cases = {
      {"streams-512.cfb", std::nullopt},
      {"streams-4096.cfb", std::nullopt},
      {"package-root.cfb", EmbedFinding::Packager},  // even with a Macros storage
      {"macros.cfb", EmbedFinding::ActiveContent},
      {"vba-project-cur.cfb", EmbedFinding::ActiveContent},
      {"boundsheet-macro.cfb", EmbedFinding::ActiveContent},
      {"boundsheet-plain.cfb", std::nullopt},
      {"filepass.cfb", EmbedFinding::Unreadable},  // FilePass comes before the macro sheet
      {"workbook-truncated.cfb", EmbedFinding::Packager},
      {"ole10native-package.cfb", EmbedFinding::Packager},
      {"ole10native-other.cfb", std::nullopt},
      {"self-linked-fat.cfb", std::nullopt},
      {"difat-loop.cfb", EmbedFinding::Unreadable},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ole(fixture::load(c.file)), c.finding) << c.file;
  }
}

TEST(Check, PackagedOle1DataIsAPackageUnlessItsNamesSayOtherwise) {
  // Without its CompObj stream, OLE 1.0 native data counts as a package.
  std::string b = fixture::load("ole10native-other.cfb");
  // Offset 48 gives the directory's first sector; adding 1 skips the header, which fills the space
  // of one 512-byte sector.
  const std::size_t dir = (fixture::get32(b, 48) + 1) * 512;
  for (std::size_t at = dir; at < b.size(); at += 128) {
    // Byte 66 of an entry is its type. Stream lookups pass over storages, so CompObj can no longer
    // be found. Four bytes are compared because Ole10Native begins with the same control character
    // and only the second letter tells them apart.
    if (b.compare(at, 4, "\x01\0C\0", 4) == 0) b[at + 66] = 1;  // CompObj: now a storage
  }
  EXPECT_EQ(ole(b), EmbedFinding::Packager);
  // A zero root class makes it one too.
  b = fixture::load("ole10native-other.cfb");
  // Bytes 80 to 95 of a directory entry are its class id, and the root is the directory's first
  // entry, so no search is needed. `dir` still holds because the same fixture was loaded again.
  b.replace(dir + 80, 16, std::string(16, '\0'));
  EXPECT_EQ(ole(b), EmbedFinding::Packager);
}

TEST(Check, JudgesBytesByTheirSignatureAndTheContentType) {
  // The bytes are empty here: the content type alone decides, before any signature is looked at.
  EXPECT_EQ(check("application/vnd.ms-Excel.sheet.MACROENABLED.12", "", Limits{}),
            EmbedFinding::ActiveContent);
  // Three bytes are one too few for the ZIP signature, so they count as neither container. This
  // type lets them pass, while the OLE object type below makes the same bytes Unreadable.
  EXPECT_EQ(check("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
                  std::string("PK\x03", 3), Limits{}),
            std::nullopt);
  EXPECT_EQ(check("image/png", "\x89PNG\r\n\x1A\n", Limits{}), std::nullopt);
  // For an OLE object, bytes that are neither a compound file nor a ZIP
  // package cannot be checked.
  EXPECT_EQ(ole(std::string("PK\x03", 3)), EmbedFinding::Unreadable);
  EXPECT_EQ(ole("plain text"), EmbedFinding::Unreadable);
  EXPECT_EQ(ole(""), EmbedFinding::Unreadable);
  // The OLE object type is also recognised in capitals, since both sides are put in lower case
  // before they are compared.
  EXPECT_EQ(check("APPLICATION/VND.OPENXMLFORMATS-OFFICEDOCUMENT.OLEOBJECT", "x", Limits{}),
            EmbedFinding::Unreadable);
}

std::string zip_of(const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<craft::Entry> entries;
  for (const auto& [name, data] : files) entries.emplace_back(name, data);
  return craft::build(entries).bytes;
}

TEST(Check, FindsActiveContentInZipPackagesByEntryName) {
  struct Case {
    const char* name;
    std::optional<EmbedFinding> finding;
  };
  const std::vector<Case> cases = {
      {"xl/vbaProject.bin", EmbedFinding::ActiveContent},
      {"word/vbaData.xml", EmbedFinding::ActiveContent},
      {"word/activeX/activeX1.xml", EmbedFinding::ActiveContent},
      {"xl/macrosheets/sheet1.xml", EmbedFinding::ActiveContent},
      {"XL/MacroSheets/Sheet1.xml", EmbedFinding::ActiveContent},
      {"activex/x.xml", std::nullopt},  // no slash before activex
      {"xl/worksheets/sheet1.xml", std::nullopt},
  };
  for (const Case& c : cases) {
    // The first entry is harmless, so a finding can only come from the name under test. The
    // content "x" plays no part, as names outside an embeddings folder are judged without
    // inflating their data.
    const std::string zip = zip_of({{"[Content_Types].xml", "<Types/>"}, {c.name, "x"}});
    EXPECT_EQ(ole(zip), c.finding) << c.name;
  }
}

TEST(Check, HoldsZipPackagesToTheEntryLimitAndTheirOwnStructure) {
  std::vector<std::pair<std::string, std::string>> files;
  // Names run from f0 to f2000, one entry over the default limit. Taking one away leaves exactly
  // 2,000, which is still allowed.
  for (int i = 0; i < 2001; ++i) files.emplace_back("f" + std::to_string(i), "");
  EXPECT_EQ(ole(zip_of(files)), EmbedFinding::Unreadable);
  files.pop_back();
  EXPECT_EQ(ole(zip_of(files)), std::nullopt);

  const std::string sound = zip_of({{"a.xml", "<a/>"}, {"b.xml", "<b/>"}});
  EXPECT_EQ(ole(sound), std::nullopt);
  // Cut short: the end record is gone.
  EXPECT_EQ(ole(sound.substr(0, sound.size() - 10)), EmbedFinding::Unreadable);
  // The second entry's local header is not where the directory says.
  std::string moved = sound;
  // The search starts at 4 to pass the first entry's header, which is at the very start of the
  // package.
  const std::size_t second = moved.find("PK\x03\x04", 4);
  // Spoils the signature of the second local header and leaves the directory and the end record as
  // they were, so only a comparison of the two can notice.
  moved[second + 2] = 'X';
  EXPECT_EQ(ole(moved), EmbedFinding::Unreadable);
}

TEST(Check, ChecksCompoundFilesInAZipPackagesEmbeddingsFolder) {
  struct Case {
    const char* what;
    std::string name;
    std::string data;
    std::optional<EmbedFinding> finding;
  };
  // The Package object serves both as a finding and, from other folders, as none: the path alone
  // decides whether it is opened. The macro sheet case also covers a capital ".BIN" and an
  // embeddings folder at the top of the package.
  const std::vector<Case> cases = {
      {"a plain OLE object", "xl/embeddings/oleObject1.bin", fixture::load("streams-512.cfb"),
       std::nullopt},
      {"a Package object", "xl/embeddings/oleObject1.bin", fixture::load("package-root.cfb"),
       EmbedFinding::Packager},
      {"a macro sheet", "embeddings/oleObject2.BIN", fixture::load("boundsheet-macro.cfb"),
       EmbedFinding::ActiveContent},
      {"not a compound file", "xl/embeddings/oleObject1.bin", "not a compound file",
       EmbedFinding::Unreadable},
      {"outside an embeddings folder", "xl/media/oleObject1.bin", fixture::load("package-root.cfb"),
       std::nullopt},
      {"a folder merely ending in embeddings", "xl/myembeddings/o.bin",
       fixture::load("package-root.cfb"), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ole(zip_of({{"[Content_Types].xml", "<Types/>"}, {c.name, c.data}})), c.finding)
        << c.what;
  }
  // One level deep only: a ZIP package inside the package is not opened.
  const std::string inner = zip_of({{"xl/vbaProject.bin", "x"}});
  EXPECT_EQ(ole(zip_of({{"xl/embeddings/Workbook1.xlsx", inner}})), std::nullopt);
}

TEST(Check, RefusesEmbeddedObjectsTooLargeToCheck) {
  std::uint32_t crc = 0;
  const std::uint64_t size = orvel_embed::kInnerObjectLimit + 1;
  const std::string packed = craft::deflate_zeros(size, crc);
  // Method 8 is deflate: `packed` holds the compressed bytes, while `size` states the length they
  // inflate to.
  craft::Built big = craft::build({{"xl/embeddings/oleObject1.bin", packed, 8, size, crc}});
  EXPECT_EQ(ole(big.bytes), EmbedFinding::Unreadable);
  // Five objects of 15 MiB each, together past the budget for one package.
  const std::uint64_t part = 15u << 20;
  const std::string each = craft::deflate_zeros(part, crc);
  std::vector<craft::Entry> entries;
  for (int i = 0; i < 5; ++i) {
    entries.emplace_back("xl/embeddings/o" + std::to_string(i) + ".bin", each, 8, part, crc);
  }
  EXPECT_EQ(ole(craft::build(entries).bytes), EmbedFinding::Unreadable);
}

TEST(CompoundRefusal, NamesEncryptedAndOlderWordFiles) {
  EXPECT_EQ(refusal(orvel_embed::compound_refusal(fixture::load("streams-512.cfb"))), std::nullopt);
  EXPECT_EQ(refusal(orvel_embed::compound_refusal("PK\x03\x04")), std::nullopt);
  // Renaming the Small stream gives each kind its sentence.
  for (const auto& [name, sentence] :
       {std::pair{std::u16string(u"EncryptedPackage"), orvel_embed::kEncryptedSentence},
        std::pair{std::u16string(u"WordDocument"), orvel_embed::kOlderWordSentence}}) {
    // Loaded afresh for each name, because the search below looks for an entry still called Small.
    std::string b = fixture::load("streams-512.cfb");
    const std::size_t dir = (fixture::get32(b, 48) + 1) * 512;
    for (std::size_t at = dir;; at += 128) {
      if (b.compare(at, 10, "S\0m\0a\0l\0l\0", 10) == 0) {
        // Both names are longer than "Small", so they cover it completely, and at 16 and 12
        // characters they fit the 64-byte name field with room for the terminator.
        for (std::size_t i = 0; i < name.size(); ++i) fixture::set16(b, at + 2 * i, name[i]);
        // The stored length counts bytes and includes the terminator: 34 for "EncryptedPackage"
        // and 26 for "WordDocument". Left alone, it would still describe a name of five letters.
        fixture::set16(b, at + 64, static_cast<std::uint32_t>(2 * name.size() + 2));
        break;
      }
    }
    EXPECT_EQ(refusal(orvel_embed::compound_refusal(b)), std::string(sentence));
  }
}

}  // namespace
