// Where an inline image ends, as the reader tells it, against where the engine ends it: the
// reader may follow the content after an image only where the engine reads on from the same
// place. Images are made by the tests: raw rows, run-length and LZW data encoded here, and
// data of filters the reader cannot decode (JPEG among them).

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "copy/engine_view.h"
#include "copy/inline_image_end.h"
#include "copy/page_drawing.h"
#include "core/jpeg.h"
#include "produce/produce_fixtures.h"
#include "support/raw_pdf.h"

namespace qm::copy {
namespace {

// Run-length data of literal runs, ended by the end-of-data byte.
std::string run_length(const std::string& bytes) {
  std::string out;
  for (std::size_t at = 0; at < bytes.size(); at += 128) {
    const std::string run = bytes.substr(at, 128);
    out += static_cast<char>(run.size() - 1);
    out += run;
  }
  return out + '\x80';
}

// LZW data as a decoder reads it, the code width growing one code early unless `early` is 0.
std::string lzw(const std::string& bytes, int early = 1) {
  std::string out;
  unsigned long long buffer = 0;
  int held = 0;
  int decoder_next = 258;  // the table's size when the decoder reads the code being written
  bool first = true;
  auto put = [&](int code) {
    const int n = decoder_next + early;
    const int width = n >= 2048 ? 12 : n >= 1024 ? 11 : n >= 512 ? 10 : 9;
    buffer = buffer << width | static_cast<unsigned>(code);
    held += width;
    while (held >= 8) {
      out += static_cast<char>((buffer >> (held - 8)) & 0xFF);
      held -= 8;
    }
    if (!first) ++decoder_next;
    first = false;
  };
  std::map<std::string, int> table;
  for (int i = 0; i < 256; ++i) table[std::string(1, static_cast<char>(i))] = i;
  int next = 258;
  std::string word;
  for (char c : bytes) {
    if (table.count(word + c)) {
      word += c;
      continue;
    }
    put(table[word]);
    table[word + c] = next++;
    word = std::string(1, c);
  }
  if (!word.empty()) put(table[word]);
  put(257);
  if (held > 0) out += static_cast<char>((buffer << (8 - held)) & 0xFF);
  return out;
}

// Whole JPEG data of noise.
std::string jpeg(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  RgbImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 3))};
  for (std::uint8_t& p : image.pixels) p = static_cast<std::uint8_t>(random() % 256);
  Result<std::string> encoded = encode_jpeg(image, 90);
  return encoded.ok() ? *encoded : std::string();
}

struct EndCase {
  std::string name;
  std::string dict;  // the entries between BI and ID
  std::string data;  // between ID and the white space before EI
  bool alike;
};

