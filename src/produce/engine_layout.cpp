/*
 * Lays out Bates stamps and redaction reason labels on the engine's pages. A scratch document
 * holds the regular and bold Helvetica fonts and one blank page per burned page size. The clean
 * document of copied pages is opened on first use. Every Bates stamp goes through stamps_on, which
 * places the number and then any legend.
 */
#include "produce/engine_layout.h"

#include "core/text.h"
#include "produce/bates.h"
#include "produce/burn_in.h"

namespace qm::produce {

namespace {

constexpr std::uint32_t kOpaqueBlack = 0xFF000000;

}  // namespace

Result<EngineLayout> EngineLayout::create(const std::string& clean_pdf) {
  QM_TRY(scratch, pdf::EngineDocument::create());
  QM_TRY(regular, scratch.load_standard_font("Helvetica"));
  QM_TRY(bold, scratch.load_standard_font("Helvetica-Bold"));
  return EngineLayout(std::move(scratch), StampFont{regular, "Helvetica"}, StampFont{bold, "Helvetica-Bold"},
                      clean_pdf);
}

// Only the address of clean_pdf is kept, so that string must outlive the layout.
EngineLayout::EngineLayout(pdf::EngineDocument scratch, StampFont regular, StampFont bold, const std::string& clean_pdf)
    : scratch_(std::move(scratch)), regular_(std::move(regular)), bold_(std::move(bold)), clean_pdf_(&clean_pdf) {}

Result<std::vector<PlacedStamp>> EngineLayout::stamps_on(pdf::EnginePage& page, const Bates& bates,
                                                         const std::string& label) {
  std::vector<PlacedStamp> stamps;
  QM_TRY(number,
         place_stamp(scratch_, page, regular_, {label, bates.position, bates.size, bates.margin, kOpaqueBlack}));
  stamps.push_back(std::move(number));
  // A legend that is empty or only whitespace gives just the number stamp; otherwise the trimmed
  // legend goes in bold at the mirrored position.
  const std::string_view legend = trim_unicode(bates.legend);
  if (legend.empty()) return stamps;
  QM_TRY(placed,
         place_stamp(scratch_, page, bold_,
                     {std::string(legend), mirrored_position(bates.position), bates.size, bates.margin, kOpaqueBlack}));
  stamps.push_back(std::move(placed));
  return stamps;
}

Result<std::vector<PlacedStamp>> EngineLayout::copied_page_stamps(int copied, const Bates& bates,
                                                                  const std::string& label) {
  // The clean document is opened once, on the first copied page, and kept for later calls;
  // `copied` counts its pages, which follow the plan's copied order.
  if (!clean_) {
    QM_TRY(opened, pdf::open_memory_document(*clean_pdf_));
    clean_.emplace(std::move(opened));
  }
  QM_TRY(page, pdf::load_page(*clean_, copied));
  return stamps_on(page, bates, label);
}

Result<std::vector<PlacedStamp>> EngineLayout::burned_page_stamps(float width, float height, const Bates& bates,
                                                                  const std::string& label) {
  // One blank scratch page is kept per exact width and height and reused for every burned page of
  // that size.
  auto found = blank_pages_.find({width, height});
  if (found == blank_pages_.end()) {
    QM_TRY(page, scratch_.append_page(width, height));
    found = blank_pages_.emplace(std::make_pair(width, height), std::move(page)).first;
  }
  return stamps_on(found->second, bates, label);
}

Result<std::vector<PlacedStamp>> EngineLayout::reasons(const std::vector<const Redaction*>& redactions, float width,
                                                       float height) {
  return reason_labels(scratch_, bold_, redactions, width, height);
}

}  // namespace qm::produce
