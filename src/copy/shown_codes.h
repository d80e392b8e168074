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
#include <optional>
#include <set>
#include <string>

#include "copy/code_space.h"
#include "copy/content_scan.h"

namespace qm::copy {

struct FontUse {
  QPDFObjectHandle font;
  std::set<std::uint32_t> codes;
  // Some string shown with it could not be cut into codes (see font_code_space): which
  // entries of its /ToUnicode the page shows cannot be told.
  bool unsplit = false;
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
  // Some font shown is unsplit.
  bool unsplit = false;

  // Whether the fonts can be cut down to exactly what is shown: the content was followed
  // and every string cut into codes.
  bool exact() const { return !unreadable && !unsplit; }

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

// How the strings `font` shows cut into codes: one byte each for a simple font; for a
// composite font, by its CMap when that is Identity or an embedded CMap whose code space,
// with those of the CMaps it uses in turn, is known and unambiguous. Nothing otherwise (a
// predefined CMap of another name, a map that cannot be read): then no part of its
// /ToUnicode can be told to be the part a page shows.
std::optional<CodeSpace> font_code_space(QPDFObjectHandle font);

}  // namespace qm::copy
