/*
 * Runs citeproc inside one JavaScriptCore context that a single worker thread uses. Callers queue
 * closures through post, or through run when they need to wait; the worker takes them in order and
 * runs each outside the queue lock. A closure that needs a render calls citeproc_run, which hands
 * JSON to the engine and gets a JSON object or an error text back. The engine has no lock of its
 * own, so this path relies on being entered from the worker thread only.
 */
#include "orvel_cite/citation_thread.h"

#include <jsc/jsc.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "orvel_cite/archive.h"

namespace orvel_cite::citation_thread {
namespace {

// GLib owners for the JavaScriptCore objects.
struct Unref {
  void operator()(gpointer p) const {
    if (p) g_object_unref(p);
  }
};
template <class T>
using Owned = std::unique_ptr<T, Unref>;

// Strings from jsc_value_to_string are allocated by GLib, so they must go back through g_free, not
// delete.
struct Free {
  void operator()(char* p) const { g_free(p); }
};

// The locale callback: citeproc asks for a language's locale when a style
// first needs it, and gets the archive's text or undefined.
char* locale_for(const char* lang, gpointer) {
  if (!lang) return nullptr;
  const std::string* xml = archive::locale(lang);
  // JavaScriptCore takes ownership of the returned string and frees it with g_free, so the
  // archive's own text has to be duplicated.
  return xml ? g_strdup(xml->c_str()) : nullptr;
}

class Engine {
 public:
  // The context, citeproc and the driver, made on first use on this thread.
  orvel_base::Result<JSCContext*> context() {
    // The context is built in a local and stored only once both scripts have run, so a non-null
    // context_ means run_ has been fetched too. A script failure is kept in failed_, and later
    // calls return that same text without trying again.
    if (context_) return context_.get();
    if (!failed_.empty()) return orvel_base::fail(failed_);
    Owned<JSCContext> ctx(jsc_context_new());
    Owned<JSCValue> module(jsc_value_new_from_json(ctx.get(), "{\"exports\":{}}"));
    jsc_context_set_value(ctx.get(), "module", module.get());
    // The function takes one string and returns a string. It is set on the context before the
    // scripts are evaluated, so they can already see it while they load.
    Owned<JSCValue> fn(jsc_value_new_function(ctx.get(), "orvelLocale", G_CALLBACK(locale_for),
                                              nullptr, nullptr, G_TYPE_STRING, 1, G_TYPE_STRING));
    jsc_context_set_value(ctx.get(), "orvelLocale", fn.get());
    // The order matters: citeproc is evaluated before the driver, and the exception check after
    // each one stops the driver from running on a failed citeproc.
    for (std::string_view source : {archive::citeproc_source(), archive::driver_source()}) {
      Owned<JSCValue> done(jsc_context_evaluate(ctx.get(), source.data(), source.size()));
      if (JSCException* e = jsc_context_get_exception(ctx.get())) {
        failed_ =
            std::string("The citation processor did not start: ") + jsc_exception_get_message(e);
        return orvel_base::fail(failed_);
      }
    }
    run_ = Owned<JSCValue>(jsc_context_get_value(ctx.get(), "orvelRun"));
    context_ = std::move(ctx);
    return context_.get();
  }

  orvel_base::Result<Json> run(const Json& args) {
    auto ctx = context();
    if (!ctx) return orvel_base::fail(ctx.error());
    const std::string text = compact(args);
    // The arguments travel as parsed JSON, so quotes or code inside them stay data. Compact text
    // escapes control characters, a NUL included, so c_str() reaches the end of the text.
    Owned<JSCValue> value(jsc_value_new_from_json(*ctx, text.c_str()));
    if (!value) return orvel_base::fail("The citation processor could not read its input.");
    Owned<JSCValue> answer(
        jsc_value_function_call(run_.get(), JSC_TYPE_VALUE, value.get(), G_TYPE_NONE));
    if (JSCException* e = jsc_context_get_exception(*ctx)) {
      std::string why = jsc_exception_get_message(e);
      // The context outlives this call. Without the clear, the next run would find this exception
      // still pending and report it as its own. The message is copied first because the exception
      // owns it.
      jsc_context_clear_exception(*ctx);
      return orvel_base::fail("The citation processor failed: " + why);
    }
    if (!answer || !jsc_value_is_string(answer.get()))
      return orvel_base::fail("The citation processor gave no answer.");
    std::unique_ptr<char, Free> out(jsc_value_to_string(answer.get()));
    // Parsing with exceptions off yields a discarded value for bad text, which the next check
    // turns into an ordinary failure.
    Json reply = Json::parse(out.get(), nullptr, false);
    if (reply.is_discarded() || !reply.is_object())
      return orvel_base::fail("The citation processor gave an unreadable answer.");
    // Only a string under "error" makes the reply a failure; an "error" member of another type is
    // passed on with the reply.
    if (auto e = reply.find("error"); e != reply.end() && e->is_string())
      return orvel_base::fail("The citation processor failed: " + e->get<std::string>());
    return reply;
  }

 private:
  Owned<JSCContext> context_;
  Owned<JSCValue> run_;
  std::string failed_;
};

class Worker {
 public:
  Worker() : thread_([this] { loop(); }) {}
  // The thread lives as long as the process; it is detached at exit so a
  // render in progress never holds up the end of the program.
  ~Worker() { thread_.detach(); }

  void post(std::function<void()> work) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(work));
    }
    wake_.notify_one();
  }
  // Compares thread ids only and takes no lock, so it can be asked from any thread, even while a
  // render is running.
  bool here() const { return std::this_thread::get_id() == thread_.get_id(); }
  Engine& engine() { return engine_; }

 private:
  void loop() {
    for (;;) {
      std::function<void()> work;
      {
        std::unique_lock lock(mutex_);
        // The predicate covers both spurious wakeups and work posted before the wait began, whose
        // notification nobody was there to receive.
        wake_.wait(lock, [&] { return !queue_.empty(); });
        work = std::move(queue_.front());
        queue_.pop_front();
      }
      // The lock is released by now, so the work may itself post more, and other threads can queue
      // during a long render. The closure is destroyed before the next wait, which frees its
      // captures on this thread.
      work();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  Engine engine_;
  // Declared last so that the mutex, condition variable, queue and engine are all constructed
  // before loop() can touch them.
  std::thread thread_;
};

Worker& worker() {
  static Worker* w = new Worker();  // never destroyed: see ~Worker
  return *w;
}

}  // namespace

void post(std::function<void()> work) { worker().post(std::move(work)); }

bool here() { return worker().here(); }

void run(const std::function<void()>& work) {
  // Already on the worker, posting and waiting would block forever: the loop could not reach the
  // new item until this call returned.
  if (here()) return work();
  std::promise<void> finished;
  // Capturing by reference is enough because the caller stays blocked, keeping work and finished
  // alive, until the promise is set.
  worker().post([&] {
    work();
    finished.set_value();
  });
  finished.get_future().wait();
}

orvel_base::Result<Json> citeproc_run(const Json& args) { return worker().engine().run(args); }

}  // namespace orvel_cite::citation_thread
