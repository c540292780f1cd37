// A Word package under the import limits, and the books of one import:
// what was read, what was refused, the default language, the document's
// message.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "docx_package/limits.h"
#include "docx_package/parts.h"
#include "docx_package/stores.h"
#include "word_package.h"

namespace {

namespace fs = std::filesystem;
using namespace orvel_docx::docx_import;
using word_package::open;

// A 64-bit constant, so sizes such as 128 * MiB + 1 are worked out in the type that zeros takes.
constexpr std::uint64_t MiB = 1024 * 1024;

// Three different languages in one element, so a reader that picks the wrong attribute gives a
// visibly wrong answer. The import scope and language_of are both tested on this text.
const std::string kStyles =
    "<w:styles><w:docDefaults><w:rPrDefault><w:rPr>"
    "<w:lang w:val=\"en-GB\" w:eastAsia=\"zh-CN\" w:bidi=\"ar-SA\"/>"
    "</w:rPr></w:rPrDefault></w:docDefaults></w:styles>";

// `count` zero bytes deflated, declared as `declared` bytes.
craft::Entry zeros(std::string name, std::uint64_t count, std::uint64_t declared) {
  // An output of deflate_zeros, so that call has to finish before the entry below copies the
  // value.
  std::uint32_t crc = 0;
  std::string packed = craft::deflate_zeros(count, crc);
  // Method 8 is deflate. The declared size is kept apart from the true count, so an entry can
  // understate what it unpacks to while its checksum still fits the real bytes.
  return {std::move(name), std::move(packed), 8, declared, crc};
}

// The part really holds ten spaces, so only the size written in the archive's directory can cause
// this refusal.
TEST(Package, RefusesADeclaredPartTooLargeBeforeAnyRead) {
  // The books live outside any Package. A name is left in them first, so the last check can tell
  // whether a refused open touched them.
  mark_used("from the last import");
  auto package =
      Package::open_bytes(craft::build({{"word/document.xml", word_package::document()},
                                        {"word/styles.xml", craft::deflate_raw("          "), 8,
                                         200'000'000, craft::crc("          ")}})
                              .bytes,
                          "big.docx");
  ASSERT_FALSE(package);
  // 200,000,000 / 1,048,576 is about 190.7, which the message rounds to 191. The "MB" of these
  // messages is a binary megabyte.
  EXPECT_EQ(package.error(),
            "big.docx was not opened: The part word/styles.xml unpacks to 191 MB (the limit is "
            "128 MB).");
  EXPECT_TRUE(is_used("from the last import"));  // no import began
}

TEST(Package, RefusesArchivesThatLieOrAreNoArchiveWithOneSentence) {
  const std::string good = craft::build({{"word/document.xml", word_package::document()}}).bytes;
  // A compound file: an older Word document, or a package under a password.
  const std::string compound =
      std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(1536, '\0');
  // Ends with an open bracket: the case below appends the archive reader's own reason and closes
  // it, so the user sees both the likely cause and the technical one.
  const std::string older =
      "not a .docx: this is an older Word file or one protected with a password, and RuvivUdod "
      "cannot open those (";
  // Each pair holds the bytes and the whole message expected. The end record of a zip without a
  // comment takes 22 bytes, so cutting 30 removes all of it and a little of the directory before
  // it.
  const std::pair<std::string, std::string> cases[] = {
      {"", "not a .docx: the file is too short"},
      {good.substr(0, good.size() - 30),
       "not a .docx: there is no end-of-directory record at its end"},
      {craft::build({{"/etc/passwd", "x"}}).bytes,
       "not a .docx: it holds a part whose name is absolute"},
      {craft::build({{"word/../../x", "x"}}).bytes,
       "not a .docx: it holds a part whose name leads out of its folder with \"..\""},
      {"plain text, with nothing of a package in it at all",
       "not a .docx: there is no end-of-directory record at its end"},
      {compound, older + "there is no end-of-directory record at its end)"},
      // Shorter than the signature, or only its start: not a compound file.
      {compound.substr(0, 7), "not a .docx: the file is too short"},
  };
  for (const auto& [bytes, message] : cases) {
    auto package = Package::open_bytes(bytes, "x.docx");
    ASSERT_FALSE(package);
    // These messages begin with "not a .docx" and leave out the name passed in. A file refused for
    // breaking a limit, as below, is named instead: "x.docx was not opened".
    EXPECT_EQ(package.error(), message);
  }
  std::vector<craft::Entry> many;
  // Distinct names p0 to p20000 make 20,001 parts, one past the limit. They are empty, so no size
  // limit can be what refuses the file.
  for (int i = 0; i < 20'001; ++i) many.push_back({"p" + std::to_string(i), ""});
  auto crowded = Package::open_bytes(craft::build(many).bytes, "x.docx");
  ASSERT_FALSE(crowded);
  EXPECT_EQ(crowded.error(),
            "x.docx was not opened: The file has 20001 parts; the most it may have is 20000.");
}

TEST(Package, OpensOnlyRegularFiles) {
  // The process id keeps test runs that share the temporary folder out of each other's files.
  const fs::path dir = fs::temp_directory_path() / ("docx-open-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path fifo = dir / "pipe.docx";
  // Nothing opens this pipe for writing, so an ordinary blocking open for reading would hang the
  // test instead of failing it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto piped = Package::open_file(fifo);  // must not wait for a writer
  ASSERT_FALSE(piped);
  EXPECT_EQ(piped.error(), "cannot open " + fifo.string() + ": it is not a regular file");
  auto folder = Package::open_file(dir);
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error(), "cannot open " + dir.string() + ": it is not a regular file");
  auto missing = Package::open_file(dir / "none.docx");
  ASSERT_FALSE(missing);
  // The tail is the system's text for ENOENT, so a missing file is told apart from one of the
  // wrong kind.
  EXPECT_EQ(missing.error(),
            "cannot open " + (dir / "none.docx").string() + ": No such file or directory");

  // A file whose first bytes are a compound file's, and one that is no
  // package at all, as the reader finds them on disk.
  const fs::path doc = dir / "old.docx";
  // The stream is a temporary, destroyed at the end of the statement. That flushes and closes the
  // file before open_file reads it; a named stream would need closing first.
  std::ofstream(doc, std::ios::binary)
      << std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) << std::string(4096, '\1');
  auto old = Package::open_file(doc);
  ASSERT_FALSE(old);
  EXPECT_EQ(old.error(),
            "not a .docx: this is an older Word file or one protected with a password, and "
            "RuvivUdod cannot open those (there is no end-of-directory record at its end)");
  const fs::path text = dir / "notes.docx";
  std::ofstream(text, std::ios::binary) << "Dear council, this is a letter written as plain text.";
  auto plain = Package::open_file(text);
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error(), "not a .docx: there is no end-of-directory record at its end");

