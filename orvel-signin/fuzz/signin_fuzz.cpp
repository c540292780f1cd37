// libFuzzer target for what sign-in and updates read from outside: the
// browser's request head at the loopback listener, and minisign keys and
// signatures (checked against a small file). The first input byte chooses
// the reader; for minisign the rest is split at the first NUL into the key
// text and the signature text.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "orvel_signin/listener.h"
#include "orvel_update/minisign.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    auto judged = orvel_signin::judge_request(input, std::string(43, 's'));
    if (judged.status == 200 && !judged.callback) __builtin_trap();
    (void)orvel_signin::query_value(input, "code");
    return 0;
  }
  static const std::string file = [] {
    std::string path = "/tmp/signin-fuzz-" + std::to_string(::getpid());
    std::ofstream(path) << "signed bytes";
    return path;
  }();
  const std::size_t nul = input.find('\0');
  auto key = orvel_update::minisign::read_public_key(input.substr(0, nul));
  if (key && nul != std::string::npos)
    (void)orvel_update::minisign::verify_file(*key, input.substr(nul + 1), file);
  return 0;
}
