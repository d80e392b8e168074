/*
 * Wraps engine documents and pages in owning objects. Each opener fills a heap-held Owned record
 * with a block reader and its source (a file descriptor, bytes, or a shared base plus a tail),
 * loads the document under the engine lock and hands the record to an EngineDocument. Pages point
 * back at that record and raise its open_pages count, which close lowers again. The record refuses
 * to be destroyed while the count is nonzero; otherwise it releases the form environment, the
 * fonts and the document before the file descriptor.
 */
#include "pdf/engine_document.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/panic.h"
#include "pdf/engine_error.h"

namespace qm::pdf {

namespace {

constexpr const char* kPasswordText = "This PDF is password-protected. Remove the password and open it again.";

std::string could_not_open(const EngineError& error) {
  return "Could not open this PDF (" + engine_error_text(error) + ").";
}

// The engine's block reader: `position` counts from the start of the file. Answers 1 only
// when exactly `size` bytes were read.
int read_block(void* param, unsigned long position, unsigned char* buf, unsigned long size) {
  const int fd = *static_cast<const int*>(param);
  // Both bounds keep position + done within off_t for every pread below; the second is written as
  // a subtraction so that the check itself cannot overflow.
  if (position > static_cast<unsigned long>(std::numeric_limits<off_t>::max()) ||
      size > static_cast<unsigned long>(std::numeric_limits<off_t>::max()) - position) {
    return 0;
  }
  unsigned long done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, buf + done, size - done, static_cast<off_t>(position + done));
    if (n < 0 && errno == EINTR) continue;
    // An error, or a zero return meaning the file ended before size bytes, fails the whole block.
    if (n <= 0) return 0;
    done += static_cast<unsigned long>(n);
  }
  return 1;
}

int read_memory_block(void* param, unsigned long position, unsigned char* buf, unsigned long size) {
  const std::string& bytes = *static_cast<const std::string*>(param);
  // Rejects any range reaching past the end: with 100 bytes, position 90 and size 20 fail because
  // 20 > 100 - 90.
  if (position > bytes.size() || size > bytes.size() - position) return 0;
  std::memcpy(buf, bytes.data() + position, size);
  return 1;
}

struct WriteContext {
  const EngineDocument::WriteFn* write = nullptr;
  std::optional<Error> failure;
};

// The engine calls back with the FPDF_FILEWRITE it was given; it sits first in this record.
struct WriteRecord {
  FPDF_FILEWRITE base;
  WriteContext* context;

  static int write_block(FPDF_FILEWRITE* self, const void* data, unsigned long size) {
    WriteContext& context = *reinterpret_cast<WriteRecord*>(self)->context;
    // After one failed write, every later block is refused without calling the writer again.
    if (context.failure) return 0;
    Result<void> written = (*context.write)(static_cast<const std::uint8_t*>(data), size);
    if (!written.ok()) {
      // Kept so that save_copy answers with the writer's own error instead of the engine's generic
      // one.
      context.failure = std::move(written).take_error();
      return 0;
    }
    return 1;
  }
};
// Standard layout puts base at offset zero, which is what makes the cast in write_block from the
// engine's pointer back to the record valid.
static_assert(std::is_standard_layout_v<WriteRecord>, "the engine sees WriteRecord as FPDF_FILEWRITE");

}  // namespace

struct EngineDocument::Owned {
  FPDF_DOCUMENT document = nullptr;
  FPDF_FORMHANDLE form = nullptr;
  // The engine keeps pointers to both records for as long as the document (and its form
  // environment) live, so they sit here at a fixed address.
  FPDF_FORMFILLINFO form_info;
  FPDF_FILEACCESS access{};
  int fd = -1;
  std::string memory;  // the file, for a document opened from memory
  // For a document read from shared bytes followed by bytes of its own (open_extended_document).
  std::shared_ptr<const std::string> base;
  // Fonts from load_standard_font; the destructor closes them after the form environment and
  // before the document.
  std::vector<FPDF_FONT> fonts;
  std::atomic<int> open_pages{0};

  Owned() = default;
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;

  ~Owned() {
    // Checked before any handle is released, so no open page is left pointing at a closed
    // document.
    if (open_pages.load() != 0) fatal("a PDF page outlived its document");
    // With no engine bound, the engine handles are not touched, but the file descriptor is still
    // closed.
    if (const Engine* engine = bound_engine()) {
      if (form) engine->FPDFDOC_ExitFormFillEnvironment(form);
      for (FPDF_FONT font : fonts) engine->FPDFFont_Close(font);
      if (document) engine->FPDF_CloseDocument(document);
    }
    if (fd >= 0) ::close(fd);
  }

  // Keeps a form-fill environment only for documents with an interactive form; rendering
  // draws the fields' appearances through it.
  void set_up_forms(const Engine& engine) {
    FPDF_FORMHANDLE handle = engine.FPDFDOC_InitFormFillEnvironment(document, &form_info);
    if (!handle) return;
    // A document whose form type is 0 gives its environment back at once, which leaves form null.
    if (engine.FPDF_GetFormType(document) == 0) {
      engine.FPDFDOC_ExitFormFillEnvironment(handle);
      return;
    }
    form = handle;
  }
};

