/*
 * These commands connect the page to PDF printing and to a headless conversion. An export checks
 * its arguments first, does the slow work on the blocking pool and returns to the main loop to
 * answer. The conversion commands serve the one job held in ConvertState: the page fetches the
 * job, can have the output PDF trimmed and counted, and then reports an outcome that ends the
 * process. They work on a copy of that state, so its mutex is not held during file work. The page
 * names files by id, and the Allowed table links ids to paths.
 */
#include "commands/pdf_commands.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>

#include "commands/allowed.h"
#include "convert/state.h"
#include "orvel_base/text.h"
#include "orvel_convert/pages.h"
#include "orvel_shell/shell.h"
#include "orvel_signin/identity.h"
#include "pdf/browser.h"
#include "pdf/export.h"
#include "pdf/join.h"
#include "pdf/process.h"

namespace ruvivudod {
namespace {

using orvel_shell::OJson;

constexpr const char* kNotAConversion = "this is not a conversion";

// The job and outcome path, copied under the state's lock; nothing outside a
// conversion (also when no conversion state was registered at all).
struct Copied {
  orvel_convert::Job job;
  std::string result_path;
  bool drop_report = false;
  std::string stages_path;
};

std::optional<Copied> copy_conversion(Call& c) {
  auto state = c.app.state<convert::ConvertState>();
  if (!state) return std::nullopt;
  std::lock_guard lock(state->mutex);
  if (!state->job) return std::nullopt;
  return Copied{*state->job, state->result_path, state->drop_report, state->stages_path};
}

// A missing table is a start-up mistake, not a refusal the page could act on, so it throws instead
// of replying.
std::shared_ptr<Allowed> file_ids(Call& c) {
  auto allowed = c.app.state<Allowed>();
  if (!allowed) throw std::logic_error("the file-id table was not registered at start-up");
  return allowed;
}

// Ends the process once the outcome is on disk: through the shell's own end
// when it runs (the page's processes close with it), else at once.
void end_process(orvel_shell::App& app, int status) {
  // Control comes back to the caller after quit, unlike std::exit, so a caller must do nothing
  // more once it has called this.
  if (orvel_shell::Shell* shell = app.shell()) {
    shell->quit(status);
    return;
  }
  std::exit(status);
}

}  // namespace

void export_pdf_command(Call& c) {
  auto path = file_ids(c)->resolve(c.args.at("id").get<std::string>());
  if (!path) return c.reply.error(kRefusal);
  auto text = exact(*path);
  if (!text) return c.reply.error(text.error());

  pdf::ExportRequest request;
  request.target = text.value();
  request.html = c.args.at("html").get<std::string>();
  if (c.args.contains("runs")) request.runs = c.args["runs"].get<std::vector<std::string>>();
  if (c.args.contains("meta")) {
    auto meta = pdf::doc_meta_from_json(c.args["meta"]);
    if (!meta)
      return c.reply.error("invalid args `meta` for command `export_pdf`: " + meta.error());
    request.meta = std::move(meta).value();
  }

  orvel_shell::App* app = &c.app;
  // The reply is moved out of the call here, so each early error return has to come before this
  // line. Shared ownership lets the worker, whose captures are const, hand the same responder on
  // to the main-loop callback.
  auto reply = std::make_shared<orvel_shell::Responder>(std::move(c.reply));
  const std::string target = text.value();
  app->run_blocking([app, reply, target, request = std::move(request)] {
    std::optional<std::string> error;
    try {
      auto who = orvel_signin::identity::for_save("Ruze");
      auto done = pdf::export_pdf(request, {who.producer, who.author, orvel_base::utc_now()});
      if (!done) error = done.error();
    } catch (const std::exception& e) {
      // An exception on the pool thread becomes an ordinary error text, so the page still gets its
      // answer.
      error = std::string("export_pdf failed inside Ruze: ") + e.what();
    }
    app->on_main([reply, target, error] {
      if (error) return reply->error(*error);
      reply->ok(target);
    });
  });
}

void pdf_available_command(Call& c) { c.reply.ok(pdf::find_browser().has_value()); }

void convert_job_command(Call& c) {
  auto copied = copy_conversion(c);
  if (!copied) return c.reply.ok(nullptr);
  auto allowed = file_ids(c);
  // Both paths must be permitted before anything is built: if either is refused, the page gets
  // that error and no partial job.
  auto input = allowed->permit(copied->job.input);
  if (!input) return c.reply.error(input.error());
  auto output = allowed->permit(copied->job.output);
  if (!output) return c.reply.error(output.error());
  OJson given;
  given["job"] = orvel_convert::job_json(copied->job);
  given["input"] = input.value().to_json();
  given["output"] = output.value().to_json();
  c.reply.ok(std::move(given));
}

void convert_finish_pdf_command(Call& c) {
  auto copied = copy_conversion(c);
  if (!copied) return c.reply.error(kNotAConversion);
  const std::string& output = copied->job.output;
  if (!copied->job.options.pages) {
    auto pages = pdf::count_pages(output);
    if (!pages) return c.reply.error(pages.error());
    return c.reply.ok(*pages);
  }
  // The ranges are parsed before keep_pages runs, so a malformed page choice is refused with the
  // output PDF untouched.
  auto ranges = orvel_convert::parse_pages(*copied->job.options.pages);
  if (!ranges) return c.reply.error(ranges.error());
  auto left = pdf::keep_pages(output, *ranges);
  if (!left) return c.reply.error(left.error());
  c.reply.ok(*left);
}

void convert_done_command(Call& c) {
  auto copied = copy_conversion(c);
  if (!copied) return c.reply.error(kNotAConversion);
  // The outcome is checked before the end is claimed, so a malformed report leaves the claim free
  // for a later valid one.
  auto outcome = orvel_convert::outcome_from_json(c.args.at("outcome"));
  if (!outcome)
    return c.reply.error("invalid args `outcome` for command `convert_done`: " + outcome.error());
  // The benchmark-only switch: the page's stage times, as it sent them.
  if (!copied->stages_path.empty() && c.args.contains("stages"))
    std::ofstream(copied->stages_path, std::ios::binary | std::ios::trunc)
        << c.args["stages"].dump();
  // The test-only switch: the page's report is lost, as if it never came.
  if (copied->drop_report) return c.reply.ok(nullptr);
  // Only the report that wins the claim writes an outcome. A repeated one is answered with null
  // and changes nothing.
  if (!convert::claim_end()) return c.reply.ok(nullptr);  // already ending

  if (auto written = orvel_convert::write_outcome(copied->result_path, *outcome); !written) {
    std::fprintf(stderr, "%s\n", written.error().c_str());
    std::fflush(stderr);
    c.reply.error(written.error());
    return end_process(c.app, 1);
  }
  c.reply.ok(nullptr);
  pdf::end_all_browsers();  // a page that reports mid-print leaves no browser behind
  end_process(c.app, outcome->ok ? 0 : 1);
}

}  // namespace ruvivudod
