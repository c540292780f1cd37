#include "orvel_shell/app.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "orvel_shell/shell.h"
#include "orvel_shell/shell_window.h"

using namespace orvel_shell;

TEST(App, StatesAreRegisteredOncePerType) {
  App app;
  struct A {
    int v = 1;
  };
  struct B {};
  app.manage(std::make_shared<A>());
  EXPECT_EQ(app.state<A>()->v, 1);
  EXPECT_EQ(app.state<B>(), nullptr);
  EXPECT_THROW(app.manage(std::make_shared<A>()), std::logic_error);
}

TEST(App, BlockingWorkAnswersThroughTheMainLoop) {
  App app;
  std::atomic<bool> answered_on_main{false};
  std::thread::id main_id = std::this_thread::get_id();
  bool done = false;
  Responder r([&](Reply reply) {
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.value, 42);
    answered_on_main = std::this_thread::get_id() == main_id;
    done = true;
  });
  app.run_blocking([&app, r = std::make_shared<Responder>(std::move(r))]() mutable {
    app.on_main([r] { r->ok(42); });
  });
  for (int i = 0; i < 500 && !done; ++i) g_main_context_iteration(nullptr, TRUE);
  EXPECT_TRUE(done);
  EXPECT_TRUE(answered_on_main);
}

TEST(App, ResponderAnswersOnceAndNeverLeavesThePageWaiting) {
  std::vector<Reply> replies;
  {
    Responder r([&](Reply reply) { replies.push_back(reply); });
    r.error("first");
    r.ok(1);
  }
  {
    Responder dropped([&](Reply reply) { replies.push_back(reply); });
  }
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0].error, "first");
  EXPECT_FALSE(replies[1].ok);
  EXPECT_EQ(replies[1].error, "no reply");
}

// A message from the page is measured before it is parsed: one nested past the
// limit is refused in one sentence and never reaches the command handler.
TEST(Shell, AMessageNestedPastTheLimitIsRefusedBeforeItIsParsed) {
  App app;
  int handled = 0;
  Shell shell(app, Context{}, [&](App&, Invocation, Responder r) { ++handled, r.ok(nullptr); }, {});
  ShellWindow window(shell, WindowConfig{});
  auto send = [&](const std::string& text) {
    Reply got;
    shell.handle_message(window, text, true, Responder([&](Reply r) { got = std::move(r); }));
    return got;
  };
  const std::string deep = std::string(300000, '[') + std::string(300000, ']');
  Reply refused = send("{\"cmd\":\"save_document\",\"args\":{\"manifest\":" + deep + "}}");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, "the command message is nested more than 512 levels deep");
  EXPECT_EQ(handled, 0);

  Reply served = send("{\"cmd\":\"now_iso\",\"args\":{\"a\":" + std::string(500, '[') +
                      std::string(500, ']') + "}}");
  EXPECT_TRUE(served.ok) << served.error;
  EXPECT_EQ(handled, 1);
}

// A large message is read on the pool, and the messages that come after it
// wait behind it: the handler sees every message, on the main thread, in the
// order they came; one that cannot be read is refused in its place.
TEST(Shell, ALargeMessageIsReadOffTheMainLoopAndMessagesKeepTheirOrder) {
  App app;
  const std::thread::id main_id = std::this_thread::get_id();
  std::vector<std::string> handled;
  bool off_main = false;
  Shell shell(app, Context{},
              [&](App&, Invocation inv, Responder r) {
                if (std::this_thread::get_id() != main_id) off_main = true;
                std::string what = inv.cmd;
                if (inv.args.contains("big"))
                  what += " " + std::to_string(inv.args["big"].get<std::string>().size());
                handled.push_back(what);
                r.ok(nullptr);
              },
              {});
  ShellWindow window(shell, WindowConfig{});
  std::vector<std::string> answered;
  auto send = [&](const std::string& label, const std::string& text) {
    shell.handle_message(window, text, true, Responder([&answered, label](Reply r) {
                           answered.push_back(label + (r.ok ? "" : ": " + r.error));
                         }));
  };
  const std::string big(kLargeMessageBytes, 'x');
  send("first", "{\"cmd\":\"one\"}");
  send("large", "{\"cmd\":\"two\",\"args\":{\"big\":\"" + big + "\"}}");
  send("after", "{\"cmd\":\"three\"}");
  send("broken", "{\"cmd\":\"four\",\"args\":{\"big\":\"" + big + "\"");
  send("last", "{\"cmd\":\"five\"}");
  // The first was handled at once; the others wait for the large one.
  EXPECT_EQ(handled, (std::vector<std::string>{"one"}));
  for (int i = 0; i < 2000 && answered.size() < 5; ++i) g_main_context_iteration(nullptr, TRUE);
  EXPECT_EQ(handled, (std::vector<std::string>{"one", "two " + std::to_string(big.size()), "three",
                                               "five"}));
  EXPECT_EQ(answered, (std::vector<std::string>{"first", "large", "after",
                                                "broken: malformed command message", "last"}));
  EXPECT_FALSE(off_main);
  // With nothing waiting, a small message is handled at once again.
  send("again", "{\"cmd\":\"six\"}");
  EXPECT_EQ(handled.back(), "six");
}
