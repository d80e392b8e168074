/*
 * Drives the engine directly in the test process over a file's first pages, failing the test when
 * text offsets are out of order or range or a rendered image has the wrong size. Pages whose text
 * or image the engine cannot produce are skipped without a failure; only the open error is given
 * back.
 */
#include "corpus/engine_reading.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "pdf/engine_document.h"
#include "pdf/page_render.h"
#include "pdf/page_text_extraction.h"
#include "pdf/pdfium_binding.h"

namespace qm::test {

namespace {

constexpr int kImageWidth = 100;

void check_text(const pdf::EnginePage& page) {
  auto text = pdf::page_text_and_boxes(page);
  if (!text.ok()) return;
  std::uint64_t previous = 0;
  for (std::size_t i = 0; i < text->chars.size(); ++i) {
    const std::uint64_t offset = text->chars[i].offset;
    // The first entry must start at byte 0 and each later one strictly after the one before:
    // offsets 0, 3, 3 fail at entry 2.
    if (i == 0 ? offset != 0 : offset <= previous) {
      ADD_FAILURE() << "text entry " << i << " at byte " << offset << " does not follow the one before";
      return;
    }
    if (offset >= text->text.size()) {
      ADD_FAILURE() << "text entry " << i << " at byte " << offset << " is past the text's " << text->text.size();
      return;
    }
    previous = offset;
  }
}

void check_image(const pdf::EnginePage& page) {
  auto image = pdf::render_page_image(page, kImageWidth);
  if (!image.ok()) return;
  EXPECT_GT(image->width, 0);
  EXPECT_LE(image->width, kImageWidth);
  EXPECT_GT(image->height, 0);
  // Three bytes per pixel: a 100 by 50 image must hold 15000 bytes.
  EXPECT_EQ(image->pixels.size(), static_cast<std::size_t>(image->width) * image->height * 3);
}

}  // namespace

std::string check_engine_reading(const std::string& path, int page_cap) {
  auto bound = pdf::init(std::nullopt);
  if (!bound.ok()) {
    ADD_FAILURE() << "the engine is not bound: " << bound.error();
    return {};
  }
  auto doc = pdf::open_document(path);
  if (!doc.ok()) return doc.error();
  for (int index = 0; index < page_cap; ++index) {
    auto page = pdf::load_page(*doc, index);
    // Reading stops at the first page that fails to load, so later pages go unchecked.
    if (!page.ok()) break;
    SCOPED_TRACE("the engine's reading of page " + std::to_string(index));
    check_text(*page);
    check_image(*page);
  }
  return {};
}

}  // namespace qm::test
