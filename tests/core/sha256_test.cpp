// A digest is logged beside each produced file as its proof: one the library failed to
// compute must stop the work, never come out as a digest of zeros. The library's digest calls
// are interposed here (a definition in the executable wins over the library's) so that they
// can be made to fail.
#include "core/sha256.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "core/panic.h"
#include "support/interposed_io.h"

namespace {

// Which library call fails, and how: kNone passes every call to the library.
enum class Failure { kNone, kOneShotRefused, kOneShotShort, kUpdateRefused, kFinalRefused, kFinalShort };
Failure failure = Failure::kNone;

}  // namespace

extern "C" int EVP_Digest(const void* data, std::size_t size, unsigned char* md, unsigned int* md_size,
                          const void* type, void* engine) {
  static const auto forward =
      qm::test::real_function<int (*)(const void*, std::size_t, unsigned char*, unsigned int*, const void*, void*)>(
          "EVP_Digest");
  if (failure == Failure::kOneShotRefused) return 0;
  if (failure == Failure::kOneShotShort) {
    // Succeeds with a digest of another length, as another algorithm would give.
    if (md_size) *md_size = 20;
    return 1;
  }
  return forward(data, size, md, md_size, type, engine);
}

extern "C" int EVP_DigestUpdate(void* context, const void* data, std::size_t size) {
  static const auto forward = qm::test::real_function<int (*)(void*, const void*, std::size_t)>("EVP_DigestUpdate");
  return failure == Failure::kUpdateRefused ? 0 : forward(context, data, size);
}

extern "C" int EVP_DigestFinal_ex(void* context, unsigned char* md, unsigned int* md_size) {
  static const auto forward =
      qm::test::real_function<int (*)(void*, unsigned char*, unsigned int*)>("EVP_DigestFinal_ex");
  if (failure == Failure::kFinalRefused) return 0;
  const int done = forward(context, md, md_size);
  if (failure == Failure::kFinalShort && md_size) *md_size = 20;
  return done;
}

namespace qm {
namespace {

TEST(Sha256, KnownDigests) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Sha256Builder, PiecesGiveTheDigestOfTheWhole) {
  std::string whole(200000, '\0');
  for (std::size_t i = 0; i < whole.size(); ++i) whole[i] = static_cast<char>(i * 7);
  const std::string expected = hex_digest(sha256_digest(whole));
  // Cut at no place, at block edges of the digest and off them, and into single bytes.
  const std::vector<std::vector<std::size_t>> cuts = {{}, {64}, {63, 64, 65}, {1, 2, 3, 100000}, {199999}};
  for (const auto& at : cuts) {
    Sha256Builder builder;
    std::size_t from = 0;
    for (std::size_t cut : at) {
      builder.add(std::string_view(whole).substr(from, cut - from));
      from = cut;
    }
    builder.add(std::string_view(whole).substr(from));
    EXPECT_EQ(hex_digest(builder.finish()), expected) << at.size() << " cuts";
  }
}

TEST(Sha256Builder, NothingAddedIsTheDigestOfNoBytes) {
  Sha256Builder builder;
  EXPECT_EQ(hex_digest(builder.finish()), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(Sha256, AFailedDigestStopsInsteadOfGivingZeros) {
  for (Failure f : {Failure::kOneShotRefused, Failure::kOneShotShort}) {
    failure = f;
    EXPECT_THROW(sha256_digest("abc"), Panic);
    EXPECT_THROW(sha256_hex("abc"), Panic);
    failure = Failure::kNone;
  }
  for (Failure f : {Failure::kUpdateRefused, Failure::kFinalRefused, Failure::kFinalShort}) {
    Sha256Builder builder;
    failure = f;
    EXPECT_THROW(
        {
          builder.add("abc");
          builder.finish();
        },
        Panic);
    failure = Failure::kNone;
  }
  EXPECT_EQ(sha256_hex("abc").substr(0, 8), "ba7816bf");
}

}  // namespace
}  // namespace qm
