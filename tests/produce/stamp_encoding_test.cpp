/*
 * Checks the produce code's own encoding of numbers and text against what the PDF engine itself
 * writes. engine_written has the engine build one page of text objects and save it, then qpdf
 * parses that page's content stream through ContentReader. The collected Tm operands and shown
 * strings are compared with engine_number_text and win_ansi_codes. The engine must be bound, as
 * the fixture's SetUp does, before engine_written runs.
 */
#include "produce/stamp_encoding.h"

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <cmath>
#include <random>

#include "pdf/engine_document.h"
#include "produce/engine_text.h"
#include "produce_fixtures.h"

namespace qm::produce {
namespace {

// What the engine wrote for text objects it generated: the operands of each Tm, and the
// strings each TJ shows, in order.
struct Written {
  std::vector<std::string> numbers;
  std::vector<std::string> strings;
};

// Gathers the operands seen since the last operator; at Tm it keeps all numeric ones, at TJ or Tj
// it joins the strings. Both buffers are cleared after every operator, so operands of other
// operators such as Tf never leak into the next Tm.
class ContentReader : public QPDFObjectHandle::ParserCallbacks {
 public:
  explicit ContentReader(Written& written) : written_(written) {}
  void handleObject(QPDFObjectHandle object) override {
    if (object.isOperator()) {
      const std::string op = object.getOperatorValue();
      if (op == "Tm") {
        for (const std::string& n : operands_) written_.numbers.push_back(n);
      } else if (op == "TJ" || op == "Tj") {
        std::string shown;
        for (QPDFObjectHandle& o : arrays_) shown += o.getStringValue();
        written_.strings.push_back(shown);
      }
      operands_.clear();
      arrays_.clear();
    } else if (object.isReal()) {
      operands_.push_back(object.getRealValue());
    } else if (object.isInteger()) {
      // Integers such as 766 are written without a decimal point, and to_string gives that same
      // text.
      operands_.push_back(std::to_string(object.getIntValue()));
    } else if (object.isArray()) {
      // In a TJ array, only the strings are kept; the kerning numbers between them are dropped.
      for (QPDFObjectHandle& item : object.aitems()) {
        if (item.isString()) arrays_.push_back(item);
      }
    } else if (object.isString()) {
      arrays_.push_back(object);
    }
  }
  void handleEOF() override {}

