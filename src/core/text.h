#pragma once
// Small text helpers shared across subsystems.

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

// Appends one Unicode scalar value as UTF-8.
void append_utf8(std::string& out, char32_t c);

// Replaces every invalid UTF-8 sequence by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

}  // namespace qm
