/*
 * Finds a ZIP archive's central directory from the end of the file and refuses archives whose end
 * is ambiguous or inconsistent. checked() searches the tail for one end record, then zip64_path()
 * or classic_path() tests the fields and locates the directory, and last the whole source is
 * scanned for end-record signatures. The helpers share no state and read through Source by offset.
 * The path functions give bare reasons; checked() adds the prefix, or puts the extra-data text in
 * their place.
 */
#include "zip_end.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace orvel_container::zip_end {

using orvel_base::fail;
using orvel_base::fail_with;
using orvel_base::Failure;
using orvel_base::Result;

Result<std::uint64_t> FdSource::size() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return fail(std::strerror(errno));
  // st_size is no length for a block device, so anything but a regular file is measured by
  // seeking; a pipe fails here.
  if (!S_ISREG(st.st_mode)) {
    off_t end = ::lseek(fd_, 0, SEEK_END);
    if (end < 0) return fail(std::strerror(errno));
    return static_cast<std::uint64_t>(end);
  }
  return static_cast<std::uint64_t>(st.st_size);
}

Result<std::size_t> FdSource::read(std::uint64_t offset, void* into, std::size_t length) {
  std::size_t done = 0;
  auto* out = static_cast<char*>(into);
  // pread may return less than asked or be interrupted, so the loop goes on until the length is
  // met or a read of 0 marks the end.
  while (done < length) {
    if (offset + done > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
      return fail("offset out of range");
    ssize_t n = ::pread(fd_, out + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(std::strerror(errno));
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

Result<std::size_t> MemorySource::read(std::uint64_t offset, void* into, std::size_t length) {
  // Also keeps the subtraction below from wrapping round.
  if (offset >= bytes_.size()) return std::size_t{0};
  std::size_t n = std::min<std::uint64_t>(length, bytes_.size() - offset);
  std::memcpy(into, bytes_.data() + offset, n);
  return n;
}

namespace {

// Signatures as u32_at() reads them: the bytes 50 4B 05 06 in the file give 0x06054B50.
constexpr std::uint32_t kEndSig = 0x06054B50;
constexpr std::uint32_t kLocatorSig = 0x07064B50;
constexpr std::uint32_t kZip64EndSig = 0x06064B50;
constexpr std::uint32_t kDirSig = 0x02014B50;
constexpr std::uint64_t kMinSize = 22;
// The 22 bytes of an end record, its longest comment and the room for trailing data: 22 + 65,535 +
// 65,536 = 131,093.
constexpr std::uint64_t kTailWindow = 131'093;
constexpr std::uint64_t kMaxTrailing = 65'536;
constexpr std::size_t kChunk = 1'048'576;
constexpr int kMaxEndRecords = 128;

constexpr std::string_view kExtraData =
    "the file has extra data after its end and may be damaged; try getting it again from where it "
    "came from";

std::uint16_t u16_at(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t u32_at(const unsigned char* p) {
  // Each byte is widened first, since shifting a byte of 128 or more by 24 as an int would
  // overflow.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t u64_at(const unsigned char* p) {
  return static_cast<std::uint64_t>(u32_at(p)) | (static_cast<std::uint64_t>(u32_at(p + 4)) << 32);
}

Failure<CheckError> refuse(std::string_view reason) {
  return fail_with(CheckError{true, std::string(kRefusalPrefix) + std::string(reason)});
}
Failure<CheckError> io_error(const std::string& text) { return fail_with(CheckError{false, text}); }

// Reads exactly `length` bytes at `offset`; a source that ends first is an
// unexpected end of file.
Result<std::vector<unsigned char>, CheckError> read_at(Source& source, std::uint64_t offset,
                                                       std::size_t length) {
  std::vector<unsigned char> buffer(length);
  auto got = source.read(offset, buffer.data(), length);
  if (!got) return io_error(got.error());
  if (*got != length) return io_error("unexpected end of file");
  return buffer;
}

// True when the directory signature sits at `first`, or else at `second`;
// a position is tried only when its four bytes end at or before `end`.
// Returns the position found.
std::optional<std::uint64_t> directory_at(Source& source, std::optional<std::uint64_t> first,
                                          std::optional<std::uint64_t> second, std::uint64_t end) {
  // The declared offset goes first. The second guess serves an archive with bytes put in front:
  // with 100 of them, a directory declared at 500 sits at 600, which counting back from its end
  // still finds.
  for (auto pos : {first, second}) {
    if (!pos || *pos > std::numeric_limits<std::uint64_t>::max() - 4 || *pos + 4 > end) continue;
    auto bytes = read_at(source, *pos, 4);
    if (bytes && u32_at(bytes->data()) == kDirSig) return *pos;
  }
  return std::nullopt;
}

// Counts end-record signatures over the whole source, stopping at 129.
Result<int, CheckError> count_end_records(Source& source) {
  // Three spare bytes hold the end of the last chunk, so a signature split between two reads is
  // found; three are too few to hold a whole one, so none counts twice.
  std::vector<unsigned char> buffer(kChunk + 3, 0);
  std::size_t carried = 0;
  std::uint64_t offset = 0;
  int count = 0;
  for (;;) {
    auto got = source.read(offset, buffer.data() + carried, kChunk);
    if (!got) return io_error(got.error());
    if (*got == 0) break;
    offset += *got;
    std::size_t scanned = carried + *got;
    static constexpr unsigned char kSig[4] = {0x50, 0x4B, 0x05, 0x06};
    const unsigned char* at = buffer.data();
    const unsigned char* end = buffer.data() + scanned;
    while (const void* found =
               ::memmem(at, static_cast<std::size_t>(end - at), kSig, sizeof kSig)) {
      if (++count > kMaxEndRecords) return count;
      at = static_cast<const unsigned char*>(found) + 1;
    }
    carried = std::min<std::size_t>(3, scanned);
    std::memmove(buffer.data(), buffer.data() + scanned - carried, carried);
  }
  return count;
}

// checked() fills this by position from bytes 4 to 19 of the end record, so the order of the
// members matters.
struct EndFields {
  std::uint16_t disk, dir_disk, entries_here, entries_total;
  std::uint32_t dir_size, dir_offset;
};

// Both paths give the directory they found, or a reason.
// A failure is a bare reason (refused) or an I/O error.
using PathResult = Result<Directory, CheckError>;
Failure<CheckError> reason(std::string_view text) {
  return fail_with(CheckError{true, std::string(text)});
}

PathResult zip64_path(Source& source, std::uint64_t end_pos, const unsigned char* locator) {
  if (u32_at(locator + 16) > 1) return reason("it is split over several disks");
  // checked() found the locator 20 bytes before the end record, so this cannot wrap.
  std::uint64_t k = end_pos - 20;
  if (k < 56) return reason("its Zip64 record does not fit");
  std::optional<std::uint64_t> record;
  // The declared position first, then the one directly before the locator, where a record of the
  // minimum 56 bytes sits if bytes were put in front of the archive.
  for (std::uint64_t c : {u64_at(locator + 8), k - 56}) {
    if (c > std::numeric_limits<std::uint64_t>::max() - 56 || c + 56 > k) continue;
    auto sig = read_at(source, c, 4);
    if (sig && u32_at(sig->data()) == kZip64EndSig) {
      record = c;
      break;
    }
  }
  if (!record) return reason("its Zip64 locator does not lead to a Zip64 record");
  std::uint64_t c = *record;
  auto bytes = read_at(source, c, 56);
  if (!bytes) return fail_with(bytes.error());
  const unsigned char* r = bytes->data();
  // The declared size leaves out the record's first 12 bytes, so a plain record of 56 states 44,
  // the least accepted.
  std::uint64_t record_size = u64_at(r + 4);
  if (c > std::numeric_limits<std::uint64_t>::max() - 12 ||
      record_size > std::numeric_limits<std::uint64_t>::max() - (c + 12) ||
      c + 12 + record_size > k || record_size < 44)
    return reason("its Zip64 record has a size that does not fit");
  if (u32_at(r + 16) != 0 || u32_at(r + 20) != 0) return reason("it is split over several disks");
  std::uint64_t total = u64_at(r + 32);
  std::uint64_t dir_size = u64_at(r + 40);
  std::uint64_t dir_offset = u64_at(r + 48);
  if (dir_offset > std::numeric_limits<std::uint64_t>::max() - dir_size)
    return reason("its directory does not fit");
  if (dir_offset + dir_size > c) return reason("its directory runs past the Zip64 record");
  Directory dir{dir_offset, dir_size, total};
  // An empty archive has no directory header to look for, so its declared offset stands.
  if (total != 0) {
    auto found = directory_at(source, dir_offset, dir_size > c ? 0 : c - dir_size, c);
    if (!found) return reason("its Zip64 record does not lead to a directory");
    dir.offset = *found;
  }
  return dir;
}

PathResult classic_path(Source& source, std::uint64_t end_pos, const EndFields& f) {
  // These all-ones values send a reader to a Zip64 record, and checked() comes here only when no
  // locator was found.
  if (f.disk == 0xFFFF || f.dir_disk == 0xFFFF || f.entries_here == 0xFFFF ||
      f.entries_total == 0xFFFF || f.dir_size == 0xFFFFFFFF || f.dir_offset == 0xFFFFFFFF)
    return reason("its end record asks for a Zip64 record that is not there");
  if (f.disk != 0 || f.dir_disk != 0 || f.entries_here != f.entries_total)
    return reason("it is split over several disks");
  // Widened to 64 bits, as two 32-bit fields can add up to more than 32 bits hold.
  std::uint64_t dir_end = std::uint64_t{f.dir_offset} + f.dir_size;
  if (dir_end > end_pos) return reason("its directory runs past its end record");
  Directory dir{f.dir_offset, f.dir_size, f.entries_total};
  if (f.entries_here != 0) {
    auto found = directory_at(
        source, std::uint64_t{f.dir_offset},
        f.dir_size > end_pos ? std::nullopt : std::optional<std::uint64_t>(end_pos - f.dir_size),
        end_pos);
    if (!found) return reason("its end record does not lead to a directory");
    dir.offset = *found;
  }
  return dir;
}

}  // namespace

Result<Directory, CheckError> checked(Source& source) {
  auto size_result = source.size();
  if (!size_result) return io_error(size_result.error());
  const std::uint64_t size = *size_result;
  if (size < kMinSize) return refuse("the file is too short");

  const std::uint64_t tail_len = std::min(size, kTailWindow);
  const std::uint64_t tail_start = size - tail_len;
  auto tail_result = read_at(source, tail_start, static_cast<std::size_t>(tail_len));
  if (!tail_result) return fail_with(tail_result.error());
  const std::vector<unsigned char>& tail = *tail_result;

  // Candidates: signatures whose record and comment end exactly at the end
  // of the file, and those that merely fit.
  std::vector<std::uint64_t> exact, fitting;
  for (std::uint64_t p = 0; p + 22 <= tail_len; ++p) {
    if (u32_at(&tail[p]) != kEndSig) continue;
    // In a tail of 1,000 bytes, a record at 970 with a comment of 8 ends at 1,000 and is exact;
    // with a comment of 3 it ends at 995 and merely fits, with 5 bytes trailing.
    std::uint64_t record_end = p + 22 + u16_at(&tail[p + 20]);
    if (record_end == tail_len) exact.push_back(p);
    if (record_end <= tail_len) fitting.push_back(p);
  }
  std::uint64_t p = 0;
  bool extra_data = false;
  // One exact record wins even if others fit; two leave no way to tell which is the real end.
  if (exact.size() == 1) {
    p = exact.front();
  } else if (exact.size() >= 2) {
    return refuse("two end-of-directory records both end the file");
  } else if (fitting.empty()) {
    return refuse("there is no end-of-directory record at its end");
  } else if (fitting.size() == 1 &&
             tail_len - fitting.front() - 22 - u16_at(&tail[fitting.front() + 20]) < kMaxTrailing) {
    p = fitting.front();
    // Refuses nothing by itself: if the record leads to a directory and the count passes, the
    // archive is accepted; otherwise the refusal names the extra data.
    extra_data = true;
  } else {
    return refuse(kExtraData);
  }

  const unsigned char* rec = &tail[p];
  EndFields fields{u16_at(rec + 4),  u16_at(rec + 6),  u16_at(rec + 8),
                   u16_at(rec + 10), u32_at(rec + 12), u32_at(rec + 16)};
  const std::uint64_t end_pos = tail_start + p;

  bool zip64 = false;
  std::vector<unsigned char> locator;
  if (end_pos >= 20) {
    auto bytes = read_at(source, end_pos - 20, 20);
    if (!bytes) return fail_with(bytes.error());
    if (u32_at(bytes->data()) == kLocatorSig) {
      zip64 = true;
      locator = std::move(*bytes);
    }
  }
  PathResult path =
      zip64 ? zip64_path(source, end_pos, locator.data()) : classic_path(source, end_pos, fields);
  if (!path) {
    // An I/O error says nothing about the archive's form, so it goes back without the prefix.
    if (!path.error().refused) return fail_with(path.error());
    return refuse(extra_data ? kExtraData : std::string_view(path.error().text));
  }

  // Comes last because it reads the whole source; signatures inside entry data count too.
  auto count = count_end_records(source);
  if (!count) return fail_with(count.error());
  if (*count > kMaxEndRecords)
    return refuse(extra_data ? kExtraData : "it holds more than 128 end-of-directory records");
  return path.value();
}

}  // namespace orvel_container::zip_end
