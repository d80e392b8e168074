#pragma once
// The PDFium functions this program uses, declared here and bound at run time. Every call
// goes through Engine, which holds one process-wide lock for the duration of the call.

#include <mutex>
#include <string>
#include <utility>

namespace qm::pdf {

// Opaque handles.
using FPDF_DOCUMENT = struct fpdf_document_t__*;
using FPDF_PAGE = struct fpdf_page_t__*;
using FPDF_TEXTPAGE = struct fpdf_textpage_t__*;
using FPDF_BITMAP = struct fpdf_bitmap_t__*;
using FPDF_FORMHANDLE = struct fpdf_form_handle_t__*;
using FPDF_PAGEOBJECT = struct fpdf_pageobject_t__*;
using FPDF_FONT = struct fpdf_font_t__*;
using FPDF_BOOL = int;
using FPDF_DWORD = unsigned int;
using FPDF_BYTESTRING = const char*;
using FPDF_WIDESTRING = const unsigned short*;  // UTF-16LE, zero-terminated

struct FPDF_FILEACCESS {
  unsigned long m_FileLen;
  int (*m_GetBlock)(void* param, unsigned long position, unsigned char* buf, unsigned long size);
  void* m_Param;
};

struct FPDF_FILEWRITE {
  int version;
  int (*WriteBlock)(FPDF_FILEWRITE* self, const void* data, unsigned long size);
};

struct FS_RECTF {
  float left;
  float top;
  float right;
  float bottom;
};

struct FS_SIZEF {
  float width;
  float height;
};

struct FS_QUADPOINTSF {
  float x1, y1, x2, y2, x3, y3, x4, y4;
};

struct FS_MATRIX {
  float a, b, c, d, e, f;
};

// The form-fill information record: a version number followed by callback slots. Every
// callback is absent, so a zeroed block larger than the library's record serves any version.
struct FPDF_FORMFILLINFO {
  int version = 2;
  void* slots[96] = {};
};

// name, return type, parameter list
#define QM_PDFIUM_FUNCTIONS(X)                                                                                      \
  X(FPDF_InitLibrary, void, ())                                                                                     \
  X(FPDF_LoadCustomDocument, FPDF_DOCUMENT, (FPDF_FILEACCESS*, FPDF_BYTESTRING))                                    \
  X(FPDF_GetLastError, unsigned long, ())                                                                           \
  X(FPDF_CloseDocument, void, (FPDF_DOCUMENT))                                                                      \
  X(FPDF_CreateNewDocument, FPDF_DOCUMENT, ())                                                                      \
  X(FPDF_GetPageCount, int, (FPDF_DOCUMENT))                                                                        \
  X(FPDF_LoadPage, FPDF_PAGE, (FPDF_DOCUMENT, int))                                                                 \
  X(FPDF_ClosePage, void, (FPDF_PAGE))                                                                              \
  X(FPDF_GetPageWidthF, float, (FPDF_PAGE))                                                                         \
  X(FPDF_GetPageHeightF, float, (FPDF_PAGE))                                                                        \
  X(FPDF_PageToDevice, FPDF_BOOL, (FPDF_PAGE, int, int, int, int, int, double, double, int*, int*))                 \
  X(FPDF_DeviceToPage, FPDF_BOOL, (FPDF_PAGE, int, int, int, int, int, int, int, double*, double*))                 \
  X(FPDF_RenderPageBitmap, void, (FPDF_BITMAP, FPDF_PAGE, int, int, int, int, int, int))                            \
  X(FPDF_RenderPageBitmapWithMatrix, void, (FPDF_BITMAP, FPDF_PAGE, const FS_MATRIX*, const FS_RECTF*, int))        \
  X(FPDF_SaveAsCopy, FPDF_BOOL, (FPDF_DOCUMENT, FPDF_FILEWRITE*, FPDF_DWORD))                                       \
  X(FPDF_GetPageSizeByIndexF, FPDF_BOOL, (FPDF_DOCUMENT, int, FS_SIZEF*))                                           \
  X(FPDF_GetFormType, int, (FPDF_DOCUMENT))                                                                         \
  X(FPDF_FFLDraw, void, (FPDF_FORMHANDLE, FPDF_BITMAP, FPDF_PAGE, int, int, int, int, int, int))                    \
  X(FPDFDOC_InitFormFillEnvironment, FPDF_FORMHANDLE, (FPDF_DOCUMENT, FPDF_FORMFILLINFO*))                          \
  X(FPDFDOC_ExitFormFillEnvironment, void, (FPDF_FORMHANDLE))                                                       \
  X(FPDFText_LoadPage, FPDF_TEXTPAGE, (FPDF_PAGE))                                                                  \
  X(FPDFText_ClosePage, void, (FPDF_TEXTPAGE))                                                                      \
  X(FPDFText_CountChars, int, (FPDF_TEXTPAGE))                                                                      \
  X(FPDFText_GetUnicode, unsigned int, (FPDF_TEXTPAGE, int))                                                        \
  X(FPDFText_GetLooseCharBox, FPDF_BOOL, (FPDF_TEXTPAGE, int, FS_RECTF*))                                           \
  X(FPDFText_LoadStandardFont, FPDF_FONT, (FPDF_DOCUMENT, FPDF_BYTESTRING))                                         \
  X(FPDFText_SetText, FPDF_BOOL, (FPDF_PAGEOBJECT, FPDF_WIDESTRING))                                                \
  X(FPDFFont_Close, void, (FPDF_FONT))                                                                              \
  X(FPDFBitmap_CreateEx, FPDF_BITMAP, (int, int, int, void*, int))                                                  \
  X(FPDFBitmap_Destroy, void, (FPDF_BITMAP))                                                                        \
  X(FPDFBitmap_FillRect, FPDF_BOOL, (FPDF_BITMAP, int, int, int, int, FPDF_DWORD))                                  \
  X(FPDFBitmap_GetBuffer, void*, (FPDF_BITMAP))                                                                     \
  X(FPDFBitmap_GetFormat, int, (FPDF_BITMAP))                                                                       \
  X(FPDFBitmap_GetWidth, int, (FPDF_BITMAP))                                                                        \
  X(FPDFBitmap_GetHeight, int, (FPDF_BITMAP))                                                                       \
  X(FPDFBitmap_GetStride, int, (FPDF_BITMAP))                                                                       \
  X(FPDFPage_New, FPDF_PAGE, (FPDF_DOCUMENT, int, double, double))                                                  \
  X(FPDFPage_GetRotation, int, (FPDF_PAGE))                                                                         \
  X(FPDFPage_GenerateContent, FPDF_BOOL, (FPDF_PAGE))                                                               \
  X(FPDFPage_InsertObject, void, (FPDF_PAGE, FPDF_PAGEOBJECT))                                                      \
  X(FPDFPage_GetAnnotCount, int, (FPDF_PAGE))                                                                       \
  X(FPDFPageObj_CreateTextObj, FPDF_PAGEOBJECT, (FPDF_DOCUMENT, FPDF_FONT, float))                                  \
  X(FPDFPageObj_Destroy, void, (FPDF_PAGEOBJECT))                                                                   \
  X(FPDFPageObj_Transform, void, (FPDF_PAGEOBJECT, double, double, double, double, double, double))                 \
  X(FPDFPageObj_SetFillColor, FPDF_BOOL, (FPDF_PAGEOBJECT, unsigned int, unsigned int, unsigned int, unsigned int)) \
  X(FPDFPageObj_GetBounds, FPDF_BOOL, (FPDF_PAGEOBJECT, float*, float*, float*, float*))                            \
  X(FPDFPageObj_GetRotatedBounds, FPDF_BOOL, (FPDF_PAGEOBJECT, FS_QUADPOINTSF*))                                    \
  X(FPDFPageObj_GetMatrix, FPDF_BOOL, (FPDF_PAGEOBJECT, FS_MATRIX*))

// The raw function table, filled by the binding.
struct PdfiumApi {
#define QM_PDFIUM_POINTER(name, ret, params) ret(*name) params = nullptr;
  QM_PDFIUM_FUNCTIONS(QM_PDFIUM_POINTER)
#undef QM_PDFIUM_POINTER
};

// The bound engine. Each method makes one call under the process-wide engine lock; no lock
// spans more than one call unless a caller takes it explicitly with `locked`.
class Engine {
 public:
  explicit Engine(PdfiumApi api) : api_(api) {}

#define QM_PDFIUM_LOCKED_CALL(name, ret, params) \
  template <class... A>                          \
  ret name(A&&... args) const {                  \
    std::lock_guard<std::mutex> guard(mutex());  \
    return api_.name(std::forward<A>(args)...);  \
  }
  QM_PDFIUM_FUNCTIONS(QM_PDFIUM_LOCKED_CALL)
#undef QM_PDFIUM_LOCKED_CALL

  // Runs `f` with the raw table while holding the engine lock, for the few sequences that
  // must not interleave with other threads' calls (a load and its error code).
  template <class F>
  auto locked(F&& f) const {
    std::lock_guard<std::mutex> guard(mutex());
    return f(api_);
  }

  static std::mutex& mutex();

 private:
  PdfiumApi api_;
};

// The process-wide binding: null until the start-up hook has bound the engine.
const Engine* bound_engine();

// The bound engine; raises a Panic ("pdfium::init must run at startup") when unbound.
const Engine& engine();

}  // namespace qm::pdf
