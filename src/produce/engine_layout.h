#pragma once
// The engine's part in writing a produced document: it lays out and measures the Bates
// stamps, the legend and the reasons, on pages of their own that are never saved, so that
// what is written lands where the engine would have drawn it. Its text objects and pages live
// in a document of their own; the clean copy is opened only when a copied page is stamped.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/result.h"
#include "pdf/engine_document.h"
#include "produce/job.h"
#include "produce/stamp.h"

namespace qm::produce {

class EngineLayout {
 public:
  // `clean_pdf` is the clean copy of the copied pages, which must outlive the layout.
  static Result<EngineLayout> create(const std::string& clean_pdf);

  // The Bates number `label` and the legend of `bates` on the clean copy's page `copied`
  // (0-based), as the engine places them on that page's box and turn.
  Result<std::vector<PlacedStamp>> copied_page_stamps(int copied, const Bates& bates, const std::string& label);

  // The same on an unturned page of `width` x `height` points, a burned page.
  Result<std::vector<PlacedStamp>> burned_page_stamps(float width, float height, const Bates& bates,
                                                      const std::string& label);

  // The reasons of `redactions` on a burned page of `width` x `height` points.
  Result<std::vector<PlacedStamp>> reasons(const std::vector<const Redaction*>& redactions, float width, float height);

 private:
  EngineLayout(pdf::EngineDocument scratch, StampFont regular, StampFont bold, const std::string& clean_pdf);
  Result<std::vector<PlacedStamp>> stamps_on(pdf::EnginePage& page, const Bates& bates, const std::string& label);

  pdf::EngineDocument scratch_;
  StampFont regular_;
  StampFont bold_;
  const std::string* clean_pdf_;
  std::optional<pdf::EngineDocument> clean_;
  // One blank page of each burned page size met, closed before the documents.
  std::map<std::pair<float, float>, pdf::EnginePage> blank_pages_;
};

}  // namespace qm::produce
