/*
 * Checks that encode_jpeg turns an RGB picture into a JPEG that libjpeg-turbo decodes back to the
 * same size, with 4:2:0 subsampling and its dark and light areas in place, and that an empty
 * picture gives an error mentioning JPEG.
 */
#include "core/jpeg.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

namespace qm {
namespace {

TEST(EncodeJpeg, GivesADecodablePictureOfTheSameSize) {
  RgbImage image{40, 30, std::vector<std::uint8_t>(40 * 30 * 3, 255)};
  // Rows 0 to 9, of 40 pixels at 3 bytes each, are set to 0.
  for (int i = 0; i < 40 * 10 * 3; ++i) image.pixels[i] = 0;  // top third black
  auto jpeg = encode_jpeg(image, 85);
  ASSERT_TRUE(jpeg.ok()) << jpeg.error();
  ASSERT_GE(jpeg->size(), 4u);
  // 0xFF 0xD8 is the JPEG start-of-image marker.
  EXPECT_EQ(static_cast<unsigned char>((*jpeg)[0]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>((*jpeg)[1]), 0xD8);

  tjhandle decoder = tjInitDecompress();
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  ASSERT_EQ(tjDecompressHeader3(decoder, reinterpret_cast<const unsigned char*>(jpeg->data()), jpeg->size(), &width,
                                &height, &subsampling, &colorspace),
            0);
  std::vector<unsigned char> back(width * height * 3);
  ASSERT_EQ(tjDecompress2(decoder, reinterpret_cast<const unsigned char*>(jpeg->data()), jpeg->size(), back.data(),
                          width, 0, height, TJPF_RGB, 0),
            0);
  tjDestroy(decoder);
  EXPECT_EQ(width, 40);
  EXPECT_EQ(height, 30);
  EXPECT_EQ(subsampling, TJSAMP_420);
  // Index (row * 40 + column) * 3 picks pixel (5,5) in the black band and (5,25) in the white
  // part; the margins allow for lossy coding.
  EXPECT_LT(back[(5 * 40 + 5) * 3], 10);
  EXPECT_GT(back[(25 * 40 + 5) * 3], 245);
}

TEST(EncodeJpeg, EmptyPictureIsAnError) {
  RgbImage empty;
  auto jpeg = encode_jpeg(empty, 85);
  ASSERT_FALSE(jpeg.ok());
  EXPECT_NE(jpeg.error().find("JPEG"), std::string::npos);
}

}  // namespace
}  // namespace qm
