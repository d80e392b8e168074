#include "copy/engine_judge.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <optional>

#include "copy/emptied_copy.h"
#include "copy/judge_grid.h"
#include "copy/shown_pixels.h"
#include "copy/shown_text.h"
#include "copy/view_change.h"
#include "core/panic.h"
#include "pdf/pdfium_api.h"

namespace qm::copy {

namespace {

// Pixels per point when judging what a copied page shows: fine enough for the strokes of
// 6-point text. A larger region is judged in tiles of at most this many pixels.
constexpr double kJudgeScale = 1.5;
constexpr double kTilePixels = 1.0e6;
// The first look at what a box hides needs only to see whether anything changes.
constexpr double kLookScale = 1;
// Comparisons the first look may make for one box while it finds the objects that explain a
// change; past this the box marks every candidate.
constexpr int kMostLooks = 256;
// Emptied documents kept open at once.
constexpr std::size_t kViewsKept = 6;
// Renders of a redacted page's region are kept for regions of at most this many tiles.
constexpr std::size_t kTilesKept = 4;
constexpr double kScaleTolerance = 1e-6;

bool never_shown_whole(QPDFObjectHandle object) {
  QPDFObjectHandle dict = object.isStream() ? object.getDict() : object;
  if (!dict.isDictionary()) return true;
  // A pattern repeats and a shading extends beyond any region the pages share; what a
  // function or shading carries is never all on show.
  return dict.hasKey("/PatternType") || dict.hasKey("/ShadingType") || dict.hasKey("/FunctionType");
}

std::string sighting_key(const Sighting& h) {
  std::string key;
  char buf[512];
  std::snprintf(buf, sizeof buf, "%d %d|%.9g %.9g %.9g %.9g|%.9g %.9g %.9g %.9g %.9g %.9g", h.id.getObj(),
                h.id.getGen(), h.region.x0, h.region.y0, h.region.x1, h.region.y1, h.to_page.a, h.to_page.b,
                h.to_page.c, h.to_page.d, h.to_page.e, h.to_page.f);
  key = buf;
  for (const Box& t : h.text) {
    std::snprintf(buf, sizeof buf, "|%.9g %.9g %.9g %.9g", t.x0, t.y0, t.x1, t.y1);
    key += buf;
  }
  return key;
}

// The cells of `text` (page space) on a grid, as pixel rectangles.
std::vector<CellPixels> cells_on(const Grid& grid, const std::vector<Box>& text) {
  std::vector<CellPixels> cells;
  for (const Box& t : text) {
    const Box d = grid.to_device.map(t);
    if (!std::isfinite(d.x0) || !std::isfinite(d.y0) || !std::isfinite(d.x1) || !std::isfinite(d.y1)) continue;
    auto clamp = [](double v, int hi) { return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(hi))); };
    CellPixels c{clamp(std::floor(d.x0), grid.width), clamp(std::floor(d.y0), grid.height),
                 clamp(std::ceil(d.x1), grid.width), clamp(std::ceil(d.y1), grid.height)};
    if (c.x0 < c.x1 && c.y0 < c.y1) cells.push_back(c);
  }
  return cells;
}

}  // namespace

bool keeps_scale(const Matrix& m) {
  // The smaller singular value of the linear part: how much the map shrinks the axis it
  // shrinks most.
  const double sum = m.a * m.a + m.b * m.b + m.c * m.c + m.d * m.d;
  const double det = m.determinant();
  const double root = std::sqrt(std::max(0.0, sum * sum - 4 * det * det));
  const double smallest = std::sqrt(std::max(0.0, (sum - root) / 2));
  return std::isfinite(smallest) && smallest >= 1 - kScaleTolerance;
}

struct EngineJudge::Views {
  std::optional<EngineView> original;
  bool original_failed = false;
  std::vector<std::pair<std::set<QPDFObjGen>, std::unique_ptr<EngineView>>> emptied;
  // What the redacted pages show of each sighting, tile by tile, with and without every
  // marked object.
  std::map<std::pair<const Sighting*, std::size_t>, std::pair<Pixels, Pixels>> redacted;
  std::set<QPDFObjGen> marked;
  std::map<QPDFObjGen, std::vector<Sighting>> distinct;
  bool marked_known = false;
};

