/*
 * Builds a fixed two-page sample PDF with the engine, one page portrait and one landscape, writes
 * it to a file in the temporary folder and returns that file's path text. Each page's text slots
 * become separate text objects placed one line apart below a top margin, with the first slot in
 * bold. OutputFile receives the engine's saved bytes through a callback. A static mutex serializes
 * the whole build and write.
 */
#include "pdf/sample_document.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "core/path_text.h"
#include "core/paths.h"
#include "pdf/engine_document.h"
#include "pdf/engine_error.h"
#include "pdf/engine_handle.h"

namespace qm::pdf {

namespace {

constexpr float kFontSize = 12;
// 72 points, one inch, from the page's left edge.
constexpr double kLeft = 72;

std::string io_text(int errno_value) { return engine_error_text(EngineError::io(errno_value)); }
std::string engine_failure() { return engine_error_text(EngineError::library(LibraryError::Unknown)); }

// The slots are ASCII; the engine takes UTF-16LE.
std::u16string utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

class OutputFile {
 public:
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
  }

  // Retries when a signal interrupts open; O_TRUNC replaces a sample left by an earlier call.
  static Result<OutputFile> create(const std::string& path) {
    int fd;
    do {
      fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return fail(io_text(errno));
    return OutputFile(fd);
  }
  OutputFile(OutputFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

  Result<void> write(const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
      const ssize_t n = ::write(fd_, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return fail(io_text(errno));
      // A zero-byte write is reported as EIO so the loop cannot spin forever.
      if (n == 0) return fail(io_text(EIO));
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return {};
  }

  Result<void> close() {
    // The descriptor is cleared first, so the destructor never closes it a second time.
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0 && errno != EINTR) return fail(io_text(errno));
    return {};
  }

 private:
  explicit OutputFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

Result<void> fill_page(EngineDocument& document, const SamplePage& layout, FPDF_FONT regular, FPDF_FONT bold) {
  const Engine& eng = engine();
  QM_TRY(page, document.append_page(layout.width, layout.height));
  for (std::size_t i = 0; i < layout.slots.size(); ++i) {
    // An empty slot is skipped but still takes its line, since the baseline depends on the index.
    if (layout.slots[i].empty()) continue;
    PageObject object(eng.FPDFPageObj_CreateTextObj(document.handle(), i == 0 ? bold : regular, kFontSize));
    if (!object.get()) return fail(engine_failure());
    const std::u16string text = utf16(layout.slots[i]);
    // On a failure here, the PageObject still owns the text object and destroys it.
    if (!eng.FPDFText_SetText(object.get(), reinterpret_cast<FPDF_WIDESTRING>(text.c_str()))) {
      return fail(engine_failure());
    }
    // A pure translation to the left margin and the slot's baseline.
    eng.FPDFPageObj_Transform(object.get(), 1, 0, 0, 1, kLeft, sample_baseline(layout.height, static_cast<int>(i)));
    page.insert_object(object.release());
  }
  return page.generate_content();
}

}  // namespace

const std::vector<SamplePage>& sample_pages() {
  static const std::vector<SamplePage> pages = {
      {612,
       792,
       {
           "CONFIDENTIAL - SAMPLE DOCUMENT (all details are fictional)",
           "",
           "Re: Claim of Casey R. Holloway v. Harrowgate Freight Co.",
           "",
           "Claimant: Casey R. Holloway",
           "Date of birth: 04/12/1987",
           "Social Security No. 123-45-6789",
           "Email: casey.holloway@example.com    Phone: (555) 201-4477",
           "Home address: 1428 Elmwood Avenue, Suite 3",
           "Bank account No: 004471829911",
           "Card on file: 4111 1111 1111 1111",
           "",
           "Counsel notes (privileged): settlement authority up to the policy limit.",
           "The employer's EIN is 12-3456789. Incident reported on 03/02/2026.",
       }},
      {792,
       612,
       {
           "Exhibit B - Payroll summary (landscape page)",
           "",
           "Employee: Casey R. Holloway    SSN 123-45-6789",
           "Pay period ending 03/15/2026    Net pay: $2,140.18",
       }},
  };
  return pages;
}

// Example: on a 792-point page, slot 2 sits at 792 − 72 − 44 = 676 points, with y measured from
// the bottom.
double sample_baseline(double height, int index) { return height - 72 - 22.0 * index; }

Result<std::string> sample_pdf_body() {
  // Two overlapping requests would otherwise write the one file at the same time.
  static std::mutex writing;
  std::lock_guard<std::mutex> guard(writing);

  const std::filesystem::path path = temp_dir() / kSampleFileName;
  // Raises the Panic before any engine object or file is made.
  engine();  // a programming error, not a user's, when the engine is not bound

  QM_TRY(document, EngineDocument::create());
  QM_TRY(regular, document.load_standard_font("Helvetica"));
  QM_TRY(bold, document.load_standard_font("Helvetica-Bold"));
  for (const SamplePage& layout : sample_pages()) QM_TRY_VOID(fill_page(document, layout, regular, bold));

  // The file is opened only after both pages are built, so a build failure leaves any earlier file
  // in place.
  QM_TRY(file, OutputFile::create(path.string()));
  QM_TRY_VOID(document.save_copy([&](const std::uint8_t* data, std::size_t size) { return file.write(data, size); }));
  // A failing close is returned as an I/O error.
  QM_TRY_VOID(file.close());
  return path_text(path);
}

}  // namespace qm::pdf
