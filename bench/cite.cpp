// What the citation library costs: reading and folding a library into its
// list of works, a long chain of merges, and reading big .bib files, the last
// side by side with pandoc's biblatex reader on the same files.
//
//   cite [folder]     (default: a fresh folder under /tmp, removed at the end)
//
// Each measurement runs in a child process of its own, so its peak memory is
// its own. Times are wall-clock and CPU; the machine's load is printed with
// them, since a shared machine makes absolute times noisy. pandoc is looked
// up at run time and skipped with a note when it is not installed.

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "orvel_cite/bibtex.h"
#include "orvel_cite/entry.h"
#include "orvel_cite/fold.h"
#include "orvel_cite/log.h"

namespace {

namespace fs = std::filesystem;
using orvel_cite::Json;
using orvel_cite::entry::Entity;
using orvel_cite::entry::Entry;
using orvel_cite::hlc::Hlc;

// Crosses the pipe in measure as raw bytes, so its fields must stay plain values with no pointers
// or strings. The default ok = false makes a result that was never filled in print as failed.
struct Cost {
  double wall_ms = 0;
  double cpu_ms = 0;
  double peak_mib = 0;
  bool ok = false;
};

// Counts CPU time of the whole process, all its threads together. The absolute value means little
// here; callers subtract two readings.
double cpu_ms() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The first three fields of /proc/loadavg are the averages over 1, 5 and 15 minutes.
std::string load() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// Runs `work` in a child process and measures it there. `work` returns false
// when it could not do its job.
Cost measure(const std::function<bool()>& work) {
  // fds[0] is the read end, kept by the parent, and fds[1] the write end, kept by the child. Each
  // side closes the end it does not use.
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    Cost c;
    const auto start = std::chrono::steady_clock::now();
    // Read after the fork and just before the work, so the cost of starting the child is left out.
    const double cpu = cpu_ms();
    c.ok = work();
    c.cpu_ms = cpu_ms() - cpu;
    c.wall_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB, so dividing by 1024 makes MiB.
    c.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
    (void)!::write(fds[1], &c, sizeof c);
    ::_exit(0);
  }
  ::close(fds[1]);
  Cost c;
  // The parent has closed its own write end by now, so a child that dies before writing gives end
  // of file here and not an endless wait. The short read then resets c to ok = false. Reading
  // comes first and waitpid after, which collects the ended child.
  if (::read(fds[0], &c, sizeof c) != static_cast<ssize_t>(sizeof c)) c = {};
  ::close(fds[0]);
  ::waitpid(child, nullptr, 0);
  return c;
}

// Runs a command in a child process; its peak memory comes from the
// children's usage, taken after it ends.
Cost measure_command(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  // RUSAGE_CHILDREN adds up the CPU time of all children waited for so far, including those of
  // earlier measurements, so a reading from before the command is needed to subtract.
  rusage before;
  ::getrusage(RUSAGE_CHILDREN, &before);
  const int status = std::system(command.c_str());
  rusage after;
  ::getrusage(RUSAGE_CHILDREN, &after);
  Cost c;
  // Zero means that the shell ran and the command ended with status 0; a missing command or a
  // non-zero exit counts as failed.
  c.ok = status == 0;
  c.wall_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
  };
  // User plus system time after the command, less the same sum before it. With 500 ms before and
  // 2,300 ms after, the command cost 1,800 ms.
  c.cpu_ms = ms(after.ru_utime) + ms(after.ru_stime) - ms(before.ru_utime) - ms(before.ru_stime);
  c.peak_mib = static_cast<double>(after.ru_maxrss) / 1024.0;
  return c;
}

void print(const char* what, const Cost& c) {
  if (!c.ok) {
    std::printf("  %-44s failed\n", what);
    return;
  }
  std::printf("  %-44s %9.1f ms wall %9.1f ms CPU %8.1f MiB peak\n", what, c.wall_ms, c.cpu_ms,
              c.peak_mib);
}

// Pads the number with zeros to 23 digits after the three-character prefix, 26 characters in all,
// so ids sort as text in the order of their numbers. The buffer of 32 leaves room for the ending
// zero byte.
std::string work_id(std::size_t i) {
  char id[32];
  std::snprintf(id, sizeof id, "01J%023zu", i);
  return id;
}