EngineJudge::EngineJudge(const std::string& source, QPDF& parsed, std::vector<PageGeometry> geometry)
    : source_(source),
      shared_source_(&source, [](const std::string*) {}),
      parsed_(parsed),
      geometry_(std::move(geometry)),
      views_(std::make_unique<Views>()) {}

EngineJudge::~EngineJudge() = default;

EngineView* EngineJudge::original() {
  if (!views_->original && !views_->original_failed) {
    // Without the engine nothing can be judged: every object the boxes may hide is marked.
    Result<EngineView> opened =
        pdf::bound_engine() ? EngineView::open(std::string(), shared_source_) : Result<EngineView>(fail("unbound"));
    if (opened.ok()) {
      views_->original.emplace(std::move(opened).value());
    } else {
      views_->original_failed = true;
    }
  }
  return views_->original ? &*views_->original : nullptr;
}

EngineView* EngineJudge::view_without(const std::set<QPDFObjGen>& objects) {
  if (!original()) return nullptr;
  // Kept most recently used last, so that the two documents a comparison opens one after the
  // other both stay open.
  for (auto it = views_->emptied.begin(); it != views_->emptied.end(); ++it) {
    if (it->first != objects) continue;
    std::rotate(it, it + 1, views_->emptied.end());
    return views_->emptied.back().second.get();
  }
  Emptied emptied;
  try {
    emptied = emptied_copy(source_, parsed_, objects);
  } catch (const std::exception& e) {
    // Without the document to compare with, nothing can be judged shown.
    rethrow_panic(e);
    return nullptr;
  }
  Result<EngineView> opened = EngineView::open(std::move(emptied.bytes), emptied.appended ? shared_source_ : nullptr);
  if (!opened.ok()) return nullptr;
  if (views_->emptied.size() >= kViewsKept) views_->emptied.erase(views_->emptied.begin());
  views_->emptied.emplace_back(objects, std::make_unique<EngineView>(std::move(opened).value()));
  return views_->emptied.back().second.get();
}

