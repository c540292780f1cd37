/*
 * Builds small comment parts as strings, reads them with read_comments and checks the threads,
 * replies, resolved flags and orphan count that come back. The two inputs are tied by paragraph
 * ids: a comment's paragraph carries one, and a commentEx with the same id names the paragraph it
 * answers and whether it is done, so a test must use the same number on both sides. Further tests
 * cover note references and lookups of changes, and the last reads real documents when the corpus
 * is there.
 */
#include "docx_fields/comments.h"

#include <gtest/gtest.h>

#include <string>

#include "corpus.h"

namespace {

namespace di = orvel_docx::docx_import;

std::string comment(const std::string& id, const std::string& para, const std::string& body = "x") {
  return "<w:comment w:id=\"" + id +
         "\" w:author=\"A\" w:date=\"2024-01-02T03:04:05Z\"><w:p w14:paraId=\"" + para +
         "\"><w:r><w:t>" + body + "</w:t></w:r></w:p></w:comment>";
}
// An empty argument leaves its attribute out, so a comment that answers nothing has no parent
// attribute at all, not a blank one.
std::string ex(const std::string& para, const std::string& parent = "",
               const std::string& done = "") {
  return "<w15:commentEx w15:paraId=\"" + para + "\"" +
         (parent.empty() ? "" : " w15:paraIdParent=\"" + parent + "\"") +
         (done.empty() ? "" : " w15:done=\"" + done + "\"") + "/>";
}
std::string para(int n) {
  // Eight hex digits and the closing null fill the nine bytes exactly; para(20) gives 00000014.
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08X", n);
  return buf;
}

TEST(Comments, ThreadsKeepTheirTextAndParagraphs) {
  // Comment 2 has no paragraphs and makes no thread, so four comments give three. In the first, a
  // tab element becomes a tab character, paragraphs are joined by a line break, the unknown
  // reference vanishes, and the thread's para is the id of its last paragraph.
  const std::string xml =
      "<w:comments><w:comment w:id=\"1\" w:author=\"Ann\" w:date=\"d\"><w:p "
      "w14:paraId=\"00000001\">"
      "<w:r><w:t>one&amp;</w:t><w:tab/><w:t xml:space=\"preserve\"> two</w:t></w:r></w:p>"
      "<w:p w14:paraId=\"00000002\"><w:r><w:t>three &#x41;&bogus;</w:t></w:r></w:p></w:comment>"
      "<w:comment w:id=\"2\"/>" +
      comment("3", "0000003") + comment("4", "80000000") + "</w:comments>";
  const di::Comments c = di::read_comments(xml, "");
  ASSERT_EQ(c.threads.size(), 3u);
  EXPECT_EQ(c.threads[0].id, "wc1");
  EXPECT_EQ(c.threads[0].author, "Ann");
  EXPECT_EQ(c.threads[0].text, "one&\t two\nthree A");
  EXPECT_EQ(c.threads[0].para, "00000002");
  EXPECT_FALSE(c.threads[0].resolved);
  // Paragraph ids of 7 digits, or of 80000000, give no para.
  EXPECT_EQ(c.threads[1].para, "");
  EXPECT_EQ(c.threads[2].para, "");
}

TEST(Comments, RepliesJoinTheirThreadAndUntraceableOnesStayComments) {
  std::string xml = "<w:comments>";
  std::string ext = "<w15:commentsEx>";
  // A chain of 20, each answering the one before.
  for (int i = 1; i <= 20; ++i) {
    xml += comment(std::to_string(i), para(i));
    ext += ex(para(i), i == 1 ? "" : para(i - 1), i == 1 ? "1" : "");
  }
  // One answering itself, one answering a paragraph no comment has, one resolved with "true".
  xml +=
      comment("30", para(30)) + comment("31", para(31)) + comment("32", para(32)) + "</w:comments>";
  ext += ex(para(30), para(30)) + ex(para(31), para(99)) + ex(para(32), "", "true") +
         "</w15:commentsEx>";
  const di::Comments c = di::read_comments(xml, ext);
  ASSERT_GE(c.threads.size(), 1u);
  EXPECT_EQ(c.threads[0].id, "wc1");
  EXPECT_TRUE(c.threads[0].resolved);
  // Comment 19 is 18 answers away from comment 1 and still finds it; comment 20 is 19 away and
  // does not. The replies lie flat under the first comment, whichever one they answered.
  ASSERT_EQ(c.threads[0].replies.size(), 18u);  // comments 2 to 19
  EXPECT_EQ(c.threads[0].replies.back().id, "wc19");
  std::vector<std::string> ids;
  for (const auto& t : c.threads) ids.push_back(t.id);
  // The 20th and the one answering itself are kept as threads, in document order.
  EXPECT_EQ(ids, (std::vector<std::string>{"wc1", "wc20", "wc30", "wc31", "wc32"}));
  // Comments 20, 30 and 31 each named a parent and ended as threads, yet the count is 2, so it is
  // not simply the number of them.
  EXPECT_EQ(c.orphans, 2u);
  // This is wc32: done="true" does not resolve a thread, while "1" did for wc1.
  EXPECT_FALSE(c.threads[4].resolved);
  EXPECT_EQ(di::orphan_note(1),
            "1 comment reply came in as a comment of its own, since the comment it answered is not "
            "in the file");
  EXPECT_EQ(di::orphan_note(2).substr(0, 59),
            "2 comment replies came in as comments of their own, since t");
}

TEST(Comments, RepliesAreFoundUnderEitherNamespaceOfTheExtensions) {
  // Word 2013's namespace, and the one of its previews (files of Office 15's
  // conformance tests), each under a prefix of the file's own.
  const std::string xml = "<w:comments>" + comment("1", para(1)) + comment("2", para(2)) +
                          comment("3", para(3)) + "</w:comments>";
  for (const char* uri : {"http://schemas.microsoft.com/office/word/2012/wordml",
                          "http://schemas.microsoft.com/office/word/2010/11/wordml"}) {
    SCOPED_TRACE(uri);
    // The prefix is x, so the reader has to go by the namespace it is bound to; comment 2 then
    // becomes a reply, and three comments give two threads.
    const std::string ext = std::string("<x:commentsEx xmlns:x=\"") + uri +
                            "\"><x:commentEx x:paraId=\"" + para(1) +
                            "\" x:done=\"1\"/><x:commentEx x:paraId=\"" + para(2) +
                            "\" x:paraIdParent=\"" + para(1) + "\"/></x:commentsEx>";
    const di::Comments c = di::read_comments(xml, ext);
    ASSERT_EQ(c.threads.size(), 2u);
    EXPECT_TRUE(c.threads[0].resolved);
    ASSERT_EQ(c.threads[0].replies.size(), 1u);
    EXPECT_EQ(c.threads[0].replies[0].id, "wc2");
    EXPECT_EQ(c.threads[1].id, "wc3");
  }
  // Another namespace under the usual prefix's name is no extension.
  const di::Comments other = di::read_comments(
      xml, "<x:commentsEx xmlns:x=\"urn:other\"><x:commentEx x:paraId=\"" + para(2) +
               "\" x:paraIdParent=\"" + para(1) + "\"/></x:commentsEx>");
  EXPECT_EQ(other.threads.size(), 3u);
}

TEST(Comments, MalformedPartsKeepWhatWasRead) {
  // There is no root element, the second comment is cut off and the extensions are broken; the
  // comment that was closed is still kept as a thread.
  const di::Comments c =
      di::read_comments(comment("1", "00000001") + "<w:comment w:id=\"2\"><w:p>", "<bad");
  ASSERT_EQ(c.threads.size(), 1u);
  EXPECT_EQ(c.threads[0].id, "wc1");
}

TEST(Comments, NoteReferencesChangesAndControls) {
  EXPECT_EQ(di::note_refs("<m:r><w:footnoteReference w:id=\"3\"/><w:endnoteReference/>"
                          "<w:endnoteReference w:id=\"4\"/></m:r>"),
            (std::vector<std::pair<std::string, std::string>>{{"foot", "3"}, {"end", "4"}}));
  std::vector<orvel_docx::docx_model::Change> changes(3);
  changes[0].id = "wt1";
  changes[1].id = "wt2";
  changes[2].id = "wt3";
  EXPECT_TRUE(di::has_change(changes, "wt2"));
  EXPECT_FALSE(di::has_change(changes, "wt"));
  // The result follows the order of `changes` and not that of the ids asked for: wt3 is asked for
  // first, but wt1 comes out first.
  const auto kept = di::changes_in(changes, {"wt3", "wt1"});
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].id, "wt1");
  // A true flag is not enough by itself: {2, true} and {9, true} give false for 1, while {1, true}
  // gives true for 2 and {0, true} for 0.
  EXPECT_TRUE(di::open_control_test({{1, true}}, 2));
  EXPECT_FALSE(di::open_control_test({{2, true}, {1, false}}, 2));
  EXPECT_TRUE(di::open_control_test({{0, true}}, 0));
  EXPECT_FALSE(di::open_control_test({{2, true}, {9, true}}, 1));
}

TEST(Comments, CorpusComments) {
  if (!corpus::present()) GTEST_SKIP() << "the shared corpus is not here";
  for (const char* name : {"oxsdk__Comment019.docx", "pandoc__comments.docx"}) {
    // `extended` stays empty when a document has no such part, which read_comments accepts, as the
    // first test shows.
    std::string comments, extended;
    for (const auto& [n, bytes] : corpus::parts(corpus::kDocx / name, [](const std::string& n) {
           return n == "word/comments.xml" || n == "word/commentsExtended.xml";
         })) {
      (n == "word/comments.xml" ? comments : extended) = bytes;
    }
    ASSERT_FALSE(comments.empty()) << name;
    const di::Comments c = di::read_comments(comments, extended);
    EXPECT_FALSE(c.threads.empty()) << name;
    for (const auto& t : c.threads) EXPECT_EQ(t.id.substr(0, 2), "wc") << name;
  }
}

}  // namespace
