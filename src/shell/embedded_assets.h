#pragma once
// The embedded front-end files as the shell reads them: decompressed per request, with the
// script hashes that apply to each HTML page.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/command.h"
#include "core/result.h"
#include "shell/embedded_table.h"

namespace qm::shell {

class EmbeddedAssets {
 public:
  explicit EmbeddedAssets(const EmbeddedTable& table);

  bool contains(std::string_view key) const { return index_.count(key) != 0; }

  // The decompressed bytes of a key (a fresh copy each call); nothing when the key is absent.
  // A stream that does not decode is an error (a broken build).
  Result<std::optional<Bytes>> get(std::string_view key) const;

  // The module hashes followed by the page's own inline-script hashes.
  std::vector<std::string> hashes_for(std::string_view page) const;

 private:
  const EmbeddedTable& table_;
  std::unordered_map<std::string_view, const EmbeddedFile*> index_;
};

// Decodes one complete Brotli stream.
Result<Bytes> brotli_decode(const unsigned char* data, std::size_t size);

}  // namespace qm::shell
