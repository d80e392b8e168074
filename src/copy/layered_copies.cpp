/*
 * Pairs each layered source page that was copied with its position in the clean file, has
 * `pages_look_alike` compare the pairs, and returns the source pages whose copies differ.
 */
#include "copy/layered_copies.h"

#include <utility>

#include "copy/render_match.h"

namespace qm::copy {

std::vector<int> unlike_layered_copies(const std::string& source_pdf, const std::vector<bool>& layered,
                                       const std::string& clean_pdf, const std::vector<int>& copied) {
  std::vector<std::pair<int, int>> pairs;  // (source page, clean page)
  for (std::size_t at = 0; at < copied.size(); ++at) {
    const auto page = static_cast<std::size_t>(copied[at]);
    // `at` is the clean page's index; pages beyond `layered` or without layers are not compared.
    if (page < layered.size() && layered[page]) pairs.push_back({copied[at], static_cast<int>(at)});
  }
  std::vector<int> unlike;
  if (pairs.empty()) return unlike;
  const std::vector<bool> alike = pages_look_alike(source_pdf, clean_pdf, pairs);
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    // A pair with no answer from `pages_look_alike` counts as unlike.
    if (i >= alike.size() || !alike[i]) unlike.push_back(pairs[i].first);
  }
  return unlike;
}

}  // namespace qm::copy
