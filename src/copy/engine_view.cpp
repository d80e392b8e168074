/*
 * Opens a document through the engine, draws pages of it into packed RGB pixels and reads the
 * characters the engine finds on a page. Both render and text reach the engine page through
 * page(), which keeps only one page loaded: asking for another page closes the last one and drops
 * its cached text. page_to_display gives the display matrix that render inverts, because the
 * engine puts its own page-to-display mapping in front of any matrix it is given.
 */
#include "copy/engine_view.h"

#include <algorithm>
#include <cstring>

#include "core/text.h"
#include "pdf/engine_error.h"
#include "pdf/engine_handle.h"
#include "pdf/text_page.h"

namespace qm::copy {

namespace {

constexpr int kFormatBgra = 4;
constexpr int kDrawAnnotations = 0x01;
constexpr int kReverseByteOrder = 0x10;  // pixels as red, green, blue, alpha

Result<Pixels> unknown() { return fail(pdf::engine_error_text(pdf::EngineError::library(pdf::LibraryError::Unknown))); }

}  // namespace

Matrix page_to_display(const Box& v, int rotation) {
  // Any count of quarter turns is brought into 0 to 3 first, so negative turns work too: -1 gives
  // ((-1 % 4) + 4) % 4 = 3, a quarter turn anticlockwise taken as three clockwise, and 5 gives 1.
  switch (((rotation % 4) + 4) % 4) {
    case 1:  // a quarter turn clockwise: the page's bottom edge is shown on the left
      return {0, 1, 1, 0, -v.y0, -v.x0};
    case 2:
      return {-1, 0, 0, 1, v.x1, -v.y0};
    case 3:
      return {0, -1, -1, 0, v.y1, v.x1};
    default:
      return {1, 0, 0, -1, -v.x0, v.y1};
  }
}

Result<EngineView> EngineView::open(std::string bytes, std::shared_ptr<const std::string> base) {
  // Errors from the engine while opening pass straight out through QM_TRY.
  QM_TRY(document, pdf::open_extended_document(std::move(base), std::move(bytes)));
  return EngineView(std::move(document));
}

// The pages are closed here, while the document they belong to is still open.
EngineView::~EngineView() { pages_.clear(); }

Result<pdf::EnginePage*> EngineView::page(int index) {
  auto found = pages_.find(index);
  if (found != pages_.end()) return &found->second;
  // One page open at a time: a judge walks the pages in turn, and an open page holds all it drew.
  pages_.clear();
  // Cached text belongs to the page being closed, so it goes with it.
  text_.clear();
  QM_TRY(loaded, pdf::load_page(document_, index));
  return &pages_.emplace(index, std::move(loaded)).first->second;
}

Result<Pixels> EngineView::render(int index, const Matrix& to_display, const Matrix& page_to_device, int width,
                                  int height) {
  // An empty or negative picture size fails before any page is loaded.
  if (width <= 0 || height <= 0) return unknown();
  QM_TRY(loaded, page(index));
  Matrix from_display;
  // A display matrix that cannot be inverted cannot be undone, so the render fails.
  if (!to_display.inverse(from_display)) return unknown();
  // The engine maps page space to display space itself, then applies the matrix it is given.
  const Matrix m = from_display.then(page_to_device);
  const pdf::FS_MATRIX matrix{static_cast<float>(m.a), static_cast<float>(m.b), static_cast<float>(m.c),
                              static_cast<float>(m.d), static_cast<float>(m.e), static_cast<float>(m.f)};
  // The clip is the whole bitmap.
  const pdf::FS_RECTF clip{0, 0, static_cast<float>(width), static_cast<float>(height)};

  const pdf::Engine& eng = pdf::engine();
  pdf::Bitmap bitmap(eng.FPDFBitmap_CreateEx(width, height, kFormatBgra, nullptr, 0));
  if (!bitmap) return unknown();
  // The bitmap is filled white, so whatever the page leaves unpainted reads as white.
  eng.FPDFBitmap_FillRect(bitmap.get(), 0, 0, width, height, 0xFFFFFFFF);
  // Annotations are drawn, as the viewer showed them. The byte order is reversed so that each
  // pixel's first three bytes are red, green and blue.
  eng.FPDF_RenderPageBitmapWithMatrix(bitmap.get(), loaded->handle(), &matrix, &clip,
                                      kDrawAnnotations | kReverseByteOrder);
  const auto* buffer = static_cast<const std::uint8_t*>(eng.FPDFBitmap_GetBuffer(bitmap.get()));
  const int stride = eng.FPDFBitmap_GetStride(bitmap.get());
  // A row needs at least four bytes per pixel. A smaller stride, or no buffer, cannot be read as a
  // picture.
  if (!buffer || stride < width * 4) return fail(pdf::engine_error_text(pdf::EngineError::image()));
  Pixels out;
  out.width = width;
  out.height = height;
  out.rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  std::uint8_t* dst = out.rgb.data();
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* src = buffer + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
    // Rows are addressed by the stride, which may exceed width * 4. Of each pixel's four bytes
    // only the first three are kept, so the alpha byte is dropped. For example, width 2 with
    // stride 12 gives 6 output bytes per row.
    for (int x = 0; x < width; ++x, src += 4, dst += 3) std::memcpy(dst, src, 3);
  }
  return out;
}

Result<const std::vector<EngineChar>*> EngineView::text(int index) {
  QM_TRY(loaded, page(index));
  // The cache is checked only after page(), since switching pages there may already have cleared
  // it.
  if (auto found = text_.find(index); found != text_.end()) return &found->second;
  std::optional<pdf::EngineTextPage> text_page = pdf::EngineTextPage::load(*loaded);
  if (!text_page) return fail(pdf::engine_error_text(pdf::EngineError::library(pdf::LibraryError::Unknown)));
  const pdf::Engine& eng = pdf::engine();
  std::vector<EngineChar> chars;
  const int count = text_page->count_chars();
  for (int i = 0; i < count; ++i) {
    const unsigned int code = eng.FPDFText_GetUnicode(text_page->handle(), i);
    // Code 0, codes beyond the Unicode range and white space are left out.
    if (code == 0 || code > 0x10FFFF || is_unicode_white_space(static_cast<char32_t>(code))) continue;
    pdf::FS_RECTF box{};
    EngineChar c;
    c.code = static_cast<char32_t>(code);
    if (eng.FPDFText_GetLooseCharBox(text_page->handle(), i, &box)) {
      // The box is normalised because the engine may give top and bottom, or left and right, in
      // either order.
      c.cell = {std::min(box.left, box.right), std::min(box.top, box.bottom), std::max(box.left, box.right),
                std::max(box.top, box.bottom)};
    } else {
      // A character the engine cannot place may stand anywhere.
      c.cell = unbounded_box();
    }
    chars.push_back(c);
  }
  return &text_.emplace(index, std::move(chars)).first->second;
}

}  // namespace qm::copy
