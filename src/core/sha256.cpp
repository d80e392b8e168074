#include "core/sha256.h"

#include <openssl/evp.h>

#include "core/panic.h"

namespace qm {

Sha256 sha256_digest(std::string_view bytes) {
  Sha256 digest{};
  unsigned int len = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &len, EVP_sha256(), nullptr) != 1 || len != digest.size()) {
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

std::string sha256_hex(std::string_view bytes) { return hex_digest(sha256_digest(bytes)); }

}  // namespace qm
