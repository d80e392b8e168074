/*
 * Byte-level UTF-8 helpers built around `decode_utf8`, which checks and decodes one sequence and
 * returns 0 for anything ill-formed. `trim_unicode` and `lossy_utf8` walk the text with the
 * lengths it returns and branch on that zero. `append_utf8` goes the other way, from a scalar
 * value to bytes, and `debug_quote` escapes raw bytes for messages.
 */
#include "core/text.h"

namespace qm {

std::string debug_quote(std::string_view text) {
  static const char hex[] = "0123456789abcdef";
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += "\\u{";
          if (c >= 0x10) out.push_back(hex[c >> 4]);
          out.push_back(hex[c & 15]);
          out += "}";
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out += "\"";
  return out;
}

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::size_t decode_utf8(std::string_view text, std::size_t i, char32_t& out) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = b(i);
  std::size_t len;
  char32_t cp;
  if (c < 0x80) {
    out = c;
    return 1;
  } else if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  // A sequence cut short by the end of the text is invalid, which also keeps the continuation loop
  // from reading past the end.
  if (i + len > text.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds 6 bits: for E2 82 AC, cp goes 0x2, then 0x82, then 0x20AC.
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // Lead-byte ranges alone let through overlong three- and four-byte forms, surrogates and F4
  // sequences above U+10FFFF, so these are checked on the decoded value. Two-byte forms need no
  // check because lead 0xC2 already ensures at least 0x80.
  if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
    return 0;
  out = cp;
  return len;
}

std::string_view trim_unicode(std::string_view text) {
  std::size_t start = 0;
  // Stops at the first character that is not white space, or at a byte that does not decode.
  while (start < text.size()) {
    char32_t c;
    std::size_t n = decode_utf8(text, start, c);
    if (n == 0 || !is_unicode_white_space(c)) break;
    start += n;
  }
  std::size_t end = text.size();
  while (end > start) {
    // Step back to the start of the last character.
    std::size_t k = end - 1;
    while (k > start && (static_cast<unsigned char>(text[k]) & 0xC0) == 0x80) --k;
    char32_t c;
    std::size_t n = decode_utf8(text, k, c);
    // If the character found does not end exactly at `end`, the tail is broken UTF-8 and trimming
    // stops there.
    if (n == 0 || k + n != end || !is_unicode_white_space(c)) break;
    end = k;
  }
  // Text that is all white space leaves `start` at the size and yields an empty view at the end.
  return text.substr(start, end - start);
}

// The branch is chosen by magnitude alone, so `c` is expected to be a Unicode scalar value.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    char32_t c;
    std::size_t n = decode_utf8(bytes, i, c);
    if (n == 0) {
      // U+FFFD encoded as UTF-8.
      out += "\xEF\xBF\xBD";
      // Skip the maximal invalid prefix one byte at a time, as a lossy decoder does.
      ++i;
      // Continuation bytes after the bad byte are dropped as well. For E2 82 41 the first decode
      // fails, 82 is skipped, and 41 decodes as 'A': one U+FFFD, not two.
      while (i < bytes.size() && (static_cast<unsigned char>(bytes[i]) & 0xC0) == 0x80 &&
             decode_utf8(bytes, i, c) == 0) {
        ++i;
      }
    } else {
      // Valid sequences are copied byte for byte, not re-encoded.
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

}  // namespace qm
