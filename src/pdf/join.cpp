#include "pdf/join.h"

#include <memory>
#include <optional>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <set>
#include <string_view>

#include "orvel_base/atomic.h"
#include "orvel_base/text.h"

namespace ruvivudod::pdf {
namespace fs = std::filesystem;
using orvel_base::fail;
using orvel_base::Result;

namespace {

constexpr const char* kInherited[] = {"/MediaBox", "/CropBox", "/Resources", "/Rotate"};

std::unique_ptr<QPDF> load(const fs::path& path) {
  auto pdf = std::make_unique<QPDF>();
  pdf->setSuppressWarnings(true);
  pdf->processFile(path.c_str());
  return pdf;
}

// A value to put on another object of the same file: an indirect value is
// referred to, a direct one copied.
QPDFObjectHandle copy_of(QPDFObjectHandle value) {
  return value.isIndirect() ? value : value.shallowCopy();
}

// Puts on the page what it inherits from its page tree (the nearest ancestor
// wins). A parent that cannot be read ends the walk quietly.
void take_inherited(QPDFObjectHandle page) {
  std::set<QPDFObjGen> seen;
  try {
    QPDFObjectHandle parent = page.getKey("/Parent");
    while (parent.isIndirect() && parent.isDictionary() && seen.insert(parent.getObjGen()).second) {
      for (const char* key : kInherited)
        if (!page.hasKey(key) && parent.hasKey(key))
          page.replaceKey(key, copy_of(parent.getKey(key)));
      parent = parent.getKey("/Parent");
    }
  } catch (const std::exception&) {
  }
}

// Copies a value of `from` into `to`, giving a reference in `to`.
QPDFObjectHandle carry(QPDF& from, QPDF& to, QPDFObjectHandle value) {
  if (!value.isIndirect()) value = from.makeIndirectObject(value);
  return to.copyForeignObject(value);
}

// The address the printed runs give a link to a place in another run; the
// rest of it is the place's name, percent-escaped.
constexpr std::string_view kElsewhere = "https://elsewhere.ruvivudod.invalid/#";

// Each run's named places, in the joined file: the first run to name a place
// keeps it.
void take_places(QPDF& from, QPDF& to, QPDFObjectHandle places) {
  QPDFObjectHandle dests = from.getRoot().getKey("/Dests");
  if (!dests.isDictionary()) return;
  for (const std::string& name : dests.getKeys())
    if (!places.hasKey(name)) places.replaceKey(name, carry(from, to, dests.getKey(name)));
}

// A link a run gave the address of a place elsewhere leads to the place of
// that name; when no run names it the link is dropped, as the printing
// browser drops a link to a place its document does not hold.
void link_places(const std::vector<QPDFObjectHandle>& pages, QPDFObjectHandle places) {
  for (QPDFObjectHandle page : pages) {
    QPDFObjectHandle annotations = page.getKey("/Annots");
    if (!annotations.isArray()) continue;
    QPDFObjectHandle kept = QPDFObjectHandle::newArray();
    bool dropped = false;
    for (QPDFObjectHandle link : annotations.aitems()) {
      QPDFObjectHandle action =
          link.isDictionary() ? link.getKey("/A") : QPDFObjectHandle::newNull();
      std::string uri = action.isDictionary() && action.getKey("/URI").isString()
                            ? action.getKey("/URI").getStringValue()
                            : std::string();
      if (uri.rfind(kElsewhere, 0) == 0) {
        std::string name =
            "/" + orvel_base::percent_decoded(std::string_view(uri).substr(kElsewhere.size()));
        if (!places.hasKey(name)) {
          dropped = true;
          continue;
        }
        link.removeKey("/A");
        link.replaceKey("/Dest", QPDFObjectHandle::newName(name));
      }
      kept.appendItem(link);
    }
    if (dropped) page.replaceKey("/Annots", kept);
  }
}

}  // namespace

orvel_base::Status join_pdfs(const std::vector<fs::path>& paths, const fs::path& out) {
  QPDF joined;
  joined.emptyPDF();
  // qpdf copies stream data from the runs when it writes, so they stay open
  // until then.
  std::vector<std::unique_ptr<QPDF>> runs;
  std::vector<QPDFObjectHandle> pages;
  std::optional<QPDFObjectHandle> info, lang;
  QPDFObjectHandle places = QPDFObjectHandle::newDictionary();
  std::string version = "1.4";

  for (const fs::path& path : paths) {
    std::vector<QPDFObjectHandle> run_pages;
    try {
      runs.push_back(load(path));
      run_pages = runs.back()->getAllPages();
    } catch (const std::exception& e) {
      return fail(std::string("cannot read a printed run of pages: ") + e.what());
    }
    QPDF& run = *runs.back();
    try {
      if (run.getPDFVersion() > version) version = run.getPDFVersion();
      if (!info) {
        if (QPDFObjectHandle i = run.getTrailer().getKey("/Info"); i.isDictionary())
          info = carry(run, joined, i);
        QPDFObjectHandle l = run.getRoot().getKey("/Lang");
        lang = l.isNull() ? std::nullopt : std::optional(carry(run, joined, l));
      }
      // Every page is made a stand-alone page before any is copied: qpdf
      // copies an object once, and never follows a page's way up its tree.
      // Annotations wait until all the run's pages are copied, so a link to
      // a later page of the run finds it.
      std::vector<QPDFObjectHandle> annotations;
      for (QPDFObjectHandle page : run_pages) {
        take_inherited(page);
        page.removeKey("/StructParents");
        page.removeKey("/Parent");
        annotations.push_back(page.getKey("/Annots"));
        page.removeKey("/Annots");
      }
      std::vector<QPDFObjectHandle> copied;
      for (QPDFObjectHandle page : run_pages) copied.push_back(joined.copyForeignObject(page));
      for (std::size_t i = 0; i < copied.size(); ++i) {
        if (annotations[i].isArray())
          copied[i].replaceKey("/Annots", carry(run, joined, annotations[i]));
        pages.push_back(copied[i]);
      }
      take_places(run, joined, places);
    } catch (const std::exception& e) {
      return fail(std::string("a printed page could not be read: ") + e.what());
    }
  }

  try {
    link_places(pages, places);
    QPDFObjectHandle tree = joined.makeIndirectObject(QPDFObjectHandle::newDictionary());
    QPDFObjectHandle kids = QPDFObjectHandle::newArray();
    for (QPDFObjectHandle& page : pages) {
      page.replaceKey("/Parent", tree);
      kids.appendItem(page);
    }
    tree.replaceKey("/Type", QPDFObjectHandle::newName("/Pages"));
    tree.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(pages.size())));
    tree.replaceKey("/Kids", kids);
    QPDFObjectHandle catalog = QPDFObjectHandle::newDictionary();
    catalog.replaceKey("/Type", QPDFObjectHandle::newName("/Catalog"));
    catalog.replaceKey("/Pages", tree);
    if (lang) catalog.replaceKey("/Lang", *lang);
    if (!places.getKeys().empty()) catalog.replaceKey("/Dests", joined.makeIndirectObject(places));
    QPDFObjectHandle trailer = joined.getTrailer();
    trailer.replaceKey("/Root", joined.makeIndirectObject(catalog));
    if (info) trailer.replaceKey("/Info", *info);
    joined.updateAllPagesCache();

