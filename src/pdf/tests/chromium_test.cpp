// The real browser: Debian's chromium prints, keeps its tags for one run,
// joins runs of different paper, and reaches nothing on the network.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "env_guard.h"
#include "pdf/browser.h"
#include "pdf/export.h"
#include "pdf/print.h"
#include "pdf/session.h"
#include "pdf_fixtures.h"

namespace ruvivudod::pdf::testing {
namespace {

// A page of one paper size, in millimetres.
std::string page_html(const std::string& lang, int width_mm, int height_mm,
                      const std::string& text) {
  return "<!DOCTYPE html><html lang=\"" + lang +
         "\"><head><title>t</title><style>@page { size: " + std::to_string(width_mm) + "mm " +
         std::to_string(height_mm) +
         "mm; margin: 0 } body { margin: 20mm; font: 12pt serif }</style></head><body><h1>" + text +
         "</h1><p>" + text + " body text.</p></body></html>";
}

// The setting is cleared first, so a RUVIVUDOD_BROWSER in the caller's environment has no say in
// which browser is tested. A machine without one skips these tests rather than failing them.
class Chromium : public ::testing::Test {
 protected:
  void SetUp() override {
    env.set("RUVIVUDOD_BROWSER", std::nullopt);
    if (!find_browser()) GTEST_SKIP() << "no Chromium-family browser is installed";
  }
  // A single document goes in `html` with `runs` left empty; the joining test does the reverse,
  // with an empty `html` and its pages in `runs`.
  ExportRequest request(std::string html, std::vector<std::string> runs = {}) {
    ExportRequest r;
    r.target = dir.path / "doc.pdf";
    r.html = std::move(html);
    r.runs = std::move(runs);
    return r;
  }
  TempDir dir;
  EnvGuard env;
  const Stamp stamp{"VazovOduzed Ruze 0.8.1", std::nullopt, "2024-05-06T07:08:09Z"};
};

// Sizes are compared in points, 72 to the inch: 210 mm is 210 / 25.4 * 72 = 595.3 and 297 mm is
// 841.9. The margin of 1.5 leaves room for rounding to the browser's own units.
bool near(double a, double b) { return std::fabs(a - b) < 1.5; }

// The page calls itself "t" while the request says "A title", so the title found shows that the
// request's wins. The language can only have come from the page's html element.
TEST_F(Chromium, OneRunKeepsTheBrowsersTagsAndLanguage) {
  ExportRequest r = request(page_html("en", 210, 297, "Hello"));
  r.meta.title = "A title";
  auto done = export_pdf(r, stamp);
  ASSERT_TRUE(done) << done.error();
  PdfFacts f = facts_of(r.target);
  ASSERT_EQ(f.count, 1);
  EXPECT_TRUE(f.struct_tree);
  EXPECT_TRUE(f.mark_info);
  EXPECT_EQ(f.lang, "en");
  EXPECT_EQ(f.title, "A title");
  EXPECT_EQ(f.producer, "VazovOduzed Ruze 0.8.1");
}

// The middle page lies on its side, so the boxes show that each run kept its own paper and that
// the second stayed in the middle.
TEST_F(Chromium, RunsOnTheirOwnPaperAreJoinedInOrderAndUntagged) {
  auto done = export_pdf(
      request("", {page_html("en", 210, 297, "First"), page_html("en", 297, 210, "Second"),
                   page_html("en", 210, 297, "Third")}),
      stamp);
  ASSERT_TRUE(done) << done.error();
  PdfFacts f = facts_of(dir.path / "doc.pdf");
  ASSERT_EQ(f.count, 3);
  const std::pair<double, double> sizes[] = {{595.3, 841.9}, {841.9, 595.3}, {595.3, 841.9}};
  for (int i = 0; i < 3; ++i) {
    // Stops the test before the four corners are indexed in a box of another length.
    ASSERT_EQ(f.pages[i].media_box.size(), 4u) << i;
    EXPECT_TRUE(near(f.pages[i].media_box[2] - f.pages[i].media_box[0], sizes[i].first)) << i;
    EXPECT_TRUE(near(f.pages[i].media_box[3] - f.pages[i].media_box[1], sizes[i].second)) << i;
    EXPECT_FALSE(f.pages[i].struct_parents);
  }
  EXPECT_EQ(f.lang, "en");
  EXPECT_FALSE(f.struct_tree);
}

TEST_F(Chromium, OneRunningBrowserPrintsEveryRunAsItsOwnPrintWould) {
  // Two folders: this one is handed to the session for the browser's profile, the other takes the
  // pages.
  auto folder = Workspace::create();
  ASSERT_TRUE(folder) << folder.error();
  auto workspace = Workspace::create();
  ASSERT_TRUE(workspace) << workspace.error();
  PrintSettings settings{*find_browser(), std::chrono::seconds(60), ::geteuid() == 0};
  auto session = Session::start(settings, std::make_shared<Workspace>(std::move(folder).value()));
  // Shows only that the program was started; whether it answers comes out in the first print.
  ASSERT_TRUE(session);
  const std::vector<std::string> runs = {page_html("en", 210, 297, "First"),
                                         page_html("en", 297, 210, "Second")};
  // Stderr says when the session did not print and the browser ran alone.
  ::testing::internal::CaptureStderr();
  auto printed = print_runs(settings, *workspace, runs, session.get());
  const std::string said = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(printed) << printed.error();
  EXPECT_EQ(said, "");
  ASSERT_EQ(printed->size(), 2u);
  auto alone = print_html(settings, *workspace, runs[1], 5);
  ASSERT_TRUE(alone) << alone.error();

  PdfFacts first = facts_of((*printed)[0]);
  PdfFacts second = facts_of((*printed)[1]);
  PdfFacts own = facts_of(*alone);
  ASSERT_EQ(first.count, 1);
  ASSERT_EQ(second.count, 1);
  EXPECT_TRUE(near(first.pages[0].media_box[2] - first.pages[0].media_box[0], 595.3));
  EXPECT_TRUE(near(second.pages[0].media_box[2] - second.pages[0].media_box[0], 841.9));
  // The same page as the browser's own print: paper, drawing, tags, language.
  EXPECT_EQ(second.pages[0].media_box, own.pages[0].media_box);
  EXPECT_EQ(second.pages[0].contents, own.pages[0].contents);
  EXPECT_EQ(second.struct_tree, own.struct_tree);
  // The equality above would also hold if neither file had tags, so their presence is asked for as
  // well.
  EXPECT_TRUE(second.struct_tree);
  EXPECT_EQ(second.lang, "en");
}

// Counts the connections made to a loopback port.
class Listener {
 public:
  // The port is left at 0, so the kernel picks a free one and getsockname reads it back. The
  // thread starts last, when the descriptor and the port are set.
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 16);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        // With no connection coming, a bare accept would block and the join in the destructor
        // would not return. The 50 ms limit lets the loop look at `stop_` again.
        if (::poll(&p, 1, 50) > 0) {
          int c = ::accept(fd_, nullptr, nullptr);
          if (c >= 0) {
            ++accepted_;
            ::close(c);
          }
        }
      }
    });
  }
  // The thread is joined before the descriptor is closed, so it cannot poll a number that is
  // closed or already reused.
  ~Listener() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  int port() const { return port_; }
  int accepted() const { return accepted_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  // Atomic because the test's thread and the accepting thread share these two without a lock.
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::thread thread_;
};

