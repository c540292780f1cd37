/*
 * Exercises the size limits, the refusal sentences and the bounded ZIP reads against archives made
 * in memory. Limits, ratio_exceeded, size_text and Refusal are first checked alone, then
 * check_package and read_part run on bytes from craft::build, which can declare sizes, checksums
 * and methods that do not match the data. open_bytes turns such bytes into an archive handle
 * without copying them, so each test keeps its string alive for as long as it uses the handle.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include "craft.hpp"
#include "zip_handle.hpp"
#include "zip_read.hpp"

namespace {

using orvel_base::Limits;
using orvel_base::Refusal;
using orvel_base::size_text;

// Opens crafted bytes with libzip; the bytes must outlive the archive.
orvel_container::ZipArchive open_bytes(const std::string& bytes) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer, which belongs to the caller's string.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  // libzip takes over the source only when the open succeeds; after a failure it still belongs to
  // this function and would leak.
  if (!archive) zip_source_free(source);
  zip_error_fini(&error);
  return orvel_container::ZipArchive(archive);
}

// The expected values pin how a name picks its limit: "image1.PNG" shows that case does not
// matter, "oleObject1.bin" that a folder can decide without a known picture extension, and "png"
// that a name without a dot is treated like its extension.
TEST(Limits, EntryLimitsFollowFoldersAndExtensions) {
  const Limits& set = Limits::standard();
  EXPECT_EQ(set.limit_for("word/media/image1.PNG"), set.media_limit);
  EXPECT_EQ(set.limit_for("xl/embeddings/oleObject1.bin"), set.media_limit);
  EXPECT_EQ(set.limit_for("assets/a1b2.png"), set.media_limit);
  EXPECT_EQ(set.limit_for("content/document.html"), set.part_limit);
  EXPECT_EQ(set.limit_for("png"), set.media_limit);
  EXPECT_EQ(set.limit_for("word/fonts/font1.odttf"), set.media_limit);

  Limits custom = Limits::opening();
  // One override is a full part name and the other an ending; "_rels/.rels" gets 20 through the
  // ending.
  custom.overrides = {{"word/document.xml", 10}, {".rels", 20}};
  EXPECT_EQ(custom.limit_for("word/document.xml"), 10u);
  EXPECT_EQ(custom.limit_for("_rels/.rels"), 20u);
}

TEST(Limits, RatioAndSizeText) {
  const Limits& set = Limits::standard();
  EXPECT_FALSE(orvel_base::ratio_exceeded(set, 1, 1'048'576));  // at the floor, any ratio
  // The ratio is cut to a whole number before it is compared with 200: 2'000'000 / 9'999 is
  // slightly over 200 and passes, while 2'000'000 / 9'900 is about 202 and is refused. A packed
  // size of 0 above the floor counts as exceeded instead of dividing by zero.
  EXPECT_FALSE(orvel_base::ratio_exceeded(set, 9'999, 2'000'000));
  EXPECT_TRUE(orvel_base::ratio_exceeded(set, 9'900, 2'000'000));
  EXPECT_TRUE(orvel_base::ratio_exceeded(set, 0, 2'000'000));

  // KB and MB round up, so 1'025 bytes read as 2 KB. The unit is picked before rounding, which is
  // why 1'048'575 shows as 1024 KB and not 1 MB. GB carries one decimal.
  const std::pair<std::uint64_t, const char*> sizes[] = {{0, "0 bytes"},
                                                         {1, "1 bytes"},
                                                         {1'023, "1023 bytes"},
                                                         {1'024, "1 KB"},
                                                         {1'025, "2 KB"},
                                                         {1'048'575, "1024 KB"},
                                                         {536'870'912, "512 MB"},
                                                         {1'073'741'824, "1.0 GB"},
                                                         {8'589'934'592, "8.0 GB"},
                                                         {9'000'000'000, "8.4 GB"}};
  for (const auto& [bytes, text] : sizes) EXPECT_EQ(size_text(bytes), text) << bytes;
}

TEST(Refusal, Sentences) {
  EXPECT_EQ(Refusal::too_many_parts(20001, 20000).sentence(),
            "The file has 20001 parts; the most it may have is 20000.");
  // 600'000'000 / 1'048'576 is about 572.2, rounded up to 573.
  EXPECT_EQ(Refusal::total_too_large(600'000'000, 536'870'912).sentence(),
            "The file unpacks to 573 MB (the limit is 512 MB).");
  // Without a size the sentence says "more than" the limit, the form read_part needs when it stops
  // early.
  EXPECT_EQ(Refusal::part_too_large("a.txt", 536'870'912, std::nullopt).sentence(),
            "The part a.txt unpacks to more than 512 MB (the limit is 512 MB).");
  EXPECT_EQ(Refusal::ratio_too_high("x.xml", 9'900, 2'000'000, 200).sentence(),
            "The part x.xml is 10 KB packed and 2 MB unpacked, more than 200 to 1.");
  EXPECT_EQ(Refusal::missing("word/document.xml").sentence(),
            "The part word/document.xml is not in the file.");
  EXPECT_EQ(Refusal::unreadable("a", "not valid UTF-8").sentence(),
            "The part a cannot be read (not valid UTF-8).");
  EXPECT_EQ(Refusal::not_zip("bad").sentence(), "The file is not a readable zip archive (bad).");
}

TEST(CheckPackage, CountsPartsRatiosAndTotalsFromDeclaredSizes) {
  {
    std::vector<craft::Entry> entries;
    // Empty parts keep size, ratio and total out of play, so only the count can refuse.
    for (int i = 0; i < 20000; ++i) entries.emplace_back("p" + std::to_string(i), "");
    const std::string at_limit = craft::build(entries).bytes;
    entries.emplace_back("one-more", "");
    const std::string over = craft::build(entries).bytes;
    auto a = open_bytes(at_limit);
    ASSERT_TRUE(a);
    EXPECT_FALSE(orvel_container::check_package(a.get(), Limits::standard()));
    auto b = open_bytes(over);
    ASSERT_TRUE(b);
    auto refusal = orvel_container::check_package(b.get(), Limits::standard());
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->sentence(), "The file has 20001 parts; the most it may have is 20000.");
  }
  {
    // Declared sizes only: the packed bytes are never inflated.
    const std::string passes =
        craft::build({{"x.xml", std::string(9'999, 'z'), 8, 2'000'000, 0}}).bytes;
    // The run of 'z' is no deflate stream, yet the entry is marked as deflated with 2'000'000
    // bytes. Both archives can be judged only because check_package opens entries without reading
    // them; the 99 bytes between them move the ratio from 200 to 202.
    const std::string refused =
        craft::build({{"x.xml", std::string(9'900, 'z'), 8, 2'000'000, 0}}).bytes;
    auto a = open_bytes(passes);
    EXPECT_FALSE(orvel_container::check_package(a.get(), Limits::standard()));
    auto b = open_bytes(refused);
    auto refusal = orvel_container::check_package(b.get(), Limits::standard());
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->sentence(),
              "The part x.xml is 10 KB packed and 2 MB unpacked, more than 200 to 1.");
  }
  {
    // Each part is 60 bytes and fits alone. The sum passes 100 at the second part, and the refusal
    // carries 120.
    Limits small = Limits::standard();
    small.total_limit = 100;
    const std::string bytes =
        craft::build({{"a.txt", std::string(60, 'a')}, {"b.txt", std::string(60, 'b')}}).bytes;
    auto a = open_bytes(bytes);
    auto refusal = orvel_container::check_package(a.get(), small);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->kind, Refusal::Kind::TotalTooLarge);
    EXPECT_EQ(refusal->size, 120u);
  }
}

TEST(ReadPart, StopsOneBytePastTheLimitWhateverTheEntryDeclares) {
  Limits small = Limits::standard();
  small.part_limit = 1000;
  // A part at or under the floor is let through at any ratio, so the highest possible floor leaves
  // the size limit as the only thing that can refuse.
  small.ratio_floor = ~std::uint64_t{0};
  const std::string content(5000, 'q');
  // Declares 100 bytes and unpacks to 5000.
  const std::string lying =
      craft::build({{"liar.txt", craft::deflate_raw(content), 8, 100, craft::crc(content)}}).bytes;
  auto archive = open_bytes(lying);
  ASSERT_TRUE(archive);
  auto read = orvel_container::read_part(archive.get(), "liar.txt", small);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().kind, Refusal::Kind::PartTooLarge);
  // No size is given, because reading ended at 1001 bytes and never learned of the 5000.
  EXPECT_FALSE(read.error().size.has_value());
  EXPECT_EQ(read.error().sentence(),
            "The part liar.txt unpacks to more than 1000 bytes (the limit is 1000 bytes).");

  // The capped read itself never hands back more than cap + 1 bytes.
  auto capped = orvel_container::read_capped(archive.get(), 0, 1000, 100);
  // The reserve of 100 is only a starting size: the buffer grows past it, and the loop ends at cap
  // + 1, here 1001.
  ASSERT_TRUE(capped.ok());
  EXPECT_EQ(capped->size(), 1001u);
}

TEST(ReadPart, MissingUnreadableAndText) {
  const std::string bytes = craft::build({{"good.txt", "fine"}, {"bad.txt", "\xff\xfe"}}).bytes;
  auto archive = open_bytes(bytes);
  ASSERT_TRUE(archive);
  const Limits& set = Limits::standard();
  auto missing = orvel_container::read_part(archive.get(), "nope.xml", set);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().sentence(), "The part nope.xml is not in the file.");
  auto text = orvel_container::read_text(archive.get(), "good.txt", set);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, "fine");
  // The two bytes read without error; it is the UTF-8 check in read_text that turns them down.
  auto bad = orvel_container::read_text(archive.get(), "bad.txt", set);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().sentence(), "The part bad.txt cannot be read (not valid UTF-8).");
}

// The archive reader's faults reach the person in words of their own.
TEST(ReadPart, DamagedLockedAndStrangelyPackedPartsAreSaidInPlainWords) {
  // A first entry marked as locked with a password: bit 0 of its flags, in
  // the local header (offset 6) and in the directory (offset 8).
  auto locked = [](std::string bytes) {
    // Stepping 4 bytes past each signature found keeps the search from finding the same header
    // again and looping forever.
    for (std::size_t at = 0; (at = bytes.find("PK\x03\x04", at)) != std::string::npos; at += 4)
      bytes[at + 6] |= 1;
    for (std::size_t at = 0; (at = bytes.find("PK\x01\x02", at)) != std::string::npos; at += 4)
      bytes[at + 8] |= 1;
    return bytes;
  };
  const struct {
    const char* what;
    std::string bytes;
    std::string sentence;
  } cases[] = {
      {"a wrong checksum",
       craft::build({{"word/document.xml", "<w:document/>", 0, std::nullopt, 1234}}).bytes,
       "The part word/document.xml cannot be read (its contents do not match their checksum, so "
       "the "
       "file is damaged)."},
      {"an unknown packing",
       craft::build({{"word/document.xml", "<w:document/>", 97, std::nullopt, std::nullopt}}).bytes,
       "The part word/document.xml cannot be read (it is packed in a way Ruze cannot unpack)."},
      {"a password", locked(craft::build({{"word/document.xml", "<w:document/>"}}).bytes),
       "The part word/document.xml cannot be read (it is locked with a password, and Ruze opens no "
       "locked files)."},
  };
  // Each case goes through both paths. An unknown method and a password already fail when the
  // entry is opened, so check_package and read_part give the same sentence. A wrong checksum shows
  // only once the data has been read to its end, so check_package passes that archive.
  for (const auto& c : cases) {
    auto archive = open_bytes(c.bytes);
    ASSERT_TRUE(archive) << c.what;
    auto read = orvel_container::read_part(archive.get(), "word/document.xml", Limits::standard());
    ASSERT_FALSE(read.ok()) << c.what;
    EXPECT_EQ(read.error().sentence(), c.sentence) << c.what;
    // The check on opening says the same of a part it cannot open (a
    // checksum is only found when the part is read), never that the file
    // is no readable zip archive.
    const auto checked = orvel_container::check_package(archive.get(), Limits::standard());
    // Wrapped in a string_view to compare the text; two `const char*` would compare addresses.
    if (std::string_view(c.what) == "a wrong checksum")
      EXPECT_FALSE(checked) << c.what;
    else
      EXPECT_EQ(checked ? checked->sentence() : "", c.sentence) << c.what;
  }
}

TEST(Refusal, ANameTooLongToReadIsCutInTheSentence) {
  const std::string name = "word/" + std::string(60000, 'n') + ".xml";
  const std::string sentence = Refusal::missing(name).sentence();
  // The kept part of the name is 120 bytes: "word/" gives 5 and the run of 'n' 115. The count in
  // brackets is that of the full name, 5 + 60000 + 4 = 60009.
  EXPECT_EQ(sentence, "The part word/" + std::string(115, 'n') + "\u2026 (a name of " +
                          std::to_string(name.size()) + " bytes) is not in the file.");
  EXPECT_EQ(Refusal::missing("word/document.xml").sentence(),
            "The part word/document.xml is not in the file.");
}

}  // namespace
