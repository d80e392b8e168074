#pragma once
// What the file list shows about a PDF: name, size, page sizes and whether it looks scanned.

#include <cstdint>
#include <string>
#include <vector>

#include "core/result.h"

namespace qm::pdf {

struct PageSize {
  float w = 0;  // points
  float h = 0;
};

struct DocInfo {
  std::string path;
  std::string name;
  std::uint64_t bytes = 0;
  std::vector<PageSize> pages;
  bool scanned = false;

  // {"path":..,"name":..,"bytes":..,"pages":[{"w":..,"h":..}],"scanned":..}
  std::string serialize() const;
};

// Fails only when the document cannot be opened. Pages are listed up to the first one that
// cannot be loaded; `scanned` is true when pages were listed and none of them has text.
Result<DocInfo> doc_info_body(const std::string& path);

}  // namespace qm::pdf
