#include "core/sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm {
namespace {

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

}  // namespace
}  // namespace qm
