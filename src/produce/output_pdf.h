#pragma once
// A produced document, assembled by qpdf and written in one pass. The copied pages come from
// the clean copy; each burned page is a new page filled by its picture, whose JPEG waits in a
// spool file on disk and is read back only when that page is written; the reasons and the
// stamps are content written directly. Memory holds the document's small objects, never its
// pictures, so it does not grow with the pictures' bytes.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/file_write.h"
#include "core/result.h"
#include "produce/stamp.h"

namespace qm::produce {

// A burned page's picture: its page size in points and its JPEG of the given pixels, RGB.
struct PagePicture {
  float width = 0;
  float height = 0;
  int pixel_width = 0;
  int pixel_height = 0;
  std::string_view jpeg;
};

class OutputPdf {
 public:
  // Starts from `clean_pdf`, the clean copy holding the copied pages in order (empty when no
  // page is copied), which must outlive the document. Pictures wait in a spool file made in
  // `spool_folder`. Fails when the clean copy cannot be read or the spool file made.
  static Result<OutputPdf> start(const std::string& clean_pdf, const std::filesystem::path& spool_folder);

  OutputPdf(OutputPdf&&) noexcept;
  OutputPdf& operator=(OutputPdf&&) noexcept;
  ~OutputPdf();

  // Appends the clean copy's next page, with `stamps` drawn after its content.
  Result<void> add_copied_page(const std::vector<PlacedStamp>& stamps);

  // Passes over the clean copy's next page: its source page is produced otherwise.
  void skip_copied_page();

  // Appends a page that every reader shows with no area and that draws nothing.
  Result<void> add_page_without_area();

  // Appends a page of the picture's size filled by it, with `labels` drawn on it and then
  // `stamps`. The JPEG goes to the spool file before this returns.
  Result<void> add_burned_page(const PagePicture& picture, const std::vector<PlacedStamp>& labels,
                               const std::vector<PlacedStamp>& stamps);

  // Writes the whole document to `sink`, its pages in the order they were added; the same
  // pages give the same bytes. A failure of the sink is given as its own text; a failure of
  // the writing itself as a text of its own.
  Result<void> write(const ByteSink& sink);

 private:
  struct State;
  explicit OutputPdf(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace qm::produce
