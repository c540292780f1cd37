// Comments and tracked changes as the Word writer writes them: comment
// numbers and paragraph ids, the two comment parts, the ranges in the body
// (in every run container, around every kind of run), detached threads, the
// change wraps, and model values that must never reach the part as written.
#include <gtest/gtest.h>

#include "docx_export/state.h"
#include "written.h"

namespace orvel_docx::docx_export {
namespace {

using written::count;
using written::has;

std::string p(const std::string& runs) { return R"({"kind":"p","runs":[)" + runs + "]}"; }
// extra holds further members without a leading comma: run("b") gives {"text":"b"}, and run("a",
// "\"change\":\"c1\"") gives {"text":"a","change":"c1"}.
std::string run(const std::string& text, const std::string& extra = "") {
  return R"({"text":")" + text + "\"" + (extra.empty() ? "" : "," + extra) + "}";
}

// Numbers run depth first, each thread followed by its replies: t1 is 0, r1 is 1, r2 is 2 and t2
// is 3. The run "b" names no thread but lies between two runs that name t1, so the one range of t1
// spans it.
TEST(WordComments, ThreadsAndRepliesAreNumberedInOrderAndShareOneRange) {
  auto w = written::write(
      R"({"comments":[{"id":"t1","author":"Ann Lee","at":"2026-03-04T09:15:00.000Z","text":"first","resolved":true,
      "replies":[{"id":"r1","author":"Bo","at":"2026-03-04T10:00:00.000Z","text":"yes"},{"id":"r2","author":"Cy","at":"","text":"no"}]},
      {"id":"t2","author":"Di","at":"2026-03-05T00:00:00Z","text":"second","replies":[]}],
      "blocks":[)" +
      p(run("a", R"("comments":["t1"])") + "," + run("b")) + "," +
      p(run("c", R"("comments":["t1","t2"])")) + "]}");
  const std::string& body = w["word/document.xml"];
  // Thread 0 and its replies 1 and 2 open before "a" and close after "c".
  EXPECT_TRUE(has(
      body,
      R"(<w:commentRangeStart w:id="0"/><w:commentRangeStart w:id="1"/><w:commentRangeStart w:id="2"/><w:r><w:t xml:space="preserve">a<)"))
      << body;
  // Each range end is followed at once by the run holding its reference mark, before the next
  // comment's end.
  EXPECT_TRUE(has(
      body,
      R"(c</w:t></w:r><w:commentRangeEnd w:id="0"/><w:r><w:rPr><w:rStyle w:val="CommentReference"/></w:rPr><w:commentReference w:id="0"/></w:r><w:commentRangeEnd w:id="1"/>)"))
      << body;
  // One reference per comment, although t1 is named by runs in two paragraphs.
  EXPECT_EQ(count(body, "<w:commentReference"), 4u);
  const std::string& comments = w["word/comments.xml"];
  // Cy's reply has an empty time, so it is dated 2026-01-01T00:00:00Z; the times that are given
  // pass through with their milliseconds.
  for (
      const char* want :
      {R"(<w:comment w:id="0" w:author="Ann Lee" w:date="2026-03-04T09:15:00.000Z" w:initials="AL">)",
       R"(<w:comment w:id="2" w:author="Cy" w:date="2026-01-01T00:00:00Z" w:initials="C">)",
       R"(<w:comment w:id="3" w:author="Di")"})
    EXPECT_TRUE(has(comments, want)) << want << "\n" << comments;
  const std::string& extended = w["word/commentsExtended.xml"];
  EXPECT_EQ(count(extended, "<w15:commentEx "), 4u);
  // The resolved flag of t1 becomes done="1" on the entry tied to its paragraph id.
  EXPECT_TRUE(has(extended, R"(<w15:commentEx w15:paraId="10000000" w15:done="1"/>)")) << extended;
  // Only the two replies name a parent, the paragraph id of comment 0. They stay at done="0"
  // although their thread is resolved, and t2, a thread of its own, has no parent.
  EXPECT_EQ(count(extended, R"(w15:paraIdParent="10000000" w15:done="0")"), 2u) << extended;
  const std::string& rels = w["word/_rels/document.xml.rels"];
  // A package part is found through its relationship and its content type, so a comment part
  // without them would not be picked up.
  EXPECT_TRUE(has(rels, R"(Id="rIdCm")") && has(rels, R"(Id="rIdCx")")) << rels;
  EXPECT_TRUE(has(w["[Content_Types].xml"], "comments+xml"));
}