// A library of `works` works with 15 fields each, written by three devices
// in turn, as an import writes them.
std::size_t write_library(const fs::path& folder, std::size_t works) {
  fs::create_directories(folder);
  const std::string devices[3] = {"0a0a0a0a0a0a", "1b1b1b1b1b1b", "2c2c2c2c2c2c"};
  // The streams close when the function returns, which flushes them, so the logs are complete on
  // disk before fold_library opens them.
  std::ofstream logs[3];
  for (int d = 0; d < 3; ++d) logs[d].open(folder / (devices[d] + ".jsonl"), std::ios::binary);
  // Goes up by one for each entry across all three devices, so no two entries share a time. 1,000
  // works make 15,000 entries, the last at 1700000014999.
  std::uint64_t millis = 1700000000000;
  std::size_t bytes = 0;
  for (std::size_t w = 0; w < works; ++w) {
    const std::string id = work_id(w);
    const std::string n = std::to_string(w);
    // Each row is a field name and its value. Plain strings become JSON strings, while names,
    // dates and keys are parsed first so that they are stored as arrays and objects.
    const Json fields[15][2] = {
        {"type", "article-journal"},
        {"title", "On the folding of logs into state, part " + n + ", with a longer subtitle"},
        {"author", Json::parse(R"([{"family":"Knuth","given":"Donald E."},{"family":"Lamport",
            "given":"Leslie"},{"family":"van Gennep","given":"Arnold"}])")},
        {"issued", Json::parse("{\"date-parts\":[[" + std::to_string(1950 + w % 70) + ",5]]}")},
        {"container-title", "Journal of Reproducible Benchmarks and Measurements"},
        {"volume", std::to_string(w % 90)},
        {"issue", std::to_string(w % 12)},
        {"page", "101–" + std::to_string(120 + w % 50)},
        {"DOI", "10.5555/bench." + n},
        {"URL", "https://example.org/works/" + n},
        {"publisher", "Example Academic Press"},
        {"abstract",
         "We measure how long it takes to read every device log of a library and "
         "fold it into the works a list shows. Work " +
             n + "."},
        {"ISSN", "1234-5678"},
        {"language", "en"},
        {"keys", Json::parse(R"([{"keying":2,"kind":"doi","value":"10.5555/bench.)" + n + "\"}]")},
    };
    // All 15 fields of a work go to one device's log: works 0, 3 and 6 to the first, 1, 4 and 7 to
    // the second.
    const int d = static_cast<int>(w % 3);
    for (const auto& f : fields) {
      const Entry e = Entry::make(Hlc{devices[d], millis++, 0}, Entity::Kind::Work, id,
                                  f[0].get<std::string>(), f[1]);
      const std::string line = e.line() + "\n";
      bytes += line.size();
      logs[d] << line;
    }
  }
  return bytes;
}

// Runs inside the measured child, so the figure covers reading the logs from disk, folding them
// and listing the live works. A count other than the number written makes the run print as failed.
bool fold_library(const fs::path& folder, std::size_t expected) {
  auto read = orvel_cite::log::read_all(folder);
  if (!read) return false;
  const orvel_cite::fold::Fold f = orvel_cite::fold::fold(std::move(read->entries));
  return f.live_works().size() == expected;
}

// 30,000 entries of about 700 bytes: 20 MB.
std::size_t write_bib(const fs::path& file, std::size_t entries) {
  std::ofstream out(file, std::ios::binary);
  // Entries name jrb without braces, so the reader has to look the abbreviation up for each one.
  out << "@string{jrb = {Journal of Reproducible Benchmarks}}\n\n";
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < entries; ++i) {
    const std::string n = std::to_string(i);
    // Mixes what makes BibTeX slow to read: accent commands, nested braces, several names with a
    // particle, a bare month, a page range and a long abstract.
    std::string e = "@article{key" + n +
                    ",\n  author = {M{\\\"u}ller, Hans and van der Berg, Anna and Others, "
                    "Jane},\n  title = {On {T}he {\\'E}tude of Reading " +
                    n + " Records --- a Study},\n  journal = jrb,\n  year = {" +
                    std::to_string(1950 + i % 70) + "},\n  month = sep,\n  volume = {" +
                    std::to_string(i % 90) + "},\n  number = {3},\n  pages = {101--" +
                    std::to_string(120 + i % 50) + "},\n  doi = {10.5555/bench." + n +
                    "},\n  url = {https://example.org/" + n +
                    "},\n  keywords = {reading; folding, benchmarks},\n  abstract = {We read "
                    "a large file of entries and turn each into a record, measuring how the "
                    "time grows with the size of the file and comparing it with another "
                    "reader of the same files on the same machine.},\n}\n\n";
    bytes += e.size();
    out << e;
  }
  return bytes;
}

// 10,000 entries that each carry one problem, between good ones.
std::size_t write_bad_bib(const fs::path& file) {
  std::ofstream out(file, std::ios::binary);
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < 10000; ++i) {
    const std::string n = std::to_string(i);
    std::string e;
    // Four kinds of problem in turn, 2,500 of each: no key, no comma after the title, no equals
    // sign after year, and title given twice.
    switch (i % 4) {
      case 0:
        e = "@misc{, title = {No key " + n + "}, year = 2001}\n";
        break;
      case 1:
        e = "@misc{k" + n + ", title = {Missing comma " + n + "}\n  year = 2001}\n";
        break;
      case 2:
        e = "@misc{k" + n + ", title = {T}, year 2001}\n";
        break;
      default:
        e = "@misc{k" + n + ", title = {T}, title = {Twice " + n + "}}\n";
    }
    // A good entry follows each bad one, so the reader has to find its place again 10,000 times.
    e += "@book{good" + n + ", author = {Ann Author}, title = {Fine " + n + "}, year = 2002}\n";
    bytes += e.size();
    out << e;
  }
  return bytes;
}

