/*
 * Builds qpdf's process-wide shared state once, before any document is made. prepare_qpdf runs
 * make_shared_state to initialize a function-local static, so the first caller on any thread does
 * the work and later callers skip it.
 */
#include "copy/copied_pages.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFCryptoProvider.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include <exception>
#include <memory>

namespace qm::copy {

namespace {

bool make_shared_state() {
  try {
    QPDFLogger::defaultLogger();
    QPDFCryptoProvider::getImpl();
    QUtil::getRandomDataProvider();
    QPDF written;
    written.setSuppressWarnings(true);
    written.emptyPDF();
    QPDFWriter writer(written);
    writer.setOutputMemory();
    writer.setCompressStreams(true);
    writer.setDeterministicID(true);
    writer.write();
    std::shared_ptr<Buffer> bytes = writer.getBufferSharedPointer();
    QPDF read;
    read.setSuppressWarnings(true);
    // Reading the written bytes back and listing their pages runs qpdf's parsing and page-tree
    // code, so whatever those make on first use is made here as well.
    read.processMemoryFile("prepared", reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize());
    QPDFPageDocumentHelper(read).getAllPages();
  } catch (const std::exception&) {
    // Whatever was made stays made; a later first use makes the rest as qpdf always does.
  }
  // Returns true even after a caught exception, so the static counts as initialized and the work
  // is not tried again.
  return true;
}

}  // namespace

void prepare_qpdf() {
  static const bool prepared = make_shared_state();
  (void)prepared;
}

}  // namespace qm::copy