  const fs::path real = dir / "real.docx";
  std::ofstream(real, std::ios::binary)
      << craft::build({{"word/document.xml", word_package::document()}}).bytes;
  auto package = Package::open_file(real);
  ASSERT_TRUE(package) << package.error();
  // The exact list shows that names come back as stored, folder included, and that nothing is
  // added for parts a Word file usually has.
  EXPECT_EQ(package->names(), std::vector<std::string>{"word/document.xml"});
  EXPECT_TRUE(package->has("word/document.xml"));
  EXPECT_FALSE(package->has("word/styles.xml"));
  fs::remove_all(dir);
}

TEST(ImportBooks, StartWithTheStylesLanguageAndForgetTheLastImport) {
  Package first = open({{"word/document.xml", word_package::document()},
                        {"word/styles.xml", kStyles},
                        zeros("word/media/big.png", 2 * MiB, 1000)});
  {
    // The inner block ends this scope before the second import starts; while it is alive, another
    // begin on the thread is refused.
    auto scope = ImportScope::begin(first);
    ASSERT_TRUE(scope);
    // Nothing has been read by the test yet: begin itself read the styles part, took the default
    // language from it and marked it used.
    EXPECT_EQ(doc_lang(), "en-GB");
    EXPECT_TRUE(is_used("word/styles.xml"));
    // This failed read and the fallback entry after it fill the books, so the checks for empty
    // books in the second import have something to disprove.
    EXPECT_FALSE(read_bytes(first, "word/media/big.png"));
    record_fallback(3, 9);
    auto nested = ImportScope::begin(first);
    ASSERT_FALSE(nested);
    EXPECT_EQ(nested.error(), "an import is already running on this thread");
  }
  Package second = open({{"word/document.xml", word_package::document()}});
  // This package has no styles part. The empty language therefore shows both that a missing part
  // is accepted and that "en-GB" was not carried over.
  auto scope = ImportScope::begin(second);
  ASSERT_TRUE(scope);
  EXPECT_EQ(doc_lang(), "");
  EXPECT_FALSE(is_used("word/styles.xml"));
  EXPECT_FALSE(is_used("word/media/big.png"));
  EXPECT_TRUE(refusals().empty());
  EXPECT_TRUE(covered_fallback().empty());
}

