#include "pdf/page_render.h"

#include <cstddef>
#include <cstring>

#include "pdf/engine_error.h"
#include "pdf/engine_handle.h"
#include "pdf/raster_size.h"

namespace qm::pdf {

namespace {

constexpr int kFormatBgra = 4;
constexpr int kDrawAnnotations = 0x01;
constexpr int kReverseByteOrder = 0x10;  // pixels as red, green, blue, alpha
constexpr int kRenderFlags = kDrawAnnotations | kReverseByteOrder;

Result<RgbImage> unknown() { return fail(engine_error_text(EngineError::library(LibraryError::Unknown))); }

}  // namespace

Result<RgbImage> render_page_image(const EnginePage& page, int width) {
  const Engine& eng = engine();
  const float page_w = page.width();
  const float page_h = page.height();
  const int drawn_width = bounded_raster_width(page_w, page_h, width);
  if (width > 0 && drawn_width <= 0) return unknown();  // not even one pixel of width fits
  const RasterSize size = raster_size(page_w, page_h, drawn_width);

  Bitmap bitmap(eng.FPDFBitmap_CreateEx(size.width, size.height, kFormatBgra, nullptr, 0));
  if (!bitmap.get()) return unknown();
  eng.FPDFBitmap_FillRect(bitmap.get(), 0, 0, size.width, size.height, 0xFFFFFFFF);
  eng.FPDF_RenderPageBitmap(bitmap.get(), page.handle(), 0, 0, size.width, size.height, 0, kRenderFlags);
  if (FPDF_FORMHANDLE form = page.form()) {
    eng.FPDF_FFLDraw(form, bitmap.get(), page.handle(), 0, 0, size.width, size.height, 0, kRenderFlags);
  }

  const auto* buffer = static_cast<const std::uint8_t*>(eng.FPDFBitmap_GetBuffer(bitmap.get()));
  const int stride = eng.FPDFBitmap_GetStride(bitmap.get());
  const int out_w = eng.FPDFBitmap_GetWidth(bitmap.get());
  const int out_h = eng.FPDFBitmap_GetHeight(bitmap.get());
  if (!buffer || out_w <= 0 || out_h <= 0 || eng.FPDFBitmap_GetFormat(bitmap.get()) != kFormatBgra ||
      stride < out_w * 4) {
    return fail(engine_error_text(EngineError::image()));
  }

  // One pass from the engine's buffer to packed RGB; every pixel is opaque after the fill.
  // Each pixel is moved as one 4-byte word whose fourth byte the next pixel overwrites; only
  // the image's very last pixel is moved as three bytes.
  RgbImage image;
  image.width = out_w;
  image.height = out_h;
  image.pixels.resize(static_cast<std::size_t>(out_w) * static_cast<std::size_t>(out_h) * 3);
  std::uint8_t* dst = image.pixels.data();
  for (int y = 0; y < out_h; ++y) {
    const std::uint8_t* src = buffer + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
    const int whole = y + 1 < out_h ? out_w : out_w - 1;
    for (int x = 0; x < whole; ++x, src += 4, dst += 3) std::memcpy(dst, src, 4);
    if (whole < out_w) std::memcpy(dst, src, 3);
  }
  return image;
}

}  // namespace qm::pdf