TEST(WordComments, ADocumentWithoutThreadsHasNoCommentParts) {
  // The run names a thread the model does not hold. Such a name must be dropped, as a range
  // without its comment would point at nothing.
  auto w = written::write(R"({"blocks":[)" + p(run("a", R"("comments":["nobody"])")) + "]}");
  EXPECT_FALSE(w.parts.contains("word/comments.xml"));
  EXPECT_FALSE(has(w["word/_rels/document.xml.rels"], "rIdCm"));
  EXPECT_FALSE(has(w["word/document.xml"], "commentRange"));
}

// A stored id is sound when it is eight hex digits below 80000000 and not yet used. Otherwise the
// id is made from 0x10000000 plus the comment's number, and a clash adds 0x01000000 until a free
// one turns up.
TEST(WordComments, ParagraphIdsAreKeptWhenSoundAndUniqueElseMade) {
  struct Case {
    const char* what;
    std::vector<std::string> paras;  // one thread each, in order
    std::vector<std::string> ids;
  };
  // The number is the comment's place, not a count of made ids: in the second case 7FFFFFFF is
  // kept at place 4 and the next made id is still 10000005. A repeat is judged after upper-casing,
  // so 0000000a clashes with 0000000A.
  const Case cases[] = {
      {"a sound id is kept, upper-cased", {"1a2b3c4d"}, {"1A2B3C4D"}},
      {"empty, short, too high and not hex are made",
       {"", "12345", "80000000", "zzzzzzzz", "7FFFFFFF", "x"},
       {"10000000", "10000001", "10000002", "10000003", "7FFFFFFF", "10000005"}},
      {"a repeated stored id is made the second time",
       {"0000000A", "0000000a"},
       {"0000000A", "10000001"}},
      {"a made id that clashes moves on by the step", {"10000001", ""}, {"10000001", "11000001"}},
      {"and again when the step is taken too",
       {"10000002", "11000002", ""},
       {"10000002", "11000002", "12000002"}},
  };
  for (const auto& c : cases) {
    std::string threads;
    // The threads have no replies, so the index i is also the comment's number.
    for (std::size_t i = 0; i < c.paras.size(); ++i)
      threads += std::string(i ? "," : "") + R"({"id":"t)" + std::to_string(i) +
                 R"(","text":"x","replies":[],"para":")" + c.paras[i] + R"("})";
    auto w = written::write(R"({"comments":[)" + threads + "]}");
    const std::string& extended = w["word/commentsExtended.xml"];
    for (const auto& id : c.ids)
      EXPECT_TRUE(has(extended, R"(w15:paraId=")" + id + "\"")) << c.what << " " << id << "\n"
                                                                << extended;
  }
  // Comment 0's candidates in order, then a scan once all 128 are taken.
  std::unordered_set<std::string> used;
  // Each id is put into the set by hand before the next call, which must then move on to the
  // following candidate.
  EXPECT_EQ(made_paragraph_id(0, used), "10000000");
  used.insert("10000000");
  EXPECT_EQ(made_paragraph_id(0, used), "11000000");
  used.insert("11000000");
  EXPECT_EQ(made_paragraph_id(0, used), "12000000");
  // The mask keeps candidates below 80000000 by wrapping: k = 111 gives 7F000000, k = 112 gives
  // 00000000 and k = 127 gives 0F000000. A 129th step would be back at 10000000, so these 128 are
  // all there are.
  for (std::uint32_t k = 0; k < 128; ++k) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", (0x10000000u + k * 0x01000000u) & 0x7FFFFFFFu);
    used.insert(text);
  }
  // With every step taken, the search goes up by one from the first candidate.
  EXPECT_EQ(made_paragraph_id(0, used), "10000001");
}

