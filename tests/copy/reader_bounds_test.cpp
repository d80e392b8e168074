// The page reader's own bounds: a chain of distinct streams drawing one another (forms,
// pattern cells, Type 3 glyphs, soft mask groups) is followed to a depth and no further, and
// a page it cannot follow is handled as unreadable: a copied page becomes a picture, and what
// a redacted page's objects reach is taken as hidden under its box.

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "copy/copied_pages.h"
#include "copy/page_drawing.h"
#include "produce/produce_fixtures.h"
#include "support/raw_pdf.h"
#include "support/test_support.h"

namespace qm::copy {
namespace {

enum class Chain { Forms, Patterns, Glyphs, SoftMasks };

// Page content and objects from `first` on for a chain of `length` distinct streams, each
// drawn by the one before, the last drawing the form numbered `last` (or nothing when 0).
struct ChainObjects {
  std::string content;
  std::string resources;  // entries of the page's resources dictionary
  std::vector<std::string> objects;
};

// How a stream draws the stream `target`: the resources it names it by and the content.
ChainObjects link(Chain kind, const std::string& target) {
  switch (kind) {
    case Chain::Forms:
      return {"/N Do", "/XObject << /N " + target + " >>", {}};
    case Chain::Patterns:
      return {"/Pattern cs /N scn 0 0 612 792 re f", "/Pattern << /N " + target + " >>", {}};
    case Chain::Glyphs:
      return {"BT /N 24 Tf 72 400 Td (a) Tj ET", "/Font << /N " + target + " >>", {}};
    case Chain::SoftMasks:
      return {"/N gs 0 0 612 792 re f", "/ExtGState << /N << /SMask << /S /Luminosity /G " + target + " >> >> >>", {}};
  }
  return {};
}

ChainObjects chain(Chain kind, int length, int first, int last) {
  // A glyph is two objects, its font and its procedure; every other link one.
  const int size = kind == Chain::Glyphs ? 2 : 1;
  auto ref = [&](int i) { return std::to_string(first + size * i) + " 0 R"; };
  ChainObjects out = link(kind, ref(0));
  for (int i = 0; i < length; ++i) {
    ChainObjects next = link(kind, ref(i + 1));
    if (i + 1 == length) {
      next.content = last > 0 ? "/Last Do" : "";
      next.resources = last > 0 ? "/XObject << /Last " + std::to_string(last) + " 0 R >>" : "";
    }
    const std::string resources = "/Resources << " + next.resources + " >>";
    switch (kind) {
      case Chain::Forms:
        out.objects.push_back(
            test::pdf_stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] " + resources, next.content));
        break;
      case Chain::Patterns:
        out.objects.push_back(test::pdf_stream(
            "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 612 792] /XStep 612 /YStep 792 " + resources,
            next.content));
        break;
      case Chain::Glyphs:
        out.objects.push_back(
            "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 "
            "0.001 0 0] /CharProcs << /a " +
            std::to_string(first + 2 * i + 1) +
            " 0 R >> /Encoding << /Differences [97 /a] >> /FirstChar 97 /LastChar 97 "
            "/Widths [1000] " +
            resources + " >>");
        out.objects.push_back(test::pdf_stream("", "1000 0 d0 " + next.content));
        break;
      case Chain::SoftMasks:
        out.objects.push_back(test::pdf_stream(
            "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Group << /S /Transparency >> " + resources,
            next.content));
        break;
    }
  }
  return out;
}

const char* kind_name(Chain kind) {
  switch (kind) {
    case Chain::Forms:
      return "forms";
    case Chain::Patterns:
      return "patterns";
    case Chain::Glyphs:
      return "glyphs";
    case Chain::SoftMasks:
      return "soft masks";
  }
  return "";
}

// A one-page document of the chain, its page drawn by the reader.
TEST(ReaderBounds, AChainOfDistinctStreamsIsFollowedToADepthAndNoFurther) {
  struct Row {
    int length;
    bool read;
  };
  for (Chain kind : {Chain::Forms, Chain::Patterns, Chain::Glyphs, Chain::SoftMasks}) {
    for (const Row& row : std::vector<Row>{{1, true}, {12, true}, {40, false}, {300, false}}) {
      SCOPED_TRACE(std::string(kind_name(kind)) + " " + std::to_string(row.length));
      ChainObjects c = chain(kind, row.length, 6, 5);
      std::vector<std::string> objects = {
          "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << " + c.resources +
              " >> /Contents 4 0 R >>",
          test::pdf_stream("", c.content),
          test::pdf_stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 0 10 10 re f")};
      objects.insert(objects.end(), c.objects.begin(), c.objects.end());
      const std::string pdf = test::assemble_pdf(objects);
      QPDF source;
      source.processMemoryFile("chain", pdf.data(), pdf.size());
      QPDFObjectHandle page = source.getObjectByID(3, 0);
      ContentScanner scanner;
      if (!row.read) {
        EXPECT_THROW(draw_page(scanner, page.getKey("/Contents"), page.getKey("/Resources")), std::runtime_error);
        continue;
      }
      // Read, the chain's end is drawn.
      bool last = false;
      for (const Draw& d : draw_page(scanner, page.getKey("/Contents"), page.getKey("/Resources")).draws) {
        last = last || d.id == QPDFObjGen(5, 0);
      }
      EXPECT_TRUE(last);
    }
  }
}

// Two pages: page 1 is copied, page 2 redacted over its middle. Object 5 is a form that shows
// SHARED, which page 1 draws plainly; objects from 10 on are page 2's chain.
class UnreadablePages : public ::testing::Test {
 protected:
  void SetUp() override { test::bind_pdf_engine(); }

  PictureReason page1_reason(const std::string& page1_resources, const std::string& page1,
                             const std::string& page2_resources, const std::string& page2,
                             const std::vector<std::string>& more) {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 612 792] >>",
        "<< /Type /Page /Parent 2 0 R /Resources << /XObject << /S 5 0 R >> " + page1_resources +
            " >> /Contents 6 0 R >>",
        "<< /Type /Page /Parent 2 0 R /Resources << " + page2_resources + " >> /Contents 8 0 R >>",
        test::pdf_stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 7 0 R >> >>",
                         "BT /F1 24 Tf 72 400 Td (SHARED) Tj ET"),
        test::pdf_stream("", page1),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        test::pdf_stream("", page2),
        "<< >>"};
    objects.insert(objects.end(), more.begin(), more.end());
    const auto path = dir_ / ("doc" + std::to_string(++count_) + ".pdf");
    std::ofstream(path, std::ios::binary) << test::assemble_pdf(objects);
    auto doc = pdf::open_document(path.string());
    EXPECT_TRUE(doc.ok());
    if (!doc.ok()) return PictureReason::CopyFailed;
    std::vector<PageRedactions> pages(2);
    pages[1].redacted = true;
    pages[1].boxes = {Rect{0.1f, 0.1f, 0.8f, 0.8f}};
    auto plan = plan_copies(*doc, pages);
    EXPECT_TRUE(plan.ok());
    return plan.ok() ? plan->reasons.at(0) : PictureReason::CopyFailed;
  }

