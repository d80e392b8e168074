// What content that cannot be read may draw: every stream its objects reach.

#include <stdexcept>

#include "copy/page_drawing.h"

namespace qm::copy {

namespace {

// Objects visited when listing what a damaged page may reach.
constexpr std::size_t kReachBudget = 200'000;
constexpr int kReachDepth = 64;

void reach(QPDFObjectHandle object, std::set<QPDFObjGen>& seen, std::set<QPDFObjGen>& into, std::size_t& budget,
           int depth) {
  if (depth > kReachDepth || budget == 0) throw std::runtime_error("objects nest too deeply");
  --budget;
  if (object.isIndirect() && !seen.insert(object.getObjGen()).second) return;
  if (object.isStream()) {
    into.insert(object.getObjGen());
    reach(object.getDict(), seen, into, budget, depth + 1);
  } else if (object.isDictionary()) {
    // Up the page tree, or back to the page of an annotation, is no part of what it draws.
    for (auto& [key, value] : object.ditems()) {
      if (key != "/Parent" && key != "/P") reach(value, seen, into, budget, depth + 1);
    }
  } else if (object.isArray()) {
    for (QPDFObjectHandle item : object.aitems()) reach(item, seen, into, budget, depth + 1);
  }
}

}  // namespace

void reachable_streams(QPDFObjectHandle object, std::set<QPDFObjGen>& into) {
  std::set<QPDFObjGen> seen;
  std::size_t budget = kReachBudget;
  reach(object, seen, into, budget, 0);
}

}  // namespace qm::copy