TEST(ReadPart, BooksEachOutcome) {
  Package package = open({
      {"word/document.xml", word_package::document()},
      {"word/bad.xml", "<a>\xff</a>"},
      zeros("word/media/image1.png", 2 * MiB, 1000),     // 2 MiB at about 1000 to 1
      zeros("word/media/image2.png", 900 * 1024, 1000),  // the same ratio, under 1 MiB
  });
  auto scope = ImportScope::begin(package);
  ASSERT_TRUE(scope);

  // The text comes back unchanged, and the read marks the part as used without a separate
  // mark_used call.
  EXPECT_EQ(read_part(package, "word/document.xml"), word_package::document());
  EXPECT_TRUE(is_used("word/document.xml"));

  EXPECT_FALSE(read_part(package, "word/numbering.xml"));  // missing: no trace
  EXPECT_FALSE(is_used("word/numbering.xml"));

  EXPECT_FALSE(read_part(package, "word/bad.xml"));  // not UTF-8: read, not recorded
  EXPECT_TRUE(is_used("word/bad.xml"));
  EXPECT_TRUE(refusals().empty());

  EXPECT_FALSE(read_bytes(package, "word/media/image1.png"));
  EXPECT_FALSE(read_bytes(package, "word/media/image1.png"));
  ASSERT_EQ(refusals().size(), 2u);  // refused twice, recorded twice, marked once
  EXPECT_EQ(refusals()[0].kind, orvel_base::Refusal::Kind::RatioTooHigh);
  EXPECT_TRUE(is_used("word/media/image1.png"));

  // Declared as 1000 bytes but unpacking to 921,600, and still delivered whole: an understated
  // size alone is no ground for refusal here.
  const auto small = read_bytes(package, "word/media/image2.png");
  ASSERT_TRUE(small);
  EXPECT_EQ(small->size(), 900u * 1024);
  // Still two, so the good read added nothing. take_refusals hands the list over and leaves it
  // empty, while refusals only looks.
  EXPECT_EQ(take_refusals().size(), 2u);
  EXPECT_TRUE(refusals().empty());
}

