// libFuzzer target for the conversion job, outcome and page-list readers.
// Built and run by tools/fuzz-convert (clang, AddressSanitizer and UBSan), and for
// a few seconds by make test.
//
// The first input byte picks the reader; the rest is its text. Beyond "no
// crash", each run checks the readers' promises: a job that reads is written
// back and reads again as the same job; a refusal fits in an outcome file; page ranges are ordered
// and non-empty; an outcome that reads is written with its six keys and reads back the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "orvel_base/json.h"
#include "orvel_convert/job.h"
#include "orvel_convert/outcome.h"
#include "orvel_convert/pages.h"

namespace {

void require(bool ok) {
  if (!ok) __builtin_trap();
}

// A refusal says what is wrong in the reader's words, without its exception
// name, and can be written into an outcome file whatever bytes it quotes.
void one_sentence(const std::string& error) {
  require(!error.empty());
  require(error.rfind("[json.exception", 0) != 0);
  auto outcome = orvel_convert::outcome_json(orvel_convert::failure("job", error));
  require(!outcome.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 3) {
    case 0: {
      auto job = orvel_convert::parse_job(text);
      if (!job) {
        one_sentence(job.error());
        break;
      }
      auto again = orvel_convert::parse_job(orvel_convert::job_json(*job).dump());
      require(again.ok());
      require(orvel_convert::job_json(*again) == orvel_convert::job_json(*job));
      break;
    }
    case 1: {
      auto ranges = orvel_convert::parse_pages(text);
      if (!ranges) {
        require(ranges.error() ==
                "\"" + std::string(text) + "\" is not a page range; write it like 1-3,5");
        break;
      }
      require(!ranges->empty());
      for (const auto& r : *ranges) require(1 <= r.first && r.first <= r.last);
      break;
    }
    case 2: {
      auto value = orvel_base::parse_json(text, 32, "the outcome");
      if (!value) break;
      auto outcome = orvel_convert::outcome_from_json(*value);
      if (!outcome) {
        one_sentence(outcome.error());
        break;
      }
      auto written = orvel_convert::outcome_json(*outcome);
      require(written.size() == 6);
      auto back = orvel_convert::outcome_from_json(nlohmann::json::parse(
          written.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
      require(back.ok());
      require(orvel_convert::outcome_json(*back) ==
              nlohmann::ordered_json::parse(
                  written.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
      break;
    }
  }
  return 0;
}
