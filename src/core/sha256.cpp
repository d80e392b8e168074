/*
 * Computes SHA-256 through OpenSSL's EVP interface, either in one call or piece by piece through
 * Sha256Builder. The builder owns an EVP context inside a Context it allocates itself. A library
 * failure or a digest length other than 32 bytes throws Panic.
 */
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

struct Sha256Builder::Context {
  EVP_MD_CTX* md = EVP_MD_CTX_new();
};

Sha256Builder::Sha256Builder() : context_(new Context) {
  // A constructor that throws gets no destructor call, so it frees the context and Context itself
  // before throwing.
  if (!context_->md || EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr) != 1) {
    EVP_MD_CTX_free(context_->md);
    delete context_;
    throw Panic("SHA-256 digest failed");
  }
}

Sha256Builder::~Sha256Builder() {
  EVP_MD_CTX_free(context_->md);
  delete context_;
}

void Sha256Builder::add(std::string_view bytes) {
  if (EVP_DigestUpdate(context_->md, bytes.data(), bytes.size()) != 1) throw Panic("SHA-256 digest failed");
}

Sha256 Sha256Builder::finish() {
  Sha256 digest{};
  unsigned int len = 0;
  // This finalises the context, so the builder accepts no further add or finish.
  if (EVP_DigestFinal_ex(context_->md, digest.data(), &len) != 1 || len != digest.size()) {
    throw Panic("SHA-256 digest failed");
  }
  return digest;
}

std::string hex_digest(const Sha256& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(digest.size() * 2);
  for (std::uint8_t byte : digest) {
    // The high nibble comes first, so byte 0xA5 becomes "a5".
    text += kHex[byte >> 4];
    text += kHex[byte & 15];
  }
  return text;
}

std::string sha256_hex(std::string_view bytes) { return hex_digest(sha256_digest(bytes)); }

}  // namespace qm
