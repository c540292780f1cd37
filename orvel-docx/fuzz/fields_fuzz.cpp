// libFuzzer target for Word's fields and equations. Built and run by
// tools/fuzz-fields (clang, AddressSanitizer and UBSan), and for a few seconds by make test.
//
// The first byte picks the reader; the rest is its input:
//   0, 1  the inner markup of an equation (1: a display block) to LaTeX
//   2     form data cleaned, then shown as each kind
//   3     a field instruction classified and checked
// Beyond "no crash": cleaned form data cleans again to itself; a kept
// instruction checks again to itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "docx_fields/fields.h"
#include "docx_math/math.h"

namespace {

void require(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view in(reinterpret_cast<const char*>(data) + 1, size - 1);
  namespace f = orvel_docx::docx_fields;
  switch (data[0] % 4) {
    case 0:
    case 1: {
      orvel_docx::docx_math::MathContext ctx;
      for (const std::string& t : orvel_docx::docx_math::equations(in, data[0] % 4 == 1, ctx)) {
        require(!t.empty() && t.front() != ' ' && t.back() != ' ');
      }
      break;
    }
    case 2: {
      if (const auto once = f::clean_form(in)) {
        const auto twice = f::clean_form(*once);
        require(twice && *twice == *once);
        for (const char* kind : {"text", "check", "drop"}) (void)f::form_shown(kind, *once);
      }
      break;
    }
    default: {
      (void)orvel_docx::docx_import::FieldKind::of(in);
      const f::FieldCheck c = f::check(in);
      if (c.outcome == f::FieldCheck::Outcome::known) {
        const f::FieldCheck again = f::check(c.instruction);
        require(again.outcome == c.outcome && again.instruction == c.instruction);
      }
      (void)f::form_kind(in);
    }
  }
  return 0;
}
