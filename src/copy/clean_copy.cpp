/*
 * Builds a new PDF from the chosen pages of a source. Each chosen page becomes one page whose only
 * content draws a form XObject made by AllowListCopier, and the document is then written to bytes.
 * One copier serves every page, so objects that pages share are copied once, and the codes shown
 * on all chosen pages decide what fonts keep. A page whose copy throws is listed as failed and
 * left out, while the other pages go on.
 */
#include "copy/clean_copy.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <memory>

#include "copy/allowlist_copy.h"
#include "core/panic.h"

namespace qm::copy {

namespace {

// Writes the clean document to memory and returns its bytes.
std::string written(QPDF& clean) {
  QPDFWriter writer(clean);
  writer.setOutputMemory();
  // Streams are carried as they were encoded; only the joined content of pages made of
  // several streams is compressed here.
  writer.setDecodeLevel(qpdf_dl_none);
  writer.setCompressStreams(true);
  // An identifier from the content, never the time: the same pages give the same bytes.
  writer.setDeterministicID(true);
  writer.write();
  std::shared_ptr<Buffer> bytes = writer.getBufferSharedPointer();
  return std::string(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize());
}

}  // namespace

CleanCopy build_clean_copy(SourcePages& s, const std::vector<bool>& copy) {
  CleanCopy out;
  QPDF clean;
  clean.emptyPDF();
  QPDFPageDocumentHelper clean_pages(clean);
  ShownCodes shown;
  // Codes from every chosen page are merged before any copying, because one copied font can be
  // shared by several pages.
  for (std::size_t i = 0; i < copy.size(); ++i) {
    if (copy[i]) shown.add(s.shown[i]);
  }
  AllowListCopier copier(clean, s.scanner, &shown);
  for (std::size_t i = 0; i < copy.size(); ++i) {
    if (!copy[i]) continue;
    const Box& v = s.geometry[i].visible;
    try {
      QPDFObjectHandle page = s.pages[i].getObjectHandle();
      QPDFObjectHandle form =
          copier.page_form(page.getKey("/Contents"), s.pages[i].getAttribute("/Resources", false), v);
      QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
      xobjects.replaceKey("/Fm0", form);
      QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
      resources.replaceKey("/XObject", xobjects);
      QPDFObjectHandle made = QPDFObjectHandle::newDictionary();
      made.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
      made.replaceKey("/MediaBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(v.x0, v.y0, v.x1, v.y1)));
      if (s.geometry[i].rotation != 0) {
        // rotation counts quarter turns: 1 gives /Rotate 90 and 3 gives 270.
        made.replaceKey("/Rotate", QPDFObjectHandle::newInteger(s.geometry[i].rotation * 90));
      }
      made.replaceKey("/Resources", resources);
      // q and Q save and restore the graphics state around the one form the page draws.
      made.replaceKey("/Contents", QPDFObjectHandle::newStream(&clean, "q /Fm0 Do Q\n"));
      clean_pages.addPage(QPDFPageObjectHelper(clean.makeIndirectObject(made)), false);
      out.copied.push_back(static_cast<int>(i));
    } catch (const std::exception& e) {
      rethrow_panic(e);
      // The page's index is recorded and later pages still copy.
      out.failed.push_back(static_cast<int>(i));
    }
  }
  // With no page copied, nothing is written and pdf keeps its default.
  if (!out.copied.empty()) out.pdf = written(clean);
  return out;
}

}  // namespace qm::copy
