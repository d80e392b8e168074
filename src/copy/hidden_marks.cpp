#include "copy/hidden_marks.h"

#include <algorithm>
#include <iterator>
#include <set>

namespace qm::copy {

namespace {

// What a copy of any page that may be copied could carry: every drawing object such a page
// reaches, and of the glyph procedures only those the copy keeps.
struct CopiesReach {
  std::set<QPDFObjGen> objects;  // reached other than as glyph procedures
  std::set<QPDFObjGen> all;
};

CopiesReach copies_reach(const SourcePages& s, const std::vector<PageRedactions>& wanted) {
  CopiesReach out;
  std::set<QPDFObjGen> glyphs;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    if (wanted[i].redacted) continue;
    out.objects.insert(s.reach[i].objects.begin(), s.reach[i].objects.end());
    glyphs.insert(s.reach[i].glyphs.begin(), s.reach[i].glyphs.end());
  }
  out.all = out.objects;
  for (const QPDFObjGen& g : glyphs) {
    if (s.shown_by_copies.unreadable || s.shown_by_copies.glyph_procs.count(g)) out.all.insert(g);
  }
  return out;
}

}  // namespace

Marked mark_hidden(SourcePages& s, const std::vector<PageRedactions>& wanted, EngineJudge& judge,
                   HiddenImages& images) {
  Marked marked;
  const CopiesReach copies = copies_reach(s, wanted);
  if (copies.all.empty()) return marked;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    if (!wanted[i].redacted || wanted[i].boxes.empty()) continue;
    const int index = static_cast<int>(i);
    QPDFObjectHandle resources = s.pages[i].getAttribute("/Resources", false);
    QPDFObjectHandle contents = s.pages[i].getObjectHandle().getKey("/Contents");
    // A glyph that leaves only where a copied page shows its code is no object a box hides,
    // unless a copy also draws it some other way (as a form, say).
    ShownCodes own = page_shown_codes(s.scanner, contents, resources);
    for (const Appearance& a : s.annotations[i].appearances) add_form_shown_codes(s.scanner, a.stream, resources, own);
    std::set<QPDFObjGen> left = glyphs_carried_only_where_shown(own, s.shown_by_copies);
    std::erase_if(left, [&](const QPDFObjGen& id) { return copies.objects.count(id) > 0; });

    std::set<QPDFObjGen> reached = s.reach[i].objects;
    reached.insert(s.reach[i].glyphs.begin(), s.reach[i].glyphs.end());
    std::set<QPDFObjGen> candidates;
    for (const QPDFObjGen& id : reached) {
      if (copies.all.count(id) && !left.count(id)) candidates.insert(id);
    }
    if (!s.drawings[i]) {
      // A redacted page whose content cannot be read may hide anything it reaches, anywhere.
      for (const QPDFObjGen& id : candidates) marked[id].push_back({id, index, false, {}, {}, {}});
      images.add_unreadable();
      continue;
    }
    PageDrawing drawing = *s.drawings[i];
    std::erase_if(drawing.draws, [&](const Draw& d) { return left.count(d.id) > 0; });
    const PageGeometry& g = s.geometry[i];
    std::vector<Box> boxes;
    for (const Rect& r : wanted[i].boxes) boxes.push_back(page_space(r, g.visible, g.rotation));
    images.add_redacted(drawing, boxes, g.visible);
    if (candidates.empty()) continue;
    for (Sighting& h : judge.hidden_on(index, drawing, boxes, candidates)) marked[h.id].push_back(std::move(h));
  }
  return marked;
}

}  // namespace qm::copy
