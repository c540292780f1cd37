// Spelling and font cutting beside their command-line peers, on this machine:
//
//   build/bench/spell_fonts_bench [WORDS]
//
// Spelling: WORDS words (150,000 by default, about a 300-page document) drawn
// from Debian's en_GB word list, one in ten misspelt by swapping two letters,
// checked by the spelling commands in calls of 10,000 words (a fresh state,
// so the dictionary's load counts) and by `hunspell -l -d en_GB` on the same
// text. Fonts: Noto Sans CJK (fonts-noto-cjk) cut to 500 characters by the
// HarfBuzz cut and by `pyftsubset` (fonttools). Prints times and ratios; the
// machine is shared, so the ratios are the figures that mean something.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>

#include "orvel_fonts/subset.h"
#include "spelling/commands.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// The time covers the shell that std::system starts as well as the command itself. Any non-zero
// status, such as the shell's 127 for a program it can't find, gives -1, so callers test the sign
// before they form a ratio.
double run_ms(const std::string& command) {
  auto t = Clock::now();
  int rc = std::system(command.c_str());
  double ms = ms_since(t);
  if (rc != 0) return -1;
  return ms;
}

std::vector<std::string> dictionary_words(const fs::path& dic) {
  std::ifstream in(dic);
  std::string line;
  std::getline(in, line);  // the count
  std::vector<std::string> out;
  while (std::getline(in, line)) {
    // A line without a slash is taken whole, because find then returns npos; "walk/SGD" gives
    // "walk".
    std::string w = line.substr(0, line.find('/'));
    // The swap in main relies on the minimum of 3: it takes a remainder by size - 2, which must
    // not be zero.
    bool plain = w.size() >= 3 && w.size() <= 12;
    for (char c : w) plain = plain && c >= 'a' && c <= 'z';
    if (plain) out.push_back(w);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t count = argc > 1 ? std::stoul(argv[1]) : 150000;
  const fs::path dic = "/usr/share/hunspell/en_GB.dic";
  if (!fs::exists(dic)) {
    std::cout << "spelling: skipped (hunspell-en-gb is not installed)\n";
  } else {
    auto pool = dictionary_words(dic);
    // The fixed seed draws the same words on every run with the same dictionary and count, so runs
    // can be compared.
    std::mt19937 rng(35);
    std::vector<std::string> words;
    std::size_t misspelt = 0;
    for (std::size_t i = 0; i < count; ++i) {
      std::string w = pool[rng() % pool.size()];
      if (i % 10 == 9) {
        // The position runs from 1 to size - 2, so the first letter stays put and at + 1 is still
        // inside the word. A 3-letter word always swaps its last two letters.
        std::size_t at = 1 + rng() % (w.size() - 2);
        std::swap(w[at], w[at + 1]);
        // This counts swaps, not proven errors: swapping the two l's of "hello" changes nothing,
        // so the number found can differ.
        ++misspelt;
      }
      words.push_back(w);
    }
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char tmpl[] = "/tmp/spell-bench-XXXXXX";
    fs::path dir = mkdtemp(tmpl);
    {
      // The inner block closes the stream, which puts the whole text on disk before hunspell reads
      // it.
      std::ofstream text(dir / "text.txt");
      for (std::size_t i = 0; i < words.size(); ++i)
        text << words[i] << (i % 12 == 11 ? ".\n" : " ");
    }
    ruvivudod::spelling::Config c;
    c.system_folders = {"/usr/share/hunspell"};
    ruvivudod::spelling::Shared shared(c);
    // The clock starts once Shared is built; whatever the calls load themselves is inside the
    // measured time, as is copying each batch.
    auto t = Clock::now();
    std::size_t wrong = 0;
    // The last batch is cut to what remains. With 10,000 words a call, the default count makes 15
    // calls.
    for (std::size_t i = 0; i < words.size(); i += ruvivudod::spelling::kMostWords) {
      std::vector<std::string> batch(
          words.begin() + i,
          words.begin() + std::min(words.size(), i + ruvivudod::spelling::kMostWords));
      auto r = ruvivudod::spelling::spell_check_words(shared, "en_GB", batch);
      if (!r) {
        std::cerr << r.error() << "\n";
        return 1;
      }
      // The result holds one flag per word, true for a correct one.
      for (bool ok : r.value()) wrong += !ok;
    }
    double ours = ms_since(t);
    double cli = run_ms("hunspell -l -d /usr/share/hunspell/en_GB < " +
                        (dir / "text.txt").string() + " > " + (dir / "cli.txt").string());
    std::printf("spelling: %zu words, %zu made misspelt, %zu found misspelt\n", words.size(),
                misspelt, wrong);
    std::printf("  spell_check_words (load + check): %.0f ms, %.0f words/s\n", ours,
                words.size() / ours * 1000);
    if (cli >= 0)
      std::printf("  hunspell -l: %.0f ms, %.0f words/s; ratio (hunspell -l / ours) %.2f\n", cli,
                  words.size() / cli * 1000, cli / ours);
    else
      std::printf("  hunspell -l: not run (install the hunspell package)\n");
    fs::remove_all(dir);
  }

  const fs::path cjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
  if (!fs::exists(cjk)) {
    std::cout << "fonts: skipped (fonts-noto-cjk is not installed)\n";
    return 0;
  }
  std::ifstream in(cjk, std::ios::binary);
  std::string font((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::uint32_t> cps;
  std::ostringstream list;
  // The characters are consecutive, from U+4E00 to U+4FF3.
  for (std::uint32_t c = 0x4E00; cps.size() < 500; ++c) {
    cps.push_back(c);
    // The character is already in cps here, so the comma starts with the second one. The text
    // reads "4e00,4e01,...", bare hexadecimal as --unicodes accepts it.
    list << (cps.size() > 1 ? "," : "") << std::hex << c;
  }
  const int runs = 3;
  double best = 1e18;
  std::size_t out_size = 0;
  for (int i = 0; i < runs; ++i) {
    auto t = Clock::now();
    // The font is already in memory, whereas each pyftsubset run also pays for starting Python and
    // reading the file.
    auto r = orvel_fonts::subset(font, 0, cps, 64u << 20);
    best = std::min(best, ms_since(t));
    if (!r) {
      std::cerr << r.error() << "\n";
      return 1;
    }
    // This is the length of the data address text, not of the font's raw bytes.
    out_size = r->data_url.size();
  }
  double peer = 1e18;
  for (int i = 0; i < runs; ++i) {
    double ms = run_ms("pyftsubset " + cjk.string() + " --font-number=0 --unicodes=" + list.str() +
                       " --output-file=/tmp/spell-bench-cjk.ttf 2>/dev/null");
    // One failed run drops the times already taken and marks the peer as not run.
    if (ms < 0) {
      peer = -1;
      break;
    }
    peer = std::min(peer, ms);
  }
  std::printf(
      "fonts: Noto Sans CJK (%zu MiB collection) cut to 500 characters plus the repertoire\n",
      font.size() >> 20);
  std::printf("  HarfBuzz cut + FreeType check + data address: %.0f ms (best of %d), %zu KiB out\n",
              best, runs, out_size >> 10);
  if (peer >= 0) {
    std::printf("  pyftsubset: %.0f ms (best of %d); ratio (pyftsubset / ours) %.1f\n", peer, runs,
                peer / best);
    std::remove("/tmp/spell-bench-cjk.ttf");
  } else {
    std::printf("  pyftsubset: not run (install fonttools)\n");
  }
  return 0;
}
