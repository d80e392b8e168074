/*
 * Maps corpus file names to the reason a file is expected to behave unusually: it is not opened,
 * has no page, is opened although other readers fail, is not produced, has no page copied, or has
 * its text not read. Each function holds a static ordered map, built on its first call, and
 * returns the reason for an exact name match, or nothing. known_copy_fault looks up a file and
 * page pair in a map that holds no entries, so it returns nothing for every input.
 */
#include "corpus/corpus_exceptions.h"

#include <map>
#include <utility>

namespace qm::test {

namespace {

using Reasons = std::map<std::string, std::string, std::less<>>;

// The match is exact and case-sensitive on the whole file name; a name not listed gives nullopt,
// not an empty reason.
std::optional<std::string> find(const Reasons& reasons, const std::string& key) {
  const auto it = reasons.find(key);
  if (it == reasons.end()) return std::nullopt;
  return it->second;
}

}  // namespace

// Files the engine fails to open at all, each with what breaks it.
std::optional<std::string> why_not_opened(const std::string& file) {
  // qpdf opens these only by rebuilding what is broken, and poppler reads some of them; the
  // engine gives up.
  static const Reasons reasons = {
      {"pdfjs-issue9105_other.pdf", "no PDF header at all"},
      {"pdfjs-poppler-742-0-fuzzed.pdf", "fuzzed: no cross-reference table found"},
      {"qpdf-fuzz-15316.pdf", "fuzzed: the engine cannot repair it"},
      {"qpdf-fuzz-16214.pdf", "fuzzed: a stream object inside an object stream"},
      {"qpdf-fuzz-23599.pdf", "fuzzed: the engine cannot repair it"},
      {"qpdf-fuzz-26761.pdf", "fuzzed: the engine cannot repair it"},
      {"qpdf-fuzz-30507.pdf", "fuzzed: the engine cannot repair it"},
      {"qpdf-fuzz-440747125.pdf", "fuzzed: the engine cannot repair it"},
      {"qpdf-fuzz-69977a.pdf", "fuzzed: the engine cannot repair it"},
      {"qpdf-fuzz-70306b.pdf", "fuzzed: the engine cannot repair it"},
      {"qpdf-fuzz-99999d.pdf", "fuzzed: the engine cannot repair it"},
      {"qpdf-issue-143.pdf", "a self-referential object stream"},
      {"qpdf-bad-encryption-length.pdf",
       "an invalid key length in its encryption dictionary: the engine asks for a password"},
  };
  return find(reasons, file);
}

// Files that open but from which no page can be had.
std::optional<std::string> why_no_page(const std::string& file) {
  static const Reasons reasons = {
      {"pdfjs-issue19484_1.pdf", "encrypted and damaged"},
      {"pdfjs-poppler-395-0-fuzzed.pdf", "fuzzed, wrong object numbers"},
      {"qpdf-empty.pdf", "a page tree without pages"},
  };
  return find(reasons, file);
}

// Files the engine opens by repairing them, although other readers refuse them.
std::optional<std::string> why_opened(const std::string& file) {
  // Neither qpdf nor poppler reads these; the engine repairs them.
  static const Reasons reasons = {
      {"pdfjs-Brotli-Prototype-FileA.pdf", "a stream with a filter the other readers do not know"},
      {"pdfjs-issue18986.pdf", "a broken cross-reference stream, which the engine rebuilds"},
      {"pdfjs-poppler-85140-0.pdf", "no startxref, which the engine does without"},
  };
  return find(reasons, file);
}

// Files that open but whose production cannot finish, because a counted page fails to load.
std::optional<std::string> why_not_produced(const std::string& file) {
  // The engine counts a page that it cannot load, and a production stops at the first page
  // it cannot read.
  static const Reasons reasons = {
      {"pdfjs-Pages-tree-refs.pdf", "a loop in the page tree: its second page does not load"},
      {"pdfjs-poppler-937-0-fuzzed.pdf", "fuzzed, invalid cross-reference entries: its page does not load"},
      {"qpdf-deep-pages.pdf", "a page tree too deep for the engine: its page does not load"},
      {"qpdf-fuzz-389339260.pdf", "fuzzed: no page of it loads"},
      {"qpdf-fuzz-69969.pdf", "fuzzed: its pages from the tenth on do not load"},
  };
  return find(reasons, file);
}

// Files whose pages the copy's reader refuses to take.
std::optional<std::string> why_no_page_copied(const std::string& file) {
  // A page tree the copy's reader gives up on.
  static const Reasons reasons = {
      {"qpdf-pages-loop.pdf", "a loop in the page tree, which the copy's reader refuses"},
  };
  return find(reasons, file);
}

// Files whose text is not read back, with the reason.
std::optional<std::string> why_text_not_read(const std::string& file) {
  static const Reasons reasons = {
      {"pdfjs-bomb_giant.pdf", "pdftotext spends minutes on its JBIG2 decompression bomb"},
  };
  return find(reasons, file);
}

std::optional<std::string> known_copy_fault(const std::string& file, int page) {
  // Keyed on the file and the page number together, so one file could list several pages.
  static const std::map<std::pair<std::string, int>, std::string> faults = {};
  const auto it = faults.find({file, page});
  if (it == faults.end()) return std::nullopt;
  return it->second;
}

}  // namespace qm::test
