// The interchange model's JSON: reading and writing a generated Document of
// 5,000 paragraphs of 10 runs, 200 tables and 60 pictures of 3 MB (about 250
// MB of JSON) and a tenth of it, beside a bare nlohmann-json parse and dump of
// the same text. Each measurement runs in a child process so that its peak
// resident memory is its own; figures are wall-clock on a shared machine.
//
//   build/bench/docmodel_bench [SCALE...]   (default: 0.1 1)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "docx_model/json.h"

namespace model = orvel_docx::docx_model;

namespace {

model::Document generate(double scale) {
  model::Document d;
  d.title = "Benchmark";
  // The casts cut off fractions: a scale of 0.1 gives 500 paragraphs, 20 tables and 6 as the
  // picture figure, and a very small scale can bring tables or pictures to 0.
  const int paragraphs = static_cast<int>(5000 * scale);
  const int tables = static_cast<int>(200 * scale);
  const int pictures = static_cast<int>(60 * scale);
  // Base64 turns 3 bytes into 4 characters, so 3,145,728 bytes become 4,194,304 characters. The
  // length is a multiple of 4, so no padding is needed.
  const std::string picture_data((3u << 20) / 3 * 4, 'Q');  // 3 MB of bytes in base64
  for (int p = 0; p < paragraphs; ++p) {
    model::Block b;
    b.kind = "p";
    b.style = p % 50 == 0 ? "Heading1" : "Body";
    for (int r = 0; r < 10; ++r) {
      model::Run run;
      run.text = "Run " + std::to_string(r) + " of paragraph " + std::to_string(p) +
                 ", with a few words of text \"quoted\".";
      run.b = r % 3 == 0;
      run.size_pt = 11;
      b.runs.push_back(std::move(run));
    }
    d.blocks.push_back(std::move(b));
    // Spreads the tables evenly: 5000 / 200 puts one after every 25th paragraph, from paragraph 0
    // on. Testing tables first avoids a division by zero at small scales.
    if (tables && p % (paragraphs / tables) == 0) {
      model::Block t;
      t.kind = "table";
      for (int row = 0; row < 5; ++row) {
        std::vector<model::Cell> cells(4);
        for (auto& c : cells) {
          c.runs.resize(1);
          c.runs[0].text = "cell " + std::to_string(row);
        }
        t.rows.push_back(std::move(cells));
      }
      d.blocks.push_back(std::move(t));
    }
    // The same spacing for pictures, but from paragraph 1: 5000 / 60 is 83 in whole numbers, so
    // they follow paragraphs 1, 84, 167 and so on.
    if (pictures && p % (paragraphs / pictures) == 1) {
      model::Block i;
      i.kind = "image";
      i.mime = "image/png";
      i.data = picture_data;
      i.width_px = 640;
      i.height_px = 480;
      d.blocks.push_back(std::move(i));
    }
  }
  return d;
}

// Sent through the pipe as raw bytes, so it must hold plain values only. ru_maxrss is in KiB on
// Linux.
struct Figure {
  double seconds;
  long peak_kb;
};

// Runs `work` in a child; its time and the child's peak resident memory.
Figure measure(const std::function<void()>& work) {
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  const pid_t pid = fork();
  if (pid == 0) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    struct rusage u {};
    getrusage(RUSAGE_SELF, &u);
    Figure f{s, u.ru_maxrss};
    if (write(fds[1], &f, sizeof f) != sizeof f) _exit(1);
    // Leaves without flushing stdio, so table rows still waiting in the inherited stdout buffer
    // are not printed a second time by the child.
    _exit(0);
  }
  Figure f{};
  if (read(fds[0], &f, sizeof f) != sizeof f) std::abort();
  waitpid(pid, nullptr, 0);
  close(fds[0]);
  close(fds[1]);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<double> scales;
  for (int i = 1; i < argc; ++i) scales.push_back(std::atof(argv[i]));
  if (scales.empty()) scales = {0.1, 1};
  double load[3] = {};
  getloadavg(load, 3);
  std::printf("load average %.1f %.1f %.1f on %ld cores\n", load[0], load[1], load[2],
              sysconf(_SC_NPROCESSORS_ONLN));
  std::printf("%-6s %9s | %-22s | %-22s | %-22s | %-22s\n", "scale", "text MB",
              "model read s (peak x)", "nlohmann parse s (x)", "model write s (x)",
              "nlohmann dump s (x)");
  for (double scale : scales) {
    const model::Document doc = generate(scale);
    // Serves as the input of both readers and as the size that memory is compared with.
    const std::string text = model::write(doc);
    const double mb = text.size() / 1e6;
    // The peak of a child that does nothing: what it already holds from the parent at the fork,
    // the document and text included.
    const long base_kb = measure([] {}).peak_kb;
    // Both sides are in KiB. With a text of 200,000, a base of 500,000 and a peak of 900,000, the
    // read shows as 2.00x.
    auto x = [&](const Figure& f) { return (f.peak_kb - base_kb) / (text.size() / 1024.0); };

    const Figure read = measure([&] {
      auto r = model::read_text<model::Document>(text);
      if (!r) std::abort();
    });
    const Figure parse = measure([&] {
      auto j = nlohmann::json::parse(text);
      if (!j.is_object()) std::abort();
    });
    const Figure write = measure([&] {
      const std::string out = model::write(doc);
      // Writing the same document again must give the same length, or the run stops.
      if (out.size() != text.size()) std::abort();
    });
    // Parsed in the parent, so the time of the dump does not include building the tree.
    auto tree = nlohmann::json::parse(text);
    const Figure dump = measure([&] {
      const std::string out = tree.dump();
      if (out.empty()) std::abort();
    });
    std::printf(
        "%-6.2f %9.1f | %8.3f (%4.2fx)       | %8.3f (%4.2fx)       | %8.3f (%4.2fx)       | "
        "%8.3f (%4.2fx)\n",
        scale, mb, read.seconds, x(read), parse.seconds, x(parse), write.seconds, x(write),
        dump.seconds, x(dump));
  }
  std::printf(
      "(x: peak resident memory of the step beyond the text, over the text's size;\n"
      " model write and nlohmann dump start from their record or tree, already built)\n");
  return 0;
}
