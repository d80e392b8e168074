#pragma once
// Whether a page carries, outside what it shows, a run of the text a box hid. Text is compared
// as runs of characters with white space left out, so that text split into words of one or two
// characters ("55 12 34 56") still matches as a whole, while a common word that the copied
// pages print plainly anyway tells nothing.

#include <memory>
#include <string>
#include <vector>

namespace qm::copy {

// A run of characters, in the engine's text order or line by line as they are placed, white
// space left out.
using TextRun = std::u32string;

// Stretches shorter than this match too often by chance to tell anything.
inline constexpr std::size_t kShortestSharedRun = 3;

// The hidden runs and the shown runs of a document, indexed once for the pages compared.
class SharedRunFinder {
 public:
  SharedRunFinder(const std::vector<TextRun>& hidden, const std::vector<TextRun>& shown);
  ~SharedRunFinder();
  SharedRunFinder(const SharedRunFinder&) = delete;
  SharedRunFinder& operator=(const SharedRunFinder&) = delete;

  // Whether some run of `outside` and some hidden run share a stretch of at least
  // kShortestSharedRun characters which, taken as long as the two runs go on alike, no shown
  // run holds whole. Also true when the comparison would take longer than its budget: a
  // check that cannot decide answers that the page may carry what a box hid.
  bool shares_unshown(const std::vector<TextRun>& outside);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qm::copy