namespace {

// Reads a document made of its shared base followed by its own bytes in `memory`.
int read_extended_block(void* param, unsigned long position, unsigned char* buf, unsigned long size) {
  // The parameter is the whole Owned record, because a block may need both base and memory.
  const EngineDocument::Owned& owned = *static_cast<const EngineDocument::Owned*>(param);
  const std::string& base = *owned.base;
  const std::size_t total = base.size() + owned.memory.size();
  if (position > total || size > total - position) return 0;
  std::size_t at = position, left = size;
  // A range that starts in base copies its base part first: with a 100-byte base and a 50-byte
  // tail, position 90 and size 30 copy base[90..100) and then tail[0..20).
  if (at < base.size()) {
    const std::size_t part = std::min(left, base.size() - at);
    std::memcpy(buf, base.data() + at, part);
    buf += part;
    at += part;
    left -= part;
  }
  if (left > 0) std::memcpy(buf, owned.memory.data() + (at - base.size()), left);
  return 1;
}

}  // namespace

EngineDocument::EngineDocument(std::unique_ptr<Owned> owned) : owned_(std::move(owned)) {}
EngineDocument::EngineDocument(EngineDocument&&) noexcept = default;
EngineDocument& EngineDocument::operator=(EngineDocument&&) noexcept = default;
EngineDocument::~EngineDocument() = default;

FPDF_DOCUMENT EngineDocument::handle() const { return owned_ ? owned_->document : nullptr; }
FPDF_FORMHANDLE EngineDocument::form() const { return owned_ ? owned_->form : nullptr; }

int EngineDocument::page_count() const { return engine().FPDF_GetPageCount(handle()); }

Result<EngineDocument> EngineDocument::create() {
  const Engine& eng = engine();
  auto owned = std::make_unique<Owned>();
  owned->document = eng.FPDF_CreateNewDocument();
  if (!owned->document) return fail(engine_error_text(EngineError::library(LibraryError::Unknown)));
  owned->set_up_forms(eng);
  return EngineDocument(std::move(owned));
}

Result<FPDF_FONT> EngineDocument::load_standard_font(const std::string& name) {
  FPDF_FONT font = engine().FPDFText_LoadStandardFont(handle(), name.c_str());
  if (!font) return fail(engine_error_text(EngineError::library(LibraryError::Unknown)));
  // Recorded so that the document closes the font; the caller only borrows the returned handle.
  owned_->fonts.push_back(font);
  return font;
}

Result<EnginePage> EngineDocument::append_page(double width, double height) {
  return insert_page(engine().FPDF_GetPageCount(handle()), width, height);
}

Result<EnginePage> EngineDocument::insert_page(int index, double width, double height) {
  const Engine& eng = engine();
  FPDF_PAGE page = eng.FPDFPage_New(handle(), index, width, height);
  if (!page) return fail(engine_error_text(EngineError::library(LibraryError::Unknown)));
  return EnginePage(page, owned_.get());
}

Result<void> EngineDocument::save_copy(const WriteFn& write, FPDF_DWORD flags) const {
  WriteContext context{&write, std::nullopt};
  // Version 1 of the engine's write record, with write_block as its callback; both records live on
  // the stack only for the duration of the save call.
  WriteRecord record{{1, &WriteRecord::write_block}, &context};
  const bool saved = engine().FPDF_SaveAsCopy(handle(), &record.base, flags) != 0;
  // The writer's failure is checked first, so its text wins even when the engine also reports a
  // failure.
  if (context.failure) return std::move(*context.failure);
  if (!saved) return fail(engine_error_text(EngineError::library(LibraryError::Unknown)));
  return {};
}

EnginePage::EnginePage(FPDF_PAGE page, EngineDocument::Owned* owner) : page_(page), owner_(owner) {
  ++owner_->open_pages;
}

EnginePage::EnginePage(EnginePage&& other) noexcept
    : page_(std::exchange(other.page_, nullptr)),
      owner_(std::exchange(other.owner_, nullptr)),
      changed_(std::exchange(other.changed_, false)) {}

EnginePage& EnginePage::operator=(EnginePage&& other) noexcept {
  if (this != &other) {
    // The current page is closed, lowering its owner's count, before the other page is taken; the
    // self check keeps a page from closing itself.
    close();
    page_ = std::exchange(other.page_, nullptr);
    owner_ = std::exchange(other.owner_, nullptr);
    changed_ = std::exchange(other.changed_, false);
  }
  return *this;
}

EnginePage::~EnginePage() { close(); }

