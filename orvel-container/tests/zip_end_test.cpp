/*
 * Tests the check of a zip file's closing records, using archives built in memory and then damaged
 * one field at a time. Each case hands bytes to checked() through a memory source and compares the
 * error text, where an empty text means the file passed. Further tests count end signatures over
 * the whole file, read through a file descriptor, and feed in a source whose reads fail. Field
 * positions are written as offsets from the start of the end record, the locator or the Zip64
 * record.
 */
#include "zip_end.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "craft.hpp"
#include "temp_dir.hpp"

namespace {

using orvel_container::zip_end::checked;
using orvel_container::zip_end::MemorySource;

constexpr std::string_view kExtra =
    "the file has extra data after its end and may be damaged; try getting it again from where it "
    "came from";

// "" when the bytes pass, else the error text.
std::string check(const std::string& bytes) {
  MemorySource source(bytes);
  auto result = checked(source);
  return result ? "" : result.error().text;
}

std::string refused(std::string_view reason) {
  return "not a readable zip package: " + std::string(reason);
}

std::string empty_end_record() { return craft::build({}).bytes; }

// A Zip64 archive of one entry and where its records lie.
craft::Built zip64_archive() { return craft::build({{"a.txt", "alpha"}}, true); }

TEST(ZipEnd, RefusesEachBrokenEndAndPassesSoundOnes) {
  struct Case {
    std::string name;
    std::string bytes;
    std::string expected;  // "" passes
  };
  std::vector<Case> cases;
  const std::string sound = craft::small().bytes;

  // An end record takes at least 22 bytes, so 21 is the longest input that is too short by size
  // alone.
  cases.push_back({"21 bytes", std::string(21, '\0'), refused("the file is too short")});
  cases.push_back({"an empty end record", empty_end_record(), ""});
  cases.push_back({"a sound archive", sound, ""});
  {
    // The comment holds a second, complete end record that also ends the file.
    std::string inner = empty_end_record();
    // The outer record's comment length reaches the end of the file, and so does the inner record,
    // so neither can be preferred.
    cases.push_back({"two ends", craft::build({{"a", "b"}}, false, inner).bytes,
                     refused("two end-of-directory records both end the file")});
  }
  cases.push_back({"no end record", std::string(4096, 'x'),
                   refused("there is no end-of-directory record at its end")});
  cases.push_back({"100 bytes of junk after the end", sound + std::string(100, 'j'), ""});
  // A zip comment holds at most 65535 bytes, so this junk puts the end record farther from the end
  // of the file than any comment could.
  cases.push_back(
      {"64 KiB of junk after the end", sound + std::string(65536, 'j'), refused(kExtra)});
  {
    craft::Built b = craft::small();
    // The directory is neither where the record says nor right before it.
    craft::set32(b.bytes, b.end_pos + 16, b.dir_offset + 3);
    // Offset 16 holds the directory's start and 12 its size. Cutting the size by the same 3 keeps
    // their sum, so the range still ends at the end record, and counting back from there lands on
    // the same wrong byte. With the size left alone, counting back would find the real directory.
    craft::set32(b.bytes, b.end_pos + 12, b.dir_size - 3);
    cases.push_back({"junk and no directory", b.bytes + std::string(100, 'j'), refused(kExtra)});
    cases.push_back({"no directory where the end record says", b.bytes,
                     refused("its end record does not lead to a directory")});
  }
  {
    std::string fit = sound;
    fit.insert(0, std::string(3000, 'p'));  // offsets still count from the archive's own start
    // The recorded offset is now 3000 too small, so the directory is found by counting its size
    // back from the end record.
    cases.push_back({"data prepended", fit, ""});
  }
  {
    craft::Built b = craft::small();
    // 0xFFFF in the total entry count means that the real number is in a Zip64 record.
    craft::set16(b.bytes, b.end_pos + 10, 0xFFFF);
    cases.push_back({"a Zip64 marker without a locator", b.bytes,
                     refused("its end record asks for a Zip64 record that is not there")});
  }
  {
    craft::Built b = craft::small();
    // Offset 4 is this disk's number, which is 0 in a single-file archive.
    craft::set16(b.bytes, b.end_pos + 4, 1);
    cases.push_back({"a second disk", b.bytes, refused("it is split over several disks")});
    craft::Built c = craft::small();
    // Offset 8 counts the entries on this disk and must equal the total at 10; a difference gives
    // the same reason as a second disk.
    craft::set16(c.bytes, c.end_pos + 8, 2);
    cases.push_back(
        {"entry counts that differ", c.bytes, refused("it is split over several disks")});
    craft::Built d = craft::small();
    // With the offset unchanged, one more byte makes the directory overlap the end record.
    craft::set32(d.bytes, d.end_pos + 12, d.dir_size + 1);
    cases.push_back({"a directory past its end record", d.bytes,
                     refused("its directory runs past its end record")});
  }
  // The Zip64 path.
  {
    craft::Built b = zip64_archive();
    cases.push_back({"a sound Zip64 archive", b.bytes, ""});
    craft::Built wrong = zip64_archive();
    // The locator is the 20 bytes before the end record, with the Zip64 record's position at its
    // offset 8. A wrong position still passes, because the record is also looked for right before
    // the locator.
    craft::set64(wrong.bytes, wrong.end_pos - 20 + 8, 7);  // locator points elsewhere
    cases.push_back({"a locator pointing wrong, record right before it", wrong.bytes, ""});
    craft::Built disks = zip64_archive();
    // Offset 16 of the locator is the total number of disks.
    craft::set32(disks.bytes, disks.end_pos - 20 + 16, 2);
    cases.push_back(
        {"a locator counting two disks", disks.bytes, refused("it is split over several disks")});
    craft::Built lost = zip64_archive();
    // Overwrites the signature itself, so the record is recognised neither where the locator
    // points nor right before it.
    craft::set32(lost.bytes, lost.zip64_pos, 0x12345678);
    cases.push_back({"no Zip64 record at either place", lost.bytes,
                     refused("its Zip64 locator does not lead to a Zip64 record")});
    craft::Built small_size = zip64_archive();
    // The size field leaves out the first 12 bytes, so the fixed 56-byte record gives 44. That
    // makes 43 too small, and 45 reaches one byte into the locator.
    craft::set64(small_size.bytes, small_size.zip64_pos + 4, 43);
    cases.push_back({"a Zip64 record size below 44", small_size.bytes,
                     refused("its Zip64 record has a size that does not fit")});
    craft::Built big_size = zip64_archive();
    craft::set64(big_size.bytes, big_size.zip64_pos + 4, 45);
    cases.push_back({"a Zip64 record reaching past the locator", big_size.bytes,
                     refused("its Zip64 record has a size that does not fit")});
    craft::Built disk = zip64_archive();
    craft::set32(disk.bytes, disk.zip64_pos + 20, 1);
    cases.push_back({"a Zip64 directory on another disk", disk.bytes,
                     refused("it is split over several disks")});
    craft::Built overflow = zip64_archive();
    // The offset becomes 2^64 - 3, so adding a directory size of 3 or more wraps around to a small
    // number that could pass a plain comparison.
    craft::set64(overflow.bytes, overflow.zip64_pos + 48, ~std::uint64_t{0} - 2);
    cases.push_back({"a Zip64 directory that overflows", overflow.bytes,
                     refused("its directory does not fit")});
    craft::Built past = zip64_archive();
    craft::set64(past.bytes, past.zip64_pos + 40, past.dir_size + 1);
    cases.push_back({"a Zip64 directory past its record", past.bytes,
                     refused("its directory runs past the Zip64 record")});
    craft::Built nodir = zip64_archive();
    // Moves the start forward by 2 and cuts the size by 2, so the end still fits and only the
    // missing directory signature is left to find.
    craft::set64(nodir.bytes, nodir.zip64_pos + 48, nodir.dir_offset + 2);
    craft::set64(nodir.bytes, nodir.zip64_pos + 40, nodir.dir_size - 2);
    cases.push_back({"a Zip64 record leading to no directory", nodir.bytes,
                     refused("its Zip64 record does not lead to a directory")});
    // A locator with too little room before it for a Zip64 record.
    std::string tight;
    // Builds a bare 20-byte locator by hand: signature, disk, record position 0, one disk. Only 10
    // bytes come before it, while a Zip64 record needs 56. The empty end record asks for no Zip64
    // record, so the locator alone starts this path.
    craft::put32(tight, 0x07064B50);
    craft::put32(tight, 0);
    craft::put64(tight, 0);
    craft::put32(tight, 1);
    tight += empty_end_record();
    cases.push_back({"a Zip64 record that does not fit", std::string(10, 'x') + tight,
                     refused("its Zip64 record does not fit")});
    // In extra-data mode the later reason gives way to the extra-data text.
    cases.push_back(
        {"a Zip64 fault behind junk", lost.bytes + std::string(50, 'j'), refused(kExtra)});
  }

  for (const Case& c : cases) EXPECT_EQ(check(c.bytes), c.expected) << c.name;
}

// Signatures counted over the whole file: every "PK\5\6" counts, wherever it
// lies, and one across a chunk boundary counts once.
TEST(ZipEnd, CountsEndSignaturesAcrossTheWholeFile) {
  const std::string sig = "PK\x05\x06";
  // The count includes the archive's own end record: 128 puts 127 signatures in the data and
  // passes, 129 puts 128 there and is refused.
  auto with_signatures = [&](int count, bool straddle) {
    // Signatures inside a stored entry's data; the archive's own end makes one more.
    std::string data;
    if (straddle) {
      // The local header takes 30 bytes and the name "sigs" 4, so the signature starts 2 bytes
      // before the 1 MiB mark and is cut in half by it. Lowering count keeps the total the same.
      data.assign(1'048'576 - 2 - 30 - 4, 'd');  // after the local header and the name
      data += sig;
      --count;
    }
    for (int i = 0; i < count - 1; ++i) data += sig + "zz";
    return craft::build({{"sigs", data}}).bytes;
  };
  EXPECT_EQ(check(with_signatures(128, false)), "");
  EXPECT_EQ(check(with_signatures(129, false)),
            refused("it holds more than 128 end-of-directory records"));
  EXPECT_EQ(check(with_signatures(128, true)), "");
  EXPECT_EQ(check(with_signatures(129, true)),
            refused("it holds more than 128 end-of-directory records"));

  // Inside a deflated entry: deflate's stored blocks carry the bytes as they are.
  std::string raw;
  for (int i = 0; i < 200; ++i) raw += sig + "yy";
  // Level 0 stores without compressing, so all 200 signatures stay visible in the file although
  // the entry is marked as method 8. Size and checksum describe the unpacked data.
  craft::Entry deflated{"deflated", craft::deflate_raw(raw, 0), 8, raw.size(), craft::crc(raw)};
  EXPECT_EQ(check(craft::build({deflated}).bytes),
            refused("it holds more than 128 end-of-directory records"));
}

TEST(ZipEnd, FileSourceStaysAtTheStartAndPassesIoErrorsThrough) {
  TempDir dir;
  write_file(dir / "a.zip", craft::small().bytes);
  const int fd = ::open((dir / "a.zip").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  orvel_container::zip_end::FdSource source(fd);
  auto result = checked(source);
  EXPECT_TRUE(result.ok());
  // The check must leave the descriptor's position at 0, so that whoever reads from it next starts
  // at the beginning.
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 0);
  ::close(fd);

  class Failing final : public orvel_container::zip_end::Source {
   public:
    // 5000 bytes is enough to get past the length check, so the failure comes from read().
    orvel_base::Result<std::uint64_t> size() override { return std::uint64_t{5000}; }
    orvel_base::Result<std::size_t> read(std::uint64_t, void*, std::size_t) override {
      return orvel_base::fail("Input/output error");
    }
  } failing;
  auto io = checked(failing);
  ASSERT_FALSE(io.ok());
  // The refused flag separates a file that was judged bad from one that could not be read; the
  // read error's text arrives without the "not a readable zip package" prefix.
  EXPECT_FALSE(io.error().refused);
  EXPECT_EQ(io.error().text, "Input/output error");
}

}  // namespace