 private:
  Written& written_;
  std::vector<std::string> operands_;
  std::vector<QPDFObjectHandle> arrays_;
};

// Has the engine generate one page holding a text object per group of six numbers (its
// matrix) and one per text, and reads back what it wrote.
Written engine_written(const std::vector<float>& numbers, const std::vector<std::u16string>& texts) {
  const pdf::Engine& eng = pdf::engine();
  auto doc = pdf::EngineDocument::create();
  EXPECT_TRUE(doc.ok());
  auto font = doc->load_standard_font("Helvetica");
  {
    auto page = doc->append_page(612, 792);
    // Transforming a new object's default matrix makes its Tm operands the six given numbers, in
    // order. Objects added with a null m come from the texts list, which the number test leaves
    // empty.
    auto add = [&](const std::u16string& text, const float* m) {
      pdf::FPDF_PAGEOBJECT object = eng.FPDFPageObj_CreateTextObj(doc->handle(), *font, 10);
      // The explicit zero unit ends the text for FPDFText_SetText.
      const std::u16string units = text + u'\0';
      eng.FPDFText_SetText(object, reinterpret_cast<pdf::FPDF_WIDESTRING>(units.c_str()));
      if (m) eng.FPDFPageObj_Transform(object, m[0], m[1], m[2], m[3], m[4], m[5]);
      page->insert_object(object);
    };
    // Only whole groups of six become objects, so the number test pads its values to a multiple of
    // six.
    for (std::size_t i = 0; i + 6 <= numbers.size(); i += 6) add(u"x", &numbers[i]);
    for (const std::u16string& text : texts) add(text, nullptr);
    EXPECT_TRUE(page->generate_content().ok());
  }
  std::string bytes;
  EXPECT_TRUE(doc->save_copy([&](const std::uint8_t* d, std::size_t n) -> Result<void> {
                   bytes.append(reinterpret_cast<const char*>(d), n);
                   return {};
                 })
                  .ok());
  QPDF pdf;
  pdf.processMemoryFile("engine", bytes.data(), bytes.size());
  Written written;
  ContentReader reader(written);
  QPDFObjectHandle contents = QPDFPageDocumentHelper(pdf).getAllPages().at(0).getObjectHandle().getKey("/Contents");
  QPDFObjectHandle::parseContentStream(contents, &reader);
  return written;
}

// Binds the engine before each test, since engine_written calls it.
class StampEncoding : public ::testing::Test {
 protected:
  void SetUp() override { test::bind_pdf_engine(); }
};

TEST_F(StampEncoding, NumbersAreWrittenAsTheEngineWritesThem) {
  // What stamps are made of (turns, page positions, sizes, colour shares) and floats of every
  // magnitude a page can hold, both signs.
  std::vector<float> values = {281.65f,
                               529.85f,
                               330.3f,
                               371.6f,
                               766,
                               18,
                               26,
                               10,
                               11.5f,
                               21.25f,
                               std::cos(1.5707964f),
                               std::sin(3.1415927f),
                               std::cos(4.712389f),
                               128 / 255.0f,
                               1,
                               -1,
                               0.5f,
                               1e-7f,
                               99999.99f,
                               0.1f};
  // A fixed seed keeps the 3000 values the same on every run, so a failure can be reproduced. The
  // exponents give magnitudes from 1e-9 to 1e5, with alternating signs.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> exponent(-9, 5);
  for (int i = 0; i < 3000; ++i) {
    const float v = std::pow(10.0f, exponent(random));
    values.push_back(i % 2 ? -v : v);
  }
  while (values.size() % 6) values.push_back(1);
  const Written written = engine_written(values, {});
  ASSERT_EQ(written.numbers.size(), values.size());
  int wrong = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Every mismatch is counted, but only the first ten are reported.
    if (engine_number_text(values[i]) != written.numbers[i] && ++wrong <= 10) {
      ADD_FAILURE() << values[i] << ": engine " << written.numbers[i] << ", ours " << engine_number_text(values[i]);
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(StampEncoding, TextGetsTheEngineCodesForEveryCharacter) {
  // Every unit of the basic plane but the surrogates, a pair and ordinary labels.
  std::vector<std::u16string> texts;
  // Chunks start at 1 because a zero unit ends the text. The surrogates are left out, so the chunk
  // from 0xD801 to 0xDC00 is empty and skipped.
  for (char32_t start = 1; start < 0x10000; start += 0x400) {
    std::u16string chunk;
    for (char32_t c = start; c < start + 0x400 && c < 0x10000; ++c) {
      if (c < 0xD800 || c > 0xDFFF) chunk += static_cast<char16_t>(c);
    }
    if (!chunk.empty()) texts.push_back(chunk);
  }
  // U+1F600 takes two units here, a surrogate pair.
  texts.push_back(u"QM\U0001F600 000042 \u00A0\u00AD\u2022\u20AC");
  texts.push_back(u"CONFIDENTIAL \u00C9TAT");
  const Written written = engine_written({}, texts);
  ASSERT_EQ(written.strings.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string ours = win_ansi_codes(texts[i]);
    // For each text, the lengths are checked first, then only its first differing byte is
    // reported.
    ASSERT_EQ(ours.size(), written.strings[i].size()) << "text " << i;
    for (std::size_t k = 0; k < ours.size(); ++k) {
      if (ours[k] != written.strings[i][k]) {
        ADD_FAILURE() << "text " << i << " unit " << k << ": engine "
                      << static_cast<int>(static_cast<unsigned char>(written.strings[i][k])) << ", ours "
                      << static_cast<int>(static_cast<unsigned char>(ours[k]));
        break;
      }
    }
  }
}

// The explicit length 5 keeps the embedded zero, and everything after it is dropped.
TEST(StampEncodingText, StopsAtTheFirstZeroUnit) { EXPECT_EQ(win_ansi_codes(std::u16string(u"AB\0CD", 5)), "AB"); }

}  // namespace
}  // namespace qm::produce