void EnginePage::close() {
  if (!page_) return;
  if (const Engine* engine = bound_engine()) {
    // Object changes reach the page content only when it is regenerated, so this runs before the
    // page is closed.
    if (changed_) engine->FPDFPage_GenerateContent(page_);
    engine->FPDF_ClosePage(page_);
  }
  // Lowered even when no engine is bound, so that the owning document does not see the page as
  // still open.
  --owner_->open_pages;
  page_ = nullptr;
  owner_ = nullptr;
}

FPDF_DOCUMENT EnginePage::document() const { return owner_ ? owner_->document : nullptr; }
FPDF_FORMHANDLE EnginePage::form() const { return owner_ ? owner_->form : nullptr; }
float EnginePage::width() const { return engine().FPDF_GetPageWidthF(page_); }
float EnginePage::height() const { return engine().FPDF_GetPageHeightF(page_); }

void EnginePage::insert_object(FPDF_PAGEOBJECT object) {
  engine().FPDFPage_InsertObject(page_, object);
  changed_ = true;
}

Result<void> EnginePage::generate_content() {
  if (!engine().FPDFPage_GenerateContent(page_)) {
    return fail(engine_error_text(EngineError::library(LibraryError::Unknown)));
  }
  // Cleared only on success, so a failed regeneration is tried again when the page closes.
  changed_ = false;
  return {};
}

// The error code is process-wide and a success does not reset it: the load and the read of
// its code must not interleave with another thread's engine calls.
Result<void> load_custom(EngineDocument::Owned* owned) {
  const Engine& eng = engine();
  unsigned long code = 0;
  owned->document = eng.locked([&](const PdfiumApi& api) {
    FPDF_DOCUMENT document = api.FPDF_LoadCustomDocument(&owned->access, "");
    if (!document) code = api.FPDF_GetLastError();
    return document;
  });
  if (!owned->document) {
    // The password code gets its own text; every other code, recognised or not, goes through
    // library_code.
    if (code == static_cast<unsigned long>(LibraryError::PasswordError)) return fail(kPasswordText);
    return fail(could_not_open(EngineError::library_code(code)));
  }
  owned->set_up_forms(eng);
  return {};
}

Result<EngineDocument> open_document(const std::string& path) {
  engine();  // unbound: a Panic before anything is opened
  // c_str() would end the name at the NUL and open a different file, so such a path is refused
  // before open.
  if (path.find('\0') != std::string::npos) {
    return fail(could_not_open(EngineError::io_invalid_input("file name contained an unexpected NUL byte")));
  }

  auto owned = std::make_unique<EngineDocument::Owned>();
  do {
    owned->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (owned->fd < 0 && errno == EINTR);
  if (owned->fd < 0) return fail(could_not_open(EngineError::io(errno)));

  const off_t end = ::lseek(owned->fd, 0, SEEK_END);
  // A failed seek leaves the length at 0. pread takes explicit offsets, so the moved file offset
  // does not matter.
  owned->access.m_FileLen = end < 0 ? 0 : static_cast<unsigned long>(end);
  owned->access.m_GetBlock = &read_block;
  // Points into the heap record, which keeps its address when the unique_ptr moves into the
  // EngineDocument.
  owned->access.m_Param = &owned->fd;

  QM_TRY_VOID(load_custom(owned.get()));
  return EngineDocument(std::move(owned));
}

Result<EngineDocument> open_memory_document(std::string bytes) {
  auto owned = std::make_unique<EngineDocument::Owned>();
  owned->memory = std::move(bytes);
  owned->access.m_FileLen = static_cast<unsigned long>(owned->memory.size());
  owned->access.m_GetBlock = &read_memory_block;
  owned->access.m_Param = &owned->memory;
  QM_TRY_VOID(load_custom(owned.get()));
  return EngineDocument(std::move(owned));
}

Result<EngineDocument> open_extended_document(std::shared_ptr<const std::string> base, std::string tail) {
  if (!base) return open_memory_document(std::move(tail));
  auto owned = std::make_unique<EngineDocument::Owned>();
  owned->base = std::move(base);
  owned->memory = std::move(tail);
  owned->access.m_FileLen = static_cast<unsigned long>(owned->base->size() + owned->memory.size());
  owned->access.m_GetBlock = &read_extended_block;
  owned->access.m_Param = owned.get();
  QM_TRY_VOID(load_custom(owned.get()));
  return EngineDocument(std::move(owned));
}

Result<EnginePage> load_page(EngineDocument& document, int index) {
  const Engine& eng = engine();
  const int count = eng.FPDF_GetPageCount(document.handle());
  // An index at or past the count, including every index of a document without pages, gives
  // PageIndexOutOfBounds; doc_info_body relies on a failure here to stop listing pages.
  if (!(index < count)) return fail(engine_error_text(EngineError::page_index_out_of_bounds()));
  FPDF_PAGE page = eng.FPDF_LoadPage(document.handle(), index);
  if (!page) return fail(engine_error_text(EngineError::library(LibraryError::Unknown)));
  return EnginePage(page, document.owned_.get());
}

}  // namespace qm::pdf
