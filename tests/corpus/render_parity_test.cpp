// Every copied page of a production looks and reads like its source page: for each corpus
// file that opens, the file is produced with Bates stamps and no redactions, and each copied
// page is drawn at about 50 dpi beside its source page, the stamp's corner masked, and its
// words as a second reader finds them within the crop box are compared with the source page's,
// the stamp aside. A page that copied too little (a lost font, image, pattern or resource)
// draws differently; a font that lost its map to Unicode draws the same but reads otherwise.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "copy/copied_pages.h"
#include "corpus/corpus_exceptions.h"
#include "corpus/corpus_manifest.h"
#include "corpus/page_texts.h"
#include "pdf/engine_document.h"
#include "pdf/engine_handle.h"
#include "pdf/page_render.h"
#include "pdf/pdfium_binding.h"
#include "pdf/raster_size.h"
#include "produce/production.h"
#include "support/test_support.h"

namespace qm::test {
namespace {

// Pages compared per document, from the first: keeps the sanitizer build within minutes.
constexpr int kPageCap = 40;
constexpr double kDpi = 50;
// A channel differing by more than this is a different pixel; more than this share of
// different pixels is a different page (edges of glyphs may round differently).
constexpr int kChannelTolerance = 40;
constexpr double kPixelShare = 0.002;
// The source is drawn as the engine prints it, annotations included, which is what the copy
// carries; form fields the engine draws with appearances of its own making (a check box or a
// field with none) may still differ in small marks.
constexpr double kAnnotatedPixelShare = 0.02;
// The stamp sits in the bottom-right corner of the displayed page (size 10, margin 18).
constexpr double kStampWidth = 160;
constexpr double kStampHeight = 40;

// Displayed sizes in points closer than this are the same (the box is written with a few
// decimals).
constexpr double kSizeTolerance = 0.01;

struct Comparison {
  std::string problem;  // why the pictures could not be compared; empty when they were
  double share = 0;     // of pixels that differ
};

// The page as the engine prints it: annotations that print drawn, those that do not left out,
// as the copy carries them. The same size as render_page_image gives, on white.
Result<RgbImage> printed_page_image(const pdf::EnginePage& page, int width) {
  constexpr int kBgra = 4, kAnnotations = 0x01, kReverseByteOrder = 0x10, kPrinting = 0x800;
  const pdf::Engine& eng = pdf::engine();
  const int w = pdf::bounded_raster_width(page.width(), page.height(), width);
  if (w <= 0) return fail("no width");
  const pdf::RasterSize size = pdf::raster_size(page.width(), page.height(), w);
  pdf::Bitmap bitmap(eng.FPDFBitmap_CreateEx(size.width, size.height, kBgra, nullptr, 0));
  if (!bitmap) return fail("no bitmap");
  eng.FPDFBitmap_FillRect(bitmap.get(), 0, 0, size.width, size.height, 0xFFFFFFFF);
  eng.FPDF_RenderPageBitmap(bitmap.get(), page.handle(), 0, 0, size.width, size.height, 0,
                            kAnnotations | kReverseByteOrder | kPrinting);
  if (pdf::FPDF_FORMHANDLE form = page.form()) {
    eng.FPDF_FFLDraw(form, bitmap.get(), page.handle(), 0, 0, size.width, size.height, 0,
                     kAnnotations | kReverseByteOrder | kPrinting);
  }
  const auto* buffer = static_cast<const std::uint8_t*>(eng.FPDFBitmap_GetBuffer(bitmap.get()));
  const int stride = eng.FPDFBitmap_GetStride(bitmap.get());
  if (!buffer || stride < size.width * 4) return fail("short buffer");
  RgbImage image;
  image.width = size.width;
  image.height = size.height;
  image.pixels.resize(static_cast<std::size_t>(size.width) * size.height * 3);
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      std::memcpy(&image.pixels[(static_cast<std::size_t>(y) * size.width + x) * 3],
                  buffer + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4, 3);
    }
  }
  return image;
}

Comparison compare(pdf::EnginePage& source, pdf::EnginePage& copy) {
  const int width = std::max(1, static_cast<int>(std::lround(source.width() / 72 * kDpi)));
  auto a = printed_page_image(source, width);
  auto b = pdf::render_page_image(copy, width);
  if (!a.ok() || !b.ok()) return {"not drawn: " + (a.ok() ? "the copy: " + b.error() : "the source: " + a.error())};
  if (a->width != b->width || a->height != b->height) {
    return {"drawn " + std::to_string(a->width) + " x " + std::to_string(a->height) + " pixels, the copy " +
            std::to_string(b->width) + " x " + std::to_string(b->height)};
  }
  const double scale = a->width / static_cast<double>(source.width());
  const int mask_x = a->width - static_cast<int>(kStampWidth * scale);
  const int mask_y = a->height - static_cast<int>(kStampHeight * scale);
  std::size_t differing = 0;
  for (int y = 0; y < a->height; ++y) {
    for (int x = 0; x < a->width; ++x) {
      if (x >= mask_x && y >= mask_y) continue;
      const std::size_t at = (static_cast<std::size_t>(y) * a->width + x) * 3;
      for (int c = 0; c < 3; ++c) {
        if (std::abs(int(a->pixels[at + c]) - int(b->pixels[at + c])) > kChannelTolerance) {
          ++differing;
          break;
        }
      }
    }
  }
  return {{}, differing / static_cast<double>(static_cast<std::size_t>(a->width) * a->height)};
}

