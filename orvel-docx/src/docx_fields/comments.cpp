/*
 * Turns Word's comment parts into threads with replies, and holds small lookups for note
 * references, recorded changes and open content controls. read_comments scans the comments part
 * into flat records and the extension part into a map keyed by paragraph id, then joins the two.
 * Records without a known parent become threads first, because a reply may stand before its root
 * in the file; the remaining records then follow their parents up to one of those threads. Nothing
 * is kept between calls.
 */
#include "docx_fields/comments.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "docx_common/attributes.h"
#include "docx_common/escape.h"
#include "docx_model/validators.h"
#include "orvel_xml/reader.h"

namespace orvel_docx::docx_import {

namespace {

struct Record {
  std::string id;
  std::string author;
  std::string date;
  std::string text;
  // The id of the comment's last paragraph, since read_records overwrites it at each w:p. It stays
  // as the file wrote it, because the links are looked up by it; para_of checks it before it goes
  // out.
  std::string para_id;
};

struct Extension {
  // The paragraph id of the comment being answered, not its w:id; nullopt where the entry names no
  // parent.
  std::optional<std::string> parent;
  bool done = false;
};

// With namespaces off, names are compared as written, prefix included. That is why read_extensions
// has to follow the xmlns bindings itself.
orvel_xml::Options lenient() {
  orvel_xml::Options o;
  o.namespaces = false;
  o.check_encoding = false;
  return o;
}

std::string value(const orvel_xml::Event& e, std::string_view name) {
  return attr(e, name).value_or("");
}

// Walks the events once, with `open` as the comment being filled and `collecting` true inside a
// w:t. A record is added at its end tag, so a comment cut off by malformed XML is dropped while
// those before it stay.
std::vector<Record> read_records(std::string_view xml) {
  std::vector<Record> out;
  orvel_xml::Reader reader(xml, lenient());
  std::optional<Record> open;
  std::size_t paragraphs = 0;
  bool collecting = false;
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    switch (e.kind) {
      case orvel_xml::Kind::start:
      case orvel_xml::Kind::empty:
        if (e.name == "w:comment") {
          open = Record{value(e, "w:id"), value(e, "w:author"), value(e, "w:date"), {}, {}};
          paragraphs = 0;
          // An empty comment element never completes a record.
          if (e.kind == orvel_xml::Kind::empty) open.reset();
        } else if (e.name == "w:p" && open) {
          // The line feed goes before a later paragraph, not after each one, so text never ends in
          // a spare one: paragraphs "a", "" and "b" give "a", two line feeds, "b".
          if (paragraphs > 0) open->text += '\n';
          open->para_id = value(e, "w14:paraId");
          ++paragraphs;
        } else if (e.name == "w:tab" && open) {
          open->text += '\t';
        } else if (e.name == "w:t") {
          // A self-closing w:t holds no text, so it must not switch collecting on.
          collecting = e.kind == orvel_xml::Kind::start;
        }
        break;
      case orvel_xml::Kind::end:
        if (e.name == "w:t") collecting = false;
        if (e.name == "w:comment" && open) {
          out.push_back(std::move(*open));
          open.reset();
        }
        break;
      case orvel_xml::Kind::text:
        if (collecting && open) {
          // attr_value takes an attribute, so the text is wrapped in one to get the same decoding
          // as attribute values.
          orvel_xml::Attribute raw;
          raw.value = e.text;
          open->text += attr_value(raw);
        }
        break;
      case orvel_xml::Kind::ref:
        // A reference such as &amp; arrives as its own event between two pieces of text; without
        // this case the character would vanish from the comment.
        if (collecting && open) open->text += general_ref(e.name);
        break;
      case orvel_xml::Kind::eof:
      case orvel_xml::Kind::error:
        return out;
      default:
        break;
    }
  }
}

// Word 2013's namespace of the comment extensions, and the one of its
// previews that some files are written in.
bool extension_namespace(std::string_view uri) {
  return uri == "http://schemas.microsoft.com/office/word/2012/wordml" ||
         uri == "http://schemas.microsoft.com/office/word/2010/11/wordml";
}

// Maps a comment's paragraph id to its parent link and done mark. A repeated paragraph id keeps
// the last entry, and malformed XML ends the map with what was read.
std::map<std::string, Extension> read_extensions(std::string_view xml) {
  std::map<std::string, Extension> out;
  if (xml.empty()) return out;
  // The prefixes the extensions come under: the usual one, and any the
  // part binds to either namespace.
  std::vector<std::string> prefixes = {"w15"};
  orvel_xml::Reader reader(xml, lenient());
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    if (e.kind == orvel_xml::Kind::eof || e.kind == orvel_xml::Kind::error) return out;
    if (!e.is_element()) continue;
    // Bindings are gathered before the name is compared, so an element that declares its own
    // prefix is still matched. A prefix once added stays for the rest of the part.
    for (const orvel_xml::Attribute& a : e.attributes) {
      if (a.name.starts_with("xmlns:") && extension_namespace(attr_value(a)))
        prefixes.emplace_back(a.name.substr(6));
    }
    for (const std::string& prefix : prefixes) {
      if (e.name != prefix + ":commentEx") continue;
      const auto key = attr(e, prefix + ":paraId");
      if (!key) break;
      out[*key] = Extension{attr(e, prefix + ":paraIdParent"), attr(e, prefix + ":done") == "1"};
      break;
    }
  }
}

std::string para_of(const Record& r) {
  return docx_model::paragraph_id_ok(r.para_id) ? r.para_id : std::string();
}

}  // namespace

