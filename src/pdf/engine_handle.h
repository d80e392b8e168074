#pragma once
// Owners of the engine handles that no document or page of this layer holds: each closes its
// handle with the engine's matching call exactly once, unless the handle was handed over.

#include <utility>

#include "pdf/pdfium_api.h"

namespace qm::pdf {

template <typename Handle, void (*Close)(Handle)>
class EngineHandle {
 public:
  EngineHandle() = default;
  explicit EngineHandle(Handle handle) : handle_(handle) {}
  EngineHandle(EngineHandle&& other) noexcept : handle_(other.release()) {}
  EngineHandle& operator=(EngineHandle&& other) noexcept {
    reset(other.release());  // safe on itself too: the release leaves nothing to close
    return *this;
  }
  EngineHandle(const EngineHandle&) = delete;
  EngineHandle& operator=(const EngineHandle&) = delete;
  ~EngineHandle() { reset(); }

  Handle get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  // Gives up ownership, for an engine call that takes the handle over.
  Handle release() { return std::exchange(handle_, nullptr); }
  // Closes the handle held, if any, and holds `handle` instead.
  void reset(Handle handle = nullptr) {
    if (Handle old = std::exchange(handle_, handle)) Close(old);
  }

 private:
  Handle handle_ = nullptr;
};

namespace engine_close {
inline void page_object(FPDF_PAGEOBJECT object) { engine().FPDFPageObj_Destroy(object); }
inline void bitmap(FPDF_BITMAP bitmap) { engine().FPDFBitmap_Destroy(bitmap); }
inline void text_page(FPDF_TEXTPAGE text) { engine().FPDFText_ClosePage(text); }
}  // namespace engine_close

// A page object that no page owns yet; a page takes it over through release().
using PageObject = EngineHandle<FPDF_PAGEOBJECT, engine_close::page_object>;
using Bitmap = EngineHandle<FPDF_BITMAP, engine_close::bitmap>;
using TextPageHandle = EngineHandle<FPDF_TEXTPAGE, engine_close::text_page>;

}  // namespace qm::pdf
