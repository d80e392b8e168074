/*
 * Serves the front-end files embedded by the build. The constructor indexes the table's files by
 * path, and `get` looks a key up and Brotli-decodes that file into a new buffer on every call.
 * `hashes_for` joins the table's module hashes with the hashes listed for one page. The index
 * keeps string_views and pointers into the table, so the table must outlive this object.
 */
#include "shell/embedded_assets.h"

#include <brotli/decode.h>

#include <memory>

namespace qm::shell {

EmbeddedAssets::EmbeddedAssets(const EmbeddedTable& table) : table_(table) {
  index_.reserve(table.files.size());
  // If two files share a path, emplace keeps the first and ignores the later one.
  for (const EmbeddedFile& f : table.files) index_.emplace(f.path, &f);
}

Result<std::optional<Bytes>> EmbeddedAssets::get(std::string_view key) const {
  auto it = index_.find(key);
  if (it == index_.end()) return std::optional<Bytes>();
  // A key that is present but fails to decode gives an error, not an empty result.
  QM_TRY(bytes, brotli_decode(it->second->data, it->second->size));
  return std::optional<Bytes>(std::move(bytes));
}

std::vector<std::string> EmbeddedAssets::hashes_for(std::string_view page) const {
  std::vector<std::string> out(table_.script_hashes.begin(), table_.script_hashes.end());
  for (const EmbeddedPageHashes& p : table_.page_hashes) {
    // Every entry naming the page adds its hashes, so a page listed twice contributes both lists.
    if (p.page == page) out.insert(out.end(), p.hashes.begin(), p.hashes.end());
  }
  return out;
}

// Decodes in 64 KiB chunks into a stack buffer and appends each chunk to the output.
// NEEDS_MORE_OUTPUT loops for the next chunk. All input is supplied at once, so NEEDS_MORE_INPUT
// means the stream is truncated, and SUCCESS with input left over means there are trailing bytes.
Result<Bytes> brotli_decode(const unsigned char* data, std::size_t size) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return fail("out of memory while decoding an embedded file");
  Bytes out;
  std::size_t available_in = size;
  const std::uint8_t* next_in = data;
  std::uint8_t buffer[1 << 16];
  for (;;) {
    std::size_t available_out = sizeof buffer;
    std::uint8_t* next_out = buffer;
    BrotliDecoderResult r =
        BrotliDecoderDecompressStream(state.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    out.insert(out.end(), buffer, next_out);
    if (r == BROTLI_DECODER_RESULT_SUCCESS) {
      if (available_in != 0) return fail("an embedded file has data after its end");
      return out;
    }
    if (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    if (r == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) return fail("an embedded file is cut short");
    return fail(std::string("an embedded file does not decode: ") +
                BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state.get())));
  }
}

}  // namespace qm::shell
