#pragma once
// SHA-256 digests: of produced files (logged beside them) and of command answers.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

using Sha256 = std::array<std::uint8_t, 32>;

// Raises Panic when the library fails: a digest that was not computed must never be logged
// as if it were.
Sha256 sha256_digest(std::string_view bytes);

// A digest of bytes given piece by piece. Raises Panic when the library fails, as above.
class Sha256Builder {
 public:
  Sha256Builder();
  ~Sha256Builder();
  Sha256Builder(const Sha256Builder&) = delete;
  Sha256Builder& operator=(const Sha256Builder&) = delete;

  void add(std::string_view bytes);
  // The digest of every byte added; the builder takes no more after it.
  Sha256 finish();

 private:
  struct Context;
  Context* context_;
};

// Two lower-case hexadecimal digits per byte, in byte order.
std::string hex_digest(const Sha256& digest);

// Both of the above.
std::string sha256_hex(std::string_view bytes);

}  // namespace qm
