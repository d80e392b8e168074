#include "produce/output_pdf.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <optional>

#include "copy/copied_pages.h"
#include "core/panic.h"
#include "core/spool_file.h"
#include "produce/stamp_encoding.h"
#include "produce/stamp_writer.h"

namespace qm::produce {

namespace {

const char kImageName[] = "/QMI1";

// Thrown through the writer when the sink fails; the sink's own text is kept beside it.
struct SinkFailed {};

// Hands what the writer writes to the sink in blocks: the writer writes token by token, and
// each call of the sink digests and copies what it is given.
class SinkOutput : public Pipeline {
 public:
  SinkOutput(const ByteSink& sink, std::optional<std::string>& failure)
      : Pipeline("produced", nullptr), sink_(sink), failure_(failure) {
    block_.reserve(kBlock);
  }
  void write(unsigned char const* data, size_t len) override {
    block_.append(reinterpret_cast<const char*>(data), len);
    if (block_.size() >= kBlock) flush();
  }
  void finish() override { flush(); }

  void flush() {
    if (block_.empty()) return;
    Result<void> written = sink_(block_);
    block_.clear();
    if (!written.ok()) {
      failure_ = written.error();
      throw SinkFailed{};
    }
  }

 private:
  static constexpr std::size_t kBlock = 1 << 18;
  const ByteSink& sink_;
  std::optional<std::string>& failure_;
  std::string block_;
};

// The JPEG of one picture, read back from the spool file when the writer asks for it. A
// failed read is kept for the writer's caller: qpdf may take a provider's failure for a
// warning and go on.
class SpooledJpeg : public QPDFObjectHandle::StreamDataProvider {
 public:
  SpooledJpeg(const SpoolFile& spool, SpoolFile::Range range, std::optional<std::string>& failure)
      : spool_(spool), range_(range), failure_(failure) {}
  void provideStreamData(QPDFObjGen const&, Pipeline* pipeline) override {
    Result<void> read = spool_.read(range_, [pipeline](std::string_view bytes) {
      pipeline->write(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    });
    if (!read.ok()) {
      if (!failure_) failure_ = "A picture could not be read back: " + read.error();
      throw std::runtime_error(read.error());
    }
    pipeline->finish();
  }

 private:
  const SpoolFile& spool_;
  SpoolFile::Range range_;
  std::optional<std::string>& failure_;
};

QPDFObjectHandle number(float value) { return QPDFObjectHandle::newReal(engine_number_text(value)); }

}  // namespace

struct OutputPdf::State {
  explicit State(SpoolFile spool_file) : spool(std::move(spool_file)) {}
  QPDF doc;
  SpoolFile spool;
  std::optional<StampResources> stamps;
  std::vector<QPDFObjectHandle> clean_pages;
  std::size_t next_clean = 0;
  std::vector<QPDFObjectHandle> pages;  // in the produced order
  std::optional<std::string> read_failure;
};

OutputPdf::OutputPdf(std::unique_ptr<State> state) : state_(std::move(state)) {}
OutputPdf::OutputPdf(OutputPdf&&) noexcept = default;
OutputPdf& OutputPdf::operator=(OutputPdf&&) noexcept = default;
OutputPdf::~OutputPdf() = default;

Result<OutputPdf> OutputPdf::start(const std::string& clean_pdf, const std::filesystem::path& spool_folder) {
  copy::prepare_qpdf();
  QM_TRY(spool, SpoolFile::create(spool_folder));
  auto state = std::make_unique<State>(std::move(spool));
  try {
    state->doc.setSuppressWarnings(true);
    if (clean_pdf.empty()) {
      state->doc.emptyPDF();
    } else {
      state->doc.processMemoryFile("clean copy", clean_pdf.data(), clean_pdf.size());
      for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(state->doc).getAllPages()) {
        state->clean_pages.push_back(page.getObjectHandle());
      }
    }
    state->stamps.emplace(state->doc);
  } catch (const std::exception& e) {
    rethrow_panic(e);
    return fail(std::string("The copied pages could not be read: ") + e.what());
  }
  return OutputPdf(std::move(state));
}

Result<void> OutputPdf::add_copied_page(const std::vector<PlacedStamp>& stamps) {
  State& s = *state_;
  if (s.next_clean >= s.clean_pages.size()) throw Panic("more copied pages asked for than the clean copy holds");
  QPDFObjectHandle page = s.clean_pages[s.next_clean++];
  try {
    QPDFPageObjectHelper helper(page);
    s.stamps->add_to(helper, stamps);
  } catch (const std::exception& e) {
    rethrow_panic(e);
    return fail(std::string("The stamps could not be written into the produced document: ") + e.what());
  }
  s.pages.push_back(page);
  return {};
}

void OutputPdf::skip_copied_page() {
  State& s = *state_;
  if (s.next_clean >= s.clean_pages.size()) throw Panic("more copied pages asked for than the clean copy holds");
  ++s.next_clean;
}

Result<void> OutputPdf::add_page_without_area() {
  State& s = *state_;
  try {
    // A crop box that meets the media box only at its corner leaves no area; both boxes have
    // one, so that no reader takes either for missing and shows a page of its own size.
    QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
    page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    page.replaceKey("/MediaBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(0, 0, 1, 1)));
    page.replaceKey("/CropBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(1, 1, 2, 2)));
    page.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
    page.replaceKey("/Contents", s.doc.newStream(std::string()));
    s.pages.push_back(s.doc.makeIndirectObject(page));
  } catch (const std::exception& e) {
    rethrow_panic(e);
    return fail(std::string("A page could not be written into the produced document: ") + e.what());
  }
  return {};
}

Result<void> OutputPdf::add_burned_page(const PagePicture& picture, const std::vector<PlacedStamp>& labels,
                                        const std::vector<PlacedStamp>& stamps) {
  State& s = *state_;
  QM_TRY(range, s.spool.append(picture.jpeg));
  try {
    QPDFObjectHandle image = s.doc.newStream();
    QPDFObjectHandle dict = image.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(picture.pixel_width));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(picture.pixel_height));
    dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    image.replaceStreamData(std::make_shared<SpooledJpeg>(s.spool, range, s.read_failure),
                            QPDFObjectHandle::newName("/DCTDecode"), QPDFObjectHandle::newNull());

    QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey(kImageName, image);
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/XObject", xobjects);
    QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
    page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    page.replaceKey("/MediaBox", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                                     number(0), number(0), number(picture.width), number(picture.height)}));
    page.replaceKey("/Resources", resources);
    page = s.doc.makeIndirectObject(page);
    QPDFPageObjectHelper helper(page);

