#pragma once
// Owned PDF engine documents and pages. Every engine handle here is released exactly once,
// pages before their document, and a file-backed document keeps its file open until it is
// closed, because the engine reads blocks of it on demand.
//
// Handles are lent out raw (handle(), form()) for engine calls that this layer does not wrap;
// a borrowed handle must not be closed by the borrower nor outlive its owner.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/result.h"
#include "pdf/pdfium_api.h"

namespace qm::pdf {

class EnginePage;

class EngineDocument {
 public:
  // A new empty document of the engine's own, for building files. Its standard fonts come
  // from load_standard_font.
  static Result<EngineDocument> create();

  EngineDocument(EngineDocument&&) noexcept;
  EngineDocument& operator=(EngineDocument&&) noexcept;
  EngineDocument(const EngineDocument&) = delete;
  EngineDocument& operator=(const EngineDocument&) = delete;
  // Leaves the form-fill environment, closes the loaded fonts, closes the document and then
  // its source file. Ends the process when a page of it is still open (a programming error
  // that would leave the page pointing into freed engine memory).
  ~EngineDocument();

  FPDF_DOCUMENT handle() const;
  // The form-fill environment; null when the document has no interactive form.
  FPDF_FORMHANDLE form() const;
  int page_count() const;

  // Loads one of the fourteen standard fonts by name ("Helvetica", "Helvetica-Bold", ...).
  // The document owns the font and closes it before itself. The engine writes standard fonts
  // unembedded in WinAnsi encoding: characters outside it come out as code 0xFF.
  Result<FPDF_FONT> load_standard_font(const std::string& name);

  // Appends a new page of the given size in points (at the index equal to the page count).
  Result<EnginePage> append_page(double width, double height);
  // Inserts a new page of the given size in points before page `index`.
  Result<EnginePage> insert_page(int index, double width, double height);

  // Saves a copy of the document with the given flags through `write`, which receives the
  // bytes in order. A failure of `write` is answered as its own text.
  using WriteFn = std::function<Result<void>(const std::uint8_t* data, std::size_t size)>;
  Result<void> save_copy(const WriteFn& write, FPDF_DWORD flags = 0) const;

  struct Owned;  // the handles and the records the engine keeps pointers into

 private:
  explicit EngineDocument(std::unique_ptr<Owned> owned);
  friend Result<EngineDocument> open_document(const std::string& path);
  friend Result<EngineDocument> open_memory_document(std::string bytes);
  friend Result<EngineDocument> open_extended_document(std::shared_ptr<const std::string> base, std::string tail);
  friend Result<EnginePage> load_page(EngineDocument& document, int index);
  std::unique_ptr<Owned> owned_;
};

class EnginePage {
 public:
  EnginePage(EnginePage&&) noexcept;
  EnginePage& operator=(EnginePage&&) noexcept;
  EnginePage(const EnginePage&) = delete;
  EnginePage& operator=(const EnginePage&) = delete;
  // Regenerates the page's content first when it was changed, then closes the page.
  ~EnginePage();

  FPDF_PAGE handle() const { return page_; }
  FPDF_DOCUMENT document() const;
  // The document's form-fill environment; null when it has no interactive form.
  FPDF_FORMHANDLE form() const;

  // The displayed size in points (FPDF_GetPageWidthF / FPDF_GetPageHeightF).
  float width() const;
  float height() const;

  // Records that the page's objects were changed, so that closing regenerates its content.
  void mark_changed() { changed_ = true; }
  // Inserts an object into the page; the page takes ownership of it and is marked changed.
  void insert_object(FPDF_PAGEOBJECT object);
  // Regenerates the content now (FPDFPage_GenerateContent) and clears the changed mark.
  Result<void> generate_content();

 private:
  friend class EngineDocument;
  friend Result<EnginePage> load_page(EngineDocument& document, int index);
  EnginePage(FPDF_PAGE page, EngineDocument::Owned* owner);
  void close();

  FPDF_PAGE page_ = nullptr;
  EngineDocument::Owned* owner_ = nullptr;
  bool changed_ = false;
};

// Opens a PDF file for reading. The two failure texts are the ones the user sees:
// "This PDF is password-protected. Remove the password and open it again." and
// "Could not open this PDF ({})." with the engine error text inside. No password is tried.
// Raises a Panic when the engine is not bound.
Result<EngineDocument> open_document(const std::string& path);

// Opens a PDF held in memory, which the document keeps until it is closed. Fails with the
// same texts as open_document.
Result<EngineDocument> open_memory_document(std::string bytes);

// Opens a PDF made of `base` followed by `tail` (an update appended to it), without copying
// `base`, which documents opened this way share. Fails with the same texts as open_document.
Result<EngineDocument> open_extended_document(std::shared_ptr<const std::string> base, std::string tail);

// Loads page `index`. Fails with the engine error text: "PageIndexOutOfBounds" when index is
// not below the page count, the library error "Unknown" when the engine cannot load it.
Result<EnginePage> load_page(EngineDocument& document, int index);

}  // namespace qm::pdf
