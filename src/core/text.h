#pragma once
// Small text helpers shared across subsystems.

#include <cstddef>
#include <string>
#include <string_view>

namespace qm {

// A text between double quotes with quotes, backslashes and control characters escaped,
// the way fault texts and found values are quoted in messages.
std::string debug_quote(std::string_view text);

// True for a character of the Unicode White_Space set.
bool is_unicode_white_space(char32_t c);

// Trims Unicode white space at both ends of a UTF-8 text.
std::string_view trim_unicode(std::string_view text);

// Decodes the UTF-8 sequence that starts at text[i] (i below the size) into `out`. Its length
// in bytes, or 0 when the bytes there are no well-formed sequence: a stray or cut-short one,
// an overlong form, a surrogate or a value beyond U+10FFFF.
std::size_t decode_utf8(std::string_view text, std::size_t i, char32_t& out);

// Appends one Unicode scalar value as UTF-8.
void append_utf8(std::string& out, char32_t c);

// Replaces every invalid UTF-8 sequence by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

}  // namespace qm