    std::string content = "q " + engine_number_text(picture.width) + " 0 0 " + engine_number_text(picture.height) +
                          " 0 0 cm " + kImageName + " Do Q\n";
    if (!labels.empty()) content += s.stamps->content_for(helper, labels);
    page.replaceKey("/Contents", s.doc.newStream(content));
    s.stamps->add_to(helper, stamps);
    s.pages.push_back(page);
  } catch (const std::exception& e) {
    rethrow_panic(e);
    return fail(std::string("A burned page could not be written into the produced document: ") + e.what());
  }
  return {};
}

Result<void> OutputPdf::write(const ByteSink& sink) {
  State& s = *state_;
  std::optional<std::string> sink_failure;
  try {
    QPDFObjectHandle tree = s.doc.getRoot().getKey("/Pages");
    for (QPDFObjectHandle& page : s.pages) page.replaceKey("/Parent", tree);
    tree.replaceKey("/Kids", QPDFObjectHandle::newArray(s.pages));
    tree.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(s.pages.size())));
    s.doc.updateAllPagesCache();

    SinkOutput output(sink, sink_failure);
    QPDFWriter writer(s.doc);
    writer.setOutputPipeline(&output);
    // Streams are carried as they came; only the new ones are compressed.
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setCompressStreams(true);
    // The identifier follows from the content, so that the same production gives the same file:
    // both its elements, as qpdf keeps the first one of an identifier already in the trailer.
    s.doc.getTrailer().removeKey("/ID");
    writer.setDeterministicID(true);
    writer.write();
    output.flush();
  } catch (const SinkFailed&) {
    return fail(*sink_failure);
  } catch (const std::exception& e) {
    rethrow_panic(e);
    if (s.read_failure) return fail(*s.read_failure);
    return fail(std::string("The produced document could not be written: ") + e.what());
  }
  if (s.read_failure) return fail(*s.read_failure);
  return {};
}

}  // namespace qm::produce
