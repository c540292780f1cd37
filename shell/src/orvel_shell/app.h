// The running application as the commands see it: shared states, the thread
// pool, the main loop and events to the page. It has no windows until the
// shell runs it, so tests can build one without a display.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>

typedef struct _GtkWindow GtkWindow;

namespace orvel_shell {

using Json = nlohmann::json;
using OJson = nlohmann::ordered_json;

class ThreadPool;
class Shell;

// One named command from a page.
struct Invocation {
  std::string cmd;     // the name exactly as sent
  Json args;           // the argument object, camelCase keys; {} when none was given
  std::string window;  // label of the calling window
  std::string origin;  // origin of the calling page
};

// The longest reply, as JSON text, that the shell hands to a page. A longer
// one would make the engine hold several copies of it at once; it is answered
// instead with an error that names its size.
inline constexpr std::size_t kMaxReplyBytes = std::size_t{1} << 30;

struct Reply {
  bool ok = true;
  OJson value;
  std::string error;
  std::string json;  // a success value given as JSON text; used in place of `value` when set
};

// Answers one command exactly once. It may be moved to another thread and
// answered there: the shell posts the answer to the main loop before it
// reaches the page. A responder dropped without an answer answers
// "no reply" so the page's promise never hangs.
class Responder {
 public:
  explicit Responder(std::function<void(Reply)> deliver);
  Responder(Responder&&) noexcept;
  Responder& operator=(Responder&&) noexcept;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder();

  void ok(OJson value = nullptr);
  // A success whose value is already JSON text (a large model is never made a
  // second tree to be written again). The text must be one valid JSON value.
  // With 32 bytes of spare capacity the shell wraps it without a copy.
  void ok_json(std::string text);
  void error(std::string text);
  bool answered() const { return !deliver_; }

 private:
  std::function<void(Reply)> deliver_;
};

class App {
 public:
  App();
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Registers a shared state under its type. A second state of the same type
  // is a programming error.
  template <class T>
  void manage(std::shared_ptr<T> state) {
    std::lock_guard lock(states_mutex_);
    auto [it, fresh] = states_.emplace(std::type_index(typeid(T)), std::move(state));
    if (!fresh) throw std::logic_error(std::string("state registered twice: ") + typeid(T).name());
  }

  template <class T>
  std::shared_ptr<T> state() const {
    std::lock_guard lock(states_mutex_);
    auto it = states_.find(std::type_index(typeid(T)));
    return it == states_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }

  // Sends an event to every page, its payload keys in the order given. Safe
  // from any thread.
  void emit(const std::string& event, const OJson& payload);

  // Runs `work` on the fixed pool of worker threads.
  void run_blocking(std::function<void()> work);

  // Runs `fn` on the main loop (the thread that runs GTK). Safe from any thread.
  void on_main(std::function<void()> fn);

  // The main window's toolkit window, or nullptr when there is none.
  GtkWindow* main_gtk_window() const;

  // Set by the shell while it runs.
  void attach(Shell* shell) { shell_ = shell; }
  Shell* shell() const { return shell_; }

 private:
  mutable std::mutex states_mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
  std::unique_ptr<ThreadPool> pool_;
  Shell* shell_ = nullptr;
};

using CommandHandler = std::function<void(App&, Invocation, Responder)>;

}  // namespace orvel_shell
