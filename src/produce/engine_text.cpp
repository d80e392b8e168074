#include "produce/engine_text.h"

#include "core/text.h"
#include "pdf/engine_error.h"

namespace qm::produce {

std::u16string engine_text(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size() + 1);
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t c = 0;
    std::size_t n = decode_utf8(utf8, i, c);
    if (n == 0) {
      // The program's texts are valid UTF-8; a stray byte becomes one U+FFFD.
      c = 0xFFFD;
      n = 1;
    }
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
    i += n;
  }
  return out;  // c_str() supplies the terminating zero unit
}

std::string engine_failure_text() {
  return pdf::engine_error_text(pdf::EngineError::library(pdf::LibraryError::Unknown));
}

}  // namespace qm::produce