TEST(MeteredRead, AllReadsOfAnImportUnpackToAtMostTheTotal) {
  // Three parts that each pass their own limit; the third finds the total
  // spent, however small it declares itself.
  Package package = open({{"a.xml", std::string(1000, 'a')},
                          {"b.xml", std::string(1000, 'b')},
                          {"c.xml", craft::deflate_raw(std::string(1000, 'c')), 8, 10,
                           craft::crc(std::string(1000, 'c'))}});
  {
    auto scope = ImportScope::begin(package);
    ASSERT_TRUE(scope);
    // A copy for this test; lowering its total leaves what import_limits returns to others as it
    // was.
    orvel_base::Limits limits = import_limits();
    limits.total_limit = 2500;
    EXPECT_TRUE(metered_read(package, "a.xml", limits, true));
    EXPECT_TRUE(metered_read(package, "b.xml", limits, false));
    // 1000 + 1000: both reads count towards the total, whichever value the last argument has.
    EXPECT_EQ(unpacked(), 2000u);
    // It declares 10 bytes, and 2000 + 10 would fit in 2500. Only the unpacking finds that the 500
    // bytes left are too few, so it stops at byte 501 and the meter shows 2501.
    auto third = metered_read(package, "c.xml", limits, true);
    ASSERT_FALSE(third);
    EXPECT_EQ(third.error().kind, orvel_base::Refusal::Kind::TotalTooLarge);
    EXPECT_EQ(unpacked(), 2501u);  // read up to what was left, and one byte more
    // This part was read without trouble before. Reading it again counts again, and with the total
    // spent it is refused too.
    EXPECT_FALSE(metered_read(package, "a.xml", limits, true));
  }
  auto next = ImportScope::begin(package);  // a new import starts from nothing
  ASSERT_TRUE(next);
  EXPECT_EQ(unpacked(), 0u);
}

TEST(DocumentMessage, NamesTheDocumentsOwnRefusal) {
  // Declared small, unpacking past 128 MiB: refused while reading.
  Package package = open(
      {zeros("word/styles.xml", 2 * MiB, 1000), zeros("word/document.xml", 128 * MiB + 1, 1000)});
  auto scope = ImportScope::begin(package);
  ASSERT_TRUE(scope);
  // The scope's own read of the styles has already been refused, so document_message finds another
  // part's refusal ahead of the document's.
  ASSERT_EQ(refusals().size(), 1u);  // the styles part, read by the scope
  EXPECT_FALSE(read_part(package, "word/document.xml"));
  EXPECT_TRUE(is_used("word/document.xml"));
  // The main part's refusal is reported although the styles part's came first. The message says
  // "more than" because reading stopped at the limit and the full size was not learnt.
  EXPECT_EQ(document_message("big.docx"),
            "big.docx was not opened: The part word/document.xml unpacks to more than 128 MB (the "
            "limit is 128 MB).");
}

TEST(DocumentMessage, AMainPartThereButDamagedIsSaidSo) {
  // Method 0 stores the text as it is and no size is declared, so the checksum 1234 is the one
  // thing wrong with this part.
  Package package =
      open({{"word/document.xml", "<w:document/>", 0, std::nullopt, std::uint32_t{1234}}});
  auto scope = ImportScope::begin(package);
  ASSERT_TRUE(scope);
  EXPECT_FALSE(read_part(package, "word/document.xml"));
  EXPECT_EQ(document_message("x.docx"),
            "x.docx was not opened: The part word/document.xml cannot be read (its contents do not "
            "match their checksum, so the file is damaged).");
}

TEST(DocumentMessage, WithoutARefusalSaysItIsNoWordDocument) {
  // One package lacks the main part. In the other it is there but is not UTF-8: \xc3 opens a
  // two-byte character and "(" cannot continue it. Neither leaves a refusal, so both get the
  // general message.
  for (const std::vector<craft::Entry>& entries : std::vector<std::vector<craft::Entry>>{
           {{"word/other.xml", "<a/>"}}, {{"word/document.xml", "<w:document>\xc3("}}}) {
    // Package and scope are made anew on each pass, and the scope's end lets the next pass begin
    // an import.
    Package package = open(entries);
    auto scope = ImportScope::begin(package);
    ASSERT_TRUE(scope);
    EXPECT_FALSE(read_part(package, "word/document.xml"));
    EXPECT_EQ(document_message("x.docx"), "no word/document.xml: this is not a Word document");
  }
  Package styles_only = open({zeros("word/styles.xml", 2 * MiB, 1000)});
  auto scope = ImportScope::begin(styles_only);
  ASSERT_TRUE(scope);
  EXPECT_FALSE(read_part(styles_only, "word/document.xml"));
  // The main part is missing here as well, but a recorded refusal of any part is preferred to the
  // general sentence, since it tells the user more.
  EXPECT_EQ(document_message("x.docx"),
            "x.docx was not opened: The part word/styles.xml is 9 KB packed and 2 MB unpacked, "
            "more than 200 to 1.");
}

