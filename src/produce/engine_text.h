#pragma once
// Owners of the engine handles that production makes and the engine access layer does not
// hold: page objects not yet placed on a page.

#include <string>
#include <utility>

#include "pdf/pdfium_api.h"

namespace qm::produce {

// A page object that no page owns yet. Destroyed unless handed to a page with release().
class PageObject {
 public:
  PageObject() = default;
  explicit PageObject(pdf::FPDF_PAGEOBJECT object) : object_(object) {}
  PageObject(PageObject&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  PageObject& operator=(PageObject&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  PageObject(const PageObject&) = delete;
  PageObject& operator=(const PageObject&) = delete;
  ~PageObject() { reset(); }

  pdf::FPDF_PAGEOBJECT get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  // Gives up ownership, for a page that takes the object over.
  pdf::FPDF_PAGEOBJECT release() { return std::exchange(object_, nullptr); }

 private:
  void reset() {
    if (object_) pdf::engine().FPDFPageObj_Destroy(std::exchange(object_, nullptr));
  }
  pdf::FPDF_PAGEOBJECT object_ = nullptr;
};

// The engine's text form: UTF-16LE code units ending in a zero unit.
std::u16string engine_text(std::string_view utf8);

// The text of an engine step that failed without an error code of its own.
std::string engine_failure_text();

}  // namespace qm::produce
