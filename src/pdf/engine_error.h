#pragma once
// Failures of one PDF engine step and the texts they reach the user as.

#include <string>

namespace qm::pdf {

// The engine's own failure codes as FPDF_GetLastError reports them.
enum class LibraryError {
  Unknown = 1,
  FileError = 2,
  FormatError = 3,
  PasswordError = 4,
  SecurityError = 5,
  PageError = 6,
};

struct EngineError {
  enum class Kind { PdfiumLibraryInternalError, IoError, PageIndexOutOfBounds, ImageError };

  Kind kind;
  // The nested description carried by the kind (library error name, system error record);
  // empty for kinds without one. May span several lines.
  std::string detail;

  static EngineError library(LibraryError error);
  // A code from FPDF_GetLastError: 1..6 as they are, any other value counts as Unknown.
  static EngineError library_code(unsigned long code);
  // An operating-system failure with its errno value.
  static EngineError io(int errno_value);
  // A failure the system did not report itself (for example a path holding a NUL byte).
  static EngineError io_invalid_input(const std::string& message);
  static EngineError page_index_out_of_bounds() { return {Kind::PageIndexOutOfBounds, {}}; }
  static EngineError image() { return {Kind::ImageError, {}}; }
};

const char* library_error_name(LibraryError error);

// The kind's name, followed for a kind with a detail by "(", a line feed, the detail indented
// by four spaces on each of its lines, ",", a line feed and ")".
std::string engine_error_text(const EngineError& error);

}  // namespace qm::pdf
