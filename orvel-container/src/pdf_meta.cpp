/*
 * Stamps properties into a PDF held in memory, once in the Info dictionary and once as an XMP
 * packet in the catalog's metadata stream. stamp_bytes() parses the bytes, hands the document to
 * stamp() and writes the result to a new string. qpdf reports errors by throwing, so both turn
 * exceptions into an error text. stamp() can fail after some keys are set; stamp_bytes() then
 * drops the whole document, and a direct caller of stamp() must not write it out either.
 */
#include "pdf_meta.hpp"

#include <exception>
#include <memory>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include "meta.hpp"
#include "orvel_base/utf8.h"

namespace orvel_container::pdf_meta {

using orvel_base::fail;
using orvel_base::ok;
using orvel_base::Result;
using orvel_base::Status;

namespace {

bool present(const std::optional<std::string>& text) { return text && !text->empty(); }

// Bytes 32 to 126 mean the same in PDF's own text encoding as in ASCII; a single tab or line break
// sends the text to UTF-16.
bool plain_ascii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) return false;
  return true;
}

// FE FF and the text in UTF-16BE; ill-formed UTF-8 becomes U+FFFD.
std::string utf16be_with_mark(std::string_view text) {
  std::string out = "\xFE\xFF";
  auto unit = [&](char32_t u) {
    out += static_cast<char>((u >> 8) & 0xFF);
    out += static_cast<char>(u & 0xFF);
  };
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = orvel_base::utf8::next(text, pos);
    if (c == orvel_base::utf8::kInvalid) c = 0xFFFD;
    // Characters past U+FFFF take a surrogate pair: U+1F600 leaves 0xF600, whose top bits give
    // 0xD83D and low ten bits 0xDE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      unit(0xD800 + (c >> 10));
      unit(0xDC00 + (c & 0x3FF));
    } else {
      unit(c);
    }
  }
  return out;
}

}  // namespace

QPDFObjectHandle text(std::string_view value) {
  if (plain_ascii(value)) return QPDFObjectHandle::newString(std::string(value));
  return QPDFObjectHandle::newString(utf16be_with_mark(value));
}

Status stamp(QPDF& pdf, const PdfProperties& p) {
  // Parsed before the document is touched, so a bad time leaves it unchanged.
  const auto modified = pdf_date(p.modified);
  if (!modified) return fail(p.modified + " is not a W3CDTF time");
  try {
    QPDFObjectHandle trailer = pdf.getTrailer();
    QPDFObjectHandle existing = trailer.getKey("/Info");
    // An Info dictionary that is an object of its own is edited in place and keeps its other keys;
    // otherwise a new one takes its place.
    const bool reuse = existing.isIndirect() && existing.isDictionary();
    QPDFObjectHandle info = reuse ? existing : QPDFObjectHandle::newDictionary();

    info.replaceKey("/Producer", text(p.producer));
    info.replaceKey("/Creator", text(p.producer));
    info.replaceKey("/ModDate", QPDFObjectHandle::newString(*modified));
    // A missing title leaves the /Title already there, whereas a missing author removes the old
    // /Author.
    if (present(p.title)) info.replaceKey("/Title", text(*p.title));
    if (present(p.author)) {
      info.replaceKey("/Author", text(*p.author));
    } else {
      info.removeKey("/Author");
    }
    if (present(p.created)) {
      if (auto created = pdf_date(*p.created))
        info.replaceKey("/CreationDate", QPDFObjectHandle::newString(*created));
    }
    if (!reuse) trailer.replaceKey("/Info", pdf.makeIndirectObject(info));

    const std::string packet =
        xmp_packet(p.producer, p.producer, p.modified, p.created, p.title, p.author, p.saved_by);
    QPDFObjectHandle root = pdf.getRoot();
    QPDFObjectHandle current = root.getKey("/Metadata");
    QPDFObjectHandle stream;
    if (current.isIndirect() && current.isStream()) {
      // The same object keeps its number; its old filters go with its data.
      stream = current;
      stream.replaceStreamData(packet, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    } else {
      stream = QPDFObjectHandle::newStream(&pdf, packet);
      root.replaceKey("/Metadata", stream);
    }
    QPDFObjectHandle dict = stream.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  return ok();
}

Result<std::string> stamp_bytes(std::string_view bytes, const PdfProperties& properties) {
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    // qpdf reads objects from this buffer as it needs them, so it must live until write() is done.
    const std::string input(bytes);
    pdf.processMemoryFile("exported PDF", input.data(), input.size());
    if (Status stamped = stamp(pdf, properties); !stamped) return fail(stamped.error());
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    // XMP stays readable in the file: qpdf leaves metadata streams
    // uncompressed when it compresses the others.
    writer.write();
    std::unique_ptr<Buffer> out(writer.getBuffer());
    return std::string(reinterpret_cast<const char*>(out->getBuffer()), out->getSize());
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

}  // namespace orvel_container::pdf_meta