// Each line of a comment's text becomes a paragraph, and a trailing newline adds an empty one.
// Initials take the first character of each word in its own case, so a double space adds nothing.
TEST(WordComments, TextLinesInitialsAndDates) {
  auto w = written::write(
      R"({"comments":[{"id":"t","author":"Alpha  Beta gamma","at":"","text":"one\ntwo\n","replies":[{"id":"r","author":"alpha","at":"2026-03-04T09:15:00.000Z","text":"<&>"}]}]})");
  const std::string& c = w["word/comments.xml"];
  EXPECT_TRUE(has(c, R"(w:date="2026-01-01T00:00:00Z" w:initials="ABg")")) << c;
  EXPECT_TRUE(has(c, R"(w:initials="a")")) << c;
  // The trailing space in the search keeps the root element w:comments from matching. The cut ends
  // where the reply begins, so the counts below see the thread alone.
  const std::size_t first = c.find("<w:comment "), second = c.find("<w:comment ", first + 1);
  const std::string thread = c.substr(first, second - first);
  // "one\ntwo\n" gives three paragraphs: "one", "two" and an empty one.
  EXPECT_EQ(count(thread, "<w:pStyle"), 3u);
  EXPECT_EQ(count(thread, "<w:annotationRef/>"), 1u);
  // Only the last paragraph carries the id, which is the one the extended part refers to. Here
  // that is the empty paragraph, as the next check shows.
  EXPECT_EQ(count(thread, "w14:paraId"), 1u);
  EXPECT_TRUE(has(
      thread,
      R"(<w:p w14:paraId="10000000"><w:pPr><w:pStyle w:val="CommentText"/></w:pPr><w:r><w:t xml:space="preserve"></w:t>)"))
      << thread;
  EXPECT_TRUE(has(c, "&lt;&amp;&gt;"));
  EXPECT_EQ(initials(""), "");
  // Characters are taken whole, not by byte: the first letter is two bytes in UTF-8. The em space
  // after the plain space also counts as white space.
  EXPECT_EQ(initials("\xC3\x89mile \xE2\x80\x83Zola"), "\xC3\x89Z");
}

// A dropped thread takes its replies with it. The three left out are the second r, the second t
// and q, whose own id is not a repeat; t and its first r remain.
TEST(WordComments, RepeatedIdsKeepTheirFirstEntryAndAreCounted) {
  auto w = written::write(
      R"({"comments":[{"id":"t","text":"a","replies":[{"id":"r","text":"b"},{"id":"r","text":"dup reply"}]},
      {"id":"t","text":"dup thread","replies":[{"id":"q","text":"c"}]}],"blocks":[)" +
      p(run("x", R"("comments":["t"])")) + "]}");
  const std::string& c = w["word/comments.xml"];
  EXPECT_EQ(count(c, "<w:comment "), 2u) << c;
  EXPECT_FALSE(has(c, "dup"));
  EXPECT_NE(std::find(w.notes.begin(), w.notes.end(), "3 comments were left out of the Word file."),
            w.notes.end());
}

// No run names the thread, yet its comments still need an anchor in the body. The empty range goes
// after the paragraph's properties, which must come first in a paragraph, and before its runs.
TEST(WordComments, ADetachedThreadKeepsAnEmptyRangeAtTheStartOfTheFirstParagraph) {
  auto w = written::write(
      R"({"comments":[{"id":"d","text":"loose","replies":[{"id":"dr","text":"r"}]}],"blocks":[)" +
      p(run("first")) + "]}");
  const std::string& body = w["word/document.xml"];
  EXPECT_TRUE(has(
      body,
      R"(<w:p><w:pPr><w:pStyle w:val="Body"/></w:pPr><w:commentRangeStart w:id="0"/><w:commentRangeStart w:id="1"/><w:commentRangeEnd w:id="0"/>)"))
      << body;
  // The reply gets a reference as well as the thread.
  EXPECT_EQ(count(body, "<w:commentReference"), 2u);
  // No paragraph at all: one of its own.
  auto empty = written::write(R"({"comments":[{"id":"d","text":"loose","replies":[]}]})");
  EXPECT_TRUE(has(empty["word/document.xml"], R"(<w:body><w:p><w:commentRangeStart w:id="0"/>)"))
      << empty["word/document.xml"];
}