bool read_bib(const fs::path& file, std::size_t expected_problems) {
  std::ifstream in(file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto read = orvel_cite::bibtex::from_bibtex(text);
  // With no problems expected, it is enough that some records came back. Otherwise the count must
  // match exactly, which asks for one reported problem per bad entry.
  return expected_problems == 0 ? !read.records.empty() : read.problems.size() == expected_problems;
}

}  // namespace

int main(int argc, char** argv) {
  // Only a folder this program made itself is removed at the end; one given on the command line is
  // kept with its files.
  const bool own = argc < 2;
  const fs::path dir =
      own ? fs::temp_directory_path() / ("bench-cite-" + std::to_string(::getpid()))
          : fs::path(argv[1]);
  fs::create_directories(dir);
  // Must come before the first output. Line buffering shows each row as it is finished, even into
  // a file or pipe, and leaves no full line waiting in the buffer when measure forks.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("load average at start: %s (%ld cores)\n", load().c_str(),
              ::sysconf(_SC_NPROCESSORS_ONLN));

  std::printf("\nfolding a library into live_works (15 fields a work, three device logs):\n");
  for (std::size_t works : {1000, 10000}) {
    const fs::path folder = dir / ("log-" + std::to_string(works));
    // Written once in the parent, outside the measurement, and then folded three times.
    const std::size_t bytes = write_library(folder, works);
    char what[96];
    std::snprintf(what, sizeof what, "%zu works, %.1f MB", works, static_cast<double>(bytes) / 1e6);
    for (int run = 0; run < 3; ++run)
      print(what, measure([&] { return fold_library(folder, works); }));
  }

  std::printf("\na chain of 20,000 redirects (w1 to w0, w2 to w1, ...):\n");
  {
    orvel_cite::fold::Things works;
    // Makes 20,001 works for 20,000 redirects, as work 0 has none and ends the chain.
    for (std::size_t i = 0; i <= 20000; ++i) {
      orvel_cite::fold::Thing& t = works[work_id(i)];
      t.id = work_id(i);
      if (i > 0) t.values["redirect_to"] = work_id(i - 1);
    }
    for (int run = 0; run < 3; ++run) {
      // The works are built before the fork and the child inherits them, so only the build and the
      // check are timed. The check asks that the last work lead to work 0, not just to its
      // neighbour, so the whole chain has to be followed.
      print("Merges::build", measure([&] {
              const auto m = orvel_cite::fold::Merges::build({}, works, {});
              return m.parent.at(work_id(20000)) == work_id(0);
            }));
    }
  }

  std::printf("\nreading .bib files (pandoc -f biblatex -t csljson beside it):\n");
  const fs::path big = dir / "big.bib";
  const fs::path bad = dir / "problems.bib";
  const std::size_t big_bytes = write_bib(big, 30000);
  const std::size_t bad_bytes = write_bad_bib(bad);
  // The shell's command -v ends with 0 only when it finds the name. Asked once, before the loop,
  // for both files.
  const bool pandoc = std::system("command -v pandoc >/dev/null 2>&1") == 0;
  struct File {
    const char* name;
    fs::path path;
    std::size_t bytes;
    std::size_t problems;
  } files[] = {{"30,000 entries", big, big_bytes, 0}, {"10,000 problems", bad, bad_bytes, 10000}};
  for (const File& f : files) {
    char what[96];
    std::snprintf(what, sizeof what, "%s, %.1f MB: from_bibtex", f.name,
                  static_cast<double>(f.bytes) / 1e6);
    // Declared outside the loop because the comparison below uses the last of the three runs.
    Cost ours;
    for (int run = 0; run < 3; ++run) {
      ours = measure([&] { return read_bib(f.path, f.problems); });
      print(what, ours);
    }
    if (!pandoc) {
      std::printf("  pandoc is not installed (Debian's pandoc): no comparison\n");
      continue;
    }
    std::snprintf(what, sizeof what, "%s: pandoc", f.name);
    // The quotes keep a path with spaces as one argument. The time includes starting the shell and
    // pandoc, and the output is thrown away.
    const Cost theirs = measure_command("pandoc -f biblatex -t csljson '" + f.path.string() +
                                        "' -o /dev/null 2>/dev/null");
    print(what, theirs);
    // A failed measurement can hold zeros, which would make the ratio meaningless. With pandoc at
    // 9,000 ms and from_bibtex at 300 ms, the line says 30x.
    if (theirs.ok && ours.ok)
      std::printf("  pandoc / from_bibtex: %.0fx wall, %.0fx CPU\n", theirs.wall_ms / ours.wall_ms,
                  theirs.cpu_ms / ours.cpu_ms);
  }

  std::printf("\nload average at end: %s\n", load().c_str());
  if (own) fs::remove_all(dir);
  return 0;
}
