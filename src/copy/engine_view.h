#pragma once
// The engine's own pixels of a region of a page, drawn as the reviewer's viewer drew the page
// (annotations shown). The copy decision asks the engine what a page shows instead of
// modelling it: whatever the engine reads, resolves or hides is in these pixels.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "copy/content_scan.h"
#include "core/result.h"
#include "pdf/engine_document.h"

namespace qm::copy {

// Packed RGB rows, opaque.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

// One character of the engine's text of a page, with its box in page space.
struct EngineChar {
  char32_t code = 0;
  Box cell;
};

// The engine's display space of a page: points from the top left corner of the page as shown
// (its visible box turned by its rotation in quarter turns clockwise).
Matrix page_to_display(const Box& visible, int rotation);

// One document as the engine opened it, with its pages loaded on first use.
class EngineView {
 public:
  // Opens `bytes` with the engine, or `base` followed by `bytes` when there is a base (which
  // is not copied). Fails with the engine's text when it cannot.
  static Result<EngineView> open(std::string bytes, std::shared_ptr<const std::string> base = nullptr);

  EngineView(EngineView&&) = default;
  EngineView& operator=(EngineView&&) = delete;
  ~EngineView();

  // Draws page `index` into a `width` x `height` picture through `page_to_device` (page space
  // to pixels, y growing downwards), on white. `to_display` is the page's own display matrix
  // (page_to_display), through which the engine takes the matrix it is given.
  Result<Pixels> render(int index, const Matrix& to_display, const Matrix& page_to_device, int width, int height);

  // The characters the engine reads on page `index` (what a copy of it would carry as text,
  // shown or not: invisible, covered and clipped text count), white space left out, in its
  // text order. Kept while the page stays open.
  Result<const std::vector<EngineChar>*> text(int index);

 private:
  explicit EngineView(pdf::EngineDocument document) : document_(std::move(document)) {}
  Result<pdf::EnginePage*> page(int index);

  pdf::EngineDocument document_;
  // Declared after the document: pages close before it.
  std::map<int, pdf::EnginePage> pages_;
  std::map<int, std::vector<EngineChar>> text_;
};

}  // namespace qm::copy
