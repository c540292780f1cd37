// What reading reference managers' citations from a Word file costs: many
// CSL citation fields through items and Works::cite, one EndNote field with
// megabytes of base64 records, and the style found in a large custom
// properties part; each at two sizes, so growth shows as the ratio of the
// times. Times are the best of three runs, wall-clock; the machine's load
// is printed with them, since a shared machine makes absolute times noisy,
// and so is the CPU time. The CSL fields are also read by the JSON parser
// alone, building nothing, and the EndNote data decoded and its records
// read by the XML reader alone: the floors under what items can cost.
// The whole-file comparison with a peer belongs to the reader's main pass.
//
//   build/bench/docx_cite_bench
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "docx_cite/csl.h"
#include "docx_cite/custom.h"
#include "docx_cite/works.h"
#include "orvel_base/base64.h"
#include "orvel_xml/reader.h"

namespace {

using Json = nlohmann::json;
using namespace orvel_docx::docx_cite;

std::string load() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

double cpu_ms() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

struct Took {
  double wall = 1e300;
  double cpu = 1e300;
};

// The best of three runs of `work`, wall-clock and CPU, in milliseconds.
Took best(const std::function<void()>& work) {
  Took t;
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu = cpu_ms();
    work();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    t.wall = std::min(t.wall, took.count());
    t.cpu = std::min(t.cpu, cpu_ms() - cpu);
  }
  return t;
}

void row(const char* work, const std::string& size, const Took& t, const std::string& note = "") {
  std::printf("%-46s %9s %9.1f %9.1f  %s\n", work, size.c_str(), t.wall, t.cpu, note.c_str());
}

// Reads JSON and builds nothing.
struct Nothing : nlohmann::json_sax<Json> {
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }
};

// `fields` Zotero citation instructions of five items each, citing works
// out of a pool of as many works as fields, so each is cited about five
// times.
std::vector<std::string> zotero_fields(std::size_t fields) {
  const std::size_t pool = fields;
  std::vector<std::string> out;
  out.reserve(fields);
  for (std::size_t f = 0; f < fields; ++f) {
    Json list = Json::array();
    for (std::size_t k = 0; k < 5; ++k) {
      const std::size_t w = (f * 5 + k * 7919) % pool;
      list.push_back(
          {{"id", w},
           {"uris", {"http://zotero.org/users/1/items/W" + std::to_string(w)}},
           {"itemData",
            {{"id", w},
             {"type", "article-journal"},
             {"title", "A study of things number " + std::to_string(w)},
             {"container-title", "Journal of Studies"},
             {"DOI", "10.1000/j." + std::to_string(w)},
             {"author",
              {{{"family", "Smith"}, {"given", "Jane"}}, {{"family", "Jones"}, {"given", "Bo"}}}},
             {"issued", {{"date-parts", {{2000 + w % 20, 1 + w % 12}}}}}}},
           {"locator", std::to_string(1 + k)}});
    }
    Json citation = {{"citationID", "c" + std::to_string(f)},
                     {"properties", {{"formattedCitation", "(Smith et al.)"}, {"noteIndex", 0}}},
                     {"citationItems", list},
                     {"schema",
                      "https://github.com/citation-style-language/schema/raw/master/"
                      "csl-citation.json"}};
    out.push_back(" ADDIN ZOTERO_ITEM CSL_CITATION " + citation.dump() + " ");
  }
  return out;
}

// EndNote records of about `bytes` bytes, base64-encoded with EndNote's
// line breaks.
std::string endnote_data(std::size_t bytes) {
  std::string xml = "<EndNote>";
  for (std::size_t n = 0; xml.size() < bytes; ++n) {
    const std::string id = std::to_string(n);
    xml += "<Cite><Author>Smith</Author><Year>2013</Year><RecNum>" + id +
           "</RecNum><record><rec-number>" + id +
           "</rec-number><foreign-keys><key app=\"EN\" db-id=\"x9\">" + id +
           "</key></foreign-keys><ref-type name=\"Journal Article\">17</ref-type><contributors>"
           "<authors><author><style face=\"normal\">Smith, Jane</style></author><author>Jones, "
           "Bo</author></authors></contributors><titles><title>A study of things " +
           id +
           "</title><secondary-title>Journal of Studies</secondary-title></titles>"
           "<dates><year>2013</year></dates><pages>1-10</pages><volume>4</volume>"
           "<electronic-resource-num>https://doi.org/10.1000/j." +
           id + "</electronic-resource-num></record></Cite>";
  }
  xml += "</EndNote>";
  const std::string flat = orvel_base::base64::encode(xml);
  std::string lines;
  for (std::size_t i = 0; i < flat.size(); i += 76) lines += flat.substr(i, 76) + "\r\n";
  return lines;
}

