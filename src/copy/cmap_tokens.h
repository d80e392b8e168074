#pragma once
// The words of a CMap's text (a font's /ToUnicode map or an embedded encoding), read the
// lenient way readers do: hex strings as their bytes, names, words, brackets; strings and
// comments are skipped. Linear in the text, never throws.

#include <string>
#include <string_view>
#include <vector>

namespace qm::copy {

struct CMapToken {
  enum Kind { Hex, Name, Word, Open, Close, Other } kind = Other;
  std::string text;  // the bytes of a hex string, else the token as written
};

std::vector<CMapToken> cmap_tokens(std::string_view in);

// `bytes` as a CMap writes them: a hex string, upper case ("<0A1B>").
std::string cmap_hex(const std::string& bytes);

// Whether `tokens[i]` is the word `word`.
bool is_cmap_word(const std::vector<CMapToken>& tokens, std::size_t i, const char* word);

}  // namespace qm::copy