Comments read_comments(std::string_view comments_xml, std::string_view extended_xml) {
  const std::vector<Record> records = read_records(comments_xml);
  const std::map<std::string, Extension> ext = read_extensions(extended_xml);
  std::map<std::string, std::string> by_para;  // paragraph id -> record id
  for (const Record& r : records) {
    // Links name paragraphs while threads are found by record id, so this map translates. If two
    // records share a paragraph id, the later one takes it.
    if (!r.para_id.empty()) by_para[r.para_id] = r.id;
  }
  const auto extension = [&](const Record& r) -> const Extension* {
    const auto it = ext.find(r.para_id);
    return it == ext.end() ? nullptr : &it->second;
  };
  // Gives the record id of the comment answered. A record for which this is nullopt starts a
  // thread in the first pass below.
  const auto parent_of = [&](const Record& r) -> std::optional<std::string> {
    const Extension* x = extension(r);
    if (!x || !x->parent) return std::nullopt;
    const auto it = by_para.find(*x->parent);
    if (it == by_para.end()) return std::nullopt;
    return it->second;
  };
  const auto first_with_id = [&](const std::string& id) -> const Record* {
    for (const Record& r : records) {
      if (r.id == id) return &r;
    }
    return nullptr;
  };

  // Threads in document order: their record's index, and the thread.
  std::vector<std::pair<std::size_t, docx_model::Thread>> threads;
  std::map<std::string, std::size_t> thread_of;  // record id -> index in threads
  // `index` is the record's place in the file, kept for the final sort. thread_of must take
  // threads.size() before the thread is appended, as that is the position it will get.
  const auto make_thread = [&](std::size_t index, const Record& r) {
    docx_model::Thread t;
    t.id = "wc" + r.id;
    t.author = r.author;
    t.at = r.date;
    t.text = r.text;
    const Extension* x = extension(r);
    t.resolved = x && x->done;
    t.para = para_of(r);
    thread_of[r.id] = threads.size();
    threads.emplace_back(index, std::move(t));
  };
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!parent_of(records[i])) make_thread(i, records[i]);
  }
  Comments out;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const Record& r = records[i];
    std::optional<std::string> at = parent_of(r);
    if (!at) continue;
    std::optional<std::size_t> home;
    // Replies are flat, so a reply to a reply goes to the root's thread: if C answers B and B
    // answers root A, the first try misses B, moves up to A, and the second finds A's thread. The
    // limit also ends loops that never pass through this record.
    for (std::size_t tried = 0; at && tried < kMaxReplyChain; ++tried) {
      if (*at == r.id) break;  // answers itself
      const auto t = thread_of.find(*at);
      if (t != thread_of.end()) {
        home = t->second;
        break;
      }
      const Record* up = first_with_id(*at);
      at = up ? parent_of(*up) : std::nullopt;
    }
    // If A and B answer each other, A comes back to itself and becomes a thread here; B then finds
    // A in thread_of and is added as its reply, so the pair counts as one orphan.
    if (!home) {
      // Kept as a comment of its own rather than lost on the next save.
      ++out.orphans;
      make_thread(i, r);
      continue;
    }
    docx_model::Reply reply;
    reply.id = "wc" + r.id;
    reply.author = r.author;
    reply.at = r.date;
    reply.text = r.text;
    reply.para = para_of(r);
    // Threads are reached by position, because make_thread can grow the vector during this loop
    // and would invalidate pointers into it.
    threads[*home].second.replies.push_back(std::move(reply));
  }
  // Orphans were appended after the roots, so document order is restored here. It has to wait
  // until the replies are placed, since thread_of holds positions from before the sort.
  std::stable_sort(threads.begin(), threads.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [index, t] : threads) out.threads.push_back(std::move(t));
  return out;
}

std::string orphan_note(std::uint64_t count) {
  if (count == 0) return {};
  if (count == 1) {
    return "1 comment reply came in as a comment of its own, since the comment it answered is not "
           "in the file";
  }
  return std::to_string(count) +
         " comment replies came in as comments of their own, since the comments they answered are "
         "not in the file";
}

// A reference without a w:id is skipped, and malformed XML ends the list with the pairs found so
// far.
std::vector<std::pair<std::string, std::string>> note_refs(std::string_view xml) {
  std::vector<std::pair<std::string, std::string>> out;
  orvel_xml::Reader reader(xml, lenient());
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    if (e.kind == orvel_xml::Kind::eof || e.kind == orvel_xml::Kind::error) return out;
    if (!e.is_element()) continue;
    const bool foot = e.name == "w:footnoteReference";
    if (!foot && e.name != "w:endnoteReference") continue;
    if (const auto id = attr(e, "w:id")) out.emplace_back(foot ? "foot" : "end", *id);
  }
}

bool has_change(const std::vector<docx_model::Change>& changes, std::string_view id) {
  return std::any_of(changes.begin(), changes.end(),
                     [&](const docx_model::Change& c) { return c.id == id; });
}

std::vector<docx_model::Change> changes_in(const std::vector<docx_model::Change>& changes,
                                           const std::set<std::string>& ids) {
  std::vector<docx_model::Change> out;
  for (const docx_model::Change& c : changes) {
    if (ids.count(c.id)) out.push_back(c);
  }
  return out;
}

// With one flagged control open at level 3, a starting level 2 gives true and a starting level 3
// gives false; with it at level 0, both give true.
bool open_control_test(const std::vector<OpenControl>& open, int level) {
  return std::any_of(open.begin(), open.end(), [&](const OpenControl& c) {
    if (!c.flag) return false;
    return level == 2 ? c.level != 2 : (c.level == 0 || c.level == 1);
  });
}

}  // namespace orvel_docx::docx_import
