// The compound files of the shared corpus (two encrypted Word documents and
// the OLE objects embedded in Word documents) read against Debian's
// python3-olefile, stream by stream, and checked.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "orvel_embed/check.h"

namespace fs = std::filesystem;

namespace {

// The failure's text, or nothing on success.
std::optional<std::string> refusal(const orvel_base::Status& status) {
  // A Status tests true on success, so only a failure carries text; a test can then compare the
  // result with the sentence it expects.
  if (status) return std::nullopt;
  return status.error();
}

const fs::path kDocx = fs::path(ORVEL_CORPUS_DIR) / "docx";
constexpr const char* kPython = "/usr/bin/python3";

// A file that cannot be opened reads as an empty string. For a missing listing that means no
// streams compared, which the count check at the end of the olefile test reports.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Every entry of a Word document whose name begins with `prefix`.
std::vector<std::pair<std::string, std::string>> entries(const fs::path& docx,
                                                         std::string_view prefix) {
  std::vector<std::pair<std::string, std::string>> out;
  int err = 0;
  zip_t* z = zip_open(docx.c_str(), ZIP_RDONLY, &err);
  // An archive that does not open gives an empty list, which both callers turn into a test
  // failure.
  if (!z) return out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    const std::string name = zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
    // Names ending in a slash are directory entries and hold no data.
    if (!name.starts_with(prefix) || name.ends_with("/")) continue;
    zip_stat_t st;
    zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
    // The buffer takes the entry's uncompressed size, and only a read that fills it exactly is
    // kept, so a part that cannot be read whole is left out, not returned truncated.
    std::string data(st.size, '\0');
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
    if (f && zip_fread(f, data.data(), data.size()) == static_cast<zip_int64_t>(data.size())) {
      out.emplace_back(name, std::move(data));
    }
    if (f) zip_fclose(f);
  }
  zip_discard(z);
  return out;
}

bool have_olefile() {
  if (!fs::exists(kPython)) return false;
  // The exit status is 0 only when the interpreter ran and the import worked; the traceback of a
  // failed import is discarded.
  return std::system((std::string(kPython) + " -c 'import olefile' 2>/dev/null").c_str()) == 0;
}

// The listing carries stream names in hex because they may hold spaces or control characters,
// which would break the whitespace-separated parsing below. "4142" gives "AB"; an odd last digit
// is ignored.
std::string unhex(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  }
  return out;
}

// Compares every stream olefile reads from each file with the one Cfb reads
// from the entry of the same name, start and size; olefile runs once for
// all of them. Returns how many streams were compared for each file.
std::vector<std::size_t> compare_with_olefile(
    const std::vector<std::pair<std::string, std::string>>& files) {
  // The process id keeps parallel runs apart, and the removal that follows clears what an earlier
  // process with the same id may have left.
  const fs::path root =
      fs::temp_directory_path() / ("orvel-embed-olefile-" + std::to_string(::getpid()));
  fs::remove_all(root);
  std::string command =
      std::string(kPython) + " " + ORVEL_SOURCE_DIR + "/orvel-embed/tests/olefile_streams.py";
  for (std::size_t i = 0; i < files.size(); ++i) {
    const fs::path dir = root / std::to_string(i);
    fs::create_directories(dir);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the script is started.
    std::ofstream(dir / "input", std::ios::binary) << files[i].second;
    command += " " + dir.string();
  }
  // An EXPECT lets the loop go on after a failed run, since a function that returns a value cannot
  // use ASSERT.
  EXPECT_EQ(std::system(command.c_str()), 0);

  std::vector<std::size_t> counts;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto& [what, bytes] = files[i];
    const fs::path dir = root / std::to_string(i);
    const auto cfb = orvel_embed::cfb::Cfb::read(bytes);
    EXPECT_TRUE(cfb) << what;
    std::size_t compared = 0;
    std::istringstream lines(read_file(dir / "listing"));
    std::string n, name, start, size;
    // Each line gives the file holding the stream's bytes, the hex name, the start and the size.
    // Testing cfb first keeps a container that failed to parse from being dereferenced.
    while (cfb && lines >> n >> name >> start >> size) {
      const std::string decoded = unhex(name);
      const orvel_embed::cfb::Entry* found = nullptr;
      for (const auto& e : cfb->entries()) {
        // Type 2 marks a stream in a compound file. The name alone is not enough, because streams
        // in different storages may share one.
        if (e.type == 2 && e.name == decoded && e.start == std::stoul(start) &&
            e.size == std::stoull(size)) {
          found = &e;
        }
      }
      if (!found) {
        ADD_FAILURE() << what << ": no entry for stream " << decoded;
        continue;
      }
      EXPECT_EQ(cfb->read_entry(*found, bytes.size()), read_file(dir / n))
          << what << ": stream " << decoded;
      ++compared;
    }
    // One count is pushed for each file, even one that failed to parse, so counts and files keep
    // the same indexes.
    counts.push_back(compared);
  }
  fs::remove_all(root);
  return counts;
}

TEST(Corpus, StreamsMatchOlefileByteForByte) {
  if (!fs::exists(kDocx)) GTEST_SKIP() << "no ../shared/corpus here";
  if (!have_olefile()) GTEST_SKIP() << "python3-olefile is not installed";
  std::vector<std::pair<std::string, std::string>> files;
  for (const char* name : {"poi__bug53475-password-is-pass.docx", "poi__protected_agile.docx"}) {
    const std::string bytes = read_file(kDocx / name);
    EXPECT_EQ(refusal(orvel_embed::compound_refusal(bytes)),
              std::string(orvel_embed::kEncryptedSentence))
        << name;
    files.emplace_back(name, bytes);
  }
  for (const char* name : {"poi__EmbeddedDocument.docx", "oxsdk__equation-1.docx"}) {
    const auto objects = entries(kDocx / name, "word/embeddings/");
    // Without this check a document that yielded no objects would pass with nothing compared.
    ASSERT_FALSE(objects.empty()) << name;
    files.insert(files.end(), objects.begin(), objects.end());
  }
  const std::vector<std::size_t> counts = compare_with_olefile(files);
  // The two encrypted documents were added first, so indexes 0 and 1 need four streams and the
  // embedded objects after them need one.
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Every file has streams: an encrypted package has at least four.
    EXPECT_GE(counts[i], i < 2 ? 4u : 1u) << files[i].first;
  }
}

TEST(Corpus, FindsNothingInTheEmbeddedObjectsOfOrdinaryDocuments) {
  if (!fs::exists(kDocx)) GTEST_SKIP() << "no ../shared/corpus here";
  for (const char* name :
       {"poi__EmbeddedDocument.docx", "oxsdk__equation-1.docx", "docx4j__chart.docx"}) {
    const auto objects = entries(kDocx / name, "word/embeddings/");
    ASSERT_FALSE(objects.empty()) << name;
    for (const auto& [part, bytes] : objects) {
      EXPECT_EQ(orvel_embed::check(orvel_embed::kOleObjectType, bytes, {}), std::nullopt)
          << name << " " << part;
    }
  }
}

}  // namespace
