#pragma once
// A font's /ToUnicode map cut down to the character codes the copied pages show. The map of a
// subset font lists the characters the subset holds: an entry for a code that only a redacted
// page shows would tell which characters a box hid.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "copy/code_space.h"

namespace qm::copy {

// The map in `cmap` (the decoded stream) written anew with only its entries for `codes`, in
// the order it gives them, so that a later entry still overrides an earlier one. A range is
// cut into runs of shown codes. `space`, the font's code space, is written when the map
// declares none. What cannot be read is left out: a page then loses a character's text,
// never carries one it does not show.
std::string pruned_to_unicode(std::string_view cmap, const std::set<std::uint32_t>& codes, const CodeSpace& space);

}  // namespace qm::copy
