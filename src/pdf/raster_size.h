#pragma once
// Pixel sizes of page rasters and the bound on them.

#include <cstdint>

namespace qm::pdf {

// Every raster the program makes stays within this many pixels (4 bytes each while the
// engine draws). It keeps a 4000 px wide US-letter or US-legal page, and a legal page at
// 600 dpi, at full size; only extreme page proportions or sizes are scaled down.
constexpr std::int64_t kMaxRasterPixels = 48'000'000;
// The largest side a JPEG can describe.
constexpr int kMaxRasterSide = 65'535;

// Rounds to the nearest integer, halves away from zero; saturates beyond the 32-bit range and
// gives 0 for not-a-number.
int round_to_i32(float value);

struct RasterSize {
  int width = 0;
  int height = 0;
};

// The bitmap size for a page of page_w × page_h points drawn `width` pixels wide: scale
// s = width / page_w, then both sides page × s rounded.
RasterSize raster_size(float page_w, float page_h, int width);

// The width to draw at so that the raster stays within kMaxRasterPixels and kMaxRasterSide:
// `width` itself when it fits, else the largest smaller width that does. None (0) when not
// even one pixel of width fits.
int bounded_raster_width(float page_w, float page_h, int width);

}  // namespace qm::pdf
