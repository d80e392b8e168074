#pragma once
// What pages show of each font: the character codes of every text-showing operator with the
// font current at that point, in the page's content and in every form, soft mask group,
// tiling pattern and Type 3 glyph procedure it draws, followed as the allow-list copier
// carries them. The copier keeps of a font only the glyph procedures and /ToUnicode entries
// of codes shown, so that a glyph or a character that only a box showed does not leave.

#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "copy/content_scan.h"

namespace qm::copy {

struct FontUse {
  QPDFObjectHandle font;
  std::set<std::uint32_t> codes;
};

struct ShownCodes {
  std::map<std::string, FontUse> fonts;  // by font_key
  // The Type 3 glyph procedures drawn, with every procedure of a font whose encoding leaves
  // a shown code without a glyph name.
  std::set<QPDFObjGen> glyph_procs;
  // Every procedure of the Type 3 fonts met, shown or not.
  std::set<QPDFObjGen> all_glyph_procs;
  // Streams drawn other than as glyph procedures (forms, patterns, mask groups).
  std::set<QPDFObjGen> other_streams;
  // Some content could not be followed: no font is pruned.
  bool unreadable = false;

  void add(const ShownCodes& more);
  // What is shown of `font`; null when nothing.
  const FontUse* use_of(QPDFObjectHandle font) const;
};

// Identity of a font dictionary: its object, or its text when it is direct.
std::string font_key(QPDFObjectHandle font);

// What one page shows with `contents` (a stream or array) drawn over `resources`. Never
// throws for the document's sake: content that cannot be followed sets `unreadable`.
ShownCodes page_shown_codes(ContentScanner& scanner, QPDFObjectHandle contents, QPDFObjectHandle resources);
// The same for a form drawn on a page with `resources` (an annotation's appearance).
void add_form_shown_codes(ContentScanner& scanner, QPDFObjectHandle form, QPDFObjectHandle resources, ShownCodes& into);

// The names of the glyph procedures of Type 3 `font` that `codes` draw; false when the
// font's /Differences name no glyph for some code (its base encoding may then pick any).
bool type3_glyph_names(QPDFObjectHandle font, const std::set<std::uint32_t>& codes, std::set<std::string>& names);

// The glyph procedures the redacted page `redacted` draws that leave with the copy only where
// a copied page shows their code, given what every page that may be copied shows
// (`candidates`): those of fonts the copier prunes and that nothing draws otherwise. A box
// over them is no reason to make another page a picture.
std::set<QPDFObjGen> glyphs_carried_only_where_shown(const ShownCodes& redacted, const ShownCodes& candidates);

// Whether the copier may keep only part of `font`'s /ToUnicode: the length of its codes is
// known (1 byte, or 2 for a composite font with an Identity encoding). 0 when it is not.
int known_code_bytes(QPDFObjectHandle font);

}  // namespace qm::copy