TEST(WordComments, RangesSpanEveryRunContainerAndEveryKindOfRun) {
  // Numbers follow this order: t is 0, n is 1 and h is 2. The four cases name only t, so they look
  // at id 0 alone.
  const std::string threads =
      R"("comments":[{"id":"t","text":"x","replies":[]},{"id":"n","text":"in a note","replies":[]},{"id":"h","text":"in a header","replies":[]}],)";
  struct Case {
    const char* what;
    std::string blocks;
    // start_before is content that comes after the range start, and end_after is content that
    // comes before the range end.
    std::string start_before, end_after;
  };
  const std::string cell_blocks =
      R"({"kind":"table","rows":[[{"blocks":[)" + p(run("in", R"("comments":["t"])")) + "]}]]}";
  // A field is written as several runs, so its range must open before the begin mark and close
  // after the whole run of the end mark, never between them.
  const Case cases[] = {
      {"from a paragraph to a list item",
       p(run("a", R"("comments":["t"])")) +
           R"(,{"kind":"list","items":[{"runs":[{"text":"b","comments":["t"]}]}]})",
       ">a<", ">b<"},
      {"inside a block in a table cell", cell_blocks, ">in<", ">in<"},
      {"on a line break", p(R"({"br":true,"comments":["t"]})"), "<w:br/>", "<w:br/>"},
      {"on a field", p(run("1", R"("field":"page","comments":["t"])")), "w:fldCharType=\"begin\"",
       "w:fldCharType=\"end\"/></w:r>"},
  };
  for (const auto& c : cases) {
    auto w = written::write("{" + threads + R"("blocks":[)" + c.blocks + "]}");
    const std::string& body = w["word/document.xml"];
    const std::size_t start = body.find(R"(<w:commentRangeStart w:id="0"/>)");
    const std::size_t end = body.find(R"(<w:commentRangeEnd w:id="0"/>)");
    // The searches below start from these two positions, so a missing marker ends the test here.
    ASSERT_NE(start, std::string::npos) << c.what << "\n" << body;
    ASSERT_NE(end, std::string::npos) << c.what << "\n" << body;
    EXPECT_LT(start, body.find(c.start_before, start)) << c.what;
    // rfind looks backwards from the range end, so it finds the content only if that stands before
    // the marker.
    EXPECT_NE(body.rfind(c.end_after, end), std::string::npos) << c.what;
    // A thread named by two runs, as in the list case, still has a single reference.
    EXPECT_EQ(count(body, R"(<w:commentReference w:id="0"/>)"), 1u) << c.what;
  }
  // A note's comment stays in the note; a header's thread is detached.
  auto w = written::write(
      "{" + threads +
      R"("notes":[{"id":"f1","kind":"foot","runs":[{"text":"note","comments":["n"]}]}],
      "furniture":[{"role":"header","blocks":[{"kind":"p","runs":[{"text":"head","comments":["h"],"noteId":"f1"}]}]}],
      "blocks":[)" +
      p(run("a", R"("noteId":"f1")")) + "]}");
  EXPECT_TRUE(has(w["word/footnotes.xml"], R"(<w:commentRangeStart w:id="1"/>)"))
      << w["word/footnotes.xml"];
  EXPECT_FALSE(has(w["word/header1.xml"], "comment")) << w["word/header1.xml"];
  // Word allows no footnotes in a header, so the run's noteId is dropped there and its text stays.
  EXPECT_FALSE(has(w["word/header1.xml"], "footnoteReference")) << w["word/header1.xml"];
  // Thread h lost its place in the header, so it is anchored in the body like any detached thread.
  EXPECT_TRUE(has(w["word/document.xml"], R"(<w:commentRangeStart w:id="2"/>)"));
}

