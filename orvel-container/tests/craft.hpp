// Builds ZIP archives byte by byte, so tests can declare sizes, offsets and
// records that no honest writer would produce.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace craft {

// Writes the low byte first, as ZIP fields are stored, and drops bits above the 16th without
// complaint.
inline void put16(std::string& out, std::uint64_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
// Low half first: 0x04034B50 becomes the bytes 50 4B 03 04, which is "PK\x03\x04".
inline void put32(std::string& out, std::uint64_t v) {
  put16(out, v & 0xFFFF);
  put16(out, (v >> 16) & 0xFFFF);
}
inline void put64(std::string& out, std::uint64_t v) {
  put32(out, v & 0xFFFFFFFF);
  put32(out, v >> 32);
}
// Overwrites bytes in place and never grows the string, so `at` + 1 must already lie inside it.
// The wider setters build on this and need 4 and 8 bytes there.
inline void set16(std::string& bytes, std::size_t at, std::uint64_t v) {
  bytes[at] = static_cast<char>(v & 0xFF);
  bytes[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void set32(std::string& bytes, std::size_t at, std::uint64_t v) {
  set16(bytes, at, v & 0xFFFF);
  set16(bytes, at + 2, (v >> 16) & 0xFFFF);
}
inline void set64(std::string& bytes, std::size_t at, std::uint64_t v) {
  set32(bytes, at, v & 0xFFFFFFFF);
  set32(bytes, at + 4, v >> 32);
}

// The length is narrowed to zlib's uInt, so `data` must be shorter than 4 GiB.
inline std::uint32_t crc(std::string_view data) {
  return static_cast<std::uint32_t>(
      ::crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// Raw deflate (no zlib header) of `data`, at `level`.
inline std::string deflate_raw(std::string_view data, int level = 6) {
  z_stream z{};
  // A negative window size makes zlib leave out its header and trailer; a ZIP entry of method 8
  // holds the bare stream.
  deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // deflateBound gives the worst case, so one deflate call with Z_FINISH completes the stream and
  // no loop is needed.
  std::string out(deflateBound(&z, data.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Raw deflate of `count` zero bytes; also gives their CRC. Each MiB is
// compressed on its own after a full flush, so one compressed MiB serves
// for all of them and the stream is made at once whatever its size.
inline std::string deflate_zeros(std::uint64_t count, std::uint32_t& crc_out) {
  const std::string chunk(1 << 20, '\0');
  // Compresses the first `n` bytes of the shared chunk with a new stream, so `n` may not exceed 1
  // MiB.
  auto compress = [&](std::size_t n, int flush) {
    z_stream z{};
    deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, n) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.data()));
    z.avail_in = static_cast<uInt>(n);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, flush);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
  };
  // For 600'000'000 bytes this gives 572 whole chunks and a rest of 214'528.
  const std::uint64_t whole = count / chunk.size();
  const std::size_t rest = static_cast<std::size_t>(count % chunk.size());
  // A full flush ends on a byte boundary, sets no final-block mark and lets nothing later refer
  // back, so copies can be laid end to end as one valid stream.
  const std::string flushed = compress(chunk.size(), Z_FULL_FLUSH);
  std::string out;
  out.reserve(flushed.size() * whole + 64);
  for (std::uint64_t i = 0; i < whole; ++i) out += flushed;
  out += compress(rest, Z_FINISH);  // the final block, possibly empty
  const std::uint32_t crc_chunk = static_cast<std::uint32_t>(
      ::crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(chunk.size())));
  std::uint32_t c = 0;
  // Extends the checksum by one chunk at a time from the two CRCs and the length, without going
  // over the zeros again. Starting at 0 is right, as that is the CRC of no data.
  for (std::uint64_t i = 0; i < whole; ++i)
    c = static_cast<std::uint32_t>(
        ::crc32_combine(c, crc_chunk, static_cast<z_off_t>(chunk.size())));
  c = static_cast<std::uint32_t>(
      ::crc32(c, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(rest)));
  crc_out = c;
  return out;
}

// One entry to write. `size` and `crc` replace what would be computed from `data`, so the headers
// can contradict the content; build never compresses, so for method 8 the caller supplies deflated
// bytes.
struct Entry {
  std::string name;
  std::string data;                   // as it lies in the file
  std::uint16_t method = 0;           // 0 stored, 8 deflated
  std::optional<std::uint64_t> size;  // declared unpacked size (default: data's)
  std::optional<std::uint32_t> crc;   // default: of `data`
  bool zip64 = false;                 // sizes and offset in a Zip64 extra field

  Entry(std::string n, std::string d) : name(std::move(n)), data(std::move(d)) {}
  Entry(std::string n, std::string d, std::uint16_t m, std::optional<std::uint64_t> s,
        std::optional<std::uint32_t> c, bool z64 = false)
      : name(std::move(n)), data(std::move(d)), method(m), size(s), crc(c), zip64(z64) {}
};

// The archive with the positions of its records, so a test can patch a field with set16 and its
// wider kin. zip64_pos stays 0 when no Zip64 end is asked for.
struct Built {
  std::string bytes;
  std::uint64_t dir_offset = 0, dir_size = 0, end_pos = 0;
  std::uint64_t zip64_pos = 0;  // with zip64_end
};

// Lays out local headers with their data, then the central directory, the optional Zip64 end
// record with its locator, and the end record. Entry::zip64 and `zip64_end` are independent: the
// first moves an entry's sizes out of the 32-bit fields, the second the archive's totals.
inline Built build(const std::vector<Entry>& entries, bool zip64_end = false,
                   std::string_view comment = {}) {
  Built b;
  std::string& out = b.bytes;
  std::vector<std::uint64_t> offsets;
  for (const Entry& e : entries) {
    offsets.push_back(out.size());
    const std::uint64_t size = e.size.value_or(e.data.size());
    const std::uint32_t c = e.crc.value_or(crc(e.data));
    put32(out, 0x04034B50);
    put16(out, e.zip64 ? 45 : 20);
    put16(out, 0);
    put16(out, e.method);
    put16(out, 0);
    // DOS date: year 0 counts from 1980, month 1 is 1 << 5 and day 1 is 1, giving 0x0021.
    put16(out, 0x0021);
    put32(out, c);
    put32(out, e.zip64 ? 0xFFFFFFFF : e.data.size());
    put32(out, e.zip64 ? 0xFFFFFFFF : size);
    put16(out, e.name.size());
    // 20 bytes of extra field: 2 for the id, 2 for the length and two 8-byte sizes.
    put16(out, e.zip64 ? 20 : 0);
    out += e.name;
    if (e.zip64) {
      put16(out, 1);
      put16(out, 16);
      // Zip64 puts the unpacked size first, the reverse of the header's own order.
      put64(out, size);
      put64(out, e.data.size());
    }
    out += e.data;
  }
  b.dir_offset = out.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    const std::uint64_t size = e.size.value_or(e.data.size());
    put32(out, 0x02014B50);
    put16(out, 0x031E);
    put16(out, e.zip64 ? 45 : 20);
    put16(out, 0);
    put16(out, e.method);
    put16(out, 0);
    put16(out, 0x0021);
    put32(out, e.crc.value_or(crc(e.data)));
    put32(out, e.zip64 ? 0xFFFFFFFF : e.data.size());
    put32(out, e.zip64 ? 0xFFFFFFFF : size);
    put16(out, e.name.size());
    // 28 bytes here, as the directory's copy also carries the 8-byte offset.
    put16(out, e.zip64 ? 28 : 0);
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    // The upper half of the external attributes holds the Unix mode: a regular file, 0644.
    put32(out, 0100644u << 16);
    put32(out, e.zip64 ? 0xFFFFFFFF : offsets[i]);
    out += e.name;
    if (e.zip64) {
      put16(out, 1);
      put16(out, 24);
      put64(out, size);
      put64(out, e.data.size());
      put64(out, offsets[i]);
    }
  }
  b.dir_size = out.size() - b.dir_offset;
  if (zip64_end) {
    b.zip64_pos = out.size();
    put32(out, 0x06064B50);
    // The length of what follows this field: 2 + 2 + 4 + 4 + 4 * 8 = 44.
    put64(out, 44);
    put16(out, 45);
    put16(out, 45);
    put32(out, 0);
    put32(out, 0);
    put64(out, entries.size());
    put64(out, entries.size());
    put64(out, b.dir_size);
    put64(out, b.dir_offset);
    put32(out, 0x07064B50);
    put32(out, 0);
    put64(out, b.zip64_pos);
    put32(out, 1);
  }
  b.end_pos = out.size();
  put32(out, 0x06054B50);
  // Fields filled with ones send a reader to the Zip64 record for the real values.
  put16(out, zip64_end ? 0xFFFF : 0);
  put16(out, zip64_end ? 0xFFFF : 0);
  put16(out, zip64_end ? 0xFFFF : entries.size());
  put16(out, zip64_end ? 0xFFFF : entries.size());
  put32(out, zip64_end ? 0xFFFFFFFF : b.dir_size);
  put32(out, zip64_end ? 0xFFFFFFFF : b.dir_offset);
  put16(out, comment.size());
  out += comment;
  return b;
}

// A small honest archive of one stored entry.
inline Built small() { return build({{"hello.txt", "hello, world\n"}}); }

}  // namespace craft