// The data without its line breaks.
std::string flat(std::string_view data) {
  std::string out;
  out.reserve(data.size());
  for (const char c : data) {
    if (c != '\r' && c != '\n') out += c;
  }
  return out;
}

// A custom properties part of about `bytes` bytes: many unrelated
// properties, then the Zotero preferences in pieces of 255 characters.
std::string custom_part(std::size_t bytes) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Properties "
      "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/custom-properties\" "
      "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">";
  for (std::size_t n = 0; xml.size() < bytes; ++n) {
    xml += "<property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"" +
           std::to_string(n + 2) + "\" name=\"Other " + std::to_string(n) +
           "\"><vt:lpwstr>Some &amp; text of a property, &lt;escaped&gt; as Word writes it."
           "</vt:lpwstr></property>";
  }
  const std::string prefs =
      "&lt;data data-version=&quot;3&quot;&gt;&lt;session id=&quot;x&quot;/&gt;&lt;style "
      "id=&quot;http://www.zotero.org/styles/apa&quot; locale=&quot;en-US&quot;/&gt;&lt;/data&gt;";
  xml +=
      "<property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"999\" "
      "name=\"ZOTERO_PREF_1\"><vt:lpwstr>" +
      prefs + "</vt:lpwstr></property></Properties>";
  return xml;
}

}  // namespace

int main() {
  std::printf("load average: %s\n", load().c_str());
  std::printf("%-46s %9s %9s %9s\n", "work (best of 3)", "size", "wall ms", "cpu ms");
  for (const std::size_t n : {5000u, 10000u}) {
    const auto fields = zotero_fields(n);
    std::size_t bytes = 0;
    for (const auto& f : fields) bytes += f.size();
    std::size_t cited = 0;
    row("CSL fields of 5 items: items, Works::cite", std::to_string(n), best([&] {
          Works works;
          for (const auto& f : fields) {
            if (auto found = items(f, ""))
              cited += works.cite(std::move(*found), 1700000000000).size();
          }
        }),
        std::to_string(bytes >> 20) + " MB of JSON");
    if (cited == 0) return 1;
    row("  the same JSON through the parser alone", std::to_string(n), best([&] {
          for (const auto& f : fields) {
            Nothing nothing;
            Json::sax_parse(f.begin() + static_cast<std::ptrdiff_t>(f.find('{')), f.end(), &nothing,
                            Json::input_format_t::json, false);
          }
        }));
  }
  for (const std::size_t mb : {4u, 8u}) {
    const std::string data = endnote_data(mb * 1024 * 1024 * 3 / 4);
    std::size_t count = 0;
    const Took took = best([&] {
      const auto found = items(" ADDIN EN.CITE ", data);
      count = found ? found->size() : 0;
    });
    row("EndNote base64 field data: items", std::to_string(data.size() >> 20) + " MB", took,
        std::to_string(count) + " records");
    if (count == 0) return 1;
    const auto bytes = orvel_base::base64::decode(flat(data));
    row("  the same data through the base64 decoder alone",
        std::to_string(data.size() >> 20) + " MB",
        best([&] { (void)orvel_base::base64::decode(flat(data)); }));
    row("  the records through the XML reader alone", std::to_string(bytes->size() >> 20) + " MB",
        best([&] {
          orvel_xml::Reader reader(*bytes);
          while (reader.next().kind != orvel_xml::Kind::eof) {
          }
        }));
  }
  for (const std::size_t mb : {8u, 16u}) {
    const std::string part = custom_part(mb * 1024 * 1024);
    std::optional<std::string> style;
    row("custom properties: style_from_custom", std::to_string(part.size() >> 20) + " MB",
        best([&] { style = style_from_custom(part); }));
    if (style != "apa") return 1;
  }
  return 0;
}