std::vector<Sighting> EngineJudge::hidden_on(int page, const PageDrawing& drawn, const std::vector<Box>& boxes,
                                             const std::set<QPDFObjGen>& candidates) {
  std::vector<Sighting> out;
  const PageGeometry& g = geometry_.at(static_cast<std::size_t>(page));
  std::set<QPDFObjGen> emptiable, fixed;
  for (const QPDFObjGen& id : candidates) (can_empty(parsed_.getObject(id)) ? emptiable : fixed).insert(id);
  auto unknown = [&](const QPDFObjGen& id) { out.push_back({id, page, false, {}, {}, {}}); };
  // What the engine cannot be asked about is taken where the reader places it.
  for (const Draw& d : drawn.draws) {
    if (!d.placed || !fixed.count(d.id)) continue;
    const Box seen = d.extent.intersected(d.clip).intersected(g.visible);
    bool touched = !d.known;
    for (const Box& b : boxes) touched = touched || (!seen.empty() && seen.touches(b));
    if (touched) unknown(d.id);
  }
  if (emptiable.empty()) return out;

  auto all_unknown = [&] {
    for (const QPDFObjGen& id : emptiable) unknown(id);
    return out;
  };
  EngineView* with = original();
  EngineView* bare = view_without(emptiable);
  if (!with || !bare) return all_unknown();
  const Matrix display = page_to_display(g.visible, g.rotation);

  for (const Box& box : boxes) {
    const Box b = box.intersected(g.visible);
    if (b.empty() || b.x1 - b.x0 <= 0 || b.y1 - b.y0 <= 0) continue;
    int looks = 0;
    Compared compared;
    // What removing `more` changes under the box once `removed` draws nothing as well.
    auto change = [&](const std::set<QPDFObjGen>& removed,
                      const std::set<QPDFObjGen>& more) -> std::optional<ViewChange> {
      if (++looks > kMostLooks) return std::nullopt;
      std::set<QPDFObjGen> both = removed;
      both.insert(more.begin(), more.end());
      EngineView* before = removed.empty() ? with : view_without(removed);
      EngineView* after = view_without(both);
      // Opening `after` may close the least recently used document, never `before`.
      if (!before || !after) return std::nullopt;
      Result<ViewChange> c = view_change(*before, *after, page, display, b, kLookScale, compared);
      if (!c.ok()) return std::nullopt;
      return std::move(c).value();
    };
    std::optional<ViewChange> whole = change({}, emptiable);
    if (!whole) return all_unknown();
    if (!whole->any()) continue;
    compared = {whole->ink, !whole->text.empty()};

    // Every candidate whose removal alone changes what lies under the box: the reader's
    // proposals are tried first, one by one; the others are found by halving, so that an
    // object the reader misplaces, or drawn through a name the reader does not resolve, is
    // found all the same, and one drawn inside another found as well as the other.
    std::map<QPDFObjGen, ViewChange> found;
    std::set<QPDFObjGen> tried;
    for (const Draw& d : drawn.draws) {
      if (!d.placed || !emptiable.count(d.id) || tried.count(d.id)) continue;
      const Box seen = d.extent.intersected(d.clip);
      if (d.known && (seen.empty() || !seen.touches(b))) continue;
      tried.insert(d.id);
      std::optional<ViewChange> own = change({}, {d.id});
      if (!own) return all_unknown();
      if (own->any()) found.emplace(d.id, std::move(*own));
    }
    std::vector<std::vector<QPDFObjGen>> pools(1);
    std::set_difference(emptiable.begin(), emptiable.end(), tried.begin(), tried.end(), std::back_inserter(pools[0]));
    while (!pools.empty()) {
      std::vector<QPDFObjGen> pool = std::move(pools.back());
      pools.pop_back();
      if (pool.empty()) continue;
      std::optional<ViewChange> c = change({}, std::set<QPDFObjGen>(pool.begin(), pool.end()));
      if (!c) return all_unknown();
      if (!c->any()) continue;
      if (pool.size() == 1) {
        found.emplace(pool.front(), std::move(*c));
        continue;
      }
      const auto half = pool.begin() + static_cast<long>(pool.size() / 2);
      pools.emplace_back(pool.begin(), half);
      pools.emplace_back(half, pool.end());
    }
    // Together they must explain the whole change; what only objects together change (one
    // hidden under another) no one object explains, so every candidate is suspect.
    std::set<QPDFObjGen> explained;
    for (const auto& [id, c] : found) explained.insert(id);
    if (explained.empty()) return all_unknown();
    if (explained != emptiable) {
      std::optional<ViewChange> left = change(explained, emptiable);
      if (!left || left->any()) return all_unknown();
    }

    for (const auto& [id, c] : found) {
      const Box region = c.region().intersected(b);
      bool placed = false;
      for (const Draw& d : drawn.draws) {
        if (d.id != id || !d.placed) continue;
        if (!d.known) {
          unknown(id);
          continue;
        }
        out.push_back({id, page, true, region.empty() ? b : region, d.to_page, c.text});
        placed = true;
      }
      // The engine draws it where the reader does not: where, it cannot tell.
      if (!placed) unknown(id);
    }
  }
  return out;
}

