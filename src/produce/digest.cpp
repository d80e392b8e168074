#include "produce/digest.h"

#include <openssl/evp.h>

#include "core/panic.h"

namespace qm::produce {

Sha256 sha256_digest(std::string_view bytes) {
  Sha256 digest{};
  unsigned int len = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &len, EVP_sha256(), nullptr) != 1 ||
      len != digest.size()) {
    // A digest that is not computed would be logged as if it were: never go on without one.
    throw Panic("SHA-256 digest failed");
  }
  return digest;
}

std::string hex_digest(const Sha256& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(digest.size() * 2);
  for (std::uint8_t byte : digest) {
    text += kHex[byte >> 4];
    text += kHex[byte & 15];
  }
  return text;
}

}  // namespace qm::produce