  test::TempDir dir_;
  int count_ = 0;
};

TEST_F(UnreadablePages, ACopiedPageTooDeepToFollowIsAPicture) {
  for (Chain kind : {Chain::Forms, Chain::Patterns, Chain::Glyphs, Chain::SoftMasks}) {
    SCOPED_TRACE(kind_name(kind));
    // The chain's resources hold no fonts: the page's own words are drawn by the shared form.
    const ChainObjects far = chain(kind, 40, 10, 0);
    EXPECT_STREQ(picture_reason_text(page1_reason(far.resources, far.content + " /S Do", "", "", far.objects)),
                 picture_reason_text(PictureReason::UnreadableContent));
    // Near enough, it stays text.
    const ChainObjects near = chain(kind, 3, 10, 0);
    EXPECT_STREQ(picture_reason_text(page1_reason(near.resources, near.content + " /S Do", "", "", near.objects)),
                 picture_reason_text(PictureReason::None));
  }
}

// Page 2 draws the shared form under its box at the end of a chain, or has it in its
// resources beside content the reader cannot follow: read or not, page 1 may show it only
// where the engine finds it shows all that the box hid; unread, nothing of page 2 can be
// placed, and page 1 becomes a picture.
TEST_F(UnreadablePages, WhatAnUnreadRedactedPageReachesIsHiddenUnderItsBox) {
  struct Row {
    std::string name;
    Chain kind;
    int length;
    std::string page2;  // besides the chain
    PictureReason reason;
  };
  const std::vector<Row> rows = {
      {"ReadForms", Chain::Forms, 3, "", PictureReason::None},
      {"TooDeepForms", Chain::Forms, 40, "", PictureReason::MarkedStream},
      {"TooDeepPatterns", Chain::Patterns, 40, "", PictureReason::MarkedStream},
      {"TooDeepGlyphs", Chain::Glyphs, 40, "", PictureReason::MarkedStream},
      {"TooDeepSoftMasks", Chain::SoftMasks, 40, "", PictureReason::MarkedStream},
      {"InlineImageEndingUnknown", Chain::Forms, 1, "BI /F /CCF /W 8 /H 2 ID zz\nEI", PictureReason::MarkedStream},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ChainObjects c = chain(row.kind, row.length, 10, 5);
    EXPECT_STREQ(picture_reason_text(page1_reason("", "/S Do", c.resources, c.content + " " + row.page2, c.objects)),
                 picture_reason_text(row.reason));
  }
}

}  // namespace
}  // namespace qm::copy