bool EngineJudge::shows_all(int page, const PageDrawing& drawn,
                            const std::map<QPDFObjGen, std::vector<Sighting>>& marked,
                            const std::vector<Box>& printed_unseen) {
  if (!views_->marked_known) {
    // The same part of one object hidden at the same place on many redacted pages is judged once.
    for (const auto& [id, sightings] : marked) {
      if (can_empty(parsed_.getObject(id))) views_->marked.insert(id);
      std::set<std::string> seen;
      std::vector<Sighting>& distinct = views_->distinct[id];
      for (const Sighting& h : sightings) {
        if (!h.known || seen.insert(sighting_key(h)).second) distinct.push_back(h);
      }
    }
    views_->marked_known = true;
  }
  std::map<QPDFObjGen, std::vector<const Draw*>> draws;
  for (const Draw& d : drawn.draws) {
    if (marked.count(d.id)) draws[d.id].push_back(&d);
  }
  if (draws.empty()) return true;
  EngineView* with = original();
  EngineView* without = view_without(views_->marked);
  if (!with || !without) return false;
  const PageGeometry& g = geometry_.at(static_cast<std::size_t>(page));
  const Matrix display = page_to_display(g.visible, g.rotation);

  std::map<std::string, std::pair<Pixels, Pixels>> here;
  for (const auto& [id, on_page] : draws) {
    if (never_shown_whole(parsed_.getObject(id))) return false;
    for (const Sighting& h : views_->distinct[id]) {
      if (!h.known) return false;
      Matrix back;
      if (!h.to_page.inverse(back)) return false;
      const std::vector<Grid> tiles = tiles_over(h.region, kJudgeScale, kTilePixels);
      const PageGeometry& rg = geometry_.at(static_cast<std::size_t>(h.page));
      const Matrix r_display = page_to_display(rg.visible, rg.rotation);
      bool shown = false;
      for (const Draw* d : on_page) {
        if (!d->placed || !d->known) continue;
        const Matrix relative = back.then(d->to_page);
        Matrix undo;
        if (!keeps_scale(relative) || !relative.inverse(undo)) continue;
        const Box shown_at = relative.map(h.region);
        if (!shown_at.within(g.visible)) continue;
        bool printed_over = false;
        for (const Box& r : printed_unseen) printed_over = printed_over || r.touches(shown_at);
        if (printed_over) continue;
        bool every_tile = true;
        for (std::size_t t = 0; t < tiles.size() && every_tile; ++t) {
          const Grid& grid = tiles[t];
          std::pair<Pixels, Pixels> local;
          const bool keep = tiles.size() <= kTilesKept;
          std::pair<Pixels, Pixels>& seen = keep ? views_->redacted[{&h, t}] : local;
          if (seen.first.rgb.empty()) {
            Result<Pixels> a = with->render(h.page, r_display, grid.to_device, grid.width, grid.height);
            Result<Pixels> b = without->render(h.page, r_display, grid.to_device, grid.width, grid.height);
            if (!a.ok() || !b.ok()) return false;
            seen = {std::move(a).value(), std::move(b).value()};
          }
          const Matrix to_device = undo.then(grid.to_device);
          // Objects marked on the same redacted pages at the same places share their renders.
          char key[256];
          std::snprintf(key, sizeof key, "%.9g %.9g %.9g %.9g %.9g %.9g %d %d", to_device.a, to_device.b, to_device.c,
                        to_device.d, to_device.e, to_device.f, grid.width, grid.height);
          std::pair<Pixels, Pixels> copied_local;
          std::pair<Pixels, Pixels>& drawn_here = keep ? here[key] : copied_local;
          if (drawn_here.first.rgb.empty()) {
            Result<Pixels> a = with->render(page, display, to_device, grid.width, grid.height);
            Result<Pixels> b = without->render(page, display, to_device, grid.width, grid.height);
            if (!a.ok() || !b.ok()) return false;
            drawn_here = {std::move(a).value(), std::move(b).value()};
          }
          every_tile =
              shows_what_was_hidden({&seen.first, &seen.second, 0, 0}, {&drawn_here.first, &drawn_here.second, 0, 0},
                                    grid.width, grid.height) &&
              shows_unseen_text(seen.first, seen.second, drawn_here.first, drawn_here.second, cells_on(grid, h.text));
        }
        if (every_tile) {
          shown = true;
          break;
        }
      }
      if (!shown) return false;
    }
  }
  return true;
}

}  // namespace qm::copy
