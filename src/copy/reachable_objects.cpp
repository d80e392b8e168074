#include "copy/reachable_objects.h"

#include <string>
#include <utility>
#include <vector>

namespace qm::copy {

namespace {

// Followed with a list of work rather than by recursion, so that no nesting in a file, however
// deep, can exhaust the stack; every object is followed once.
class Walker {
 public:
  explicit Walker(Reach& into) : into_(into) {}

  enum class As { Resources, Drawing, Font, Appearance };

  void add(QPDFObjectHandle object, As as) { work_.emplace_back(std::move(object), as); }

  void run() {
    while (!work_.empty()) {
      auto [object, as] = std::move(work_.back());
      work_.pop_back();
      if (object.isIndirect() && !visited_.insert({object.getObjGen(), as}).second) continue;
      switch (as) {
        case As::Resources:
          resources(object);
          break;
        case As::Drawing:
          drawing(object);
          break;
        case As::Font:
          font(object);
          break;
        case As::Appearance:
          appearance(object);
          break;
      }
    }
  }

 private:
  void resources(QPDFObjectHandle res) {
    if (!res.isDictionary()) return;
    for (const char* category : {"/XObject", "/Pattern", "/Shading", "/ExtGState", "/Font"}) {
      QPDFObjectHandle entries = res.getKey(category);
      if (!entries.isDictionary()) continue;
      const As as = std::string(category) == "/Font" ? As::Font : As::Drawing;
      for (auto& [name, value] : entries.ditems()) add(value, as);
    }
  }

  // A stream or dictionary that draws (a form, an image, a pattern, a shading, a graphics
  // state with a soft mask), with what it in turn reaches.
  void drawing(QPDFObjectHandle object) {
    QPDFObjectHandle dict = object.isStream() ? object.getDict() : object;
    if (!dict.isDictionary()) return;
    // Shadings and shading patterns may be dictionaries: they draw without a stream of their own.
    const bool draws = object.isStream() || dict.hasKey("/ShadingType") || dict.hasKey("/PatternType");
    if (draws && object.isIndirect()) into_.objects.insert(object.getObjGen());
    // Own resources of a form, a tiling pattern, a soft-mask group or an appearance.
    add(dict.getKey("/Resources"), As::Resources);
    for (const char* key : {"/SMask", "/Mask", "/Shading", "/G"}) {
      QPDFObjectHandle inner = dict.getKey(key);
      if (inner.isStream() || inner.isDictionary()) add(inner, As::Drawing);
    }
  }

  void font(QPDFObjectHandle font) {
    if (!font.isDictionary() || !font.getKey("/Subtype").isNameAndEquals("/Type3")) return;
    add(font.getKey("/Resources"), As::Resources);
    QPDFObjectHandle procs = font.getKey("/CharProcs");
    if (!procs.isDictionary()) return;
    // A glyph draws with the font's resources, or with those in force where it is shown,
    // which the walk reaches from there.
    for (auto& [name, proc] : procs.ditems()) {
      if (proc.isStream() && proc.isIndirect()) into_.glyphs.insert(proc.getObjGen());
    }
  }

  // An appearance entry: one stream, or a dictionary of streams by state.
  void appearance(QPDFObjectHandle entry) {
    if (entry.isStream()) {
      add(entry, As::Drawing);
    } else if (entry.isDictionary()) {
      for (auto& [state, stream] : entry.ditems()) {
        if (stream.isStream()) add(stream, As::Drawing);
      }
    }
  }

  Reach& into_;
  std::vector<std::pair<QPDFObjectHandle, As>> work_;
  std::set<std::pair<QPDFObjGen, As>> visited_;
};

}  // namespace

Reach page_reach(QPDFObjectHandle page) {
  Reach reach;
  if (!page.isDictionary()) return reach;
  QPDFObjectHandle contents = page.getKey("/Contents");
  std::vector<QPDFObjectHandle> parts;
  if (contents.isArray()) parts = contents.getArrayAsVector();
  if (contents.isStream()) parts.push_back(contents);
  for (QPDFObjectHandle& part : parts) {
    if (part.isStream() && part.isIndirect()) reach.objects.insert(part.getObjGen());
  }
  Walker walk(reach);
  // Resources are inherited from the page tree, whose loops the visited set ends.
  std::set<QPDFObjGen> up;
  for (QPDFObjectHandle node = page; node.isDictionary(); node = node.getKey("/Parent")) {
    if (node.isIndirect() && !up.insert(node.getObjGen()).second) break;
    QPDFObjectHandle res = node.getKey("/Resources");
    if (!res.isNull()) {
      walk.add(res, Walker::As::Resources);
      break;
    }
  }
  QPDFObjectHandle annots = page.getKey("/Annots");
  if (annots.isArray()) {
    for (QPDFObjectHandle annot : annots.aitems()) {
      if (!annot.isDictionary()) continue;
      QPDFObjectHandle ap = annot.getKey("/AP");
      if (!ap.isDictionary()) continue;
      for (const char* key : {"/N", "/R", "/D"}) walk.add(ap.getKey(key), Walker::As::Appearance);
    }
  }
  walk.run();
  return reach;
}

void add_reach(QPDFObjectHandle object, Reach& into) {
  Walker walk(into);
  QPDFObjectHandle dict = object.isStream() ? object.getDict() : object;
  if (object.isStream()) {
    walk.add(object, Walker::As::Drawing);
  } else if (dict.isDictionary() && (dict.hasKey("/XObject") || dict.hasKey("/Font") || dict.hasKey("/Pattern") ||
                                     dict.hasKey("/ExtGState") || dict.hasKey("/Shading"))) {
    walk.add(object, Walker::As::Resources);
  } else {
    walk.add(object, Walker::As::Appearance);
  }
  walk.run();
}

}  // namespace qm::copy