TEST(LanguageOf, ReadsTheFirstLanguageOfTheDocumentDefaults) {
  // Only a w:lang inside a closed w:docDefaults counts, and one without w:val is passed over for
  // the next. "en_US" gives nothing, because language tags join their parts with hyphens.
  const std::pair<std::string, std::string> cases[] = {
      {kStyles, "en-GB"},
      {"<w:docDefaults><w:lang w:val=\"en_US\"/></w:docDefaults>", ""},
      {"<w:docDefaults><w:lang/><w:lang w:val=\"de-DE\"/></w:docDefaults>", "de-DE"},
      {"<w:docDefaults></w:docDefaults><w:lang w:val=\"fr-FR\"/>", ""},
      {"<w:docDefaults><w:rPr/></w:docDefaults><w:style><w:lang w:val=\"fr-FR\"/></w:style>", ""},
      {"<w:docDefaults><w:lang w:eastAsia=\"ja-JP\"/></w:docDefaults>", ""},
      {"<w:docDefaults><w:lang w:val=\"nl-NL\" w:val=\"x\"/>", ""},  // never closed
      {"<w:docDefaults><w:lang w:val=\"sr-Latn-RS\"/></w:docDefaults>", "sr-Latn-RS"},
      {"", ""},
  };
  // Without an attribute name, language_of reads w:val.
  for (const auto& [styles, lang] : cases) EXPECT_EQ(language_of(styles), lang) << styles;
}

TEST(LanguageOf, ReadsTheEastAsianAndComplexScriptDefaultsBesideIt) {
  // The line break between two attributes must work as a space does, and the style's own ja-JP and
  // he-IL must not replace the document's defaults.
  const std::string styles =
      "<w:docDefaults><w:rPrDefault><w:rPr><w:lang w:val=\"en-US\" w:eastAsia=\"zh-CN\"\n"
      "w:bidi=\"ar-SA\"/></w:rPr></w:rPrDefault></w:docDefaults>"
      "<w:style><w:rPr><w:lang w:eastAsia=\"ja-JP\" w:bidi=\"he-IL\"/></w:rPr></w:style>";
  EXPECT_EQ(language_of(styles, "w:val"), "en-US");
  EXPECT_EQ(language_of(styles, "w:eastAsia"), "zh-CN");
  EXPECT_EQ(language_of(styles, "w:bidi"), "ar-SA");
  // The attribute name has to match as a whole: w:xbidi is not taken for w:bidi, and does not stop
  // the search from reaching the real one after it.
  const std::pair<std::string, std::string> cases[] = {
      {"<w:docDefaults><w:lang w:val=\"en-US\"/></w:docDefaults>", ""},
      {"<w:docDefaults><w:lang w:xbidi=\"ar-SA\" w:val=\"en-US\"/></w:docDefaults>", ""},
      {"<w:docDefaults><w:lang w:bidi=\"ar_SA\"/></w:docDefaults>", ""},
      {"<w:docDefaults><w:lang w:xbidi=\"x\" w:bidi=\"fa-IR\"/></w:docDefaults>", "fa-IR"},
  };
  for (const auto& [text, lang] : cases) EXPECT_EQ(language_of(text, "w:bidi"), lang) << text;
}

}  // namespace
