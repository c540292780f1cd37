// The comments part and its extension: every thread and reply a comment of
// its own, tied together by the paragraph id of each comment's last
// paragraph.
#include <cstdio>

#include "docx_export/state.h"
#include "orvel_base/text.h"
#include "orvel_base/utf8.h"

namespace orvel_docx::docx_export {

using docx_model::xml_escape;

namespace {

// Ids start at 0x10000000 plus the comment's number. Each retry adds one to the top byte, and the
// mask keeps the value below 0x80000000, the limit for a paragraph id.
constexpr std::uint32_t kIdBase = 0x10000000;
constexpr std::uint32_t kIdStep = 0x01000000;
constexpr std::uint32_t kIdMask = 0x7FFFFFFF;

std::string hex8(std::uint32_t v) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", v);
  return text;
}

// A w:comment element with one paragraph for each line of the text. Only the last paragraph
// carries para_id, because the extension part finds a comment by its last paragraph; the reference
// mark goes in the first.
std::string comment_xml(std::uint32_t n, std::string_view author, std::string_view at,
                        std::string_view text, const std::string& para_id) {
  std::string out = R"(<w:comment w:id=")" + std::to_string(n) + R"(" w:author=")" +
                    xml_escape(author) + R"(" w:date=")" + w3cdtf_or_fallback(at) +
                    R"(" w:initials=")" + xml_escape(initials(author)) + R"(">)";
  std::vector<std::string_view> lines;
  for (std::size_t start = 0;;) {
    const std::size_t lf = text.find('\n', start);
    // Without a further line feed, lf - start is a huge count that substr cuts to the rest. Empty
    // text still gives one empty line, so there is a paragraph to hold the id.
    lines.push_back(text.substr(start, lf - start));
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out += "<w:p";
    if (i + 1 == lines.size()) out += R"( w14:paraId=")" + para_id + R"(")";
    out += R"(><w:pPr><w:pStyle w:val="CommentText"/></w:pPr>)";
    if (i == 0)
      out += R"(<w:r><w:rPr><w:rStyle w:val="CommentReference"/></w:rPr><w:annotationRef/></w:r>)";
    out += R"(<w:r><w:t xml:space="preserve">)" + xml_escape(lines[i]) + "</w:t></w:r></w:p>";
  }
  return out + "</w:comment>";
}

}  // namespace

// The first character of each word, its case unchanged: "Ada Lovelace" gives "AL". Only white
// space parts words, so "Jean-Luc" gives "J". The slice from `from` to `at` copies a multi-byte
// character whole.
std::string initials(std::string_view author) {
  std::string out;
  bool in_word = false;
  for (std::size_t at = 0; at < author.size();) {
    const std::size_t from = at;
    const char32_t c = orvel_base::utf8::next(author, at);
    if (orvel_base::white_space(c)) {
      in_word = false;
    } else if (!in_word) {
      in_word = true;
      out += author.substr(from, at - from);
    }
  }
  return out;
}

// For n = 5 the candidates are 10000005, 11000005 and so on, wrapping past 7F000005 to 00000005;
// 128 steps go through the top seven bits once. The caller must add the result to used.
std::string made_paragraph_id(std::uint32_t n, const std::unordered_set<std::string>& used) {
  const std::uint32_t base = n + kIdBase;
  for (std::uint32_t k = 0; k < 128; ++k) {
    std::string id = hex8((base + k * kIdStep) & kIdMask);
    if (!used.contains(id)) return id;
  }
  // Every candidate of this number is taken: the next free value above it.
  for (std::uint32_t v = base & kIdMask;; v = (v + 1) & kIdMask) {
    std::string id = hex8(v);
    if (!used.contains(id)) return id;
  }
}

std::pair<std::string, std::string> comments_parts(
    const std::vector<model::Thread>& threads,
    const std::unordered_map<std::string, std::uint32_t>& numbers) {
  std::unordered_map<std::uint32_t, std::string> ids;
  std::unordered_set<std::string> used;
  // The first call for a number settles its id. Letters are raised to upper case first, so stored
  // ids differing only in case count as duplicates; the later comment gets a made id.
  auto give = [&](std::uint32_t n, std::string_view stored) {
    if (ids.contains(n)) return;
    std::string id(stored);
    for (char& c : id)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (!docx_model::paragraph_id_ok(id) || used.contains(id)) id = made_paragraph_id(n, used);
    used.insert(id);
    ids[n] = std::move(id);
  };
  auto number = [&](const std::string& id) -> std::optional<std::uint32_t> {
    const auto it = numbers.find(id);
    return it == numbers.end() ? std::nullopt : std::optional(it->second);
  };
  // All ids are settled before any XML is written, in the order of writing. A thread without a
  // number is left out together with its replies.
  for (const auto& t : threads) {
    const auto n = number(t.id);
    if (!n) continue;
    give(*n, t.para);
    for (const auto& r : t.replies)
      if (const auto m = number(r.id)) give(*m, r.para);
  }

  std::string comments(kXmlDecl);
  comments += "<w:comments";
  comments += kMainNs;
  comments += ">";
  std::string extended(kXmlDecl);
  extended +=
      R"(<w15:commentsEx xmlns:w15="http://schemas.microsoft.com/office/word/2012/wordml" xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" mc:Ignorable="w15">)";
  for (const auto& t : threads) {
    const auto n = number(t.id);
    if (!n) continue;
    const std::string& thread_id = ids[*n];
    comments += comment_xml(*n, t.author, t.at, t.text, thread_id);
    extended += R"(<w15:commentEx w15:paraId=")" + thread_id + R"(" w15:done=")" +
                (t.resolved ? "1" : "0") + R"("/>)";
    // Each reply names the thread's own paragraph as parent, not the reply before it, and only the
    // thread's entry carries the resolved state.
    for (const auto& r : t.replies) {
      const auto m = number(r.id);
      if (!m) continue;
      comments += comment_xml(*m, r.author, r.at, r.text, ids[*m]);
      extended += R"(<w15:commentEx w15:paraId=")" + ids[*m] + R"(" w15:paraIdParent=")" +
                  thread_id + R"(" w15:done="0"/>)";
    }
  }
  comments += "</w:comments>";
  extended += "</w15:commentsEx>";
  return {comments, extended};
}

}  // namespace orvel_docx::docx_export