// A change's w:id is its place in the list counted from 1, so c1 to c4 are 1 to 4. Only "del"
// gives a deletion, whose text must stand in w:delText; "format" falls back to an insertion. An
// empty time and one such as "yesterday" both take the fallback date.
TEST(WordChanges, RunsOfEveryContainerAreWrappedWithTheirPackedChange) {
  const std::string changes =
      R"("changes":[{"id":"c1","kind":"ins","author":"Ann","at":"2026-03-04T09:15:00.000Z"},
      {"id":"c2","kind":"del","author":"R&D","at":""},{"id":"c3","kind":"format","author":"Bo","at":"2026-03-04T09:15:00Z"},
      {"id":"c4","kind":"ins","author":"Cy","at":"yesterday"}],)";
  struct Case {
    const char* what;
    std::string blocks;
    std::string part;
    std::string want;
  };
  const Case cases[] = {
      {"an insertion", p(run("a", R"("change":"c1")")), "word/document.xml",
       R"(<w:ins w:id="1" w:author="Ann" w:date="2026-03-04T09:15:00.000Z"><w:r><w:t xml:space="preserve">a</w:t></w:r></w:ins>)"},
      {"a deletion with an escaped author and the fallback date", p(run("b", R"("change":"c2")")),
       "word/document.xml",
       R"(<w:del w:id="2" w:author="R&amp;D" w:date="2026-01-01T00:00:00Z"><w:r><w:delText xml:space="preserve">b</w:delText></w:r></w:del>)"},
      {"another kind is an insertion", p(run("c", R"("change":"c3")")), "word/document.xml",
       R"(<w:ins w:id="3" w:author="Bo")"},
      {"a change dated otherwise takes the fallback", p(run("e", R"("change":"c4")")),
       "word/document.xml", R"(<w:ins w:id="4" w:author="Cy" w:date="2026-01-01T00:00:00Z">)"},
      {"a linked insertion is the change inside the link, never the link inside the change",
       p(run("l", R"("change":"c1","link":"https://example.com/")")), "word/document.xml",
       R"("><w:ins w:id="1" w:author="Ann" w:date="2026-03-04T09:15:00.000Z"><w:r>)"},
      {"a deletion in a block of a table cell",
       R"({"kind":"table","rows":[[{"blocks":[)" + p(run("d", R"("change":"c2")")) + "]}]]}",
       "word/document.xml", R"(<w:delText xml:space="preserve">d</w:delText>)"},
      {"a deletion in a header", "", "word/header1.xml",
       R"(<w:delText xml:space="preserve">h</w:delText>)"},
      {"a deletion in a note", p(run("x", R"("noteId":"f")")), "word/footnotes.xml",
       R"(<w:delText xml:space="preserve">n</w:delText>)"},
  };
  // Every case is written with the same note and header, so a case on one of those only names
  // another part to look in.
  for (const auto& c : cases) {
    auto w =
        written::write("{" + changes +
                       R"("notes":[{"id":"f","kind":"foot","runs":[{"text":"n","change":"c2"}]}],
        "furniture":[{"role":"header","blocks":[{"kind":"p","runs":[{"text":"h","change":"c2"}]}]}],
        "blocks":[)" + c.blocks +
                       "]}");
    EXPECT_TRUE(has(w[c.part], c.want)) << c.what << "\n" << w[c.part];
  }
}

TEST(WordChanges, ModelValuesNeverReachThePartAsWritten) {
  // A change id that names no record, a packed-looking id, a forged marker:
  // none is written; an author holding the separator gives no change.
  const std::string forged =
      "ins\\u00011\\\"/><w:r><w:instrText>DDE</w:instrText></w:r><w:ins w:id=\\\"9\\u0001x\\u0001y";
  // The run "sep" does name a record here, by its exact id. Packed, a change is kind, number,
  // author and date joined by \x01, and an author holding that character would shift the fields,
  // so no change is written.
  auto w = written::write(
      R"({"changes":[{"id":"a\u0001b","kind":"ins","author":"x\u0001y","at":""}],
      "comments":[{"id":"t","text":"x","replies":[]}],"blocks":[)" +
      p(run("plain", R"("change":")" + forged + R"(","comments":["<0\"/><w:r>","<0","t"])") + "," +
        run("sep", R"("change":"a\u0001b")")) +
      "]}");
  const std::string& body = w["word/document.xml"];
  EXPECT_FALSE(has(body, "DDE")) << body;
  EXPECT_FALSE(has(body, "<w:ins")) << body;
  // Of the run's three comment entries only "t" names a thread. Had "<0" been taken for a start
  // marker, the range would open twice.
  EXPECT_EQ(count(body, R"(<w:commentRangeStart w:id="0"/>)"), 1u) << body;
  EXPECT_TRUE(has(body, R"(<w:t xml:space="preserve">plain</w:t>)")) << body;

  // The run writer itself drops what is not a packed change or a marker.
  WriteState ws;
  // With two comments, 0 and 1 are the only numbers a marker may carry.
  ws.comment_count = 2;
  model::Run r;
  r.text = "t";
  // In turn: a negative number, one too large for 32 bits, an unknown kind, and three fields
  // instead of four. The literals are split after \x01 because a following hex digit, such as the
  // a or the 1, would be read as part of the escape.
  for (const char* change : {"ins\x01-1\x01"
                             "a\x01"
                             "d",
                             "del\x01"
                             "99999999999\x01"
                             "a\x01"
                             "d",
                             "move\x01"
                             "1\x01"
                             "a\x01"
                             "d",
                             "ins\x01"
                             "1\x01"
                             "a"}) {
    // A refused change costs the run nothing but its wrap; the text is still written.
    r.change = change;
    EXPECT_EQ(run_xml(ws, r, std::nullopt), R"(<w:r><w:t xml:space="preserve">t</w:t></w:r>)")
        << change;
  }
  r.change.clear();
  // Refused are a number past the count, one that is no number, a sign without a number and a
  // number without a sign. "<1" alone is sound and opens the range of comment 1.
  r.comments = {"<2", ">x", "<", "1", "<1"};
  EXPECT_EQ(run_xml(ws, r, std::nullopt),
            R"(<w:commentRangeStart w:id="1"/><w:r><w:t xml:space="preserve">t</w:t></w:r>)");
}

}  // namespace
}  // namespace orvel_docx::docx_export
