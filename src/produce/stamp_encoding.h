#pragma once
// The single-byte codes the engine gives a text in its standard fonts, which it loads in
// WinAnsi encoding: the written stamp must carry the very codes the engine measured.

#include <string>
#include <string_view>

namespace qm::produce {

// One code per UTF-16 unit up to the first zero unit: the first code of the engine's WinAnsi
// table that stands for that unit, or 0xFF when none does (so a character outside the
// encoding, and each half of a surrogate pair, comes out as 0xFF, as from the engine).
std::string win_ansi_codes(std::u16string_view units);

}  // namespace qm::produce