std::vector<EndCase> end_cases() {
  const std::string grey = "/W 4 /H 1 /BPC 8 /CS /G";
  const std::string text = "The quick brown fox jumps over the lazy dog";
  std::string long_text;
  for (int i = 0; i < 60; ++i) long_text += text + std::to_string(i * 7919);
  return {
      // Unfiltered data ends at its size: rows rounded up to whole bytes.
      {"RowsRoundedUp", "/W 3 /H 2 /BPC 1 /CS /G", "ab", true},
      {"RowsRoundedUpThenWords", "/W 3 /H 2 /BPC 1 /CS /G", "ab cd", true},
      {"RowsOfTwelveBits", "/W 3 /H 2 /BPC 4 /CS /G", "abcd", true},
      {"RowsRoundedUpThenAString", "/W 3 /H 2 /BPC 1 /CS /G", "ab(d", false},
      {"RowsRoundedUpHoldADelimiter", "/W 3 /H 2 /BPC 1 /CS /G", "a(", true},
      {"ShorterThanItsRows", "/W 3 /H 4 /BPC 1 /CS /G", "ab", false},
      {"ColourRows", "/W 2 /H 1 /BPC 8 /CS /RGB", "abcdef", true},
      {"ColourSpaceUnknown", "/W 2 /H 1 /BPC 8 /CS /Unknown", "abcdef", false},
      {"NoFilterInAnArray", "/F [] /W 2 /H 1 /BPC 8 /CS /Unknown", "abcdef", false},
      // Without a colour space the engine reads one bit a pixel, whatever the image says.
      {"NoColourSpaceReadsOneBit", "/W 16 /H 1 /BPC 8", "ab cd", true},
      {"NoColourSpaceThenAString", "/W 16 /H 1 /BPC 8", "ab(d", false},
      {"MaskWithAColourSpace", "/IM true /CS /RGB /BPC 8 /W 4 /H 1", "a(cdefghijkl", true},
      {"NoBitsPerComponent", "/W 4 /H 1 /CS /G", "abcd", false},
      {"NoWidth", "/H 1 /BPC 8 /CS /G", "abcd", false},
      {"KeyGivenTwice", "/W 4 /Width 8 /H 1 /BPC 8 /CS /G", "abcd", false},
      {"WordEIInTheRest", "/W 1 /H 1 /BPC 8 /CS /G", "a xEIx", false},
      // Run-length data ends at its end-of-data byte, whatever the image's size.
      {"RunLength", "/F /RL " + grey, run_length("abcd"), true},
      {"RunLengthLongName", "/F /RunLengthDecode " + grey, run_length("abcd"), true},
      {"RunLengthFirstOfTwoFilters", "/F [/RL /Fl] " + grey, run_length("abcd"), true},
      {"RunLengthLongerThanTheImage", "/F /RL /W 2 /H 1 /BPC 8 /CS /G", run_length("a(b)c<d"), true},
      {"RunLengthOfRepeats", "/F /RL " + grey, std::string("\xFD(\x80", 3), true},
      {"RunLengthThenWords", "/F /RL " + grey, run_length("abcd") + " 0 1 0 rg 9 9 re f", true},
      {"RunLengthThenAString", "/F /RL " + grey, run_length("abcd") + " (", false},
      {"RunLengthThenAnArray", "/F /RL " + grey, run_length("abcd") + " [", false},
      {"RunLengthThenAHexString", "/F /RL " + grey, run_length("abcd") + " <", false},
      {"RunLengthThenAComment", "/F /RL " + grey, run_length("abcd") + " %", false},
      {"RunLengthWithoutItsEnd", "/F /RL " + grey,
       std::string("\x03"
                   "abcd",
                   5),
       false},
      {"RunLengthRunPastTheData", "/F /RL " + grey,
       std::string("\x09"
                   "abcd",
                   5),
       false},
      // LZW data ends at its end-of-data code, its widths growing with its table.
      {"LzwOfTheStandard", "/F /LZW " + grey, std::string("\x80\x0B\x60\x50\x22\x0C\x0C\x85\x01", 9), true},
      {"LzwLongName", "/F /LZWDecode " + grey, lzw(text), true},
      {"LzwPastNineBits", "/F /LZW " + grey, lzw(long_text), true},
      {"LzwNotEarly", "/F /LZW /DP << /EarlyChange 0 >> " + grey, lzw(long_text, 0), true},
      {"LzwEarlyReadAsNotEarly", "/F /LZW /DP << /EarlyChange 0 >> " + grey, lzw(long_text), false},
      {"LzwThenAString", "/F /LZW " + grey, lzw(text) + " (", false},
      {"LzwWithoutItsEnd", "/F /LZW " + grey, lzw(text).substr(0, 10), false},
      {"LzwCodeNotInTheTable", "/F /LZW " + grey, "zz(zz", false},
      // Text data ends at its end marker, every character before it one its decoder reads.
      {"Hex", "/F /AHx /W 2 /H 1 /BPC 8 /CS /G", "61 62>", true},
      {"HexWithALetterNotHex", "/F /AHx /W 2 /H 1 /BPC 8 /CS /G", "61g(62>", false},
      {"HexThenAString", "/F /AHx /W 2 /H 1 /BPC 8 /CS /G", "6162> (", false},
      {"Base85", "/F /A85 /W 2 /H 1 /BPC 8 /CS /G", "BOu!rD]j7BEbo7~>", true},
      {"Base85WithACharacterNotBase85", "/F /A85 /W 2 /H 1 /BPC 8 /CS /G", "BOu!v(D]j7BEbo7~>", false},
      // JPEG, CCITT and JBIG2 data end where only their decoders can tell.
      {"Jpeg", "/F /DCT /W 8 /H 8 /BPC 8 /CS /RGB", jpeg(8, 8, 1), false},
      {"JpegLongName", "/F /DCTDecode /W 8 /H 8 /BPC 8 /CS /RGB", jpeg(8, 8, 1), false},
      {"Ccitt", "/F /CCF /DP << /K -1 /Columns 8 >> /W 8 /H 2", "zz", false},
      {"CcittLongName", "/F /CCITTFaxDecode /DP << /K -1 /Columns 8 >> /W 8 /H 2", "zz", false},
      {"Jbig2", "/F /JBIG2Decode /W 8 /H 2", "zz", false},
      {"UnknownFilter", "/F /Foo /W 8 /H 2", "zz", false},
  };
}