    QPDFWriter writer(joined, out.c_str());
    writer.setMinimumPDFVersion(version);
    writer.setObjectStreamMode(qpdf_o_disable);
    writer.setStreamDataMode(qpdf_s_compress);
    writer.write();
  } catch (const std::exception& e) {
    return fail(std::string("cannot write the joined PDF: ") + e.what());
  }
  return orvel_base::ok();
}

Result<std::uint32_t> keep_pages(const fs::path& path,
                                 const std::vector<orvel_convert::PageRange>& ranges) {
  std::unique_ptr<QPDF> pdf;
  std::vector<QPDFPageObjectHelper> pages;
  try {
    pdf = load(path);
    pages = QPDFPageDocumentHelper(*pdf).getAllPages();
  } catch (const std::exception& e) {
    return fail(std::string("cannot read the PDF to cut its pages: ") + e.what());
  }
  const auto count = static_cast<std::uint32_t>(pages.size());
  auto wanted = [&ranges](std::uint32_t n) {
    for (const auto& r : ranges)
      if (r.first <= n && n <= r.last) return true;
    return false;
  };
  std::vector<QPDFPageObjectHelper> dropped;
  for (std::uint32_t n = 1; n <= count; ++n)
    if (!wanted(n)) dropped.push_back(pages[n - 1]);
  if (dropped.size() == count)
    return fail("none of the pages asked for is in the document, which has " +
                std::to_string(count) + (count == 1 ? " page" : " pages"));
  if (dropped.empty()) return count;

  std::string bytes;
  try {
    QPDFPageDocumentHelper helper(*pdf);
    for (QPDFPageObjectHelper& page : dropped) {
      QPDFObjectHandle object = page.getObjectHandle();
      object.removeKey("/Contents");
      object.removeKey("/Annots");
      object.removeKey("/Thumb");
      object.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
      helper.removePage(page);
    }
    QPDFWriter writer(*pdf);
    writer.setOutputMemory();
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    bytes.assign(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
  } catch (const std::exception& e) {
    return fail(std::string("cannot write the PDF with its pages cut: ") + e.what());
  }
  if (auto placed = orvel_base::write_atomic(path, bytes); !placed)
    return fail("cannot put the cut PDF in place: " + placed.error());
  return count - static_cast<std::uint32_t>(dropped.size());
}

Result<std::uint32_t> count_pages(const fs::path& path) {
  try {
    auto pdf = load(path);
    return static_cast<std::uint32_t>(pdf->getAllPages().size());
  } catch (const std::exception& e) {
    return fail(std::string("cannot read the PDF to count its pages: ") + e.what());
  }
}

}  // namespace ruvivudod::pdf