// The engine's own saved reading of the source, as the copy was made from it, for the second
// reader: a damaged file is then read as the engine repaired it, not as that reader would.
std::string saved_copy(const pdf::EngineDocument& source, const std::filesystem::path& path) {
  constexpr pdf::FPDF_DWORD kRemoveSecurity = 3;
  std::ofstream out(path, std::ios::binary);
  auto saved = source.save_copy(
      [&out](const std::uint8_t* data, std::size_t size) -> Result<void> {
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        return {};
      },
      kRemoveSecurity);
  out.close();
  return saved.ok() ? (out ? std::string() : "could not be written") : saved.error();
}

std::string stamp_of(int page) {
  std::string number = std::to_string(page + 1);
  return "QMP" + std::string(6 - std::min<std::size_t>(6, number.size()), '0') + number;
}

class RenderParity : public ::testing::TestWithParam<CorpusFile> {};

// Each file prints one line "render parity: <file>: N compared, N differ, N annotated within
// bounds, N not compared, N known faults, N pictures" so that a run can be summed up. For a
// file the manifest expects to open, whatever keeps a page from being compared (the file not
// opening or not produced, a page not loaded or drawn, a different size) is a difference too,
// and a file with no page compared fails, unless the file is listed with why.
TEST_P(RenderParity, CopiedPagesDrawAndReadLikeTheirSourcePages) {
  const CorpusFile& file = GetParam();
  const bool must_open = file.expected_to_open;
  if (!file.password.empty()) GTEST_SKIP() << "not a file that opens as it is";
  ASSERT_TRUE(pdf::init(std::nullopt).ok());
  TempDir dir;
  const std::string path = file.path().string();
  auto source = pdf::open_document(path);
  if (const auto why = why_not_opened(file.file)) {
    ASSERT_FALSE(source.ok()) << "listed as not opened (" << *why << "), yet it opens: take it off the list";
    GTEST_SKIP() << "not opened: " << *why;
  }
  if (!source.ok()) {
    if (!must_open) GTEST_SKIP() << "not opened, as the manifest expects: " << source.error();
    FAIL() << "the engine does not open it: " << source.error();
  }
  const int pages = source->page_count();
  if (const auto why = why_no_page(file.file)) {
    ASSERT_EQ(pages, 0) << "listed as having no page (" << *why << "), yet it has some: take it off the list";
    GTEST_SKIP() << "no page: " << *why;
  }
  if (pages <= 0) {
    if (!must_open) GTEST_SKIP() << "no page";
    FAIL() << "the engine finds no page in it";
  }
  auto planned = copy::plan_copies(*source, copy::whole_page_redactions(std::vector<bool>(pages, false)));
  ASSERT_TRUE(planned.ok()) << planned.error();
  const copy::CopyPlan& plan = *planned;
  const int pictures = static_cast<int>(std::count_if(
      plan.reasons.begin(), plan.reasons.end(), [](copy::PictureReason r) { return r != copy::PictureReason::None; }));

  Job job;
  JobDoc doc;
  doc.path = path;
  job.docs = {doc};
  job.bates = Bates{true, "QMP", 1, 6, "", "br", 10, 18, ""};
  job.out_dir = (dir.path() / "out").string();
  job.dpi = 100;
  auto report = produce::produce_body(job, {});
  if (const auto why = why_not_produced(file.file)) {
    ASSERT_FALSE(report.ok()) << "listed as not produced (" << *why << "), yet it is: take it off the list";
    GTEST_SKIP() << "not produced: " << *why;
  }
  if (!report.ok()) {
    // The corpus run holds productions of files that do not open to their error texts.
    if (!must_open) GTEST_SKIP() << "not produced: " << report.error();
    FAIL() << "not produced: " << report.error();
  }
  const std::string output = report->files.at(0).output;
  auto produced = pdf::open_document(output);
  ASSERT_TRUE(produced.ok()) << produced.error();
  ASSERT_EQ(produced->page_count(), pages) << "the production has a different number of pages";

  PageTexts source_texts, copy_texts;
  const std::optional<std::string> text_not_read = why_text_not_read(file.file);
  if (!plan.copied.empty() && !text_not_read) {
    const int read = std::min(pages, kPageCap);
    // The source's words are those of its pages' contents alone: a copied page draws the
    // annotations that print after its content, while the viewer draws others too.
    const std::filesystem::path saved = dir.path() / "source.pdf", contents = dir.path() / "contents.pdf";
    const std::string saving = saved_copy(*source, saved);
    ASSERT_EQ(saving, "") << "the engine's copy of the source";
    ASSERT_NO_THROW(write_without_annotations(saved, contents));
    source_texts = read_page_texts(contents, read);
    copy_texts = read_page_texts(output, read);
  }

  int compared = 0, differing = 0, annotated_within = 0, uncompared = 0, known = 0;
  std::ostringstream details;
  for (int i : plan.copied) {
    if (i >= kPageCap) break;
    std::string difference;
    bool annotated = false, within_annotation_bounds = false, drawn = false;
    auto a = pdf::load_page(*source, i);
    auto b = pdf::load_page(*produced, i);
    auto no_area = [](const pdf::EnginePage& page) { return !(page.width() > 0 && page.height() > 0); };
    if (!a.ok() || !b.ok()) {
      difference = "not loaded: " + (a.ok() ? "the copy: " + b.error() : "the source: " + a.error());
    } else if (no_area(*a) || no_area(*b)) {
      // Nothing of a page of no area is drawn or read: its copy must have none either.
      if (!no_area(*a) || !no_area(*b)) {
        std::ostringstream sizes;
        sizes << a->width() << " x " << a->height() << " points, the copy " << b->width() << " x " << b->height();
        difference = sizes.str();
      }
    } else if (std::abs(a->width() - b->width()) > kSizeTolerance ||
               std::abs(a->height() - b->height()) > kSizeTolerance) {
      std::ostringstream sizes;
      sizes << a->width() << " x " << a->height() << " points, the copy " << b->width() << " x " << b->height();
      difference = sizes.str();
    } else if (const Comparison result = compare(*a, *b); !result.problem.empty()) {
      difference = result.problem;
    } else {
      drawn = true;
      annotated = pdf::engine().FPDFPage_GetAnnotCount(a->handle()) > 0;
      std::string text;
      if (text_not_read) {
        // Pixels alone, for the reason listed.
      } else if (!source_texts.error.empty() || !copy_texts.error.empty()) {
        text = "no text read: " + source_texts.error + copy_texts.error;
      } else if (static_cast<std::size_t>(i) >= source_texts.pages.size() ||
                 static_cast<std::size_t>(i) >= copy_texts.pages.size()) {
        text = "no text read for the page";
      } else {
        text = text_difference(source_texts.pages[i], copy_texts.pages[i], stamp_of(i), annotated);
      }
      if (result.share > kPixelShare || !text.empty()) {
        std::ostringstream shown;
        shown << result.share * 100 << "% of pixels differ" << (text.empty() ? "" : "; " + text);
        difference = shown.str();
        within_annotation_bounds = text.empty() && annotated && result.share <= kAnnotatedPixelShare;
      }
    }
    const std::string at = "  page " + std::to_string(i + 1) + (annotated ? " (annotated)" : "") + ": ";
    if (const auto fault = known_copy_fault(file.file, i)) {
      if (difference.empty()) {
        ADD_FAILURE() << "page " << i + 1 << " is listed as a known fault of the copy (" << *fault
                      << "), yet it is like its source: take it off the list";
      } else {
        ++known;
        details << at << difference << " [known fault: " << *fault << "]\n";
      }
      continue;
    }
    compared += drawn;
    if (difference.empty()) continue;
    if (within_annotation_bounds) {
      ++annotated_within;
    } else if (drawn) {
      ++differing;
    } else {
      ++uncompared;
    }
    details << at << difference << "\n";
  }
  std::cout << "render parity: " << file.file << ": " << compared << " compared, " << differing << " differ, "
            << annotated_within << " annotated within bounds, " << uncompared << " not compared, " << known
            << " known faults, " << pictures << " pictures\n"
            << details.str();
  const std::string failed = "the pages that differ:\n" + details.str();
  if (!must_open) {
    EXPECT_EQ(differing, 0) << failed;
    return;
  }
  EXPECT_EQ(differing + uncompared, 0) << failed;
  if (const auto why = why_no_page_copied(file.file)) {
    EXPECT_TRUE(plan.copied.empty()) << "listed as having no page copied (" << *why
                                     << "), yet pages are copied: take it off the list";
    RecordProperty("no_page_copied", *why);
  } else if (compared == 0 && known == 0) {
    ADD_FAILURE() << "no page of the file was compared: " << plan.copied.size() << " copied, " << pictures
                  << " pictures";
  }
}

INSTANTIATE_TEST_SUITE_P(Files, RenderParity, ::testing::ValuesIn(load_corpus_manifest()),
                         [](const ::testing::TestParamInfo<CorpusFile>& param_info) {
                           return corpus_test_name(param_info.param.file);
                         });

}  // namespace
}  // namespace qm::test
