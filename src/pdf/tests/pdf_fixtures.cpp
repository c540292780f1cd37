/*
 * Builds the small PDFs that tests feed in and reads facts from the PDFs that come out, both
 * through qpdf. make_pdf assembles a document in memory and returns its bytes, which a test stores
 * with TempDir::write. facts_of and file_holds_text open a file from disk again, so they see what
 * was really written. fake_browser turns a shell body into a script that takes a browser's
 * arguments.
 */
#include "pdf_fixtures.h"

#include <stdlib.h>

#include <fstream>
#include <map>
#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace ruvivudod::pdf::testing {

using H = QPDFObjectHandle;

TempDir::TempDir() {
  // mkdtemp replaces the six X characters in place, so it needs a writable buffer of its own and
  // not a temporary's c_str().
  std::string pattern = (fs::temp_directory_path() / "ruvivudod-pdf-test-XXXXXX").string();
  path = ::mkdtemp(pattern.data());
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of the destructor. Symbolic links
  // are removed as links, so what they lead to is not followed.
  fs::remove_all(path, ec);
}

fs::path TempDir::write(const std::string& name, const std::string& bytes) const {
  // The unnamed stream closes at the end of this statement, so the bytes are on disk before the
  // path is returned. A name such as "out/doc.pdf" needs its folder to exist already.
  std::ofstream(path / name, std::ios::binary) << bytes;
  return path / name;
}