std::vector<QPDFObjectHandle> operands(const std::string& dict) {
  std::vector<QPDFObjectHandle> out;
  for (QPDFObjectHandle item : QPDFObjectHandle::parse("[" + dict + "]").aitems()) out.push_back(item);
  return out;
}

// A page whose content draws a blue square, the image, then a red square after EI.
std::string page_content(const EndCase& c) {
  return "0 0 1 rg 0 0 10 10 re f q 10 0 0 10 20 0 cm BI " + c.dict + " ID " + c.data +
         "\nEI Q 1 0 0 rg 40 0 10 10 re f";
}

TEST(InlineImageEnd, TheReaderEndsImagesAsTheCasesSay) {
  for (const EndCase& c : end_cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(inline_image_reads_alike(operands(c.dict), c.data + "\n", QPDFObjectHandle::newNull()), c.alike);
  }
}

// An image the reader reads alike is one after which the engine draws what follows it. The
// cases above, and images of random sizes, data and what follows the data.
TEST(InlineImageEnd, WhereTheReaderFollowsOnTheEngineDoesToo) {
  test::bind_pdf_engine();
  std::vector<EndCase> cases = end_cases();
  std::mt19937 random(20261218);
  const std::vector<std::string> after = {"", " ", " 1 0 0 rg 0 0 9 9 re f ", " (", " [", " <", " <<", " %", " EI"};
  for (int i = 0; i < 60; ++i) {
    std::string bytes(1 + random() % 300, ' ');
    for (char& b : bytes) b = static_cast<char>(random() % 256);
    const std::string dict =
        "/W " + std::to_string(1 + random() % 40) + " /H " + std::to_string(1 + random() % 4) + " /BPC 8 /CS /G";
    const std::string& rest = after[random() % after.size()];
    const std::string tag = std::to_string(i);
    cases.push_back({"RandomRunLength" + tag, "/F /RL " + dict, run_length(bytes) + rest, false});
    cases.push_back({"RandomLzw" + tag, "/F /LZW " + dict, lzw(bytes) + rest, false});
    cases.push_back({"RandomRaw" + tag, dict, bytes + rest, false});
    const std::string undecoded = bytes.find("EI") == std::string::npos ? bytes : "";
    cases.push_back({"RandomCcitt" + tag, "/F /CCF /DP << /K -1 /Columns 8 >> " + dict, undecoded + rest, false});
    cases.push_back({"RandomJbig2" + tag, "/F /JBIG2Decode " + dict, undecoded + rest, false});
    static const char kHex[] = "0123456789ABCDEF";
    std::string hex;
    for (char b : bytes) hex += std::string{kHex[(b >> 4) & 15], kHex[b & 15], ' '};
    cases.push_back({"RandomHex" + tag, "/F /AHx " + dict, hex + ">" + rest, false});
    const int side = 1 + static_cast<int>(random() % 40);
    cases.push_back({"RandomJpeg" + tag,
                     "/F /DCT /W " + std::to_string(side) + " /H " + std::to_string(side) + " /BPC 8 /CS /RGB",
                     jpeg(side, side, static_cast<unsigned>(i)) + rest, false});
  }
  int followed = 0;
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string content = page_content(c);
    QPDF scratch;
    scratch.emptyPDF();
    ContentScanner scanner;
    bool reads_alike = true;
    try {
      draw_page(scanner, QPDFObjectHandle::newStream(&scratch, content), QPDFObjectHandle::newDictionary());
    } catch (const std::runtime_error&) {
      reads_alike = false;
    }
    if (!reads_alike) continue;
    ++followed;
    const std::string pdf = test::assemble_pdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 20] /Contents 4 0 R >>", test::pdf_stream("", content)});
    auto view = EngineView::open(pdf);
    ASSERT_TRUE(view.ok()) << view.error();
    auto drawn = view->render(0, page_to_display(Box{0, 0, 100, 20}, 0), Matrix{1, 0, 0, -1, 0, 20}, 100, 20);
    ASSERT_TRUE(drawn.ok()) << drawn.error();
    const std::uint8_t* red = &drawn->rgb[(15 * drawn->width + 45) * 3];
    EXPECT_TRUE(red[0] == 255 && red[1] == 0 && red[2] == 0) << "the engine does not draw what follows the image";
  }
  // The random images include ones that end cleanly.
  EXPECT_GT(followed, 60);
}

}  // namespace
}  // namespace qm::copy
