// A digest is logged beside each produced file as its proof: one the library failed to
// compute must stop the work, never come out as a digest of zeros. The library's one-shot
// digest is interposed here (a definition in the executable wins over the library's) so that
// it can be made to fail.
#include "core/sha256.h"

#include <gtest/gtest.h>

#include <cstddef>

#include "core/panic.h"
#include "support/interposed_io.h"

namespace {

// How the interposed digest fails: 0 passes every call to the library.
enum class Failure { kNone, kRefused, kShort };
Failure failure = Failure::kNone;

}  // namespace

extern "C" int EVP_Digest(const void* data, std::size_t size, unsigned char* md, unsigned int* md_size,
                          const void* type, void* engine) {
  static const auto forward =
      qm::test::real_function<int (*)(const void*, std::size_t, unsigned char*, unsigned int*, const void*, void*)>(
          "EVP_Digest");
  switch (failure) {
    case Failure::kNone:
      return forward(data, size, md, md_size, type, engine);
    case Failure::kRefused:
      return 0;
    case Failure::kShort:
      // Succeeds with a digest of another length, as another algorithm would give.
      if (md_size) *md_size = 20;
      return 1;
  }
  return 0;
}

namespace qm {
namespace {

TEST(Sha256, KnownDigests) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Sha256, AFailedDigestStopsInsteadOfGivingZeros) {
  for (Failure f : {Failure::kRefused, Failure::kShort}) {
    failure = f;
    EXPECT_THROW(sha256_digest("abc"), Panic);
    EXPECT_THROW(sha256_hex("abc"), Panic);
    failure = Failure::kNone;
  }
  EXPECT_EQ(sha256_hex("abc").substr(0, 8), "ba7816bf");
}

}  // namespace
}  // namespace qm
