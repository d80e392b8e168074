/*
 * Splits CMap text into tokens in one pass from left to right; every branch consumes at least one
 * character, so the loop always ends. Hex strings are decoded to their raw bytes, string literals
 * are kept whole as Other tokens, and comments are dropped. cmap_hex turns bytes back into a hex
 * string, and is_cmap_word lets parsers probe an index without checking bounds first.
 */
#include "copy/cmap_tokens.h"

#include <cstdio>
#include <utility>

namespace qm::copy {

namespace {

// The NUL byte counts as white space here, as it does in PDF syntax.
bool is_white(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
bool is_delimiter(char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
         c == '%';
}

// Returns -1 for anything that is not a hex digit, so the caller can skip it.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::vector<CMapToken> cmap_tokens(std::string_view in) {
  std::vector<CMapToken> out;
  std::size_t i = 0;
  while (i < in.size()) {
    const char c = in[i];
    if (is_white(c)) {
      ++i;
    } else if (c == '%') {
      while (i < in.size() && in[i] != '\n' && in[i] != '\r') ++i;
    } else if (c == '<' && i + 1 < in.size() && in[i + 1] == '<') {
      out.push_back({CMapToken::Other, "<<"});
      i += 2;
    } else if (c == '>' && i + 1 < in.size() && in[i + 1] == '>') {
      out.push_back({CMapToken::Other, ">>"});
      i += 2;
    } else if (c == '<') {
      std::string bytes;
      int high = -1;
      // Any character that is not a hex digit, white space included, is skipped by the check
      // below, so "<0A 1B>" still gives two bytes.
      for (++i; i < in.size() && in[i] != '>'; ++i) {
        const int v = hex_value(in[i]);
        if (v < 0) continue;
        if (high < 0) {
          high = v;
        } else {
          bytes += static_cast<char>(high * 16 + v);
          high = -1;
        }
      }
      // With an odd count of digits, the last digit becomes a high nibble padded with zero:
      // "<ABC>" gives the bytes AB C0.
      if (high >= 0) bytes += static_cast<char>(high * 16);
      // Steps past the '>'. If the text ended with no '>', i goes past the end and the outer loop
      // stops just the same.
      ++i;
      out.push_back({CMapToken::Hex, std::move(bytes)});
    } else if (c == '(') {
      // Strings appear only in the map's header; skipped with their nesting and escapes.
      int depth = 0;
      // The token keeps the whole literal, its parentheses included.
      std::size_t from = i;
      for (; i < in.size(); ++i) {
        // A backslash skips the next character, so "(a\)b)" ends only at its last ')'.
        if (in[i] == '\\') {
          ++i;
        } else if (in[i] == '(') {
          ++depth;
        } else if (in[i] == ')' && --depth == 0) {
          ++i;
          break;
        }
      }
      // A string that is never closed runs to the end of the text.
      out.push_back({CMapToken::Other, std::string(in.substr(from, i - from))});
    } else if (c == '[' || c == ']') {
      out.push_back({c == '[' ? CMapToken::Open : CMapToken::Close, std::string(1, c)});
      ++i;
    } else {
      // This branch covers names ("/Foo"), words ("begincmap") and lone delimiters such as ')' or
      // '{'. Scanning stops at the next delimiter, so "/A/B" gives two names.
      const std::size_t from = i;
      ++i;  // a name's slash or a lone delimiter
      while (i < in.size() && !is_white(in[i]) && !is_delimiter(in[i])) ++i;
      const std::string text(in.substr(from, i - from));
      out.push_back({c == '/' ? CMapToken::Name : (is_delimiter(c) ? CMapToken::Other : CMapToken::Word), text});
    }
  }
  return out;
}

std::string cmap_hex(const std::string& bytes) {
  std::string out = "<";
  char buf[3];
  for (unsigned char b : bytes) {
    // Upper case with two digits per byte; because b is unsigned char, byte 0xFF gives "FF" and is
    // not sign-extended.
    std::snprintf(buf, sizeof buf, "%02X", b);
    out += buf;
  }
  return out + ">";
}

bool is_cmap_word(const std::vector<CMapToken>& tokens, std::size_t i, const char* word) {
  return i < tokens.size() && tokens[i].kind == CMapToken::Word && tokens[i].text == word;
}

}  // namespace qm::copy
