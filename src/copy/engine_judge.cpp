#include "copy/engine_judge.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>

#include "copy/emptied_copy.h"
#include "copy/shown_pixels.h"
#include "core/panic.h"

namespace qm::copy {

namespace {

// Pixels per point when judging what a copied page shows, and at most this many pixels a
// region: fine enough for the strokes of 6-point text, bounded for a box as large as the page.
constexpr double kJudgeScale = 1.5;
constexpr double kJudgePixels = 1.0e6;
// The first look at what a box hides needs only to see whether anything changes.
constexpr double kLookScale = 1;
// Proposals of the reader tried one by one; more than this and the box marks them all.
constexpr std::size_t kMostProposals = 8;
// Emptied documents kept open at once.
constexpr std::size_t kViewsKept = 6;
constexpr double kScaleTolerance = 1e-6;

// A region of page space on a pixel grid: page space scaled by `scale`, y downwards, with the
// region's top left corner at pixel (0, 0).
struct Grid {
  Matrix to_device;
  int width = 0;
  int height = 0;
};

Grid grid_over(const Box& region, double max_scale) {
  const double area = std::max(1e-6, (region.x1 - region.x0) * (region.y1 - region.y0));
  const double s = std::min(max_scale, std::sqrt(kJudgePixels / area));
  const double ox = std::floor(region.x0 * s), oy = std::ceil(region.y1 * s);
  Grid g;
  g.to_device = {s, 0, 0, -s, -ox, oy};
  g.width = std::max(1, static_cast<int>(std::ceil(region.x1 * s) - ox));
  g.height = std::max(1, static_cast<int>(oy - std::floor(region.y0 * s)));
  return g;
}

// The page-space box of pixels [x0, x1) x [y0, y1) of a grid.
Box page_box(const Grid& g, const int bounds[4]) {
  Matrix back;
  if (!g.to_device.inverse(back)) return unbounded_box();
  return back.map(Box{double(bounds[0]), double(bounds[1]), double(bounds[2]), double(bounds[3])});
}

bool never_shown_whole(QPDFObjectHandle object) {
  QPDFObjectHandle dict = object.isStream() ? object.getDict() : object;
  if (!dict.isDictionary()) return true;
  // A pattern repeats and a shading extends beyond any region the pages share; what a
  // function or shading carries is never all on show.
  return dict.hasKey("/PatternType") || dict.hasKey("/ShadingType") || dict.hasKey("/FunctionType");
}

std::string sighting_key(const Sighting& h) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%d %d|%.9g %.9g %.9g %.9g|%.9g %.9g %.9g %.9g %.9g %.9g", h.id.getObj(),
                h.id.getGen(), h.region.x0, h.region.y0, h.region.x1, h.region.y1, h.to_page.a, h.to_page.b,
                h.to_page.c, h.to_page.d, h.to_page.e, h.to_page.f);
  return buf;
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
  // What the redacted pages show of each sighting, with and without every marked object.
  std::map<const Sighting*, std::pair<Pixels, Pixels>> redacted;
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
    Result<EngineView> opened = EngineView::open(std::string(), shared_source_);
    if (opened.ok()) {
      views_->original.emplace(std::move(opened).value());
    } else {
      views_->original_failed = true;
    }
  }
  return views_->original ? &*views_->original : nullptr;
}

