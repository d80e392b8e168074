/*
 * Builds EngineError values and renders them as the text placed inside user-facing failure
 * messages. Library errors carry their code's name, and system errors carry a multi-line record of
 * the errno value, a portable kind name and the message. engine_error_text prints the kind's name
 * followed by any detail, wrapped in parentheses and indented.
 */
#include "pdf/engine_error.h"

#include <cerrno>
#include <cstring>

#include "core/text.h"

namespace qm::pdf {

namespace {

// The portable kind of a system error code, named the way the error records in our texts
// have always named them.
const char* io_kind_name(int e) {
  // Several codes share a name (EACCES and EPERM both give PermissionDenied), and any code not
  // listed, including 0, gives Uncategorized.
  switch (e) {
    case ENOENT:
      return "NotFound";
    case EACCES:
    case EPERM:
      return "PermissionDenied";
    case ECONNREFUSED:
      return "ConnectionRefused";
    case ECONNRESET:
      return "ConnectionReset";
    case EHOSTUNREACH:
      return "HostUnreachable";
    case ENETUNREACH:
      return "NetworkUnreachable";
    case ECONNABORTED:
      return "ConnectionAborted";
    case ENOTCONN:
      return "NotConnected";
    case EADDRINUSE:
      return "AddrInUse";
    case EADDRNOTAVAIL:
      return "AddrNotAvailable";
    case ENETDOWN:
      return "NetworkDown";
    case EPIPE:
      return "BrokenPipe";
    case EEXIST:
      return "AlreadyExists";
    case EWOULDBLOCK:
      return "WouldBlock";
    case ENOTDIR:
      return "NotADirectory";
    case EISDIR:
      return "IsADirectory";
    case ENOTEMPTY:
      return "DirectoryNotEmpty";
    case EROFS:
      return "ReadOnlyFilesystem";
    case ELOOP:
      return "FilesystemLoop";
    case ESTALE:
      return "StaleNetworkFileHandle";
    case EINVAL:
      return "InvalidInput";
    case ETIMEDOUT:
      return "TimedOut";
    case ENOSPC:
      return "StorageFull";
    case ESPIPE:
      return "NotSeekable";
    case EDQUOT:
      return "FilesystemQuotaExceeded";
    case EFBIG:
      return "FileTooLarge";
    case EBUSY:
      return "ResourceBusy";
    case ETXTBSY:
      return "ExecutableFileBusy";
    case EDEADLK:
      return "Deadlock";
    case EXDEV:
      return "CrossesDevices";
    case EMLINK:
      return "TooManyLinks";
    case ENAMETOOLONG:
      return "InvalidFilename";
    case E2BIG:
      return "ArgumentListTooLong";
    case EINTR:
      return "Interrupted";
    case ENOSYS:
      return "Unsupported";
    case ENOMEM:
      return "OutOfMemory";
    default:
      return "Uncategorized";
  }
}

// Puts four spaces at the start and after every line feed, so "a\nb" becomes "    a\n    b".
std::string indent_lines(const std::string& text) {
  std::string out = "    ";
  for (char c : text) {
    out += c;
    if (c == '\n') out += "    ";
  }
  return out;
}

}  // namespace

const char* library_error_name(LibraryError error) {
  switch (error) {
    case LibraryError::Unknown:
      return "Unknown";
    case LibraryError::FileError:
      return "FileError";
    case LibraryError::FormatError:
      return "FormatError";
    case LibraryError::PasswordError:
      return "PasswordError";
    case LibraryError::SecurityError:
      return "SecurityError";
    case LibraryError::PageError:
      return "PageError";
  }
  // Reached only by a value cast from outside the six enumerators, which then reads as Unknown.
  return "Unknown";
}

EngineError EngineError::library(LibraryError error) {
  return {Kind::PdfiumLibraryInternalError, library_error_name(error)};
}

EngineError EngineError::library_code(unsigned long code) {
  // Codes outside 1..6, such as 0 for no error, fall back to Unknown instead of producing an
  // unnamed enumerator.
  const LibraryError error = code >= 1 && code <= 6 ? static_cast<LibraryError>(code) : LibraryError::Unknown;
  return library(error);
}

EngineError EngineError::io(int errno_value) {
  char buffer[256];
  // The GNU form returns the message, which may or may not live in the buffer.
  const char* message = ::strerror_r(errno_value, buffer, sizeof buffer);
  // The detail has the shape Os { code, kind, message } over five lines, with the message quoted
  // by debug_quote; engine_error_text later indents it once more.
  std::string detail = "Os {\n    code: " + std::to_string(errno_value) + ",\n    kind: " + io_kind_name(errno_value) +
                       ",\n    message: " + debug_quote(message) + ",\n}";
  return {Kind::IoError, std::move(detail)};
}

EngineError EngineError::io_invalid_input(const std::string& message) {
  // Uses the same record shape as io but without a code, and the kind is fixed to InvalidInput.
  return {Kind::IoError, "Error {\n    kind: InvalidInput,\n    message: " + debug_quote(message) + ",\n}"};
}

std::string engine_error_text(const EngineError& error) {
  std::string text;
  switch (error.kind) {
    case EngineError::Kind::PdfiumLibraryInternalError:
      text = "PdfiumLibraryInternalError";
      break;
    case EngineError::Kind::IoError:
      text = "IoError";
      break;
    case EngineError::Kind::PageIndexOutOfBounds:
      text = "PageIndexOutOfBounds";
      break;
    case EngineError::Kind::ImageError:
      text = "ImageError";
      break;
  }
  // A kind without detail prints its name alone. library(FormatError) gives
  // "PdfiumLibraryInternalError(", "    FormatError," and ")" on three lines, and every line of a
  // multi-line record gets four more spaces.
  if (!error.detail.empty()) text += "(\n" + indent_lines(error.detail) + ",\n)";
  return text;
}

}  // namespace qm::pdf