std::string read_file(const fs::path& path) {
  // A file that cannot be opened gives an empty string, the same as an empty file.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string make_pdf(const std::vector<PageSpec>& specs, const Fixture& fixture) {
  QPDF q;
  q.emptyPDF();
  // Made indirect so that all pages refer to one font object.
  H font = q.makeIndirectObject(H::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
  H resources = H::newDictionary();
  H fonts = H::newDictionary();
  fonts.replaceKey("/F1", font);
  resources.replaceKey("/Font", fonts);

  QPDFPageDocumentHelper helper(q);
  std::vector<H> pages;
  for (const PageSpec& spec : specs) {
    H page = H::newDictionary();
    page.replaceKey("/Type", H::newName("/Page"));
    if (!fixture.inherit) {
      page.replaceKey("/MediaBox",
                      H::newArray({H::newInteger(0), H::newInteger(0), H::newReal(spec.width, 0),
                                   H::newReal(spec.height, 0)}));
      page.replaceKey("/Resources", resources);
    }
    // The text goes into a PDF string as it is, so a PageSpec must not hold a backslash or an
    // unbalanced parenthesis.
    page.replaceKey("/Contents",
                    H::newStream(&q, "BT /F1 12 Tf 72 700 Td (" + spec.text + ") Tj ET"));
    H indirect = q.makeIndirectObject(page);
    // False appends at the end, which keeps the pages in the order of `specs`. The handles kept in
    // `pages` are used below for links and tags.
    helper.addPage(QPDFPageObjectHelper(indirect), false);
    pages.push_back(indirect);
  }
  H tree = q.getRoot().getKey("/Pages");
  // Done after the pages are added, because qpdf moves inheritable keys from the tree down to the
  // pages when it prepares the tree for addPage. The first spec's size serves for all pages, and
  // with no specs there is no size to take.
  if (fixture.inherit && !specs.empty()) {
    tree.replaceKey("/MediaBox",
                    H::newArray({H::newInteger(0), H::newInteger(0), H::newReal(specs[0].width, 0),
                                 H::newReal(specs[0].height, 0)}));
    tree.replaceKey("/Resources", resources);
    tree.replaceKey("/Rotate", H::newInteger(90));
  }
  if (fixture.links) {
    // Written as i + 1 < size because size - 1 would wrap around to a huge number when there are
    // no pages.
    for (std::size_t i = 0; i + 1 < pages.size(); ++i) {
      H annot = H::parse("<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] >>");
      annot.replaceKey("/Dest", H::newArray({pages[i + 1], H::newName("/Fit")}));
      pages[i].replaceKey("/Annots", H::newArray({q.makeIndirectObject(annot)}));
    }
  }
  // Page i gets /StructParents i, and the parent tree's /Nums lists that key followed by its
  // elements: for two pages, 0 [e0] 1 [e1].
  if (fixture.tagged) {
    H root = q.makeIndirectObject(H::parse("<< /Type /StructTreeRoot >>"));
    H kids = H::newArray();
    H nums = H::newArray();
    for (std::size_t i = 0; i < pages.size(); ++i) {
      H elem = H::parse("<< /Type /StructElem /S /P /K 0 >>");
      elem.replaceKey("/P", root);
      // This reference keeps a page object reachable after it has left the page tree, which is the
      // case the trim test needs.
      elem.replaceKey("/Pg", pages[i]);
      H e = q.makeIndirectObject(elem);
      kids.appendItem(e);
      nums.appendItem(H::newInteger(static_cast<long long>(i)));
      nums.appendItem(H::newArray({e}));
      pages[i].replaceKey("/StructParents", H::newInteger(static_cast<long long>(i)));
    }
    root.replaceKey("/K", kids);
    H parent_tree = H::newDictionary();
    parent_tree.replaceKey("/Nums", nums);
    root.replaceKey("/ParentTree", q.makeIndirectObject(parent_tree));
    q.getRoot().replaceKey("/StructTreeRoot", root);
    q.getRoot().replaceKey("/MarkInfo", H::parse("<< /Marked true >>"));
  }
  if (fixture.lang) q.getRoot().replaceKey("/Lang", H::newString(*fixture.lang));
  // The producer is set along with a title only; a fixture without a title has no Info dictionary.
  if (fixture.title) {
    H info = H::newDictionary();
    info.replaceKey("/Title", H::newString(*fixture.title));
    info.replaceKey("/Producer", H::newString("fixture"));
    q.getTrailer().replaceKey("/Info", q.makeIndirectObject(info));
  }
  QPDFWriter w(q);
  w.setOutputMemory();
  // A fixed file ID makes equal input give equal bytes.
  w.setStaticID(true);
  w.write();
  auto buffer = w.getBufferSharedPointer();
  return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

PdfFacts facts_of(const fs::path& path) {
  QPDF q;
  q.processFile(path.c_str());
  PdfFacts f;
  f.version = q.getPDFVersion();
  H root = q.getRoot();
  // The stored number is read, not the pages counted, so a test can hold it against pages.size().
  f.count = root.getKey("/Pages").getKey("/Count").getIntValueAsInt();
  if (root.hasKey("/Lang")) f.lang = root.getKey("/Lang").getUTF8Value();
  f.struct_tree = root.hasKey("/StructTreeRoot");
  f.mark_info = root.hasKey("/MarkInfo");
  H info = q.getTrailer().getKey("/Info");
  // A missing /Info comes back as a null object, hence the check before looking inside it.
  if (info.isDictionary() && info.hasKey("/Title")) f.title = info.getKey("/Title").getUTF8Value();
  if (info.isDictionary() && info.hasKey("/Producer"))
    f.producer = info.getKey("/Producer").getUTF8Value();
  std::vector<H> pages = q.getAllPages();
  // Maps a page's object number to its position from 0, to turn link destinations into page
  // indexes.
  std::map<QPDFObjGen, int> index;
  for (std::size_t i = 0; i < pages.size(); ++i) index[pages[i].getObjGen()] = static_cast<int>(i);
  for (H page : pages) {
    PageFacts p;
    // Keys are looked up on the page alone, without asking its parents, so that tests can tell an
    // inherited value from an own one.
    if (page.hasKey("/MediaBox"))
      for (H v : page.getKey("/MediaBox").getArrayAsVector())
        p.media_box.push_back(v.getNumericValue());
    p.own_resources = page.hasKey("/Resources");
    if (page.hasKey("/Rotate")) p.rotate = page.getKey("/Rotate").getIntValueAsInt();
    p.struct_parents = page.hasKey("/StructParents");
    Pl_Buffer out("contents");
    QPDFPageObjectHelper(page).pipeContents(&out);
    auto b = out.getBufferSharedPointer();
    if (b) p.contents.assign(reinterpret_cast<const char*>(b->getBuffer()), b->getSize());
    H annots = page.getKey("/Annots");
    // The first annotation alone is examined. link_target stays empty when its /Dest is a name or
    // points at a page outside the tree.
    if (annots.isArray() && annots.getArrayNItems() > 0) {
      H dest = annots.getArrayItem(0).getKey("/Dest");
      if (dest.isArray() && index.count(dest.getArrayItem(0).getObjGen()))
        p.link_target = index[dest.getArrayItem(0).getObjGen()];
    }
    f.pages.push_back(std::move(p));
  }
  return f;
}

bool file_holds_text(const fs::path& path, const std::string& text) {
  QPDF q;
  q.processFile(path.c_str());
  // This list includes objects that nothing in the document refers to, which is how text of a
  // removed page would show up.
  for (H object : q.getAllObjects()) {
    if (!object.isStream()) continue;
    // A stream that cannot be decoded throws and is passed over; its encoded bytes are still part
    // of the raw search at the end.
    try {
      auto data = object.getStreamData(qpdf_dl_generalized);
      std::string_view bytes(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
      if (bytes.find(text) != bytes.npos) return true;
    } catch (const std::exception&) {
    }
  }
  // Covers text outside streams, such as strings in plain dictionaries.
  return read_file(path).find(text) != std::string::npos;
}

fs::path fake_browser(const fs::path& dir, const std::string& name, const std::string& body) {
  fs::path script = dir / name;
  // The file is closed when this statement ends, which matters because Linux refuses to run a file
  // still open for writing. The loop leaves "$@" as it was, so `body` can read the arguments
  // again.
  std::ofstream(script) << "#!/bin/sh\n"
                           "for a in \"$@\"; do\n"
                           "  case \"$a\" in\n"
                           "    --print-to-pdf=*) OUT=\"${a#--print-to-pdf=}\" ;;\n"
                           "    file://*) PAGE=\"${a#file://}\" ;;\n"
                           "  esac\n"
                           "done\n"
                        << body << "\n";
  fs::permissions(script, fs::perms::owner_all);
  return script;
}

}  // namespace ruvivudod::pdf::testing