EngineView* EngineJudge::view_without(const std::set<QPDFObjGen>& objects) {
  for (auto& [set, view] : views_->emptied) {
    if (set == objects) return view.get();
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
                                             const std::set<QPDFObjGen>& shared) {
  std::vector<Sighting> out;
  const PageGeometry& g = geometry_.at(static_cast<std::size_t>(page));
  std::set<QPDFObjGen> emptiable, fixed;
  for (const Draw& d : drawn.draws) {
    if (!d.placed || !shared.count(d.id)) continue;
    (can_empty(parsed_.getObject(d.id)) ? emptiable : fixed).insert(d.id);
  }
  auto unknown = [&](const QPDFObjGen& id) { out.push_back({id, page, false, {}, {}}); };
  // What the engine cannot be asked about is taken where the reader places it.
  for (const Draw& d : drawn.draws) {
    if (!d.placed || !fixed.count(d.id)) continue;
    const Box seen = d.extent.intersected(d.clip).intersected(g.visible);
    bool touched = !d.known;
    for (const Box& b : boxes) touched = touched || (!seen.empty() && seen.touches(b));
    if (touched) unknown(d.id);
  }
  if (emptiable.empty()) return out;

  EngineView* with = original();
  EngineView* without = view_without(emptiable);
  auto all_unknown = [&] {
    for (const QPDFObjGen& id : emptiable) unknown(id);
  };
  if (!with || !without) {
    all_unknown();
    return out;
  }
  const Matrix display = page_to_display(g.visible, g.rotation);
  for (const Box& box : boxes) {
    const Box b = box.intersected(g.visible);
    if (b.empty() || b.x1 - b.x0 <= 0 || b.y1 - b.y0 <= 0) continue;
    const Grid look = grid_over(b, kLookScale);
    auto render = [&](EngineView* view) {
      return view->render(page, display, look.to_device, look.width, look.height);
    };
    Result<Pixels> shown = render(with);
    Result<Pixels> bare = render(without);
    if (!shown.ok() || !bare.ok()) {
      all_unknown();
      return out;
    }
    int bounds[4];
    if (!differs(*shown, *bare, bounds)) continue;

    // The reader proposes which objects changed it; the engine confirms each, and that
    // together they explain the whole change.
    std::set<QPDFObjGen> proposed;
    for (const Draw& d : drawn.draws) {
      if (!d.placed || !emptiable.count(d.id)) continue;
      const Box seen = d.extent.intersected(d.clip);
      if (!d.known || (!seen.empty() && seen.touches(b))) proposed.insert(d.id);
    }
    std::map<QPDFObjGen, Box> changed;
    if (proposed == emptiable && proposed.size() == 1) {
      changed[*proposed.begin()] = page_box(look, bounds).intersected(b);
    } else if (!proposed.empty() && proposed.size() <= kMostProposals) {
      for (const QPDFObjGen& id : proposed) {
        EngineView* one = view_without({id});
        Result<Pixels> less = one ? render(one) : Result<Pixels>(fail("unopened"));
        if (!less.ok()) {
          all_unknown();
          return out;
        }
        int own[4];
        if (differs(*shown, *less, own)) changed[id] = page_box(look, own).intersected(b);
      }
      if (proposed != emptiable) {
        EngineView* all = view_without(proposed);
        Result<Pixels> rest = all ? render(all) : Result<Pixels>(fail("unopened"));
        int left[4];
        if (!rest.ok() || differs(*rest, *bare, left)) changed.clear();
      }
    }
    if (changed.empty()) {
      // Nothing the reader proposed explains what changed: every shared object is suspect.
      all_unknown();
      return out;
    }
    for (const auto& [id, region] : changed) {
      bool placed = false;
      for (const Draw& d : drawn.draws) {
        if (d.id != id || !d.placed) continue;
        if (!d.known) {
          unknown(id);
          continue;
        }
        out.push_back({id, page, true, region, d.to_page});
        placed = true;
      }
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
      const Grid grid = grid_over(h.region, kJudgeScale);
      auto& seen = views_->redacted[&h];
      if (seen.first.rgb.empty()) {
        const PageGeometry& rg = geometry_.at(static_cast<std::size_t>(h.page));
        const Matrix r_display = page_to_display(rg.visible, rg.rotation);
        Result<Pixels> a = with->render(h.page, r_display, grid.to_device, grid.width, grid.height);
        Result<Pixels> b = without->render(h.page, r_display, grid.to_device, grid.width, grid.height);
        if (!a.ok() || !b.ok()) return false;
        seen = {std::move(a).value(), std::move(b).value()};
      }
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
        const Matrix to_device = undo.then(grid.to_device);
        // Objects marked on the same redacted pages at the same places share their renders.
        char key[256];
        std::snprintf(key, sizeof key, "%.9g %.9g %.9g %.9g %.9g %.9g %d %d", to_device.a, to_device.b, to_device.c,
                      to_device.d, to_device.e, to_device.f, grid.width, grid.height);
        auto& drawn_here = here[key];
        if (drawn_here.first.rgb.empty()) {
          Result<Pixels> a = with->render(page, display, to_device, grid.width, grid.height);
          Result<Pixels> b = without->render(page, display, to_device, grid.width, grid.height);
          if (!a.ok() || !b.ok()) return false;
          drawn_here = {std::move(a).value(), std::move(b).value()};
        }
        if (shows_what_was_hidden({&seen.first, &seen.second, 0, 0}, {&drawn_here.first, &drawn_here.second, 0, 0},
                                  grid.width, grid.height)) {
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
