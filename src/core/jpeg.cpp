/*
 * Encodes a packed RGB picture as JPEG bytes with TurboJPEG; the compressor and the output buffer
 * are each held by a unique_ptr whose deleter hands them back to the library, so no return leaks
 * them.
 */
#include "core/jpeg.h"

#include <turbojpeg.h>

#include <memory>

namespace qm {

namespace {

struct CompressorCloser {
  void operator()(void* handle) const { tjDestroy(handle); }
};
struct BufferFree {
  void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

}  // namespace

Result<std::string> encode_jpeg(const RgbImage& image, int quality) {
  // Each pixel takes three bytes, counted in size_t: a 2 by 3 picture needs at least 18.
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() < static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3) {
    return fail("JPEG encoding failed: the picture is empty or incomplete");
  }
  std::unique_ptr<void, CompressorCloser> compressor(tjInitCompress());
  if (!compressor) return fail(std::string("JPEG encoding failed: ") + tjGetErrorStr2(nullptr));
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // Rows are width times three bytes apart, chroma is sampled 4:2:0, and a null out asks the
  // library to allocate the buffer.
  int rc = tjCompress2(compressor.get(), image.pixels.data(), image.width, image.width * 3, image.height, TJPF_RGB,
                       &out, &size, TJSAMP_420, quality, 0);
  // Owned before rc is checked, so a returned buffer is freed on failure too.
  std::unique_ptr<unsigned char, BufferFree> owned(out);
  if (rc != 0) return fail(std::string("JPEG encoding failed: ") + tjGetErrorStr2(compressor.get()));
  return std::string(reinterpret_cast<const char*>(out), size);
}

}  // namespace qm
