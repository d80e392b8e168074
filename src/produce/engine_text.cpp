#include "produce/engine_text.h"

#include "pdf/engine_error.h"

namespace qm::produce {

std::u16string engine_text(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size() + 1);
  std::size_t i = 0;
  while (i < utf8.size()) {
    unsigned char lead = static_cast<unsigned char>(utf8[i]);
    char32_t c = 0xFFFD;
    std::size_t n = 1;
    if (lead < 0x80) {
      c = lead;
    } else if (lead >= 0xC2 && lead < 0xE0) {
      n = 2;
    } else if (lead >= 0xE0 && lead < 0xF0) {
      n = 3;
    } else if (lead >= 0xF0 && lead < 0xF5) {
      n = 4;
    }
    if (n > 1) {
      bool valid = i + n <= utf8.size();
      char32_t value = lead & (0x7F >> n);
      for (std::size_t k = 1; valid && k < n; ++k) {
        unsigned char cont = static_cast<unsigned char>(utf8[i + k]);
        if ((cont & 0xC0) != 0x80) valid = false;
        value = (value << 6) | (cont & 0x3F);
      }
      const char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
      if (valid && value >= minimum[n] && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) {
        c = value;
      } else {
        n = 1;  // the program's texts are valid UTF-8; a stray byte becomes one U+FFFD
      }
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
