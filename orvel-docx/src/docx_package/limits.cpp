/*
 * Builds two fixed limit sets, each on first use, and returns the same object afterwards; they
 * differ only in the two sizes set to 24 MiB.
 */
#include "docx_package/limits.h"

namespace orvel_docx::docx_import {

namespace {
constexpr std::uint64_t MiB = 1024 * 1024;
constexpr std::uint64_t GiB = 1024 * MiB;
}  // namespace

const orvel_base::Limits& import_limits() {
  static const orvel_base::Limits limits{{}, 128 * MiB, 512 * MiB, 2 * GiB, 20'000, 200, MiB};
  return limits;
}

const orvel_base::Limits& addin_limits() {
  static const orvel_base::Limits limits{{}, 24 * MiB, 24 * MiB, 2 * GiB, 20'000, 200, MiB};
  return limits;
}

}  // namespace orvel_docx::docx_import
