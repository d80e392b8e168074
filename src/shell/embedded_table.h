#pragma once
// The front end's built files as the build embeds them: every file Brotli-compressed, keyed by
// its path from the page root, with the script hashes its content-security policy needs.

#include <cstddef>
#include <span>
#include <string_view>

namespace qm::shell {

struct EmbeddedFile {
  std::string_view path;                // "/index.html", "/_app/immutable/..."
  const unsigned char* data = nullptr;  // one complete Brotli stream
  std::size_t size = 0;
};

struct EmbeddedPageHashes {
  std::string_view page;                     // the HTML page's key
  std::span<const std::string_view> hashes;  // its inline scripts' hashes
};

struct EmbeddedTable {
  std::span<const EmbeddedFile> files;              // sorted by path
  std::span<const std::string_view> script_hashes;  // "'sha256-…'" of every module, sorted
  std::span<const EmbeddedPageHashes> page_hashes;
};

// The table generated from the front-end build.
const EmbeddedTable& embedded_table();

}  // namespace qm::shell
