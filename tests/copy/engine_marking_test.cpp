// The first look at what a box hides takes its objects from the engine, not from the reader:
// an object the reader places away from the box, or does not see drawn at all, is marked where
// the engine shows it changing what lies under the box. Large regions are judged in tiles at
// the judging resolution, never coarser.

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>

#include <string>
#include <vector>

#include "copy/engine_judge.h"
#include "copy/judge_grid.h"
#include "produce/produce_fixtures.h"
#include "support/raw_pdf.h"

namespace qm::copy {
namespace {

// One page drawing form 5, which shows a word at (72, 400), through the name /Fs.
const std::string kPage = test::assemble_pdf(
    {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>",
     "<< /Type /Page /Parent 2 0 R /Resources << /XObject << /Fs 5 0 R >> >> /Contents 4 0 R >>",
     test::pdf_stream("", "/Fs Do"),
     test::pdf_stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 6 0 R >> >>",
                      "BT /F1 24 Tf 72 400 Td (HIDDEN) Tj ET"),
     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});

struct Row {
  std::string name;
  std::vector<Draw> draws;  // what the reader found
  bool known;               // the engine's change is placed where the reader draws the form
};

TEST(EngineMarking, TheEnginesChangeMarksWhatTheReaderMisplacesOrMisses) {
  test::bind_pdf_engine();
  Draw far_away;
  far_away.id = QPDFObjGen(5, 0);
  far_away.known = true;
  far_away.extent = {400, 40, 500, 90};
  far_away.clip = unbounded_box();
  const std::vector<Row> rows = {
      {"placed away from the box", {far_away}, true},
      {"not seen drawn at all", {}, false},
  };
  const Box box{60, 380, 300, 440};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QPDF parsed;
    parsed.setSuppressWarnings(true);
    parsed.processMemoryFile("page", kPage.data(), kPage.size());
    EngineJudge judge(kPage, parsed, {PageGeometry{{0, 0, 612, 792}, 0}});
    PageDrawing drawn;
    drawn.draws = row.draws;
    const std::vector<Sighting> seen = judge.hidden_on(0, drawn, {box}, {QPDFObjGen(4, 0), QPDFObjGen(5, 0)});
    bool marked = false;
    for (const Sighting& h : seen) {
      if (h.id != QPDFObjGen(5, 0)) continue;
      marked = true;
      EXPECT_EQ(h.known, row.known);
      if (!h.known) continue;
      // Where the engine changed the page: the word under the box, not where the reader put it.
      EXPECT_TRUE(h.region.within(box));
      EXPECT_TRUE(h.region.touches(Box{72, 400, 150, 420}));
      EXPECT_FALSE(h.text.empty()) << "the word's characters count as well as its ink";
    }
    EXPECT_TRUE(marked);
  }
}

TEST(JudgeGrid, LargeRegionsAreTiledAtTheFullResolution) {
  struct Case {
    std::string name;
    Box region;
    double scale;
  };
  const std::vector<Case> cases = {
      {"a small region in one tile", {10.2, 20.7, 50.1, 60.3}, 1.5},
      {"a page of the largest size", {0, 0, 14400, 14400}, 1.5},
      {"a long thin strip", {0, 0, 14400, 3}, 1.5},
      {"negative coordinates", {-300.5, -200.25, 900, 20}, 1},
  };
  constexpr double kMost = 1.0e6;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Grid> tiles = tiles_over(c.region, c.scale, kMost);
    ASSERT_FALSE(tiles.empty());
    long long pixels = 0;
    Box covered{1, 1, 0, 0};
    for (const Grid& t : tiles) {
      EXPECT_LE(static_cast<double>(t.width) * t.height, kMost);
      // Every tile at the asked resolution: a point is `scale` pixels.
      EXPECT_DOUBLE_EQ(t.to_device.a, c.scale);
      EXPECT_DOUBLE_EQ(t.to_device.d, -c.scale);
      pixels += static_cast<long long>(t.width) * t.height;
      const int all[4] = {0, 0, t.width, t.height};
      const Box b = page_box(t, all);
      covered = covered.empty() ? b : covered.united(b);
    }
    EXPECT_TRUE(c.region.within(covered));
    // The tiles do not overlap: together they hold the region's pixels once, rounded outwards.
    const double area =
        (c.region.x1 - c.region.x0 + 2 / c.scale) * (c.region.y1 - c.region.y0 + 2 / c.scale) * c.scale * c.scale;
    EXPECT_LE(static_cast<double>(pixels), area + 1);
  }
}

}  // namespace
}  // namespace qm::copy