// The page points at the server through many kinds of element and style rule, some by number and
// some as localhost, so that blocking one spelling or one kind of request is not enough to pass.
// The export must still succeed with all of them unanswered.
TEST_F(Chromium, PicturesStylesAndFontsOnALoopbackServerAreNeverAsked) {
  Listener server;
  const std::string at = "http://127.0.0.1:" + std::to_string(server.port());
  const std::string named = "http://localhost:" + std::to_string(server.port());
  const std::string html =
      "<!DOCTYPE html><html lang=\"en\"><head><title>t</title>"
      "<link rel=\"stylesheet\" href=\"" +
      at +
      "/link.css\">"
      "<style>@import url(" +
      at + "/import.css); @import url(" + named +
      "/import2.css);"
      "@font-face { font-family: Far; src: url(" +
      at +
      "/font.woff) }"
      "body { font-family: Far; background: url(" +
      named +
      "/bg.png) }</style>"
      "<script src=\"" +
      at +
      "/script.js\"></script></head><body>"
      "<p>Loopback</p><img src=\"" +
      at + "/picture.png\"><img src=\"" + named +
      "/p2.png\">"
      "<iframe src=\"" +
      at + "/frame\"></iframe><object data=\"" + at +
      "/object\"></object>"
      "<video src=\"" +
      at + "/v.mp4\"></video></body></html>";
  auto done = export_pdf(request(html), stamp);
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(server.accepted(), 0);

  // The counter itself works.
  int c = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(server.port()));
  ASSERT_EQ(::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ::close(c);
  // connect returns once the kernel has queued the connection, which may be before the thread
  // accepts it, so the count is watched for up to 100 * 20 ms = 2 s.
  for (int i = 0; i < 100 && server.accepted() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Exactly one: the connection made just above, with none from the browser counted late.
  EXPECT_EQ(server.accepted(), 1);
}

}  // namespace
}  // namespace ruvivudod::pdf::testing
