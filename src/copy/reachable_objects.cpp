#include "copy/reachable_objects.h"

#include <vector>

namespace qm::copy {

namespace {

// Deeper than any real document nests resources; each level is one object within another.
constexpr int kDepth = 64;

class Walker {
 public:
  explicit Walker(Reach& into) : into_(into) {}

  void resources(QPDFObjectHandle res, int depth) {
    if (!enter(res, depth)) return;
    if (!res.isDictionary()) return;
    for (const char* category : {"/XObject", "/Pattern", "/Shading", "/ExtGState", "/Font"}) {
      QPDFObjectHandle entries = res.getKey(category);
      if (!entries.isDictionary()) continue;
      for (auto& [name, value] : entries.ditems()) {
        if (std::string(category) == "/Font") {
          font(value, depth + 1);
        } else {
          drawing(value, depth + 1);
        }
      }
    }
  }

  // A stream or dictionary that draws (a form, an image, a pattern, a shading, a graphics
  // state with a soft mask), with what it in turn reaches.
  void drawing(QPDFObjectHandle object, int depth) {
    if (!enter(object, depth)) return;
    QPDFObjectHandle dict = object.isStream() ? object.getDict() : object;
    if (!dict.isDictionary()) return;
    // Shadings and shading patterns may be dictionaries: they draw without a stream of their own.
    const bool draws = object.isStream() || dict.hasKey("/ShadingType") || dict.hasKey("/PatternType");
    if (draws && object.isIndirect()) into_.objects.insert(object.getObjGen());
    // Own resources of a form, a tiling pattern, a soft-mask group or an appearance.
    resources(dict.getKey("/Resources"), depth + 1);
    for (const char* key : {"/SMask", "/Mask", "/Shading", "/G"}) {
      QPDFObjectHandle inner = dict.getKey(key);
      if (inner.isStream() || inner.isDictionary()) drawing(inner, depth + 1);
    }
  }

  void font(QPDFObjectHandle font, int depth) {
    if (!enter(font, depth) || !font.isDictionary()) return;
    if (!font.getKey("/Subtype").isNameAndEquals("/Type3")) return;
    resources(font.getKey("/Resources"), depth + 1);
    QPDFObjectHandle procs = font.getKey("/CharProcs");
    if (!procs.isDictionary()) return;
    for (auto& [name, proc] : procs.ditems()) {
      if (!proc.isStream() || !proc.isIndirect()) continue;
      into_.glyphs.insert(proc.getObjGen());
      // A glyph draws with the font's resources, or the resources in force where it is shown,
      // which the page's own walk reaches; its own stream has none to follow.
    }
  }

  void contents(QPDFObjectHandle contents, int depth) {
    if (contents.isArray()) {
      if (depth > kDepth) {
        into_.bounded = true;
        return;
      }
      for (QPDFObjectHandle part : contents.aitems()) contents_part(part);
    } else {
      contents_part(contents);
    }
  }

  void appearance(QPDFObjectHandle entry, int depth) {
    if (entry.isStream()) {
      drawing(entry, depth + 1);
    } else if (entry.isDictionary()) {
      if (!enter(entry, depth)) return;
      for (auto& [state, stream] : entry.ditems()) {
        if (stream.isStream()) drawing(stream, depth + 1);
      }
    }
  }

 private:
  void contents_part(QPDFObjectHandle part) {
    if (part.isStream() && part.isIndirect()) into_.objects.insert(part.getObjGen());
  }

  // False when `object` was followed already, or lies deeper than the bound.
  bool enter(QPDFObjectHandle object, int depth) {
    if (depth > kDepth) {
      into_.bounded = true;
      return false;
    }
    if (!object.isIndirect()) return true;
    return visited_.insert(object.getObjGen()).second;
  }

  Reach& into_;
  std::set<QPDFObjGen> visited_;
};

}  // namespace

Reach page_reach(QPDFObjectHandle page) {
  Reach reach;
  if (!page.isDictionary()) return reach;
  Walker walk(reach);
  walk.contents(page.getKey("/Contents"), 0);
  // Resources are inherited from the page tree.
  QPDFObjectHandle node = page;
  for (int up = 0; node.isDictionary() && up < kDepth; ++up) {
    QPDFObjectHandle res = node.getKey("/Resources");
    if (!res.isNull()) {
      walk.resources(res, 0);
      break;
    }
    node = node.getKey("/Parent");
  }
  QPDFObjectHandle annots = page.getKey("/Annots");
  if (annots.isArray()) {
    for (QPDFObjectHandle annot : annots.aitems()) {
      if (!annot.isDictionary()) continue;
      QPDFObjectHandle ap = annot.getKey("/AP");
      if (!ap.isDictionary()) continue;
      for (const char* key : {"/N", "/R", "/D"}) walk.appearance(ap.getKey(key), 1);
    }
  }
  return reach;
}

void add_reach(QPDFObjectHandle object, Reach& into) {
  Walker walk(into);
  QPDFObjectHandle dict = object.isStream() ? object.getDict() : object;
  if (object.isStream()) {
    walk.drawing(object, 0);
  } else if (dict.isDictionary() && (dict.hasKey("/XObject") || dict.hasKey("/Font") || dict.hasKey("/Pattern") ||
                                     dict.hasKey("/ExtGState") || dict.hasKey("/Shading"))) {
    walk.resources(object, 0);
  } else {
    walk.appearance(object, 0);
  }
}

}  // namespace qm::copy
