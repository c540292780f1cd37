// The end-record check every ZIP archive passes before the archive reader
// sees it. A file with two plausible ends, data after its end, a directory
// outside the archive or Zip64 promises that are not kept could be read
// differently by different readers; such a file is refused with one reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "orvel_base/result.h"

namespace orvel_container::zip_end {

// A readable, seekable byte source: an open file or bytes in memory.
class Source {
 public:
  virtual ~Source() = default;
  // The size in bytes, or an error text.
  virtual orvel_base::Result<std::uint64_t> size() = 0;
  // Reads up to `length` bytes at `offset` into `into`; returns the number
  // read (fewer only at the end of the source) or an error text.
  virtual orvel_base::Result<std::size_t> read(std::uint64_t offset, void* into,
                                               std::size_t length) = 0;
};

// A source over a file descriptor it does not own; reads with pread, so the
// descriptor's own position is never moved.
class FdSource final : public Source {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  orvel_base::Result<std::uint64_t> size() override;
  orvel_base::Result<std::size_t> read(std::uint64_t offset, void* into,
                                       std::size_t length) override;

 private:
  int fd_;
};

// A source over bytes the caller keeps alive.
class MemorySource final : public Source {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  orvel_base::Result<std::uint64_t> size() override { return std::uint64_t{bytes_.size()}; }
  orvel_base::Result<std::size_t> read(std::uint64_t offset, void* into,
                                       std::size_t length) override;

 private:
  std::string_view bytes_;
};

// Where the central directory was found, for readers that walk it.
struct Directory {
  std::uint64_t offset = 0;   // file position of its first header
  std::uint64_t size = 0;     // bytes, as the end record declares
  std::uint64_t entries = 0;  // as the end record declares
};

struct CheckError {
  bool refused = false;  // true: the file breaks a rule; false: an I/O error
  std::string text;      // refusals begin "not a readable zip package: "
};

inline constexpr std::string_view kRefusalPrefix = "not a readable zip package: ";

// Checks the archive's end. Reads are positional, so the source needs no
// rewinding afterwards. An I/O error comes back as it is, without the prefix.
orvel_base::Result<Directory, CheckError> checked(Source& source);

}  // namespace orvel_container::zip_end
