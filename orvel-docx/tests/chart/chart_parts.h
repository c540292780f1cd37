// Test builders for chart parts, their series and the packages around them.
#pragma once

#include <zip.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace chart_parts {

using Points = std::vector<std::pair<std::string, std::string>>;  // (idx, text)

inline constexpr const char* kChartNs = "http://schemas.openxmlformats.org/drawingml/2006/chart";
inline constexpr const char* kMainNs = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr const char* kRelNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A chart part whose c:chart holds `body` (before its plot area's end).
inline std::string part(const std::string& body, const std::string& after_chart = "") {
  // The root binds the prefix r, so both arguments may carry r:id without declaring it. They are
  // pasted in unescaped: body inside c:plotArea, after_chart beside c:chart, where c:externalData
  // belongs.
  return std::string(
             "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><c:chartSpace "
             "xmlns:c=\"") +
         kChartNs + "\" xmlns:a=\"" + kMainNs + "\" xmlns:r=\"" + kRelNs +
         "\"><c:chart><c:plotArea>" + body + "</c:plotArea></c:chart>" + after_chart +
         "</c:chartSpace>";
}

// Index and text go in unescaped and in list order, so a test can write gaps or repeats; {{"0",
// "1"}} gives one c:pt with idx 0 and value 1.
inline std::string points(const Points& list) {
  std::string out;
  for (const auto& [idx, text] : list)
    out += "<c:pt idx=\"" + idx + "\"><c:v>" + text + "</c:v></c:pt>";
  return out;
}

// A series with a cached name (none when empty), categories and values.
inline std::string ser(const std::string& name, const Points& cats, const Points& vals) {
  // An empty argument leaves out its whole element: ser("S", {}, {{"0", "1"}}) has c:tx and c:val
  // but no c:cat.
  std::string out = "<c:ser>";
  if (!name.empty())
    out += "<c:tx><c:strRef><c:f>S!$B$1</c:f><c:strCache><c:pt idx=\"0\"><c:v>" + name +
           "</c:v></c:pt></c:strCache></c:strRef></c:tx>";
  if (!cats.empty())
    out += "<c:cat><c:strRef><c:strCache>" + points(cats) + "</c:strCache></c:strRef></c:cat>";
  if (!vals.empty())
    out += "<c:val><c:numRef><c:numCache>" + points(vals) + "</c:numCache></c:numRef></c:val>";
  return out + "</c:ser>";
}

// A ZIP archive made with libzip in memory from (name, bytes) entries,
// deflated but for entries named ".bin", which are stored.
inline std::string zip_of(const std::vector<std::pair<std::string, std::string>>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
  // zip_close gives up the archive's reference to this source. The extra one keeps the buffer
  // readable afterwards, until zip_source_free below.
  zip_source_keep(out);
  zip_t* z = zip_open_from_source(out, ZIP_TRUNCATE, &error);
  for (const auto& [name, bytes] : entries) {
    // With 0 as the last argument libzip neither copies nor frees the bytes, and it reads them at
    // zip_close, so they must stay in the caller's entries until then.
    zip_source_t* data = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
    const zip_int64_t index = zip_file_add(z, name.c_str(), data, ZIP_FL_ENC_UTF_8);
    // Storing leaves the bytes as they are in the archive, so a signature written into a .bin
    // entry can be found there.
    if (name.ends_with(".bin") && index >= 0)
      zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  // Closing is what writes the archive into the source, so it comes before the source is opened,
  // measured and read back.
  zip_close(z);
  zip_source_open(out);
  zip_source_seek(out, 0, SEEK_END);
  const zip_int64_t size = zip_source_tell(out);
  zip_source_seek(out, 0, SEEK_SET);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  zip_source_read(out, bytes.data(), static_cast<zip_uint64_t>(size));
  zip_source_close(out);
  zip_source_free(out);
  zip_error_fini(&error);
  return bytes;
}

inline const std::string kWorkbookTypes =
    "<?xml version=\"1.0\"?><Types "
    "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></"
    "Types>";

// A plain workbook package.
inline std::string workbook(const std::string& types = kWorkbookTypes,
                            const std::vector<std::pair<std::string, std::string>>& more = {}) {
  // Two entries are always there, so the archive holds more.size() + 2: 1,998 extra entries make
  // 2,000.
  std::vector<std::pair<std::string, std::string>> entries = {{"[Content_Types].xml", types},
                                                              {"xl/workbook.xml", "<workbook/>"}};
  entries.insert(entries.end(), more.begin(), more.end());
  return zip_of(entries);
}

}  // namespace chart_parts
