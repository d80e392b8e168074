#pragma once
// How the engine writes a text object into a page's content: its single-byte codes in the
// standard fonts, which it loads in WinAnsi encoding, and its numbers. A stamp written by us
// carries the very codes the engine measured and the very numbers it would have written, so
// that every reader draws it as it drew the engine's.

#include <string>
#include <string_view>

namespace qm::produce {

// One code per character up to the first zero unit: the first code of the engine's WinAnsi
// table that stands for it, or 0xFF when none does (so every character outside the encoding,
// a surrogate pair included, comes out as the one code 0xFF, as from the engine).
std::string win_ansi_codes(std::u16string_view units);

// The engine's text of a number in a content stream: eight or nine significant digits (the
// decimal exponent is estimated from the binary one), trailing zeros and a leading zero
// before the point left out, never an exponent. So 281.65f is "281.64999" and -4.371139e-8f
// is "-.000000043711388".
std::string engine_number_text(float value);

}  // namespace qm::produce
