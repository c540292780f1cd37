/*
 * Runs the compound-file reader over stored fixtures, over copies with patched bytes and over one
 * file built by hand, then feeds `comp_obj_names` streams put together from their fields. Offsets
 * into the files follow the [MS-CFB] header and its 128-byte directory entries; sector `n` begins
 * at (n + 1) × the sector size, since the header takes the first sector's place. A `Cfb` is a
 * view, so each test keeps the string it was read from in a variable that outlives it, and patches
 * the string before the read whose result it tests.
 */
#include "orvel_embed/cfb.h"

#include <gtest/gtest.h>

#include "fixture.h"

namespace {

using orvel_embed::cfb::Cfb;
using orvel_embed::cfb::comp_obj_names;
using orvel_embed::cfb::Entry;

// Compares names exactly and takes entries of any type, unlike `find_stream`, so it also finds
// storages. The pointer leads into `f`'s own entries and is good only while `f` lives; null when
// no name matches.
const Entry* entry_named(const Cfb& f, std::string_view name) {
  for (const Entry& e : f.entries()) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

// The fixture's streams, in either sector size: one just below the mini
// stream cutoff, one at it, one inside a storage and an empty one.
TEST(Cfb, ReadsStreamsOnBothSidesOfTheCutoffInBothSectorSizes) {
  for (const char* file : {"streams-512.cfb", "streams-4096.cfb"}) {
    SCOPED_TRACE(file);
    const std::string bytes = fixture::load(file);
    const auto f = Cfb::read(bytes);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->sector_size(), std::string(file) == "streams-512.cfb" ? 512u : 4096u);
    EXPECT_EQ(f->stream("Small", 1 << 20), fixture::pattern(4095, 1));
    EXPECT_EQ(f->stream("Big", 1 << 20), fixture::pattern(4096, 2));
    EXPECT_EQ(f->stream("Inner", 1 << 20), fixture::pattern(100, 3));
    // A limit of 0 still admits an empty stream, and the result is an empty string, not an absent
    // one.
    EXPECT_EQ(f->stream("Empty", 0), std::string());
    // Names compare without regard to ASCII case, but only whole names of
    // the same length and only stream entries: "Sub" is a storage.
    EXPECT_EQ(f->stream("SMALL", 1 << 20), fixture::pattern(4095, 1));
    EXPECT_FALSE(f->stream("Smal", 1 << 20));
    EXPECT_FALSE(f->stream("Sub", 1 << 20));
    EXPECT_FALSE(f->stream("Missing", 1 << 20));
    // Larger than allowed, by one byte.
    EXPECT_FALSE(f->stream("Big", 4095));
    EXPECT_TRUE(f->stream("Big", 4096));
    // The first root entry gives the class: Equation 3.0's.
    const orvel_embed::ClassId equation = {0x02, 0xCE, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                           0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
    EXPECT_EQ(f->root_class(), equation);
    EXPECT_EQ(orvel_embed::class_id(bytes), equation);
    EXPECT_EQ(f->entries().front().type, 5);
    EXPECT_EQ(entry_named(*f, "Sub")->type, 1);
  }
}

// Each case changes a sound file in one respect where it can, so that a refusal points to the
// field named in `what`. Cases that stay readable mark the other side of a limit.
TEST(Cfb, RefusesBrokenHeaders) {
  const std::string sound = fixture::load("streams-512.cfb");
  struct Case {
    const char* what;
    std::string bytes;
    bool readable;
  };
  std::vector<Case> cases;
  cases.push_back({"511 bytes", sound.substr(0, 511), false});
  {
    // A sound header whose directory chain is empty: no root entry.
    std::string b = sound.substr(0, 512);
    // Offset 48 holds the directory's first sector and 60 the mini FAT's; 0xFFFFFFFE ends a chain.
    // Both are emptied because the file now stops after its header, so neither may point to a
    // sector.
    fixture::set32(b, 48, 0xFFFFFFFE);
    fixture::set32(b, 60, 0xFFFFFFFE);
    cases.push_back({"512 bytes, empty directory", b, false});
  }
  auto patched16 = [&](std::size_t at, std::uint32_t v) {
    std::string b = sound;
    fixture::set16(b, at, v);
    return b;
  };
  cases.push_back({"byte order 0xFEFF", patched16(28, 0xFEFF), false});
  // Shift 10 would mean sectors of 1,024 bytes. The fixtures that read have shifts 9 and 12, for
  // 512 and 4,096 bytes.
  cases.push_back({"sector shift 10", patched16(30, 10), false});
  // A mini sector shift of 5 would give 32-byte mini sectors; the format fixes it at 6, for 64
  // bytes, whatever the sector size.
  cases.push_back({"mini sector shift 5", patched16(32, 5), false});
  {
    std::string b = fixture::load("streams-4096.cfb");
    fixture::set16(b, 32, 5);
    cases.push_back({"sector shift 12, mini sector shift 5", b, false});
  }
  {
    // 11,264 bytes of 512: a bound of 22 sectors.
    std::string b = sound;
    // Offset 44 is the header's count of FAT sectors. The bound is (11,264 - 512) ÷ 512 + 1 = 22,
    // so 23 is refused for its size alone.
    fixture::set32(b, 44, 23);
    cases.push_back({"23 FAT sectors in 22", b, false});
    fixture::set32(b, 44, 22);
    cases.push_back({"22 FAT sectors in 22 (the header lists one)", b, true});
  }
  {
    // The directory's first sector lies past the end of the file.
    std::string b = sound;
    // Sector 21 would begin at 22 × 512 = 11,264, exactly the file's length, so it is the first
    // sector number with no bytes behind it.
    fixture::set32(b, 48, 21);
    cases.push_back({"directory past the end", b, false});
  }
  cases.push_back({"a DIFAT sector that links to itself", fixture::load("difat-loop.cfb"), false});
  for (const Case& c : cases) {
    EXPECT_EQ(Cfb::read(c.bytes).has_value(), c.readable) << c.what;
  }
  EXPECT_FALSE(orvel_embed::class_id(sound.substr(0, 7)));
  // The last signature byte is E0 in place of E1. `class_id` tests the signature itself, while
  // `Cfb::read` leaves that to its callers.
  EXPECT_FALSE(orvel_embed::class_id("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE0" + sound.substr(8)));
}

TEST(Cfb, SkipsFreeDifatSlotsAndKeepsTheOrderOfTheUsedOnes) {
  std::string b = fixture::load("streams-512.cfb");
  const std::uint32_t fat = fixture::get32(b, 76);
  const std::uint32_t other = fat + 1;  // any sector will do for the second slot
  // The header's DIFAT slots start at offset 76, four bytes each. Slots 0 and 2 are made free and
  // slots 1 and 3 used, so a reader that stopped at the first free slot would find no FAT at all.
  fixture::set32(b, 76, 0xFFFFFFFF);
  fixture::set32(b, 80, fat);
  fixture::set32(b, 84, 0xFFFFFFFF);
  fixture::set32(b, 88, other);
  // The FAT sector count has to agree with the two slots now in use.
  fixture::set32(b, 44, 2);
  const auto f = Cfb::read(b);
  ASSERT_TRUE(f);
  // Two sectors of 512 bytes hold 128 four-byte entries each, so the second sector's table begins
  // at index 128.
  ASSERT_EQ(f->fat().size(), 256u);
  // The FAT sector's table first, then the other sector's bytes.
  EXPECT_EQ(f->fat()[0], fixture::get32(b, (fat + 1) * 512));
  EXPECT_EQ(f->fat()[128], fixture::get32(b, (other + 1) * 512));
  EXPECT_EQ(f->stream("Big", 1 << 20), fixture::pattern(4096, 2));
}

TEST(Cfb, BoundsEveryChain) {
  const std::string bytes = fixture::load("streams-512.cfb");
  const auto f = Cfb::read(bytes);
  ASSERT_TRUE(f);
  ASSERT_EQ(f->sector_bound(), 22u);
  // A 512-byte sector holds eight mini sectors of 64 bytes, so a mini chain may be eight times as
  // long as the sector bound: 176 links.
  const std::size_t most = 22 * 8;
  // A straight chain of exactly the bound is read; one more is a loop.
  for (const std::size_t length : {most, most + 1}) {
    std::vector<std::uint32_t> table(length);
    // Each slot links to the next one, so the chain visits every slot once and its length is the
    // table's.
    for (std::size_t i = 0; i < length; ++i) table[i] = static_cast<std::uint32_t>(i + 1);
    table.back() = 0xFFFFFFFE;
    const auto chain = f->chain(table, 0);
    EXPECT_EQ(chain.has_value(), length == most) << length;
  }
  const std::vector<std::uint32_t> table = {1, 7, 0xFFFFFFFE};
  EXPECT_EQ(f->chain(table, 0xFFFFFFFA), std::vector<std::uint32_t>{});
  // Slot 1 links to 7, but the table has three slots. Slot 2 holds the end mark, so a chain that
  // starts there is just sector 2.
  EXPECT_EQ(f->chain(table, 1), std::nullopt) << "a link past the end of the table";
  EXPECT_EQ(f->chain(table, 2), std::vector<std::uint32_t>{2});

  // A FAT in which a stream's sector links to itself: the file reads, the
  // stream does not.
  const std::string looped = fixture::load("self-linked-fat.cfb");
  const auto g = Cfb::read(looped);
  ASSERT_TRUE(g);
  EXPECT_FALSE(g->stream("Big", 1 << 20));
  // A bad chain costs only the streams that use it; the rest of the file stays readable.
  EXPECT_EQ(g->stream("Small", 1 << 20), fixture::pattern(4095, 1));
}

TEST(Cfb, KeepsOnlyWholeEntriesOfACutDirectorySector) {
  // Header, a FAT sector, and a directory sector cut after one and a half
  // entries.
  std::string b(512 + 512 + 192, '\0');
  b.replace(0, 8, orvel_embed::cfb::kSignature);
  fixture::set16(b, 28, 0xFFFE);
  // Shifts 9 and 6 give sectors of 512 bytes and mini sectors of 64.
  fixture::set16(b, 30, 9);
  fixture::set16(b, 32, 6);
  fixture::set32(b, 44, 1);
  fixture::set32(b, 48, 1);
  fixture::set32(b, 56, 4096);
  fixture::set32(b, 60, 0xFFFFFFFE);
  fixture::set32(b, 68, 0xFFFFFFFE);
  // The header has room for 109 DIFAT slots. The first names sector 0 as the FAT; the others must
  // be marked free, because a zero would name sector 0 again.
  for (std::size_t i = 0; i < 109; ++i) fixture::set32(b, 76 + 4 * i, i == 0 ? 0 : 0xFFFFFFFF);
  for (std::size_t i = 0; i < 128; ++i) fixture::set32(b, 512 + 4 * i, 0xFFFFFFFF);
  // FAT slot 0 marks its own sector as part of the FAT; slot 1 ends the directory's chain after
  // one sector.
  fixture::set32(b, 512, 0xFFFFFFFD);
  fixture::set32(b, 516, 0xFFFFFFFE);
  const std::size_t dir = 1024;
  const std::u16string root = u"Root Entry";
  for (std::size_t i = 0; i < root.size(); ++i) fixture::set16(b, dir + 2 * i, root[i]);
  // The name's length in bytes with its terminator: (10 + 1) × 2 = 22.
  fixture::set16(b, dir + 64, 22);
  b[dir + 66] = 5;
  fixture::set32(b, dir + 116, 0xFFFFFFFE);
  b[dir + 128 + 66] = 2;  // the half entry
  const auto f = Cfb::read(b);
  ASSERT_TRUE(f);
  ASSERT_EQ(f->entries().size(), 1u);
  EXPECT_EQ(f->entries()[0].name, "Root Entry");
}

TEST(Cfb, ReadsSizesAsTheSectorSizeAllows) {
  // In a file of 512-byte sectors only the low 32 bits of a size count.
  std::string small = fixture::load("streams-512.cfb");
  std::string large = fixture::load("streams-4096.cfb");
  for (std::string* b : {&small, &large}) {
    const auto f = Cfb::read(*b);
    ASSERT_TRUE(f);
    const Entry* big = entry_named(*f, "Big");
    const std::size_t dir = (fixture::get32(*b, 48) + 1) * f->sector_size();
    for (std::size_t at = dir;; at += 128) {
      if (fixture::get32(*b, at + 116) == big->start && b->compare(at, 6, "B\0i\0g\0", 6) == 0) {
        // Byte 124 begins the high half of the 64-bit size at 120. A 1 there adds 2^32, so 4,096
        // becomes 0x100001000 wherever the high half counts.
        fixture::set32(*b, at + 124, 1);
        break;
      }
    }
  }
  const auto f = Cfb::read(small);
  EXPECT_EQ(entry_named(*f, "Big")->size, 4096u);
  EXPECT_EQ(f->stream("Big", 1 << 20), fixture::pattern(4096, 2));
  const auto g = Cfb::read(large);
  EXPECT_EQ(entry_named(*g, "Big")->size, 0x100001000u);
  // The limit of 2^40 lies above the stated size, so it is not what refuses the stream.
  EXPECT_FALSE(g->stream("Big", std::uint64_t{1} << 40)) << "the stream cannot reach its size";
}

TEST(Cfb, DecodesEntryNamesFromUtf16) {
  std::string b = fixture::load("streams-512.cfb");
  const std::size_t dir = (fixture::get32(b, 48) + 1) * 512;
  for (std::size_t at = dir;; at += 128) {
    // The explicit length of 10 is needed because the UTF-16 name has a NUL after each letter;
    // without it the comparison would take "S" alone.
    if (b.compare(at, 10, "S\0m\0a\0l\0l\0", 10) == 0) {
      fixture::set16(b, at, 0xD800);    // a lone high surrogate
      fixture::set16(b, at + 2, 0xE9);  // é
      break;
    }
  }
  const auto f = Cfb::read(b);
  ASSERT_TRUE(f);
  // Only the first two letters were replaced, so "all" remains. The literal is split before it, as
  // the `a` would otherwise be read as a further digit of `\xA9`.
  EXPECT_TRUE(entry_named(*f,
                          "\xEF\xBF\xBD\xC3\xA9"
                          "all"));
}

std::string le32(std::uint32_t v) {
  std::string out(4, '\0');
  fixture::set32(out, 0, v);
  return out;
}

TEST(CompObj, ReadsTheUserTypeAndProgramId) {
  const std::string head(28, '\x01');
  // The length 9 counts seven letters and two NULs, and the name expected is plain "Package": the
  // padding does not reach the result. The string needs its explicit length to keep those NULs.
  const std::string user = le32(9) + std::string("Package\0\0", 9);
  struct Case {
    const char* what;
    std::string stream;
    std::optional<std::pair<std::string, std::string>> names;
  };
  // After the user type comes a clipboard marker: 0 for none, 0xFFFFFFFE for a four-byte format
  // number, otherwise the length of a name. The 31 zero bytes fall one short of the 28-byte header
  // and the first length.
  const std::vector<Case> cases = {
      {"no clipboard format", head + user + le32(0) + le32(8) + std::string("Package\0", 8),
       std::pair<std::string, std::string>{"Package", "Package"}},
      {"a named clipboard format",
       head + user + le32(5) + "Embed" + le32(11) + std::string("Equation.3\0", 11),
       std::pair<std::string, std::string>{"Package", "Equation.3"}},
      {"a numbered clipboard format", head + user + le32(0xFFFFFFFE) + le32(3) + le32(2) + "ab",
       std::pair<std::string, std::string>{"Package", "ab"}},
      {"ends after the clipboard format", head + user + le32(0),
       std::pair<std::string, std::string>{"Package", ""}},
      {"bytes above 0x7F are Latin-1", head + le32(2) + std::string("\xE9\0", 2) + le32(0),
       std::pair<std::string, std::string>{"\xC3\xA9", ""}},
      {"the program id runs past the end", head + user + le32(0) + le32(9) + "Package", {}},
      {"a length without its bytes", head + user + le32(0) + "\x01\x00", {}},
      {"the user type runs past the end", head + le32(40) + "Package", {}},
      {"the clipboard name runs past the end", head + user + le32(10) + "Emb", {}},
      {"31 bytes", std::string(31, '\0'), {}},
  };
  for (const Case& c : cases) {
    const auto names = comp_obj_names(c.stream);
    // An assertion, not an expectation, because the lines below dereference `c.names` whenever
    // `names` is present.
    ASSERT_EQ(names.has_value(), c.names.has_value()) << c.what;
    if (names) {
      EXPECT_EQ(names->user_type, c.names->first) << c.what;
      EXPECT_EQ(names->program_id, c.names->second) << c.what;
    }
  }
}

}  // namespace
